#include "engine/sprites.h"

#include <cstdio>

SpriteBank spriteBank = {};

namespace {
constexpr const char* kGraphics = "Media/Graphic/";

template <int N>
void loadSheet(const char* file, int perRow, int rows, int width, int height,
               platform::Handle (&tiles)[N]) {
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", kGraphics, file);
    platform::loadTileSheet(path, N, perRow, rows, width, height, tiles);
}

platform::Handle loadSingle(const char* file) {
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", kGraphics, file);
    return platform::loadImage(path);
}
}  // namespace

void loadSprites() {
    loadSheet("enemy.png", 4, 1, 48, 64, spriteBank.enemyTiles);
    loadSheet("player.png", 8, 2, 48, 64, spriteBank.playerTiles);
    loadSheet("myTower.png", 4, 6, 48, 64, spriteBank.towerTiles);
    loadSheet("trap.png", 3, 1, 48, 48, spriteBank.trapTiles);
    loadSheet("Seed.png", 3, 1, 64, 64, spriteBank.groundTiles);
    loadSheet("Ballet.png", 2, 2, 16, 16, spriteBank.hitMarkerTiles);
    loadSheet("effect.png", 1, 1, 48, 64, spriteBank.strikeEffectTiles);
    spriteBank.blindIcon = loadSingle("blind.png");
    spriteBank.buildChoicePicture = loadSingle("Select.png");
}
