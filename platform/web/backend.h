// The browser backend: a canvas, the page's mouse events, one frame per
// animation frame, sheets as canvases and text from a web font.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> makeWebBackend();

}  // namespace platform
