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

// Pushed key events reach the window's watch as typed ones do.
void sendKey(Key key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key == Key::Enter         ? SDLK_RETURN
                           : key == Key::KeypadEnter ? SDLK_KP_ENTER
                           : key == Key::Space       ? SDLK_SPACE
                                                     : SDLK_ESCAPE;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    SDL_PushEvent(&event);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
}

}  // namespace test
