// Where the game reads its pictures and keeps score.dat. Run from the build
// tree it uses the working folder, as it always has; installed, it finds its
// pictures beside its command and keeps the scores in the player's data
// folder.
#pragma once

#include <string>

struct GameFiles {
    bool installed = false;
    std::string mediaFolder;  // holds the nine pictures; ends in '/'
    std::string scoreFolder;  // made with its parents at start; "" for none
    std::string scoreFile;    // "" when there is nowhere to keep it
    std::string dailyFolder;  // the daily battles' recordings; "" for none
};

// `executableFolder` holds the running command; the game counts as
// installed when `executableFolder`/`dataFromBin`/Media/Graphic is a folder.
// The scores go to $XDG_DATA_HOME/vantrelle, else $HOME/.local/share/vantrelle;
// a relative or empty value counts as unset. Either may be nullptr.
GameFiles locateGameFiles(const std::string& executableFolder, const char* dataFromBin,
                          const char* xdgDataHome, const char* home);

// What the build tree's game, started elsewhere, tells the player to do when
// its pictures are not in the working folder: the folder to start from when
// the executable sits in a build folder of the sources, and how to install.
std::string buildTreeAdvice(const std::string& executableFolder);
