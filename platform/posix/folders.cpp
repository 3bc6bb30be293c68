/*
 * Answers questions about folders with stat, creates missing ones level by level, and finds the
 * user's home from the environment or the account database.
 */
#include "platform/posix/folders.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isFolder(const std::string& path) {
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    if (isFolder(folder)) return true;
    // Each parent in turn, from the top; one that exists already is fine.
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // A doubled or trailing slash yields a part ending in '/', which is skipped: "/a//b" makes
        // "/a", then "/a//b".
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 &&
            errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) break;
    }
    // EEXIST is also reported for a plain file, so the outcome is checked once more.
    return isFolder(folder);
}

// The text is borrowed from the environment or from getpwuid's own storage, so copy it before
// either changes.
const char* homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* account = ::getpwuid(::getuid());
    return account != nullptr ? account->pw_dir : nullptr;
}

}  // namespace platform
