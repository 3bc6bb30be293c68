// The system's window backend for drawing tests, ready to initialise where
// tests run: one definition per system.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend();
// Undoes what makeWindowBackend set up around the backend.
void windowBackendDone();

}  // namespace test
