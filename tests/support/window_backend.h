// The system's window backend for drawing tests, ready to initialise where
// tests run: one definition per system.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend();
// Undoes what makeWindowBackend set up around the backend.
void windowBackendDone();
// Sends the open window a press and a release of `button` (kMouseLeft,
// kMouseRight or kMouseMiddle) through the system's own queue, as a quick
// click does, and lets the window handle them before returning.
void sendQuickClick(int button);

}  // namespace test
