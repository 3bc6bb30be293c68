// The Win32 backend's mouse: buttons from the window's messages, kept while
// held outside it, and the pointer mapped back to the game's pixels; and the
// keys that press its middle button.
#include "platform/win32/internal.h"

namespace platform {

// Button messages; false for any other message.
bool Win32Backend::handleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: press(kMouseLeft); break;
    case WM_LBUTTONUP: release(kMouseLeft); break;
    case WM_RBUTTONDOWN: press(kMouseRight); break;
    case WM_RBUTTONUP: release(kMouseRight); break;
    case WM_MBUTTONDOWN: press(kMouseMiddle); break;
    case WM_MBUTTONUP: release(kMouseMiddle); break;
    case WM_XBUTTONDOWN:
        buttons_ |= GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 8 : 16;
        break;
    case WM_XBUTTONUP:
        buttons_ &= ~(GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 8 : 16);
        break;
    case WM_CAPTURECHANGED:
        // Releases outside the window are lost once capture goes elsewhere.
        if (reinterpret_cast<HWND>(lParam) != window) buttons_ = 0;
        return true;
    default:
        return false;
    }
    // A held button keeps the mouse ours, so its release arrives even
    // outside the window, as SDL reports it.
    if (buttons_ != 0) {
        if (GetCapture() != window) SetCapture(window);
    } else if (GetCapture() == window) {
        ReleaseCapture();
    }
    return true;
}

namespace {
// The keys that press the middle button, one bit each; Enter on the keypad
// is Enter with the extended-key flag.
int middleKeyOf(WPARAM key, LPARAM flags) {
    if (key == VK_SPACE) return 4;
    if (key != VK_RETURN) return 0;
    return (HIWORD(flags) & KF_EXTENDED) != 0 ? 2 : 1;
}
}  // namespace

// Key messages; false for any other message.
bool Win32Backend::handleKeys(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const int key = middleKeyOf(wParam, lParam);
        if (key == 0) return false;
        if (message == WM_KEYDOWN) {
            noteKeyDown(latch_, keys_, key);
        } else {
            noteKeyUp(latch_, keys_, key);
        }
        return true;
    }
    case WM_KILLFOCUS:
        // The key-ups go to the window that has the keyboard now.
        releaseKeys(latch_, keys_);
        return false;
    default:
        return false;
    }
}

void Win32Backend::mousePosition(int& x, int& y) {
    POINT point{};
    // Outside the window too, unclamped, relative to the client area.
    if (window_ != nullptr && GetCursorPos(&point) != 0 && ScreenToClient(window_, &point) != 0) {
        lastX_ = clientToGame(point.x, offsetX_, factor_);
        lastY_ = clientToGame(point.y, offsetY_, factor_);
    }
    x = lastX_;
    y = lastY_;
}

int clientToGame(int client, int offset, int factor) {
    const int shifted = client - offset;
    // C++ division truncates toward zero; the picture's edge must not.
    return shifted >= 0 ? shifted / factor : -((-shifted + factor - 1) / factor);
}

}  // namespace platform
