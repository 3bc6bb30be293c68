// The Windows game's entry point: the same start-up as on Linux, on the
// Win32 backend.
#include <windows.h>

#include "app/game.h"
#include "platform/win32/backend.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    auto backend = platform::makeWin32Backend();
    platform::useBackend(backend.get());
    const int status = runGame();
    platform::useBackend(nullptr);
    return status;
}
