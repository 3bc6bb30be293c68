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

const char* graphicsFolder() { return spriteFolder[0] != '\0' ? spriteFolder : kGraphics; }

// The missing files' names, for the one line that says so.
std::string missingPictures;
int missingCount = 0;

void pathOf(const char* file, char (&path)[kMaxPath + 32]) {
    std::snprintf(path, sizeof path, "%s%s", graphicsFolder(), file);
    if (!platform::pathExists(path)) {
        missingPictures += missingCount++ == 0 ? "" : ", ";
        missingPictures += file;
    }
}

template <int N>
void loadSheet(const char* file, int perRow, int rows, int width, int height,
               platform::Handle (&tiles)[N]) {
    char path[kMaxPath + 32];
    pathOf(file, path);
    platform::loadTileSheet(path, N, perRow, rows, width, height, tiles);
}

platform::Handle loadSingle(const char* file) {
    char path[kMaxPath + 32];
    pathOf(file, path);
    return platform::loadImage(path);
}

// A game without pictures shows a plain grey field: say where they were
// looked for. Damaged pictures stay quiet, as the rules have it.
void reportMissing() {
    if (missingCount == 0) return;
    // The full path: "Media/Graphic/" alone does not say which folder.
    const std::string folder = platform::fullFolderPath(graphicsFolder());
    const std::string message =
        missingCount == kPictureFiles
            ? "the pictures were not found in " + folder +
                  (missingAdvice.empty() ? "" : "; " + missingAdvice)
            : "pictures not found in " + folder + ": " + missingPictures;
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
