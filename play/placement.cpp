#include "play/placement.h"

#include "app/frame.h"
#include "platform/platform.h"

// Placeholder until the placement phase lands: grey frames until a left click.
void runPlacementPhase(PlayState&) {
    while (pumpFrame()) {
        pollInput();
        if (mouseClicked(platform::kMouseLeft)) break;
    }
}
