/*
 * Supplies the recorder with two tables of POSIX file calls and vets a recording path before it is
 * used. The tables share writing, cutting and closing and differ only in how they open: one
 * empties an existing regular file, the other insists on making a new one. The vetting compares
 * files by identity rather than by spelling, then checks type and permissions without opening
 * anything. Failures with a reason to show put it in an error string.
 */
#include "platform/posix/recording_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Returns a descriptor the caller must close, or -1 with the reason in `error`. O_NONBLOCK keeps
// the open from waiting when the path is a pipe that nobody reads.
int openRecording(const char* path, std::string& error) {
    // Emptied only once it is known to be a regular file.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    struct stat status {};
    // The order matters: ftruncate runs only after fstat has shown a regular file, and there is no
    // O_TRUNC in the open, so a refused target keeps its contents.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::ftruncate(fd, 0) != 0) {
        error = fd >= 0 && !S_ISREG(status.st_mode) ? "not a regular file" : std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The daily battle's recordings are never written over, even by a second
// game that picked the same name a moment earlier.
int openNewRecording(const char* path, std::string& error) {
    // O_EXCL fails on any existing name, even a dangling link, so success means a fresh, empty
    // regular file and the checks of openRecording are not needed.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          0644);
    if (fd < 0) error = std::strerror(errno);
    return fd;
}

// Loops because write may accept only part of the data. On failure, some of the bytes may already
// be in the file.
bool writeRecording(int fd, const char* data, std::size_t size, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin forever; errno says nothing then,
        // hence the fixed text.
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "no progress";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool cutRecording(int fd, std::uint64_t size) {
    // ftruncate changes the length but leaves the write position where it was.
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool closeRecording(int fd) { return ::close(fd) == 0; }

// A file's identity: device and inode when it is there; for one not made
// yet, its folder's device and inode and its own name, links followed.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};

// Fills `out` and returns true, or returns false when the path cannot be examined. An existing
// file leaves `name` empty, so device and inode alone decide and two hard links count as one file.
bool identify(const char* path, Identity& out) {
    struct stat info {};
    if (::stat(path, &info) == 0) {
        out.exists = true;
        out.device = info.st_dev;
        out.inode = info.st_ino;
        return true;
    }
    if (errno != ENOENT) return false;
    // A link that names a file not made yet is followed to that name.
    std::string name = path;
    for (int links = 0; links < 40; ++links) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), target, sizeof target - 1);
        // The usual way out: readlink fails once the name is no link or does not exist.
        if (length <= 0) break;
        target[length] = '\0';
        const std::size_t slash = name.rfind('/');
        // A relative target counts from the link's own folder: "/a/b" pointing to "c" becomes
        // "/a/c", while "/d" replaces the whole name.
        name = target[0] == '/' || slash == std::string::npos
                   ? std::string(target)
                   : name.substr(0, slash + 1) + target;
    }
    const std::size_t slash = name.rfind('/');
    // The slash is kept, so that "/x" gives "/" and not an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    if (::stat(folder.c_str(), &info) != 0) return false;
    out.device = info.st_dev;
    out.inode = info.st_ino;
    out.name = slash == std::string::npos ? name : name.substr(slash + 1);
    return true;
}

}  // namespace

RecordingFileCalls posixRecordingFileCalls() {
    return RecordingFileCalls{openRecording, writeRecording, cutRecording, closeRecording};
}

RecordingFileCalls posixNewRecordingFileCalls() {
    return RecordingFileCalls{openNewRecording, writeRecording, cutRecording, closeRecording};
}

bool fileExists(const char* path) {
    struct stat info {};
    // lstat does not follow links, and any error but ENOENT counts as present, so a path that
    // cannot be looked at is treated as taken.
    return ::lstat(path, &info) == 0 || errno != ENOENT;
}

bool sameFile(const char* a, const char* b) {
    Identity first, second;
    if (!identify(a, first) || !identify(b, second)) return false;
    // `exists` must match too: for a missing file, device and inode are its folder's, which could
    // otherwise equal those of the folder itself.
    return first.exists == second.exists && first.device == second.device &&
           first.inode == second.inode && first.name == second.name;
}

bool checkRecordingTarget(const char* path, const char* const* others, int otherCount,
                          std::string& error) {
    // Comes before the permission checks, so a clash with another file is the reason reported
    // first.
    for (int i = 0; i < otherCount; ++i) {
        if (others[i] != nullptr && others[i][0] != '\0' && sameFile(path, others[i])) {
            error = std::string("it is the same file as ") + others[i];
            return false;
        }
    }
    struct stat info {};
    if (::stat(path, &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = "not a regular file";
            return false;
        }
        if (::access(path, W_OK) != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    // Not there yet: its folder must let us make it.
    const char* slash = std::strrchr(path, '/');
    const std::string folder =
        slash == nullptr ? "." : (slash == path ? "/" : std::string(path, slash - path));
    // Making an entry takes both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
