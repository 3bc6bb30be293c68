#include "scores/score_file.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file holds three columns of one word per row.
constexpr int kColumnBytes = 4 * kScoreRows;
static_assert(3 * kColumnBytes == kScoreFileBytes);

void putWord(unsigned char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t getWord(const unsigned char* at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemClose(int fd) { return ::close(fd); }
int systemRename(const char* from, const char* to) { return std::rename(from, to); }

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = scoreFileCalls.write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that makes no progress would never finish.
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// O_EXCL makes the name ours alone; the suffix only has to make a clash
// unlikely, so it must not draw from the game's random generator.
int createTemporary(const char* target, char* path, std::size_t size) {
    static std::uint64_t counter = 0;
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t bits = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^
                             static_cast<std::uint64_t>(now.tv_nsec) ^
                             (++counter * 0xBF58476D1CE4E5B9ULL);
        char suffix[7];
        for (int i = 0; i < 6; ++i) {
            suffix[i] = kLetters[bits % 62];
            bits /= 62;
        }
        suffix[6] = '\0';
        const int length = std::snprintf(path, size, "%s.tmp%s", target, suffix);
        if (length < 0 || static_cast<std::size_t>(length) >= size) return -1;
        // 0666 less the umask: the mode a freshly created score.dat would get.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd != -1 || errno != EEXIST) return fd;
    }
    return -1;
}

// So that the rename itself survives a crash. Best effort: the data is
// already safe in one file or the other.
void syncFolderOf(const char* target) {
    char folder[PATH_MAX];
    const char* slash = std::strrchr(target, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
    } else if (slash == target) {
        std::strcpy(folder, "/");
    } else {
        const auto length = static_cast<std::size_t>(slash - target);
        std::memcpy(folder, target, length);
        folder[length] = '\0';
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

ScoreFileCalls systemScoreFileCalls() {
    return ScoreFileCalls{systemWrite, systemFsync, systemClose, systemRename};
}

ScoreFileCalls scoreFileCalls = systemScoreFileCalls();

namespace {
char chosenPath[PATH_MAX];
const char* scoreFilePath = kScoreFileName;
}  // namespace

void setScoreFilePath(const char* path) {
    // A cut path would name some other file: then keep none.
    if (std::snprintf(chosenPath, sizeof chosenPath, "%s", path) >= PATH_MAX) chosenPath[0] = '\0';
    scoreFilePath = chosenPath;
}

void encodeScoreTable(const ScoreTable& table, unsigned char (&bytes)[kScoreFileBytes]) {
    for (int i = 0; i < kScoreRows; ++i) {
        putWord(bytes + 4 * i, table.enemiesSlain[i]);
        putWord(bytes + kColumnBytes + 4 * i, table.money[i]);
        putWord(bytes + 2 * kColumnBytes + 4 * i, table.reserved[i]);
    }
}

void decodeScoreTable(const unsigned char (&bytes)[kScoreFileBytes], ScoreTable& table) {
    for (int i = 0; i < kScoreRows; ++i) {
        table.enemiesSlain[i] = getWord(bytes + 4 * i);
        table.money[i] = getWord(bytes + kColumnBytes + 4 * i);
        table.reserved[i] = getWord(bytes + 2 * kColumnBytes + 4 * i);
    }
}

bool readScoreFile(ScoreTable& table) {
    // Non-blocking, so that a pipe in its place cannot hang the game.
    const int fd = ::open(scoreFilePath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd == -1) return false;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    unsigned char bytes[kScoreFileBytes];
    encodeScoreTable(table, bytes);
    std::size_t got = 0;
    while (got < kScoreFileBytes) {
        const ssize_t n = ::read(fd, bytes + got, kScoreFileBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // what was read before a failure still counts
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    decodeScoreTable(bytes, table);
    return true;
}

bool writeScoreFile(const ScoreTable& table) {
    // A link is written through, as a rewrite in place would: its target is
    // replaced and the link stays.
    if (scoreFilePath[0] == '\0') return false;
    char target[PATH_MAX];
    std::strcpy(target, scoreFilePath);
    bool exists = true;
    struct stat info = {};
    if (::lstat(scoreFilePath, &info) != 0) {
        if (errno != ENOENT) return false;
        exists = false;
    } else if (S_ISLNK(info.st_mode) && ::realpath(scoreFilePath, target) == nullptr) {
        return false;
    }

    mode_t keepMode = 0;
    if (exists) {
        // Where a rewrite in place could not open the file, replacing it
        // would override the user's protection; and anything but a plain
        // file cannot be swapped for one.
        const int probe = ::open(target, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe == -1) return false;
        const bool plain = ::fstat(probe, &info) == 0 && S_ISREG(info.st_mode);
        ::close(probe);
        if (!plain) return false;
        keepMode = info.st_mode & 0777;
    }

    char temporary[PATH_MAX + 16];
    const int fd = createTemporary(target, temporary, sizeof temporary);
    if (fd == -1) return false;
    if (exists) ::fchmod(fd, keepMode);

    unsigned char bytes[kScoreFileBytes];
    encodeScoreTable(table, bytes);
    bool ok = writeAll(fd, bytes, sizeof bytes) && scoreFileCalls.fsync(fd) == 0;
    // The descriptor is gone after close whatever it reports.
    if (scoreFileCalls.close(fd) != 0) ok = false;
    if (ok && scoreFileCalls.rename(temporary, target) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary);
        return false;
    }
    syncFolderOf(target);
    return true;
}
