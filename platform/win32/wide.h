// UTF-8 to UTF-16 for the wide Win32 calls, into a caller's fixed buffer.
#pragma once

#include <windows.h>

namespace platform {

// False when the text does not fit or is not valid UTF-8.
template <int N>
bool widen(const char* text, wchar_t (&out)[N]) {
    if (text == nullptr) return false;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, N) > 0;
}

}  // namespace platform
