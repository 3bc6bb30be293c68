// The first two steps of every frame loop: pumpFrame, then pollInput.
#pragma once

#include <cstdint>

// Hold counters per mouse button: [0] right, [1] middle, [2] left; the
// number of consecutive polls that found the button down.
struct InputTracker {
    std::int32_t buttonFrames[3];
};

// The one tracker of the program; it carries over between screens.
extern InputTracker inputTracker;

// Presents the previous frame, clears the back buffer and handles the
// window's messages; false once the window is closing.
bool pumpFrame();

void pollInput();

// `bit` is 1 left, 2 right or 4 middle; anything else gives 0 / false.
std::int32_t mouseButtonFrames(std::int32_t bit);
bool mouseClicked(std::int32_t bit);
