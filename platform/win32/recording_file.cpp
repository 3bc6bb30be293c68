/*
 * Writes a recording through C runtime descriptors and answers questions about file names before
 * one is opened. Two tables of calls are handed out, alike but for the opener, which decides
 * whether an existing file may be reused. Opening goes through a Windows handle so that the target
 * can be examined first; the handle then becomes the descriptor that writing, cutting and closing
 * take. The name checks stand apart from this and go through one UTF-8 conversion. Nothing is kept
 * between calls.
 */
#include "platform/win32/recording_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// `disposition` is OPEN_ALWAYS (made or emptied) or CREATE_NEW (made only).
int openRecordingAs(const char* path, DWORD disposition, std::string& error) {
    // Bad UTF-8 fails here instead of becoming a file with replaced characters in its name. The -1
    // counts the terminator into the length.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        error = "not a valid file name";
        return -1;
    }
    std::vector<wchar_t> name(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, name.data(), length);
    // Others may read the file meanwhile but not open it for writing. OPEN_ALWAYS leaves old
    // contents in place, so the checks below come before anything is lost.
    HANDLE file = CreateFileW(name.data(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_ACCESS_DENIED ? "access denied (a folder, or not allowed)"
                : code == ERROR_PATH_NOT_FOUND ? "no such folder"
                : code == ERROR_FILE_EXISTS    ? "it is there already"
                                                : "cannot be made (Windows error " +
                                                      std::to_string(code) + ")";
        return -1;
    }
    // Emptied only once it is known to be a file on a disk.
    if (GetFileType(file) != FILE_TYPE_DISK || !SetEndOfFile(file)) {
        // A newly opened handle stands at position 0, which is why SetEndOfFile empties the file.
        CloseHandle(file);
        error = "not a regular file";
        return -1;
    }
    // On success the descriptor owns the handle and closing it closes both; on failure the handle
    // is still ours to close.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        error = "cannot be opened";
    }
    return descriptor;
}

int openRecording(const char* path, std::string& error) {
    return openRecordingAs(path, OPEN_ALWAYS, error);
}

// The daily battle's recordings are never written over, even by a second
// game that picked the same name a moment earlier.
int openNewRecording(const char* path, std::string& error) {
    return openRecordingAs(path, CREATE_NEW, error);
}

// _write may take less than it was given: of 1000 bytes it may take 600, and the next turn offers
// the 400 from data + 600. Zero counts as failure, or the loop might never end. What was written
// before a failure stays in the file.
bool writeRecording(int file, const char* data, std::size_t size, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        const int n = _write(file, data + done, static_cast<unsigned>(size - done));
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "no progress";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool cutRecording(int file, std::uint64_t size) {
    return _chsize_s(file, static_cast<long long>(size)) == 0;
}

bool closeRecording(int file) { return _close(file) == 0; }

// A name that cannot be converted yields a lone terminator, so callers can pass the result on
// without a check.
std::vector<wchar_t> wide(const char* path) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    std::vector<wchar_t> name(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, name.data(), length);
    return name;
}

// Volume and file index of an existing file; false when it is not there.
bool identify(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks for attributes only, and full sharing admits files open elsewhere. Backup
    // semantics let folders be opened too.
    HANDLE file = CreateFileW(wide(path).data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

std::string fullPath(const char* path) {
    const std::vector<wchar_t> name = wide(path);
    // The sizing call counts the terminator, the filling call does not.
    const DWORD length = GetFullPathNameW(name.data(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::vector<wchar_t> full(length + 1, L'\0');
    if (GetFullPathNameW(name.data(), length + 1, full.data(), nullptr) == 0) return path;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, full.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return path;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, full.data(), -1, out.data(), bytes, nullptr, nullptr);
    // For a six-letter ASCII path bytes is 7; the terminator is dropped from the string.
    out.resize(static_cast<std::size_t>(bytes - 1));
    return out;
}

bool checkRecordingTarget(const char* path, const char* const* others, int otherCount,
                          std::string& error) {
    const DWORD attributes = GetFileAttributesW(wide(path).data());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "it is a folder";
        return false;
    }
    BY_HANDLE_FILE_INFORMATION target{};
    if (!identify(path, target)) return true;
    for (int i = 0; i < otherCount; ++i) {
        BY_HANDLE_FILE_INFORMATION other{};
        if (others[i] == nullptr || others[i][0] == '\0' || !identify(others[i], other)) continue;
        // A file index is unique only within its volume, so all three must agree. This also
        // catches hard links and other spellings of a path.
        if (other.dwVolumeSerialNumber == target.dwVolumeSerialNumber &&
            other.nFileIndexHigh == target.nFileIndexHigh &&
            other.nFileIndexLow == target.nFileIndexLow) {
            error = std::string("it is the same file as ") + others[i];
            return false;
        }
    }
    return true;
}

RecordingFileCalls win32RecordingFileCalls() {
    return RecordingFileCalls{openRecording, writeRecording, cutRecording, closeRecording};
}

RecordingFileCalls win32NewRecordingFileCalls() {
    return RecordingFileCalls{openNewRecording, writeRecording, cutRecording, closeRecording};
}

bool fileExists(const char* path) {
    if (GetFileAttributesW(wide(path).data()) != INVALID_FILE_ATTRIBUTES) return true;
    // Only these two codes prove the name free; access denied, for one, counts as existing.
    const DWORD code = GetLastError();
    return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
