// The calls the Windows file store makes once the temporary file is open,
// so that a test can make any of them fail. Handles travel as void*, so
// tests need not see windows.h.
#pragma once

#include <cstddef>

namespace platform {

struct Win32FileCalls {
    // False on failure; `written` may be short of `size`.
    bool (*write)(void* file, const unsigned char* data, std::size_t size, std::size_t& written);
    bool (*flush)(void* file);
    bool (*close)(void* file);
    bool (*move)(const wchar_t* from, const wchar_t* to);
};
Win32FileCalls systemWin32FileCalls();
extern Win32FileCalls win32FileCalls;

}  // namespace platform
