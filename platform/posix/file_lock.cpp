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

bool lockFile(const char* name, FileLock& lock, int waitMilliseconds) {
    unlockFile(lock);
    if (name == nullptr || name[0] == '\0') return false;
    const int fd = ::open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1) return false;
    for (int waited = 0;; waited += kPollMilliseconds) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.handle = fd;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMilliseconds) break;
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
