// Where the Windows game keeps score.dat. Installed (the installer leaves its
// uninstall.exe beside vantrelle.exe), the scores go to the player's roaming
// application data, %APPDATA%\Vantrelle\, as Windows programs keep them; the
// unzipped, portable game keeps them beside itself. The daily battles'
// recordings go to daily\ of the same folder. Paths are UTF-8.
#pragma once

#include <string>

namespace platform {

inline constexpr const char* kUninstallerName = "uninstall.exe";

struct WindowsGameFiles {
    bool installed = false;
    std::string scoreFolder;  // to be made at start; "" when portable
    std::string scoreFile;    // "" when the installed game has nowhere to keep it
    std::string dailyFolder;  // the daily battles' recordings; "" for none
};

// `gameFolder` holds vantrelle.exe; `appData` is %APPDATA% ("" when unknown).
WindowsGameFiles locateWindowsGameFiles(const std::string& gameFolder,
                                        const std::string& appData);

// The folder holding the running executable; "" when it cannot be told.
std::string gameFolder();
// The player's roaming application data folder; "" when it cannot be told.
std::string roamingAppData();

// Makes `folder` and any missing parents. True when it is a folder
// afterwards; otherwise `why` says why not.
bool makeFolders(const std::string& folder, std::string& why);

}  // namespace platform
