#include "app/game.h"

#include "engine/sprites.h"
#include "app/playthrough.h"
#include "platform/platform.h"

int runGame(PlayedBy playedBy) {
    platform::setWindowMode(true);
    platform::setCaption("Vantrelle");
    platform::setGraphicsMode(800, 600, 32, 60);
    platform::setLogOutput(false);
    if (platform::initialise() == -1) return -1;
    setUpResources();

    // Closing is checked only between play-throughs; one that has begun
    // always runs out, so its score is still saved.
    while (platform::processMessages() == 0) {
        runPlaythrough(playedBy);
    }

    platform::shutdown();
    return 0;
}

void setUpResources() {
    platform::setDrawTargetBackBuffer();
    platform::setBackgroundColour(128, 128, 128);
    // Images take the key in force when they load, so it comes first.
    platform::setTransparentColour(0, 250, 0);
    platform::setMouseCursorVisible(true);
    spriteBank.font40 = platform::createFont(kGameFontFace, 40, 1);
    spriteBank.font30 = platform::createFont(kGameFontFace, 30, 1);
    loadSprites();
}
