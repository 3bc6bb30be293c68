#include "platform/posix/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Writing into a pipe or a device could block the game, or never end.
std::FILE* openWith(const char* path, int flags, std::string& error) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | flags, 0644);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

}  // namespace

std::FILE* openRecordingFile(const char* path, std::string& error) {
    return openWith(path, O_TRUNC, error);
}

std::FILE* openNewRecordingFile(const char* path, std::string& error, bool& taken) {
    std::FILE* file = openWith(path, O_EXCL, error);
    taken = file == nullptr && errno == EEXIST;
    return file;
}

}  // namespace platform
