// score.dat's file operations on POSIX systems.
#include "platform/file_store.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/file_store.h"

namespace platform {
namespace {

int systemOpen(const char* path, int flags) { return ::open(path, flags); }
ssize_t systemRead(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemClose(int fd) { return ::close(fd); }
int systemRename(int folder, const char* from, const char* to) {
    return ::renameat(folder, from, folder, to);
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = fileStoreCalls.write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that makes no progress would never finish.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr char kTemporaryInfix[] = ".tmp";
constexpr int kTemporarySuffixLength = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// O_EXCL makes the name ours alone; the suffix only has to make a clash
// unlikely, so it must not draw from the game's random generator.
int createTemporary(int folder, const char* target, char* name, std::size_t size) {
    static std::uint64_t counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t bits = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^
                             static_cast<std::uint64_t>(now.tv_nsec) ^
                             (++counter * 0xBF58476D1CE4E5B9ULL);
        char suffix[kTemporarySuffixLength + 1];
        for (int i = 0; i < kTemporarySuffixLength; ++i) {
            suffix[i] = kLetters[bits % 62];
            bits /= 62;
        }
        suffix[kTemporarySuffixLength] = '\0';
        const int length = std::snprintf(name, size, "%s%s%s", target, kTemporaryInfix, suffix);
        if (length < 0 || static_cast<std::size_t>(length) >= size) return -1;
        // 0666 less the umask: the mode a freshly created score.dat would get.
        const int fd = ::openat(folder, name,
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                                0666);
        if (fd != -1 || errno != EEXIST) return fd;
    }
    return -1;
}

bool isOurTemporary(const char* entry, const char* target) {
    const std::size_t targetLength = std::strlen(target);
    const std::size_t infixLength = sizeof kTemporaryInfix - 1;
    if (std::strlen(entry) != targetLength + infixLength + kTemporarySuffixLength) return false;
    if (std::strncmp(entry, target, targetLength) != 0) return false;
    if (std::strncmp(entry + targetLength, kTemporaryInfix, infixLength) != 0) return false;
    for (const char* c = entry + targetLength + infixLength; *c != '\0'; ++c) {
        if (std::strchr(kLetters, *c) == nullptr) return false;
    }
    return true;
}

// Another copy of the game may be writing its own temporary file right now;
// only one left for a minute was surely abandoned by a crash.
constexpr time_t kStaleAfterSeconds = 60;

void removeStaleTemporaries(int folder, const char* target) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing == -1) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(entries)) {
        if (!isOurTemporary(entry->d_name, target)) continue;
        struct stat info = {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || now.tv_sec - info.st_mtim.tv_sec < kStaleAfterSeconds) {
            continue;
        }
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// Where the file's bytes really live: the folder (as an open descriptor, so
// that nothing renamed meanwhile can redirect the write) and the name in it,
// links followed as a rewrite in place would follow them.
struct Target {
    int folder = -1;
    char name[NAME_MAX + 1] = {};
    bool exists = false;
    struct stat info = {};
    ~Target() {
        if (folder != -1) ::close(folder);
    }
};

// As many links in a row as the system itself follows.
constexpr int kMaxLinks = 40;

// Opens the folder part of `path` (from `from`, unless the path is absolute)
// and leaves the last part in target.name.
bool openFolderOf(int from, char* path, Target& target) {
    char* slash = std::strrchr(path, '/');
    const char* name = slash == nullptr ? path : slash + 1;
    if (*name == '\0' || std::strlen(name) > NAME_MAX) return false;
    int folder = -1;
    if (slash == nullptr) {
        folder = ::openat(from, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        *slash = '\0';
        folder = ::openat(from, slash == path ? "/" : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder == -1) return false;
    if (target.folder != -1) ::close(target.folder);
    target.folder = folder;
    std::memmove(target.name, name, std::strlen(name) + 1);
    return true;
}

bool findTarget(const char* fileName, Target& target) {
    char path[PATH_MAX];
    if (fileName[0] == '\0' || std::snprintf(path, sizeof path, "%s", fileName) >= PATH_MAX ||
        !openFolderOf(AT_FDCWD, path, target)) {
        return false;
    }
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (::fstatat(target.folder, target.name, &target.info, AT_SYMLINK_NOFOLLOW) != 0) {
            target.exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlinkat(target.folder, target.name, link, sizeof link - 1);
        if (length <= 0) return false;
        link[length] = '\0';
        // The link's folder part is opened from the folder the link lies in.
        if (!openFolderOf(target.folder, link, target)) return false;
    }
    errno = ELOOP;
    return false;
}

// Where a rewrite in place could not open the file, replacing it would
// override the user's protection; and anything but a plain file cannot be
// swapped for one. The file opened must be the one looked at.
bool mayReplace(const Target& target) {
    if (!S_ISREG(target.info.st_mode)) return false;
    const int probe = ::openat(target.folder, target.name,
                               O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (probe == -1) return false;
    struct stat opened = {};
    const bool same = ::fstat(probe, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_dev == target.info.st_dev && opened.st_ino == target.info.st_ino;
    ::close(probe);
    return same;
}

// As editors do: the new file takes the old one's owner, group and mode, so
// that a save made as another user (root, say) does not lock its owner out.
// False when that cannot be done.
bool takeOver(int fd, const struct stat& old) {
    struct stat mine = {};
    if (::fstat(fd, &mine) != 0) return false;
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return ::fchmod(fd, old.st_mode & 0777) == 0;
}

}  // namespace

FileStoreCalls systemFileStoreCalls() {
    return FileStoreCalls{systemOpen, systemRead, systemWrite, systemFsync, systemClose,
                          systemRename};
}

FileStoreCalls fileStoreCalls = systemFileStoreCalls();

namespace {

// Reads until `size` bytes arrived or the file ended; false when a read
// failed, with errno telling why.
bool readUpTo(int fd, unsigned char* out, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = fileStoreCalls.read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileRead readFileStart(const char* name, unsigned char* out, std::size_t size, std::size_t& got,
                       std::string& why) {
    got = 0;
    why.clear();
    // Non-blocking, so that a pipe in its place cannot hang the game.
    const int fd = fileStoreCalls.open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd == -1) {
        if (errno == ENOENT) return FileRead::missing;
        why = std::string("cannot read it: ") + std::strerror(errno);
        return FileRead::unreadable;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "a folder is in its place"
                                    : "something other than a file is in its place";
        ::close(fd);
        return FileRead::unreadable;
    }
    const bool read = readUpTo(fd, out, size, got);
    if (!read) why = std::string("cannot read it: ") + std::strerror(errno);
    ::close(fd);
    return read ? FileRead::read : FileRead::unreadable;
}

bool readWholeFile(const char* name, std::size_t limit, std::string& out, std::string& error) {
    out.clear();
    const int fd = fileStoreCalls.open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd == -1) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    struct stat info = {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        error = std::string("cannot read it: ") + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        error = "larger than " + std::to_string(limit) + " bytes";
    } else {
        // One byte more than its size, to notice a file that grew meanwhile.
        const std::size_t size = static_cast<std::size_t>(info.st_size);
        out.resize(size + 1);
        std::size_t got = 0;
        if (!readUpTo(fd, reinterpret_cast<unsigned char*>(&out[0]), out.size(), got)) {
            error = std::string("cannot read it: ") + std::strerror(errno);
        } else if (got > size) {
            error = "cannot read it: it changed while being read";
        } else {
            ok = true;
        }
        out.resize(ok ? got : 0);
    }
    ::close(fd);
    return ok;
}

bool replaceFile(const char* name, const unsigned char* data, std::size_t size,
                 std::string& why) {
    why.clear();
    const auto failed = [&why](const char* what) {
        why = std::string(what) + (errno != 0 ? std::strerror(errno) : "no reason given");
        return false;
    };
    Target target;
    errno = 0;
    if (!findTarget(name, target)) return failed("cannot reach it: ");
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        why = S_ISDIR(target.info.st_mode) ? "a folder is in its place"
                                          : "something other than a file is in its place";
        return false;
    }
    if (target.exists && !mayReplace(target)) return failed("cannot write it: ");
    removeStaleTemporaries(target.folder, target.name);

    char temporary[NAME_MAX + 1];
    const int fd = createTemporary(target.folder, target.name, temporary, sizeof temporary);
    if (fd == -1) return failed("cannot make a new file beside it: ");

    bool ok = (!target.exists || takeOver(fd, target.info)) && writeAll(fd, data, size) &&
              fileStoreCalls.fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // The descriptor is gone after close whatever it reports.
    if (fileStoreCalls.close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && fileStoreCalls.rename(target.folder, temporary, target.name) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(target.folder, temporary, 0);
        errno = error;
        return failed("cannot write it: ");
    }
    // So that the rename itself survives a crash. Best effort: the data is
    // already safe in one file or the other.
    ::fsync(target.folder);
    return true;
}

bool pathExists(const char* path) {
    struct stat info = {};
    return ::stat(path, &info) == 0;
}

std::string fullFolderPath(const char* folder) {
    char where[PATH_MAX];
    if (::realpath(folder, where) != nullptr) return std::string(where) + "/";
    if (folder[0] != '/' && ::getcwd(where, sizeof where) != nullptr) {
        return std::string(where) + "/" + folder;
    }
    return folder;
}

}  // namespace platform
