// The backend of the Windows game: a Win32 window, a DIB section drawn by
// the CPU, GDI text in the shipped IPAGothic.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

// How the game's 800 x 600 picture reaches the screen. It is always drawn at
// its own size and enlarged by a whole factor, each pixel a block, with the
// mouse mapped back to the game's pixels.
struct Win32Presentation {
    int scale = 0;            // 0: what the monitor's display scaling asks for
    bool fullscreen = false;  // the monitor's size; the largest whole factor
};

std::unique_ptr<Backend> makeWin32Backend(Win32Presentation presentation = {});

// Why the last open() failed, in a few words; "" if it did not.
const char* win32StartFailure();

// The whole factor a window takes without --scale: what the display scaling
// asks for (dpi / 96, rounded down), lowered until the window, `frameWidth`
// and `frameHeight` of border and caption added, fits the work area; at
// least 1.
int factorForDpi(int dpi, int gameWidth, int gameHeight, int frameWidth, int frameHeight,
                 int workWidth, int workHeight);

// One mouse coordinate from client pixels to game pixels, for a picture
// enlarged `factor` times with its corner at `offset`: rounded toward minus
// infinity, so a point left of or above the picture stays outside it.
int clientToGame(int client, int offset, int factor);

// Makes the game's own folder the working folder: the pictures and the font
// live beside the game, whatever folder a shortcut starts it in.
void enterGameFolder();

}  // namespace platform
