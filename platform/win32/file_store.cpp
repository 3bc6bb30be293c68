// score.dat's file operations on Windows.
#include "platform/file_store.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/win32/file_store.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

// The system's own words for an error, without the line break it ends with.
std::string systemMessage(DWORD code) {
    char text[256];
    // No arguments are passed for inserts such as %1, so they must be left unexpanded.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    // The full stop goes too, since callers put the text after a phrase of their own: "Access is
    // denied." and its line break become "Access is denied".
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) return "error " + std::to_string(code);
    return std::string(text, length);
}

bool systemWrite(void* file, const unsigned char* data, std::size_t size, std::size_t& written) {
    // WriteFile counts in a DWORD, so one call takes at most 256 MiB; writeAll calls again for the
    // rest.
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD done = 0;
    const bool ok = WriteFile(static_cast<HANDLE>(file), data, chunk, &done, nullptr) != 0;
    written = done;
    return ok;
}
bool systemFlush(void* file) { return FlushFileBuffers(static_cast<HANDLE>(file)) != 0; }
bool systemClose(void* file) { return CloseHandle(static_cast<HANDLE>(file)) != 0; }
bool systemMove(const wchar_t* from, const wchar_t* to) {
    // Write-through makes the call return only once the move has reached the disk.
    return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool writeAll(HANDLE file, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t n = 0;
        // Goes through the replaceable table, so a substituted write is met here too, short counts
        // included.
        if (!win32FileCalls.write(file, data + done, size - done, n)) return false;
        // A write that makes no progress would never finish.
        if (n == 0) return false;
        done += n;
    }
    return true;
}

// CREATE_NEW makes the name ours alone; the suffix only has to make a clash
// unlikely, so it must not draw from the game's random generator.
HANDLE createTemporary(const wchar_t* target, wchar_t* path, std::size_t size) {
    // Keeps two names apart even when the same process asks twice within one tick of the
    // performance counter.
    static std::uint64_t counter = 0;
    constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        std::uint64_t bits = static_cast<std::uint64_t>(GetCurrentProcessId()) * 0x9E3779B97F4A7C15ULL ^
                             static_cast<std::uint64_t>(now.QuadPart) ^
                             (++counter * 0xBF58476D1CE4E5B9ULL);
        wchar_t suffix[7];
        for (int i = 0; i < 6; ++i) {
            // Six base-62 digits, lowest first: bits of 63 would give index 1, then 1, then zeros,
            // so "BBAAAA".
            suffix[i] = kLetters[bits % 62];
            bits /= 62;
        }
        suffix[6] = L'\0';
        // The name is the target's own with an ending, as in score.dat.tmpBBAAAA, so the temporary
        // lies in the same folder and the final move is a rename within it.
        const int length = std::swprintf(path, size, L"%ls.tmp%ls", target, suffix);
        if (length < 0 || static_cast<std::size_t>(length) >= size) return INVALID_HANDLE_VALUE;
        // Share mode 0 keeps other programs from opening the file while it is half written.
        const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another try. Any other error returns at once, with
        // GetLastError still telling replaceFile the cause.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Reads until `size` bytes arrived or the file ended; false when a read
// failed, with GetLastError telling why.
bool readUpTo(HANDLE file, unsigned char* out, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        DWORD n = 0;
        const std::size_t left = size - got;
        // ReadFile also counts in a DWORD, so a request is capped at 1 GiB and the loop asks
        // again.
        const DWORD want = left > 0x40000000U ? 0x40000000U : static_cast<DWORD>(left);
        if (ReadFile(file, out + got, want, &n, nullptr) == 0) return false;
        // Success with no bytes is how ReadFile reports the end of the file.
        if (n == 0) break;
        got += n;
    }
    return true;
}

}  // namespace

Win32FileCalls systemWin32FileCalls() {
    return Win32FileCalls{systemWrite, systemFlush, systemClose, systemMove};
}

// Used by writeAll and replaceFile only; the reading, probing and locking code calls Windows
// directly.
Win32FileCalls win32FileCalls = systemWin32FileCalls();

