// The Win32 window; under wine it needs an X display (Xvfb will do).
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/backend.h"
#include "tests/support/window_backend.h"

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend() { return platform::makeWin32Backend(); }

void windowBackendDone() {}

namespace {
BOOL CALLBACK takeFirst(HWND window, LPARAM found) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND ourWindow() {
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeFirst, reinterpret_cast<LPARAM>(&window));
    return window;
}

void handlePosted() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
}  // namespace

// Both messages are posted before either is handled, as a click shorter
// than a frame leaves them; the pump is the one the backend runs.
void sendQuickClick(int button) {
    HWND window = ourWindow();
    if (window == nullptr) return;
    const UINT down = button == platform::kMouseLeft    ? WM_LBUTTONDOWN
                      : button == platform::kMouseRight ? WM_RBUTTONDOWN
                                                        : WM_MBUTTONDOWN;
    const UINT up = button == platform::kMouseLeft    ? WM_LBUTTONUP
                    : button == platform::kMouseRight ? WM_RBUTTONUP
                                                      : WM_MBUTTONUP;
    const WPARAM held = button == platform::kMouseLeft    ? MK_LBUTTON
                        : button == platform::kMouseRight ? MK_RBUTTON
                                                          : MK_MBUTTON;
    const LPARAM at = MAKELPARAM(10, 10);
    PostMessageW(window, down, held, at);
    PostMessageW(window, up, 0, at);
    handlePosted();
}

// With the flags a keyboard sets: a repeat count of 1, the extended-key flag
// for the keypad's Enter, and the previous state and transition bits on a
// key-up.
void sendKey(Key key, bool down) {
    HWND window = ourWindow();
    if (window == nullptr) return;
    const WPARAM code = key == Key::Space ? VK_SPACE : key == Key::Escape ? VK_ESCAPE : VK_RETURN;
    LPARAM flags = 1;
    if (key == Key::KeypadEnter) flags |= LPARAM{KF_EXTENDED} << 16;
    if (!down) flags |= LPARAM{0xC0000000};
    PostMessageW(window, down ? WM_KEYDOWN : WM_KEYUP, code, flags);
    handlePosted();
}

}  // namespace test
