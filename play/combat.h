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

// Squared radii, compared strictly: a distance exactly on the radius is out.
inline constexpr float kTowerRangeSq = 16900.0f;   // 130 px
inline constexpr float kTrapRadiusSq = 1024.0f;    // 32 px
inline constexpr float kStrikeReachSq = 6400.0f;   // 80 px
inline constexpr float kContactReachSq = 1600.0f;  // 40 px
inline constexpr float kEscapeX = 830.0f;

inline constexpr int kPlainReload = 150;     // test, then raise
inline constexpr int kCyclingPeriod = 120;   // raise, then test
inline constexpr int kStunLimit = 180;       // raise, then test
inline constexpr int kSlowLimit = 120;       // raise, then test
inline constexpr int kContactLimit = 300;    // raise, then test
inline constexpr int kStrikeCooldown = 60;   // test, then raise
inline constexpr int kStrikeEffectEnd = 30;  // cooldown value that hides the effect
inline constexpr int kBlindLimit = 120;      // raise, then test
inline constexpr int kSupportBonus = 10;
inline constexpr int kStrikeKillBonus = 500;

// (ax - bx)^2 + (ay - by)^2, every operation rounded to float.
inline float squaredDistance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    const float dx2 = dx * dx;
    const float dy2 = dy * dy;
    return dx2 + dy2;
}

// One plain, cycling or slowing tower against one enemy; the hits plain
// towers make are added to `markers`. Counters advance per call, not per
// frame.
void updateTowerAgainstEnemy(Tower& tower, Enemy& enemy, HitMarkers& markers);
// The support tower of `slot` sets that slot's support flag while the player
// stands in its range.
void updateSupportTower(const Tower& tower, Player& player, int slot);
// Every placed trap against every alive enemy; a trap springs once.
void updateTraps(PlayState& state);
// The player's strike at one alive enemy (`strikeClicked`: the left button
// went down this frame), and the recovery from blindness.
void updatePlayerStrike(Player& player, Enemy& enemy, bool strikeClicked);
// Alive enemies touching the player blind it.
void updateContact(PlayState& state);
// Frees slain enemies (paying their reward) and escaped ones.
void settleEnemies(PlayState& state);
