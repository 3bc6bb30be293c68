// The backend of the Windows game: a Win32 window, a DIB section drawn by
// the CPU, GDI text in the shipped IPAGothic.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> makeWin32Backend();

// Makes the game's own folder the working folder: the pictures, the font and
// score.dat live beside the game, whatever folder a shortcut starts it in.
void enterGameFolder();

}  // namespace platform
