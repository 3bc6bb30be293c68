// The page's entry point: the game's own start-up and main loop on the
// browser backend.
#include "app/game.h"
#include "platform/web/backend.h"

int main() {
    auto backend = platform::makeWebBackend();
    platform::useBackend(backend.get());
    return runGame();
}
