// The file operations the game needs (score.dat, finding the pictures),
// written once per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class FileRead {
    read,        // the bytes that arrived are laid over `out`
    missing,     // there is no such file (or a link names a file not made yet)
    unreadable,  // it is there but could not be read: never to be replaced
};

// Lays up to `size` bytes from the start of the file over `out`; `got` says
// how many arrived (a short file leaves the rest of `out` as it was). Only a
// regular file is read, and nothing can make the read wait; a read that fails
// part way makes the whole file unreadable.
// `why` says why a file that is there could not be read.
FileRead readFileStart(const char* name, unsigned char* out, std::size_t size, std::size_t& got,
                       std::string& why);
inline FileRead readFileStart(const char* name, unsigned char* out, std::size_t size,
                              std::size_t& got) {
    std::string why;
    return readFileStart(name, out, size, got, why);
}

// Reads the whole of a regular file of at most `limit` bytes into `out`.
// Anything else, a file that grows while it is read included, gives false
// with the reason in `error`; as above, nothing can make the read wait.
bool readWholeFile(const char* name, std::size_t limit, std::string& out, std::string& error);

// Replaces the file with `data` all at once: the bytes go to a new file
// beside it, are flushed to the disk, and the new file takes the old one's
// place. False when anything fails, also when the file exists but we may not
// write it; the file is then exactly as it was and no temporary file of ours
// is left. The POSIX store also keeps the old file's mode, owner and group,
// writes through a link (making the file it names when missing), and removes
// temporary files a crash left beside it once they are stale.
bool replaceFile(const char* name, const unsigned char* data, std::size_t size,
                 std::string& why);
// As above, for callers that need no reason; `why` holds the system's words
// for the failure (or the kind of file found in the way).
inline bool replaceFile(const char* name, const unsigned char* data, std::size_t size) {
    std::string why;
    return replaceFile(name, data, size, why);
}

// The right to rewrite a file, held by one program at a time: two games
// that each re-read, merge and replace score.dat would otherwise lose each
// other's rows. Programs that lock the same file (links followed) take
// turns. The file itself is replaced by renaming, so the lock is held
// elsewhere: on POSIX on the folder the file lies in, on Windows on a file of
// its own beside it (the name with ".lock"), never removed.
struct FileLock {
    std::intptr_t handle = -1;  // -1: not held
};

// How long lockFile waits for another program to let go by default: far
// longer than a re-read, merge and replace take.
inline constexpr int kLockWaitMilliseconds = 10000;

// Takes the lock for `name`, waiting up to `waitMilliseconds` while another
// holds it. False when it cannot be had (what it is held on cannot be
// opened, or the wait ran out); nothing is held then.
// `why` says what failed: the system's words, or that the wait ran out.
bool lockFile(const char* name, FileLock& lock, std::string& why,
              int waitMilliseconds = kLockWaitMilliseconds);
inline bool lockFile(const char* name, FileLock& lock,
                     int waitMilliseconds = kLockWaitMilliseconds) {
    std::string why;
    return lockFile(name, lock, why, waitMilliseconds);
}

// "10 seconds", "20 ms": a wait as the lock's messages say it.
inline std::string waitTime(int milliseconds) {
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " seconds"
                                    : std::to_string(milliseconds) + " ms";
}

// Lets go of a lock taken by lockFile; a lock not held is left alone.
void unlockFile(FileLock& lock);

// Whether anything can be found under `path`.
bool pathExists(const char* path);

// `folder` as a full path for messages: links resolved where it exists, else
// joined to the working folder when relative; unchanged when neither works.
std::string fullFolderPath(const char* folder);

}  // namespace platform
