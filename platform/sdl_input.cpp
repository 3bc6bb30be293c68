// The SDL2 backend's mouse.
#include "platform/sdl_internal.h"

namespace platform {
int windowToGame(int window, int offset, int factor) {
    const int d = window - offset;
    return (d >= 0 ? d : d - (factor - 1)) / factor;
}

int SdlBackend::mouseButtons() {
    if (window_ == nullptr) return 0;
    const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
    int buttons = 0;
    if ((held & SDL_BUTTON_LMASK) != 0) buttons |= kMouseLeft;
    if ((held & SDL_BUTTON_RMASK) != 0) buttons |= kMouseRight;
    if ((held & SDL_BUTTON_MMASK) != 0) buttons |= kMouseMiddle;
    return buttons;
}

void SdlBackend::mousePosition(int& x, int& y) {
    if (window_ != nullptr) {
        if (SDL_GetMouseFocus() == window_) {
            SDL_GetMouseState(&lastX_, &lastY_);
        } else {
            // SDL keeps only positions inside the window; outside, ask the
            // desktop where the pointer is and make it relative to the client.
            int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
            SDL_GetGlobalMouseState(&globalX, &globalY);
            SDL_GetWindowPosition(window_, &windowX, &windowY);
            lastX_ = globalX - windowX;
            lastY_ = globalY - windowY;
        }
    }
    x = windowToGame(lastX_, offsetX_, factor_);
    y = windowToGame(lastY_, offsetY_, factor_);
}

}  // namespace platform
