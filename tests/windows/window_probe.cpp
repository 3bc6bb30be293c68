// What the Windows tests cannot do from X: talk to another program's windows
// as Windows would, under wine, in the game's prefix.
//   window_probe text TITLE
//     prints, in UTF-8, the text of every child of the top window titled
//     TITLE (a message box's message and buttons), one a line; TITLE
//     ending in '*' is the start of the title (the narrow command line
//     cannot carry every title's characters)
//   window_probe dpi TITLE DPI [LEFT TOP]
//     sends the window titled TITLE the message Windows sends when it is
//     moved to a monitor of DPI, suggesting its present place or LEFT, TOP
//     (the rectangle put in the game's memory, as Windows would), then
//     prints its client size and place as WIDTHxHEIGHT+LEFT+TOP
// Exits 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return "";
    std::vector<char> out(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out.data();
}

std::wstring wide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return L"";
    std::vector<wchar_t> out(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), length);
    return out.data();
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    wchar_t text[4096];
    // WM_GETTEXT, not GetWindowTextW: the child belongs to another process.
    const LRESULT length = SendMessageW(child, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    if (length > 0) std::printf("%s\n", utf8(text).c_str());
    return TRUE;
}

struct TitleStart {
    std::wstring start;
    HWND found;
};

BOOL CALLBACK matchStart(HWND window, LPARAM data) {
    TitleStart& wanted = *reinterpret_cast<TitleStart*>(data);
    wchar_t title[512];
    if (GetWindowTextW(window, title, 512) > 0 &&
        std::wstring(title).compare(0, wanted.start.size(), wanted.start) == 0) {
        wanted.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(const char* title) {
    const std::string text = title;
    if (text.empty() || text.back() != '*') return FindWindowW(nullptr, wide(title).c_str());
    TitleStart wanted{wide(text.substr(0, text.size() - 1).c_str()), nullptr};
    EnumWindows(matchStart, reinterpret_cast<LPARAM>(&wanted));
    return wanted.found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_probe text TITLE | dpi TITLE DPI [LEFT TOP]\n");
        return 2;
    }
    const std::string command = argv[1];
    HWND window = findWindow(argv[2]);
    if (window == nullptr) {
        std::fprintf(stderr, "window_probe: no window titled %s\n", argv[2]);
        return 1;
    }
    if (command == "text" && argc == 3) {
        EnumChildWindows(window, printChild, 0);
        return 0;
    }
    if (command == "dpi" && (argc == 4 || argc == 6)) {
        const int dpi = std::atoi(argv[3]);
        // The suggested place is read in the game's own memory: nothing
        // carries it across for this message.
        RECT suggested{};
        GetWindowRect(window, &suggested);
        if (argc == 6) {
            OffsetRect(&suggested, std::atoi(argv[4]) - suggested.left,
                       std::atoi(argv[5]) - suggested.top);
        }
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
        void* remote = process == nullptr ? nullptr
                                          : VirtualAllocEx(process, nullptr, sizeof suggested,
                                                           MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (remote == nullptr ||
            WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr) == 0) {
            std::fprintf(stderr, "window_probe: cannot reach the window's process\n");
            return 1;
        }
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        RECT client{};
        GetClientRect(window, &client);
        RECT place{};
        GetWindowRect(window, &place);
        std::printf("%ldx%ld+%ld+%ld\n", client.right - client.left, client.bottom - client.top,
                    place.left, place.top);
        return 0;
    }
    std::fprintf(stderr, "window_probe: unknown command %s\n", argv[1]);
    return 2;
}
