#include "play/field.h"

#include "engine/sprites.h"
#include "platform/platform.h"
#include "platform/truncate.h"

namespace {

constexpr int kGroundTileSize = 64;
// Draws per animation frame, and frames per cycle.
constexpr int kTowerTicksPerFrame = 45;
constexpr int kTowerFrames = 4;
constexpr int kEnemyTicksPerFrame = 35;
constexpr int kEnemyFrames = 4;
constexpr int kPlayerTicksPerFrame = 40;
constexpr int kPlayerFrames = 3;
// Each player facing owns four tiles of its sheet.
constexpr int kTilesPerRow = 4;
constexpr double kHitMarkerScale = 3.0;

int drawSprite(float x, float y, platform::Handle image) {
    return platform::drawImageCentredF(x, y, 1.0, image, true);
}

void drawGround(const GroundMap& map) {
    for (int c = 0; c < kGroundColumns; ++c) {
        for (int r = 0; r < kGroundRows; ++r) {
            // Opaque: the ground is the bottom layer and covers the whole window.
            platform::drawImage(kGroundTileSize * c, kGroundTileSize * r,
                                spriteBank.groundTiles[map.cells[kGroundRows * c + r]], false);
        }
    }
}

void drawTowers(Tower (&towers)[kTowerKinds][kSlotsPerKind]) {
    for (auto& kind : towers) {
        for (Tower& tower : kind) {
            if (!tower.placed) continue;
            const int frame = (tower.animTick / kTowerTicksPerFrame) % kTowerFrames;
            const int tile = kTowerCatalogue[tower.kind].firstTile + frame;
            drawSprite(tower.x, tower.y, spriteBank.towerTiles[tile]);
            // A new tower shows its first frame for a full 45 draws.
            ++tower.animTick;
        }
    }
}

void drawTraps(const Trap (&traps)[kTrapKinds][kSlotsPerKind]) {
    for (int k = 0; k < kTrapKinds; ++k) {
        for (const Trap& trap : traps[k]) {
            if (!trap.placed) continue;
            // Placed anywhere a script can click, so the cast must saturate.
            platform::drawImageCentred(platform::truncateToInt(trap.x),
                                       platform::truncateToInt(trap.y), 1.0,
                                       spriteBank.trapTiles[kTrapCatalogue[k].tile], true);
        }
    }
}

void drawMoney(const Player& player) {
    platform::drawFormattedTextWithFont(0, 0, platform::colourOf(255, 255, 255), spriteBank.font30,
                                        "Money %6d", player.money);
}

void drawHitMarkers(const HitMarkers& markers) {
    const int count = markers.count < HitMarkers::kCapacity ? markers.count
                                                            : HitMarkers::kCapacity;
    for (int i = 0; i < count; ++i) {
        platform::drawImageCentred(markers.x[i], markers.y[i], kHitMarkerScale,
                                   spriteBank.hitMarkerTiles[0], true);
    }
}

}  // namespace

void drawField(PlayState& state, bool hideMoney) {
    drawGround(state.groundMap);
    drawTowers(state.towers);
    drawTraps(state.traps);
    if (!hideMoney) drawMoney(state.player);
}

void drawPlayer(Player& player) {
    ++player.animTick;
    const int frame = (player.animTick / kPlayerTicksPerFrame) % kPlayerFrames;
    drawSprite(player.x, player.y, spriteBank.playerTiles[player.facing * kTilesPerRow + frame]);
    if (!player.sighted) drawSprite(player.x, player.y - 40.0f, spriteBank.blindIcon);
    if (player.hitEffectVisible) {
        platform::drawImageCentred(player.hitEffectX, player.hitEffectY, 1.0,
                                   spriteBank.strikeEffectTiles[0], true);
    }
}

void drawEnemies(Enemy (&enemies)[kEnemySlots]) {
    for (Enemy& enemy : enemies) {
        if (!enemy.alive) continue;
        ++enemy.animTick;
        const int frame = (enemy.animTick / kEnemyTicksPerFrame) % kEnemyFrames;
        drawSprite(enemy.x, enemy.y, spriteBank.enemyTiles[frame]);
        // Single-precision sums, truncated like the sprite's centre.
        const float textX = enemy.x - 20.0f;
        const float textY = enemy.y + 50.0f;
        platform::drawFormattedText(static_cast<int>(textX), static_cast<int>(textY),
                                    platform::colourOf(0, 0, 0), "%d", enemy.hp);
    }
}

void drawBattleScene(PlayState& state, const HitMarkers& markers) {
    drawGround(state.groundMap);
    // The player is drawn three times a frame, so it walks three times as fast
    // as on the result screen and lies over everything but the read-outs.
    drawPlayer(state.player);
    drawEnemies(state.enemies);
    drawPlayer(state.player);
    drawTowers(state.towers);
    drawTraps(state.traps);
    drawHitMarkers(markers);
    drawPlayer(state.player);
    drawMoney(state.player);
    platform::drawFormattedTextWithFont(0, 40, platform::colourOf(255, 255, 255),
                                        spriteBank.font30, "EnemySlain %3d",
                                        state.player.enemiesSlain);
}
