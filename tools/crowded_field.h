// The pace probes' battle frame, the same on every system.
#pragma once

#include "play/play_state.h"

// The battle frame with a crowd on the field: every enemy slot, tower and
// trap in use, so text, sprites and ground all count.
inline void fillField(PlayState& state) {
    for (int i = 0; i < kEnemySlots; ++i) {
        Enemy& e = state.enemies[i];
        e.alive = true;
        e.hp = 100 + i;
        e.x = static_cast<float>(40 + (i % 10) * 75);
        const int row = i / 10;
        e.y = static_cast<float>(60 + row * 100);
    }
    for (int k = 0; k < kTowerKinds; ++k) {
        for (int s = 0; s < kSlotsPerKind; ++s) {
            Tower& t = state.towers[k][s];
            t.placed = true;
            t.kind = k;
            t.x = static_cast<float>(60 + s * 150);
            t.y = static_cast<float>(50 + k * 90);
        }
    }
    for (int k = 0; k < kTrapKinds; ++k) {
        for (int s = 0; s < kSlotsPerKind; ++s) {
            Trap& t = state.traps[k][s];
            t.placed = true;
            t.kind = k;
            t.x = static_cast<float>(100 + s * 150);
            t.y = static_cast<float>(500 + k * 30);
        }
    }
}
