// The SDL2 backend's mouse, and the keys that press its middle button.
#include "platform/sdl/internal.h"

namespace platform {
int windowToGame(int window, int offset, int factor) {
    const int d = window - offset;
    return (d >= 0 ? d : d - (factor - 1)) / factor;
}

namespace {
int bitOf(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    default: return 0;
    }
}

// The keys that press the middle button, one bit each.
int middleKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN: return 1;
    case SDLK_KP_ENTER: return 2;
    case SDLK_SPACE: return 4;
    default: return 0;
    }
}
}  // namespace

// Presses are heard as SDL queues them, wherever the queue is read: the held
// state alone misses a press released before the next frame.
void SdlBackend::watchButtons() {
    if (watchingButtons_) return;
    buttons_ = ButtonLatch{};
    keys_ = MiddleKeys{};
    SDL_AddEventWatch(&SdlBackend::noteButtonEvent, this);
    watchingButtons_ = true;
}

void SdlBackend::stopWatchingButtons() {
    if (!watchingButtons_) return;
    SDL_DelEventWatch(&SdlBackend::noteButtonEvent, this);
    watchingButtons_ = false;
}

// SDL lets go of every key when the window loses the keyboard, so a key's
// release always arrives.
int SDLCALL SdlBackend::noteButtonEvent(void* backend, SDL_Event* event) {
    SdlBackend& self = *static_cast<SdlBackend*>(backend);
    ButtonLatch& latch = self.buttons_;
    switch (event->type) {
    case SDL_MOUSEBUTTONDOWN: notePress(latch, bitOf(event->button.button)); break;
    case SDL_MOUSEBUTTONUP: noteRelease(latch, bitOf(event->button.button)); break;
    case SDL_KEYDOWN: {
        const int key = middleKeyOf(event->key.keysym.sym);
        if (key != 0) noteKeyDown(latch, self.keys_, key);
        break;
    }
    case SDL_KEYUP: {
        const int key = middleKeyOf(event->key.keysym.sym);
        if (key != 0) noteKeyUp(latch, self.keys_, key);
        break;
    }
    default: break;
    }
    return 1;
}

int SdlBackend::mouseButtons() {
    if (window_ == nullptr) return 0;
    const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
    int held = 0;
    if ((state & SDL_BUTTON_LMASK) != 0) held |= kMouseLeft;
    if ((state & SDL_BUTTON_RMASK) != 0) held |= kMouseRight;
    if ((state & SDL_BUTTON_MMASK) != 0) held |= kMouseMiddle;
    return readButtons(buttons_, held | middleHeld(keys_));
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
