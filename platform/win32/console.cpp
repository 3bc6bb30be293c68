/*
 * Connects a windowed program to whoever started it: text out through a console or a message box,
 * arguments in as UTF-8. hasConsole settles once whether the standard streams lead anywhere, and
 * attaches to the parent's console if they do not. showMessageBox does not ask it, so choosing
 * between the two is the caller's part.
 */
#include "platform/win32/console.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

namespace platform {
namespace {

bool reachesSomeone(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::vector<wchar_t> wide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // The length counts the terminating zero, because -1 was passed. A failed conversion leaves a
    // single zero, so data() is still a valid empty string.
    std::vector<wchar_t> out(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), length);
    return out;
}

}  // namespace

bool hasConsole() {
    // -1 until the first call, then 0 or 1, so attaching is tried just once.
    static int known = -1;
    if (known >= 0) return known == 1;
    known = 0;
    if (reachesSomeone(STD_OUTPUT_HANDLE) || reachesSomeone(STD_ERROR_HANDLE)) {
        known = 1;
    } else if (AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        // A windowed program gets no standard streams even from a console.
        std::FILE* unused = nullptr;
        known = freopen_s(&unused, "CONOUT$", "w", stdout) == 0 &&
                freopen_s(&unused, "CONOUT$", "w", stderr) == 0;
    }
    return known == 1;
}

void showMessageBox(const char* title, const char* text, bool problem) {
    // Both converted strings are temporaries that live until MessageBoxW returns, so the box can
    // use them while it is open.
    MessageBoxW(nullptr, wide(text).data(), wide(title).data(),
                MB_OK | MB_SETFOREGROUND | (problem ? MB_ICONWARNING : MB_ICONINFORMATION));
}

std::vector<std::string> commandLineArguments() {
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return out;
    for (int i = 0; i < count; ++i) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
        if (length > 0) {
            WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, text.data(), length, nullptr,
                                nullptr);
        }
        out.emplace_back(text.data());
    }
    LocalFree(arguments);
    return out;
}

}  // namespace platform
