/*
 * Decides where scores and recordings are kept, and makes the folders for them. gameFolder and
 * roamingAppData supply the two paths that locateWindowsGameFiles chooses between; it creates
 * nothing itself, so makeFolders has to run on the chosen folder before anything is written there.
 * Paths are UTF-8 outside and UTF-16 for the Windows calls.
 */
#include "platform/win32/game_files.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

namespace platform {
namespace {

std::wstring toWide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1,
                                           nullptr, 0);
    // Invalid UTF-8 ends up as an empty path, which isFile and isFolder find nothing at and
    // makeFolders refuses.
    if (length <= 0) return L"";
    std::vector<wchar_t> out(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, out.data(), length);
    return out.data();
}

std::string toUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return "";
    std::vector<char> out(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out.data();
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

WindowsGameFiles locateWindowsGameFiles(const std::string& gameFolder, const std::string& appData) {
    WindowsGameFiles files;
    if (gameFolder.empty() || !isFile(toWide(gameFolder + "\\" + kUninstallerName))) {
        // Relative, so it follows the working folder, while the recordings' path is built on the
        // game's folder when that is known.
        files.scoreFile = "score.dat";
        files.dailyFolder = gameFolder.empty() ? "daily" : gameFolder + "\\daily";
        return files;
    }
    files.installed = true;
    if (appData.empty()) return files;
    files.scoreFolder = appData + "\\Vantrelle";
    files.scoreFile = files.scoreFolder + "\\score.dat";
    files.dailyFolder = files.scoreFolder + "\\daily";
    return files;
}

std::string gameFolder() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
    // A path that does not fit is cut short and the buffer's size returned, hence the second test.
    if (length == 0 || length >= 32768) return "";
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr) return "";
    *slash = L'\0';
    return toUtf8(path);
}

std::string roamingAppData() {
    PWSTR path = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path))) {
        out = toUtf8(path);
    }
    // Needed whether or not the call succeeded; freeing null does nothing.
    CoTaskMemFree(path);
    return out;
}

bool makeFolders(const std::string& folder, std::string& why) {
    const std::wstring wide = toWide(folder);
    if (wide.empty()) {
        why = "not a valid folder name";
        return false;
    }
    if (isFolder(wide)) return true;
    // Each parent in turn, from the top; one that exists already is fine.
    for (std::size_t slash = wide.find(L'\\', 3);; slash = wide.find(L'\\', slash + 1)) {
        // The search starts at index 3, past "C:\". For C:\Users\A the parts are C:\Users, then
        // the whole path once no backslash is left.
        const std::wstring part = wide.substr(0, slash);
        if (!part.empty() && !isFolder(part) && CreateDirectoryW(part.c_str(), nullptr) == 0 &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            why = "Windows error " + std::to_string(GetLastError());
            return false;
        }
        if (slash == std::wstring::npos) break;
    }
    // Asked again because ERROR_ALREADY_EXISTS is also what a plain file of that name gives.
    if (isFolder(wide)) return true;
    why = "a file of that name is in the way";
    return false;
}

}  // namespace platform
