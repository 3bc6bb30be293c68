// The rules by which towers, traps, the player and the enemies act on one
// another during a battle frame.
#pragma once

#include "play/play_state.h"

// The hits of this frame's plain towers, in the order they were made; the
// battle scene draws a marker on each.
struct HitMarkers {
    static constexpr int kCapacity = 64;
    int count;
    int x[kCapacity];
    int y[kCapacity];
};

extern HitMarkers hitMarkers;

void updateTower(Tower& tower, Enemy& enemy, Player& player, int slot);
void updateTraps(PlayState& state);
void updatePlayerStrike(Player& player, Enemy& enemy);
void updateContact(PlayState& state);
void settleEnemies(PlayState& state);