// Fills `out` with up to `size` bytes from the start of the file. A shorter file is still a
// success, with `got` telling how much arrived. A missing file or folder is reported apart from
// other failures and leaves `why` empty.
FileRead readFileStart(const char* name, unsigned char* out, std::size_t size, std::size_t& got,
                       std::string& why) {
    got = 0;
    why.clear();
    wchar_t path[MAX_PATH];
    if (!widen(name, path)) {
        why = "cannot read it: the name is too long or not UTF-8";
        return FileRead::unreadable;
    }
    // A folder does not open without backup semantics; a device or pipe is
    // refused below, so nothing can make the read wait.
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved before GetFileAttributesW below, which may set an error of its own.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return FileRead::missing;
        }
        const DWORD attributes = GetFileAttributesW(path);
        why = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                  ? "a folder is in its place"
                  : "cannot read it: " + systemMessage(error);
        return FileRead::unreadable;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        why = "something other than a file is in its place";
        return FileRead::unreadable;
    }
    const bool read = readUpTo(file, out, size, got);
    // The message is built before CloseHandle, which could replace the last error.
    if (!read) why = "cannot read it: " + systemMessage(GetLastError());
    CloseHandle(file);
    return read ? FileRead::read : FileRead::unreadable;
}

// Reads all of a file of at most `limit` bytes, a file of exactly that size included. On failure
// `out` is empty; on success `error` is left as it was, so the result must be checked first.
bool readWholeFile(const char* name, std::size_t limit, std::string& out, std::string& error) {
    out.clear();
    wchar_t path[MAX_PATH];
    if (!widen(name, path)) {
        error = "cannot read it: the name is too long or not UTF-8";
        return false;
    }
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot read it: " + systemMessage(GetLastError());
        return false;
    }
    LARGE_INTEGER length = {};
    bool ok = false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        error = "not a regular file";
    } else if (GetFileSizeEx(file, &length) == 0) {
        error = "cannot read it: " + systemMessage(GetLastError());
    } else if (static_cast<std::uint64_t>(length.QuadPart) > limit) {
        error = "larger than " + std::to_string(limit) + " bytes";
    } else {
        // One byte more than its size, to notice a file that grew meanwhile.
        const std::size_t size = static_cast<std::size_t>(length.QuadPart);
        // For a file of 100 bytes the buffer holds 101: 100 read is a match, 101 means it grew.
        // One that shrank to 90 is accepted as 90 bytes. The extra byte also gives an empty file a
        // buffer to point at.
        out.resize(size + 1);
        std::size_t got = 0;
        if (!readUpTo(file, reinterpret_cast<unsigned char*>(&out[0]), out.size(), got)) {
            error = "cannot read it: " + systemMessage(GetLastError());
        } else if (got > size) {
            error = "cannot read it: it changed while being read";
        } else {
            ok = true;
        }
        // Drops the spare byte, or everything after a failure.
        out.resize(ok ? got : 0);
    }
    CloseHandle(file);
    return ok;
}

// Writes the new contents to a temporary file beside the target, flushes and closes it, then moves
// it over the target. The target keeps its old contents until that move, so a failure in an
// earlier step costs only the temporary, which is deleted.
bool replaceFile(const char* name, const unsigned char* data, std::size_t size,
                 std::string& why) {
    why.clear();
    const auto failed = [&why](const char* what, DWORD error) {
        why = what + systemMessage(error);
        return false;
    };
    wchar_t target[MAX_PATH];
    if (!widen(name, target)) {
        why = "cannot reach it: the name is too long or not UTF-8";
        return false;
    }
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing target is fine, since the move will create it. A missing folder is not,
        // because the temporary could not be made there either.
        if (error != ERROR_FILE_NOT_FOUND) return failed("cannot reach it: ", error);
    } else {
        // Where a rewrite in place could not open the file, replacing it
        // would override the user's protection; and a folder or device
        // cannot be swapped for a file.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            why = "a folder is in its place";
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            why = "it is read-only";
            return false;
        }
        // OPEN_EXISTING without truncation tests the right to write and leaves the contents alone.
        const HANDLE probe = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return failed("cannot write it: ", GetLastError());
        const bool plain = GetFileType(probe) == FILE_TYPE_DISK;
        // Must be closed before the move: this handle does not share deletion and would block the
        // replacement.
        CloseHandle(probe);
        if (!plain) {
            why = "something other than a file is in its place";
            return false;
        }
    }

    // The ending takes ten characters, ".tmp" and six more, so 16 extra leave room for it and the
    // terminating zero.
    wchar_t temporary[MAX_PATH + 16];
    const HANDLE file = createTemporary(target, temporary, sizeof temporary / sizeof temporary[0]);
    if (file == INVALID_HANDLE_VALUE) {
        return failed("cannot make a new file beside it: ", GetLastError());
    }
    // Flushed before the move, so that the target's name is not given to data that has yet to
    // reach the disk.
    bool ok = writeAll(file, data, size) && win32FileCalls.flush(file);
    DWORD error = ok ? 0 : GetLastError();
    // The handle is gone after close whatever it reports.
    if (!win32FileCalls.close(file) && ok) {
        // Only reached when writing and flushing went well, so an earlier error is not overwritten
        // by the one from close.
        ok = false;
        error = GetLastError();
    }
    // Moved only after the close, as the temporary was opened without sharing and could not be
    // renamed while open.
    if (ok && !win32FileCalls.move(temporary, target)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileW(temporary);
        return failed("cannot write it: ", error);
    }
    return true;
}

