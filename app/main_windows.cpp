// The Windows game's entry point: the same start-up as on Linux, on the
// Win32 backend. (MinGW starts a windowed program at main too.)
#include "app/game.h"
#include "platform/win32/backend.h"

int main() {
    platform::enterGameFolder();
    auto backend = platform::makeWin32Backend();
    platform::useBackend(backend.get());
    const int status = runGame();
    platform::useBackend(nullptr);
    return status;
}
