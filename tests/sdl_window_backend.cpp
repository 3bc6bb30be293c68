// SDL's dummy video driver gives a real renderer with no display.
#include <cstdlib>

#include "platform/sdl_backend.h"
#include "tests/window_backend.h"

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return platform::makeSdlBackend();
}

void windowBackendDone() { unsetenv("SDL_VIDEODRIVER"); }

}  // namespace test
