#include "play/playthrough.h"

#include "app/frame.h"
#include "play/play_state.h"
#include "platform/platform.h"

void runPlaythrough() {
    setUpPlayState(playState);
    // Until the phases exist: grey frames until a left click.
    while (pumpFrame()) {
        pollInput();
        if (mouseClicked(platform::kMouseLeft)) break;
    }
}
