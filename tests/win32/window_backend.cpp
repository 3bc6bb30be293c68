// The Win32 window; under wine it needs an X display (Xvfb will do).
#include "platform/win32/backend.h"
#include "tests/window_backend.h"

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend() { return platform::makeWin32Backend(); }

void windowBackendDone() {}

}  // namespace test
