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

// Keys as the window's system names them, for the keys that press the middle
// button and one that does not.
enum class Key { Enter, KeypadEnter, Space, Escape };
// Sends the open window a key going down (or up), through the system's own
// queue, and lets the window handle it before returning.
void sendKey(Key key, bool down);

}  // namespace test
