/*
 * Finds the running program's folder by resolving the /proc/self/exe link and cutting the result
 * at its last slash.
 */
#include "platform/posix/executable.h"

#include <climits>

#include <unistd.h>

namespace platform {

std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink truncates silently, so a result that fills the buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "";
    const std::string file(path, static_cast<std::size_t>(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? "" : file.substr(0, slash);
}

}  // namespace platform
