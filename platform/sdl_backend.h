// The backend of the real game: an SDL2 window, renderer and SDL2_ttf fonts.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> makeSdlBackend();

}  // namespace platform
