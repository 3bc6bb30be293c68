#include "engine/sprites.h"

#include <cstdio>
#include <string>

#include "engine/texts.h"
#include "platform/file_store.h"

SpriteBank spriteBank = {};

namespace {
constexpr const char* kGraphics = "Media/Graphic/";
constexpr int kPictureFiles = 9;
constexpr int kMaxPath = 4096;
char spriteFolder[kMaxPath] = {};
std::string missingAdvice;
// Every build ships the same folder of pictures beside the game.
constexpr const char* kMendAdvice =
    "install the game again, or put back its Media/Graphic folder from the release";

const char* graphicsFolder() { return spriteFolder[0] != '\0' ? spriteFolder : kGraphics; }

// The names of the files that are not there, and of those that are there but
// could not be read, for the one line that says so.
std::string missingPictures;
int missingCount = 0;
std::string unreadablePictures;

void listName(std::string& list, const char* file) {
    list += list.empty() ? "" : ", ";
    list += file;
}

// False when the file is not there (and listed as missing).
bool pathOf(const char* file, char (&path)[kMaxPath + 32]) {
    std::snprintf(path, sizeof path, "%s%s", graphicsFolder(), file);
    if (platform::pathExists(path)) return true;
    listName(missingPictures, file);
    ++missingCount;
    return false;
}

template <int N>
void loadSheet(const char* file, int perRow, int rows, int width, int height,
               platform::Handle (&tiles)[N]) {
    char path[kMaxPath + 32];
    const bool there = pathOf(file, path);
    if (platform::loadTileSheet(path, N, perRow, rows, width, height, tiles) != 0 && there) {
        listName(unreadablePictures, file);
    }
}

platform::Handle loadSingle(const char* file) {
    char path[kMaxPath + 32];
    const bool there = pathOf(file, path);
    const platform::Handle handle = platform::loadImage(path);
    if (handle == platform::kNoHandle && there) listName(unreadablePictures, file);
    return handle;
}

// A game without pictures shows a plain grey field, and a damaged one an
// invisible hero or a blank screen: say which files, where, and what mends it.
void reportMissing() {
    if (missingCount == 0 && unreadablePictures.empty()) return;
    // The full path: "Media/Graphic/" alone does not say which folder.
    const std::string folder = platform::fullFolderPath(graphicsFolder());
    if (missingCount == kPictureFiles) {
        const std::string message = "the pictures were not found in " + folder +
                                    (missingAdvice.empty() ? "" : "; " + missingAdvice);
        platform::tellPlayer(message.c_str());
        return;
    }
    std::string message;
    if (missingCount > 0) message = "pictures not found in " + folder + ": " + missingPictures;
    if (!unreadablePictures.empty()) {
        message += message.empty() ? "pictures that cannot be read in " + folder + ": "
                                   : "; pictures that cannot be read there: ";
        message += unreadablePictures;
    }
    message += "; " + std::string(kMendAdvice);
    platform::tellPlayer(message.c_str());
}
}  // namespace

void setSpriteFolder(const char* folder) {
    std::snprintf(spriteFolder, sizeof spriteFolder, "%s", folder);
}

void setMissingPicturesAdvice(const char* advice) { missingAdvice = advice; }

void loadSprites() {
    missingPictures.clear();
    missingCount = 0;
    unreadablePictures.clear();
    // The one place a picture's name in the code meets its file's name: the
    // files keep the names installed folders and players' copies already hold
    // (the ground is "Seed.png", the hit marker "Ballet.png").
    loadSheet("enemy.png", 4, 1, 48, 64, spriteBank.enemyTiles);
    loadSheet("player.png", 8, 2, 48, 64, spriteBank.playerTiles);
    loadSheet("myTower.png", 4, 6, 48, 64, spriteBank.towerTiles);
    loadSheet("trap.png", 3, 1, 48, 48, spriteBank.trapTiles);
    loadSheet("Seed.png", 3, 1, 64, 64, spriteBank.groundTiles);
    loadSheet("Ballet.png", 2, 2, 16, 16, spriteBank.hitMarkerTiles);
    loadSheet("effect.png", 1, 1, 48, 64, spriteBank.strikeEffectTiles);
    spriteBank.blindIcon = loadSingle("blind.png");
    // The picture carries text, so each language has its own.
    spriteBank.buildChoicePicture = loadSingle(currentLanguage().buildChoiceFile);
    reportMissing();
}
