// Mouse buttons as the game reads them, once a frame. A tap on a touchpad
// or a quick click sends the press and the release between two reads; held
// state alone would never show it. Every window backend notes the presses and
// releases it is told of and answers through readButtons().
#pragma once

#include "platform/platform.h"

namespace platform {

struct ButtonLatch {
    int pressed = 0;   // went down since the last read
    int released = 0;  // went up since the last read
    int shown = 0;     // what the last read answered
};

inline void notePress(ButtonLatch& latch, int buttons) { latch.pressed |= buttons; }
inline void noteRelease(ButtonLatch& latch, int buttons) { latch.released |= buttons; }

// `held` is what the system says is down now. A button that went down since
// the last read reads down, even if it is up again, and up at the read after.
// One that read down, was let go and went down again reads up once first, so
// that the second press is a press of its own.
inline int readButtons(ButtonLatch& latch, int held) {
    const int again = latch.shown & latch.released & latch.pressed;
    const int shown = (held | latch.pressed) & ~again;
    latch.pressed = again;
    latch.released = 0;
    latch.shown = shown;
    return shown;
}

// Enter and Space press the middle button too, for a mouse or touchpad that
// has none: it leaves the result. Each key is a bit of `held`; the middle
// button reads down while any of them is down. A key's repeats while held
// press nothing more.
struct MiddleKeys {
    int held = 0;
};

inline void noteKeyDown(ButtonLatch& latch, MiddleKeys& keys, int key) {
    if (keys.held == 0) notePress(latch, kMouseMiddle);
    keys.held |= key;
}

inline void noteKeyUp(ButtonLatch& latch, MiddleKeys& keys, int key) {
    if ((keys.held & key) == 0) return;
    keys.held &= ~key;
    if (keys.held == 0) noteRelease(latch, kMouseMiddle);
}

// For a window that loses the keyboard, which tells of no key-up after.
inline void releaseKeys(ButtonLatch& latch, MiddleKeys& keys) { noteKeyUp(latch, keys, keys.held); }

inline int middleHeld(const MiddleKeys& keys) { return keys.held != 0 ? kMouseMiddle : 0; }

}  // namespace platform
