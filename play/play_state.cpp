/*
 * Holds the one play state and puts it back to its starting values for a new play-through. In-use
 * flags and timers are cleared first, then the catalogues' kind, cost and damage are copied into
 * the tower and trap slots. Slot positions keep their old values and mean nothing until the slot
 * is in use again.
 */
#include "play/play_state.h"

#include "platform/platform.h"

PlayState playState = {};

// Health and reward already stand at their starting values in an empty slot, so hp above 0 does
// not show that an enemy is there; only alive does.
void emptyEnemySlot(Enemy& enemy) {
    enemy.hp = kEnemyStartHp;
    enemy.reward = kEnemyReward;
    enemy.stunTimer = 0;
    enemy.animTick = 0;
    enemy.contactTimer = 0;
    enemy.slowTimer = 0;
    enemy.alive = false;
}

void setUpPlayState(PlayState& state) {
    for (auto& kind : state.towers) {
        for (Tower& tower : kind) {
            tower.placed = false;
            tower.reloadTimer = 0;
            tower.animTick = 0;
        }
    }
    for (auto& kind : state.traps) {
        for (Trap& trap : kind) trap.placed = false;
    }

    Player& player = state.player;
    player.facing = kFacingUp;
    player.x = kPlayerStartX;
    player.y = kPlayerStartY;
    player.money = kStartingMoney;
    player.sighted = true;
    player.hitEffectVisible = false;
    player.enemiesSlain = 0;
    player.animTick = 0;
    player.hitEffectX = 0;
    player.hitEffectY = 0;

    for (Enemy& enemy : state.enemies) emptyEnemySlot(enemy);

    // Unplaced slots need their cost too: buy() compares the money with slots[0].cost before it
    // looks for a free slot.
    for (int k = 0; k < kTowerKinds; ++k) {
        for (Tower& tower : state.towers[k]) {
            tower.kind = k;
            tower.cost = kTowerCatalogue[k].cost;
            tower.damage = kTowerCatalogue[k].damage;
        }
    }
    for (int t = 0; t < kTrapKinds; ++t) {
        for (Trap& trap : state.traps[t]) {
            trap.cost = kTrapCatalogue[t].cost;
            trap.kind = t;
        }
    }

    for (std::int32_t& cell : state.groundMap.cells) cell = platform::randomInt(2);
}
