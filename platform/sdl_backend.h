// The backend of the real game: an SDL2 window, renderer and SDL2_ttf fonts
// (sdl_window.cpp, sdl_input.cpp, sdl_images.cpp, sdl_text.cpp).
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> makeSdlBackend();

// Why the window backend's last start failed, in a few words; "" if it did not.
const char* sdlStartFailure();

}  // namespace platform
