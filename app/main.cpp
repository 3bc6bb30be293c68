#include "app/game.h"
#include "platform/sdl_backend.h"

int main() {
    auto backend = platform::makeSdlBackend();
    platform::useBackend(backend.get());
    return runGame();
}
