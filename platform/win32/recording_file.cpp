#include "platform/win32/recording_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <vector>

namespace platform {

// A device name (CON, NUL, a pipe) could block the game or swallow the
// recording: only a file on a disk is written.
std::FILE* openRecordingFile(const char* path, std::string& error) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        error = "not a valid file name";
        return nullptr;
    }
    std::vector<wchar_t> name(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, name.data(), length);
    HANDLE file = CreateFileW(name.data(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_ACCESS_DENIED ? "access denied (a folder, or not allowed)"
                : code == ERROR_PATH_NOT_FOUND ? "no such folder"
                                                : "cannot be made (Windows error " +
                                                      std::to_string(code) + ")";
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        error = "not a regular file";
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        error = "cannot be opened";
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
        error = "cannot be opened";
    }
    return stream;
}

}  // namespace platform
