/*
 * Plays the battle one frame at a time: new enemies enter, the player and enemies move, combat is
 * settled, and the result is drawn. Movement comes before combat, so ranges are tested at this
 * frame's positions. Towers, enemies and the player live in the caller's PlayState, while the walk
 * target and hit markers live in a Battle that lasts for one phase. Updating the towers refills
 * those markers, and the drawing that follows reads them.
 */
#include "play/battle.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/frame.h"
#include "play/combat.h"
#include "play/field.h"
#include "platform/platform.h"

namespace {
constexpr int kPlayerAttack = 5;
constexpr int kSpawnChance = 120;
constexpr int kSpawnHit = 5;
constexpr float kSpawnX = -10.0f;
constexpr int kSpawnTop = 100;
constexpr int kSpawnRows = 300;
// 10 px squared, tested on each axis by itself, so the arrival zone is a square: an offset of (10,
// 10) has arrived though it is about 14 px away.
constexpr std::int64_t kArrivedSq = 100;
constexpr float kEnemySpeed = 2.0f;
constexpr float kSlowedSpeed = 1.0f;
}  // namespace

void spawnEnemy(PlayState& state) {
    // Drawn before a slot is looked for, so a full field still uses up this random number, and a
    // hit then spawns nothing.
    if (platform::randomInt(kSpawnChance) != kSpawnHit) return;
    for (Enemy& enemy : state.enemies) {
        if (enemy.alive) continue;
        // hp, reward and counters were left ready when the slot was freed.
        enemy.alive = true;
        enemy.x = kSpawnX;
        enemy.y = static_cast<float>(kSpawnTop + platform::randomInt(kSpawnRows));
        return;
    }
}

Battle startBattle() {
    Battle battle = {};
    battle.target = {static_cast<int>(kPlayerStartX), static_cast<int>(kPlayerStartY)};
    return battle;
}

BattleInput readBattleInput() {
    BattleInput input = {};
    input.moveClicked = mouseClicked(platform::kMouseRight);
    // Without a move click the coordinates stay 0, so a reader must test moveClicked first.
    if (input.moveClicked) platform::mousePosition(&input.mouseX, &input.mouseY);
    input.strikeClicked = mouseClicked(platform::kMouseLeft);
    return input;
}

void updateMoveTarget(MoveTarget& target, const BattleInput& input) {
    if (input.moveClicked) target = {input.mouseX, input.mouseY};
}

void movePlayer(Player& player, const MoveTarget& target) {
    // Widened before subtracting: an offset of 50000 squares to 2.5e9, which an int cannot hold.
    const std::int64_t dyi = std::int64_t{target.y} - static_cast<int>(player.y);
    const std::int64_t dxi = std::int64_t{target.x} - static_cast<int>(player.x);
    if (dyi * dyi <= kArrivedSq && dxi * dxi <= kArrivedSq) return;

    // Single precision throughout, with the angle and its cosine and sine
    // rounded to float: the path depends on every rounding.
    const float dy = static_cast<float>(target.y) - player.y;
    const float dx = static_cast<float>(target.x) - player.x;
    const float angle = static_cast<float>(std::atan2(double{dy}, double{dx}));
    // About 3.16 px and never shortened near the target; being less than the zone's 10 px, it
    // cannot carry the player across the zone and back again.
    const float step = static_cast<float>(std::sqrt(10.0));
    const float stepX = static_cast<float>(std::cos(double{angle})) * step;
    player.x = player.x + stepX;
    const float stepY = static_cast<float>(std::sin(double{angle})) * step;
    player.y = player.y + stepY;
}

void updateFacing(Player& player, const MoveTarget& target) {
    const std::int64_t dyi = std::int64_t{target.y} - static_cast<int>(player.y);
    const std::int64_t dxi = std::int64_t{target.x} - static_cast<int>(player.x);
    // A tie between the axes faces sideways.
    if (std::llabs(dyi) > std::llabs(dxi)) {
        player.facing = dyi > 0 ? kFacingDown : kFacingUp;
    } else {
        // With no way left on either axis, 0 > 0 fails and the player faces left.
        player.facing = dxi > 0 ? kFacingRight : kFacingLeft;
    }
}

void moveEnemies(PlayState& state) {
    for (Enemy& enemy : state.enemies) {
        if (!enemy.alive) continue;
        // A hold goes before slowing, and slowTimer stands still meanwhile, so the rest of the
        // slowing is served afterwards.
        if (enemy.stunTimer != 0) {
            // Still held on the frame the hold ends.
            ++enemy.stunTimer;
            if (enemy.stunTimer == kStunLimit) enemy.stunTimer = 0;
        } else if (enemy.slowTimer != 0) {
            enemy.x = enemy.x + kSlowedSpeed;
            ++enemy.slowTimer;
            // Started at 1, the timer gives 119 slowed frames unless another hit restarts it.
            if (enemy.slowTimer == kSlowLimit) enemy.slowTimer = 0;
        } else {
            enemy.x = enemy.x + kEnemySpeed;
        }
    }
}

void updateTowers(PlayState& state, HitMarkers& markers) {
    markers.count = 0;
    for (int k = 0; k < kTowerKinds; ++k) {
        for (int s = 0; s < kSlotsPerKind; ++s) {
            Tower& tower = state.towers[k][s];
            if (!tower.placed) continue;
            if (k == kSupportTower) {
                updateSupportTower(tower, state.player, s);
                continue;
            }
            // An enemy brought to 0 hp stays alive until settleEnemies, so later towers can still
            // spend shots on it.
            for (Enemy& enemy : state.enemies) {
                if (enemy.alive) updateTowerAgainstEnemy(tower, enemy, markers);
            }
        }
    }
}

void updatePlayerStrikes(PlayState& state, bool strikeClicked) {
    for (Enemy& enemy : state.enemies) {
        if (enemy.alive) updatePlayerStrike(state.player, enemy, strikeClicked);
    }
}

void runCombat(PlayState& state, HitMarkers& markers, bool strikeClicked) {
    // Towers go first because they set the support flags the strike reads; settling goes last
    // because it frees the slots of the slain.
    updateTowers(state, markers);
    updateTraps(state);
    updatePlayerStrikes(state, strikeClicked);
    updateContact(state);
    settleEnemies(state);
}

void advanceBattleFrame(PlayState& state, Battle& battle, const BattleInput& input) {
    spawnEnemy(state);
    updateMoveTarget(battle.target, input);
    movePlayer(state.player, battle.target);
    updateFacing(state.player, battle.target);
    moveEnemies(state);
    runCombat(state, battle.hitMarkers, input.strikeClicked);
}

void runBattlePhase(PlayState& state) {
    state.player.attack = kPlayerAttack;
    Battle battle = startBattle();
    for (int frame = 0; frame < kBattleFrames; ++frame) {
        if (!pumpFrame()) return;
        pollInput();
        advanceBattleFrame(state, battle, readBattleInput());
        drawBattleScene(state, battle.hitMarkers);
    }
}