// Takes an exclusive lock on a separate file, `name`.lock, which replaceFile on `name` leaves
// alone. The lock file is created when missing and is not deleted here. On failure `lock` holds
// nothing.
bool lockFile(const char* name, FileLock& lock, std::string& why, int waitMilliseconds) {
    // A lock still held in `lock` is released first, or its handle would be lost when the new one
    // is stored.
    unlockFile(lock);
    why.clear();
    wchar_t target[MAX_PATH];
    wchar_t path[MAX_PATH + 8];
    if (name == nullptr || !widen(name, target) ||
        std::swprintf(path, sizeof path / sizeof path[0], L"%ls.lock", target) < 0) {
        why = "cannot lock it: the name is too long or not UTF-8";
        return false;
    }
    // Everything is shared so that rivals can open the file too and compete for the lock itself,
    // instead of failing at the open.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A lock file we may only read still takes a lock.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        why = std::string("cannot open ") + name + ".lock to lock it: " +
              systemMessage(GetLastError());
        return false;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        why = std::string("something other than a file is in the place of ") + name + ".lock";
        return false;
    }
    constexpr int kPollMilliseconds = 5;
    // Counts the sleeps asked for, not the time passed. A wait of 12 tries at 0, 5, 10 and 15,
    // then gives up; a wait of 0 tries once.
    for (int waited = 0;; waited += kPollMilliseconds) {
        // All zero, so the locked range starts at offset 0. It is one byte long, and Windows
        // allows locking it even in an empty file.
        OVERLAPPED whole = {};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &whole) != 0) {
            // The handle stays open and now belongs to `lock`; unlockFile closes it.
            lock.handle = reinterpret_cast<std::intptr_t>(file);
            return true;
        }
        const DWORD error = GetLastError();
        // Only a lock held elsewhere can clear by waiting; other errors end the loop at once.
        if (error != ERROR_LOCK_VIOLATION) {
            why = std::string("cannot lock ") + name + ".lock: " + systemMessage(error);
            break;
        }
        if (waited >= waitMilliseconds) {
            why = std::string("another program held ") + name + ".lock for " +
                  waitTime(waitMilliseconds);
            break;
        }
        Sleep(kPollMilliseconds);
    }
    CloseHandle(file);
    return false;
}

void unlockFile(FileLock& lock) {
    // -1 marks a lock that is not held, so unlocking twice does nothing.
    if (lock.handle == -1) return;
    // Closing the handle lets go of its lock.
    CloseHandle(reinterpret_cast<HANDLE>(lock.handle));
    lock.handle = -1;
}

bool pathExists(const char* path) {
    wchar_t wide[MAX_PATH];
    // True for folders as well as files. A name that cannot be converted, or whose attributes
    // cannot be read, counts as absent.
    return widen(path, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

// Resolves `folder` against the working folder without checking that it exists. When any step
// fails, the text comes back as it was given.
std::string fullFolderPath(const char* folder) {
    wchar_t wide[MAX_PATH], full[MAX_PATH];
    // One UTF-16 unit needs at most three bytes in UTF-8, so any path that fits `full` fits here.
    char out[MAX_PATH * 3];
    if (!widen(folder, wide)) return folder;
    const DWORD length = GetFullPathNameW(wide, MAX_PATH, full, nullptr);
    // When the buffer is too small the call returns the size it needs, so a large result is a
    // failure too.
    if (length == 0 || length >= MAX_PATH ||
        WideCharToMultiByte(CP_UTF8, 0, full, -1, out, sizeof out, nullptr, nullptr) == 0) {
        return folder;
    }
    return out;
}

}  // namespace platform
