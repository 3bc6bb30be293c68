// Where the running program's file lies, for finding what was installed
// beside it.
#pragma once

#include <string>

namespace platform {

// The folder holding the running executable, symbolic links resolved; ""
// when it cannot be told.
std::string executableFolder();

}  // namespace platform
