// The lock around rewriting a file, on POSIX: flock on the folder it is
// replaced in. That leaves nothing behind, needs no file to be made, and
// holds in a folder we may only read.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/file_store.h"

namespace platform {
namespace {

constexpr int kPollMilliseconds = 5;

// The folder that holds `name`, links followed where the file is there.
std::string folderOf(const char* name) {
    char resolved[PATH_MAX];
    const char* file = ::realpath(name, resolved) != nullptr ? resolved : name;
    const char* slash = std::strrchr(file, '/');
    if (slash == nullptr) return ".";
    return slash == file ? "/" : std::string(file, static_cast<std::size_t>(slash - file));
}

}  // namespace

bool lockFile(const char* name, FileLock& lock, std::string& why, int waitMilliseconds) {
    unlockFile(lock);
    why.clear();
    if (name == nullptr || name[0] == '\0') {
        why = "no file named";
        return false;
    }
    const std::string folder = folderOf(name);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1) {
        const char* reason = std::strerror(errno);
        why = "cannot open its folder " + fullFolderPath(folder.c_str()) + " to lock it: " + reason;
        return false;
    }
    for (int waited = 0;; waited += kPollMilliseconds) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.handle = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const char* reason = std::strerror(errno);
            why = "cannot lock its folder " + fullFolderPath(folder.c_str()) + ": " + reason;
            break;
        }
        if (waited >= waitMilliseconds) {
            why = "another program held the lock on its folder " +
                  fullFolderPath(folder.c_str()) + " for " +
                  waitTime(waitMilliseconds);
            break;
        }
        const timespec pause = {0, kPollMilliseconds * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    ::close(fd);
    return false;
}

void unlockFile(FileLock& lock) {
    if (lock.handle == -1) return;
    // Closing the only descriptor lets go of the lock.
    ::close(static_cast<int>(lock.handle));
    lock.handle = -1;
}

}  // namespace platform
