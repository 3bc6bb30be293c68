/*
 * Turns distances and counters into damage, holds, blindness and money for one battle frame. Shots
 * and strikes only lower hp; the slot is freed and the reward paid in settleEnemies, which
 * therefore runs after them. A reload, cooldown or contact counter at 0 means ready. Those of
 * towers and of the player's strike advance once per alive enemy, so they run faster on a crowded
 * field and stop on an empty one.
 */
#include "play/combat.h"

namespace {

void addHitMarker(HitMarkers& markers, const Enemy& enemy) {
    // Hits past the capacity lose only their marker; the damage is already done.
    if (markers.count >= HitMarkers::kCapacity) return;
    markers.x[markers.count] = static_cast<int>(enemy.x);
    markers.y[markers.count] = static_cast<int>(enemy.y);
    ++markers.count;
}

// Plain and slowing towers: fire when ready, then reload for 150 calls.
void updateReloadingTower(Tower& tower, Enemy& enemy, HitMarkers& markers) {
    const float d = squaredDistance(tower.x, tower.y, enemy.x, enemy.y);
    if (d < kTowerRangeSq && tower.reloadTimer == 0) {
        enemy.hp -= tower.damage;
        tower.reloadTimer = 1;
        if (tower.kind == kSlowingTower) {
            // Restarts a slowing under way rather than adding to it.
            enemy.slowTimer = 1;
        } else {
            addHitMarker(markers, enemy);
        }
        return;
    }
    // At 0 the timer stays put, so a ready tower keeps its shot for the next enemy in range. With
    // 10 alive enemies the 150 calls pass in 15 frames.
    if (tower.reloadTimer == kPlainReload) {
        tower.reloadTimer = 0;
    } else if (tower.reloadTimer > 0) {
        ++tower.reloadTimer;
    }
}

}  // namespace

void updateTowerAgainstEnemy(Tower& tower, Enemy& enemy, HitMarkers& markers) {
    switch (tower.kind) {
    case kPlainTowerLight:
    case kPlainTowerMedium:
    case kPlainTowerHeavy:
    case kSlowingTower:
        updateReloadingTower(tower, enemy, markers);
        break;
    case kCyclingTower:
        // Only the call that finds the counter at 0 may hit; a miss is lost.
        if (squaredDistance(tower.x, tower.y, enemy.x, enemy.y) < kTowerRangeSq &&
            tower.reloadTimer == 0) {
            enemy.hp -= tower.damage;
        }
        // Raised on hit and miss alike. With 8 alive enemies 120 calls are exactly 15 frames, so
        // the 0 falls on the same enemy each time; with 7 it moves on by one.
        ++tower.reloadTimer;
        if (tower.reloadTimer == kCyclingPeriod) tower.reloadTimer = 0;
        break;
    default:
        break;
    }
}

void updateSupportTower(const Tower& tower, Player& player, int slot) {
    if (slot < 0 || slot >= kSlotsPerKind) return;
    player.supportFlags[slot] =
        squaredDistance(tower.x, tower.y, player.x, player.y) < kTowerRangeSq;
}

void updateTraps(PlayState& state) {
    for (int k = 0; k < kTrapKinds; ++k) {
        for (Trap& trap : state.traps[k]) {
            if (!trap.placed) continue;
            // Every enemy on the trap this frame is caught, not just the first.
            for (Enemy& enemy : state.enemies) {
                if (!enemy.alive) continue;
                if (squaredDistance(trap.x, trap.y, enemy.x, enemy.y) < kTrapRadiusSq) {
                    // moveEnemies counts up from this value to kStunLimit, so a higher start is a
                    // shorter hold: 60 would leave 120 frames.
                    enemy.stunTimer = kTrapCatalogue[k].stunStart;
                    trap.placed = false;
                }
            }
        }
    }
}

void updatePlayerStrike(Player& player, Enemy& enemy, bool strikeClicked) {
    if (!player.sighted) {
        // Counted per call: with 4 alive enemies the 120 calls last 30 frames. The strike cooldown
        // waits meanwhile.
        ++player.blindTimer;
        if (player.blindTimer == kBlindLimit) {
            player.blindTimer = 0;
            player.sighted = true;
        }
        return;
    }
    // Enemies come in slot order, so the first in reach takes the click, not the nearest. A click
    // during the cooldown is not kept.
    if (squaredDistance(enemy.x, enemy.y, player.x, player.y) < kStrikeReachSq &&
        player.attackCooldown == 0 && strikeClicked) {
        player.hitEffectX = static_cast<int>(enemy.x);
        player.hitEffectY = static_cast<int>(enemy.y);
        bool supported = false;
        for (bool flag : player.supportFlags) supported = supported || flag;
        // The bonus does not stack: an attack of 5 becomes 15 with one flag set or several.
        enemy.hp -= supported ? player.attack + kSupportBonus : player.attack;
        player.hitEffectVisible = true;
        // On top of the reward the accounting step pays on this same frame.
        if (enemy.hp <= 0) player.money += kStrikeKillBonus;
        player.attackCooldown = 1;
        return;
    }
    if (player.attackCooldown == kStrikeCooldown) {
        player.attackCooldown = 0;
    } else if (player.attackCooldown > 0) {
        // With 5 alive enemies the effect hides after 6 frames and the cooldown ends after 12.
        if (player.attackCooldown == kStrikeEffectEnd) player.hitEffectVisible = false;
        ++player.attackCooldown;
    }
}

void updateContact(PlayState& state) {
    Player& player = state.player;
    for (Enemy& enemy : state.enemies) {
        if (!enemy.alive) continue;
        if (enemy.contactTimer == 0) {
            if (squaredDistance(player.x, player.y, enemy.x, enemy.y) < kContactReachSq) {
                // blindTimer is left alone, so a touch during blindness does not lengthen it.
                player.sighted = false;
                enemy.contactTimer = 1;
            }
        } else {
            ++enemy.contactTimer;
            if (enemy.contactTimer == kContactLimit) enemy.contactTimer = 0;
        }
    }
}

void settleEnemies(PlayState& state) {
    Player& player = state.player;
    for (Enemy& enemy : state.enemies) {
        if (!enemy.alive) continue;
        if (enemy.hp <= 0) {
            // Slain counts even past the escape line.
            ++player.enemiesSlain;
            // Read before the slot is emptied, which readies it for the next enemy.
            player.money += enemy.reward;
            emptyEnemySlot(enemy);
        } else if (enemy.x > kEscapeX) {
            emptyEnemySlot(enemy);
        }
    }
}
