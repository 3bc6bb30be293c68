#include "play/combat.h"

#include "engine/frame.h"
#include "platform/platform.h"

HitMarkers hitMarkers = {};

namespace {

void addHitMarker(const Enemy& enemy) {
    if (hitMarkers.count >= HitMarkers::kCapacity) return;
    hitMarkers.x[hitMarkers.count] = static_cast<int>(enemy.x);
    hitMarkers.y[hitMarkers.count] = static_cast<int>(enemy.y);
    ++hitMarkers.count;
}

// Plain and slowing towers: fire when ready, then reload for 150 calls.
void updateReloadingTower(Tower& tower, Enemy& enemy) {
    const float d = squaredDistance(tower.x, tower.y, enemy.x, enemy.y);
    if (d < kTowerRangeSq && tower.reloadTimer == 0) {
        enemy.hp -= tower.damage;
        tower.reloadTimer = 1;
        if (tower.kind == 4) {
            enemy.slowTimer = 1;
        } else {
            addHitMarker(enemy);
        }
        return;
    }
    if (tower.reloadTimer == kPlainReload) {
        tower.reloadTimer = 0;
    } else if (tower.reloadTimer > 0) {
        ++tower.reloadTimer;
    }
}

}  // namespace

void updateTower(Tower& tower, Enemy& enemy, Player& player, int slot) {
    switch (tower.kind) {
    case 0:
    case 1:
    case 2:
    case 4:
        updateReloadingTower(tower, enemy);
        break;
    case 3:
        // Only the call that finds the counter at 0 may hit; a miss is lost.
        if (squaredDistance(tower.x, tower.y, enemy.x, enemy.y) < kTowerRangeSq &&
            tower.reloadTimer == 0) {
            enemy.hp -= tower.damage;
        }
        ++tower.reloadTimer;
        if (tower.reloadTimer == kCyclingPeriod) tower.reloadTimer = 0;
        break;
    case 5:
        if (slot >= 0 && slot < kSlotsPerKind) {
            player.supportFlags[slot] =
                squaredDistance(tower.x, tower.y, player.x, player.y) < kTowerRangeSq;
        }
        break;
    default:
        break;
    }
}

void updateTraps(PlayState& state) {
    for (int k = 0; k < kTrapKinds; ++k) {
        for (Trap& trap : state.traps[k]) {
            if (!trap.placed) continue;
            // Every enemy on the trap this frame is caught, not just the first.
            for (Enemy& enemy : state.enemies) {
                if (!enemy.alive) continue;
                if (squaredDistance(trap.x, trap.y, enemy.x, enemy.y) < kTrapRadiusSq) {
                    enemy.stunTimer = kTrapStunStart[k];
                    trap.placed = false;
                }
            }
        }
    }
}

void updatePlayerStrike(Player& player, Enemy& enemy) {
    if (!player.sighted) {
        ++player.blindTimer;
        if (player.blindTimer == kBlindLimit) {
            player.blindTimer = 0;
            player.sighted = true;
        }
        return;
    }
    if (squaredDistance(enemy.x, enemy.y, player.x, player.y) < kStrikeReachSq &&
        player.attackCooldown == 0 && mouseClicked(platform::kMouseLeft)) {
        player.hitEffectX = static_cast<int>(enemy.x);
        player.hitEffectY = static_cast<int>(enemy.y);
        bool supported = false;
        for (bool flag : player.supportFlags) supported = supported || flag;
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
            player.money += enemy.reward;
            emptyEnemySlot(enemy);
        } else if (enemy.x > kEscapeX) {
            emptyEnemySlot(enemy);
        }
    }
}
