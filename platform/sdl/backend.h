// The backend of the real game: an SDL2 window, renderer and SDL2_ttf fonts
// (window.cpp, input.cpp, images.cpp, text.cpp in platform/sdl/).
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

// How the game's picture reaches the screen. At scale 1 in a window it is
// drawn straight into the window; otherwise it is drawn at its own size and
// enlarged by a whole factor with nearest-neighbour sampling, and the mouse
// is mapped back to the game's pixels.
struct Presentation {
    int scale = 1;            // the window is scale times the game's size
    bool fullscreen = false;  // the desktop's size; the largest whole factor
};

std::unique_ptr<Backend> makeSdlBackend(Presentation presentation = {});

// One mouse coordinate from window pixels to game pixels, for a picture
// enlarged `factor` times with its corner at `offset`. Not clamped, and
// rounded toward minus infinity, so that a point left of or above the
// picture stays outside it.
int windowToGame(int window, int offset, int factor);

// Why the window backend's last start failed, in a few words; "" if it did not.
const char* sdlStartFailure();

}  // namespace platform
