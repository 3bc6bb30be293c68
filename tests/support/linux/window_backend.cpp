// SDL's dummy video driver gives a real renderer with no display.
#include <SDL.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "tests/support/window_backend.h"

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return platform::makeSdlBackend();
}

void windowBackendDone() { unsetenv("SDL_VIDEODRIVER"); }

// Pushed button events reach SDL's queue but not its held state, as a press
// released before the next pump leaves it.
void sendQuickClick(int button) {
    const Uint8 sdlButton = button == platform::kMouseLeft    ? SDL_BUTTON_LEFT
                            : button == platform::kMouseRight ? SDL_BUTTON_RIGHT
                                                              : SDL_BUTTON_MIDDLE;
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = sdlButton;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        SDL_PushEvent(&event);
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
}

}  // namespace test
