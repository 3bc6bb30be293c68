// The Windows game's entry point: the same start-up as on Linux, on the
// Win32 backend.
#include <windows.h>

#include <cwchar>

#include "app/game.h"
#include "platform/win32/backend.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The pictures, the font and score.dat live beside the game, whatever
    // folder a shortcut starts it in.
    wchar_t folder[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        wchar_t* slash = std::wcsrchr(folder, L'\\');
        if (slash != nullptr) {
            *slash = L'\0';
            SetCurrentDirectoryW(folder);
        }
    }
    auto backend = platform::makeWin32Backend();
    platform::useBackend(backend.get());
    const int status = runGame();
    platform::useBackend(nullptr);
    return status;
}
