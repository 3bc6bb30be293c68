// Everything one play-through works on. Field order follows the game's
// records; slots are fixed arrays with an in-use flag.
#pragma once

#include <cstdint>

struct Player {
    float x;
    float y;
    std::int32_t attack;
    std::int32_t money;
    std::int32_t attackCooldown;
    std::int32_t blindTimer;
    std::int32_t enemiesSlain;
    std::int32_t facing;  // 0 down, 1 right, 2 up, 3 left
    std::int32_t animTick;
    std::int32_t hitEffectX;
    std::int32_t hitEffectY;
    bool sighted;
    bool supportFlags[5];
    bool hitEffectVisible;
};

struct Tower {
    std::int32_t damage;
    std::int32_t cost;
    std::int32_t reloadTimer;
    std::int32_t animTick;
    std::int32_t kind;
    float x;
    float y;
    bool placed;
};

struct Trap {
    float x;
    float y;
    std::int32_t cost;
    std::int32_t kind;
    bool placed;
};

struct Enemy {
    float x;
    float y;
    std::int32_t hp;
    std::int32_t reward;
    std::int32_t stunTimer;
    std::int32_t animTick;
    std::int32_t contactTimer;
    std::int32_t slowTimer;
    bool alive;
};

inline constexpr int kGroundColumns = 13;
inline constexpr int kGroundRows = 10;

// Column by column: column c, row r is cells[10 * c + r].
struct GroundMap {
    std::int32_t cells[kGroundColumns * kGroundRows];
};

inline constexpr int kTowerKinds = 6;
inline constexpr int kTrapKinds = 3;
inline constexpr int kSlotsPerKind = 5;
inline constexpr int kEnemySlots = 50;

struct PlayState {
    Player player;
    Tower towers[kTowerKinds][kSlotsPerKind];
    Trap traps[kTrapKinds][kSlotsPerKind];
    Enemy enemies[kEnemySlots];
    GroundMap groundMap;
};

// The one play state of the run; all zero at program start.
extern PlayState playState;

inline constexpr std::int32_t kStartingMoney = 5000;
inline constexpr std::int32_t kEmptyEnemyHp = 100;
inline constexpr std::int32_t kEnemyReward = 500;
inline constexpr float kPlayerStartX = 420.0f;
inline constexpr float kPlayerStartY = 340.0f;

// Puts an enemy slot back to empty; its position stays as it was.
void emptyEnemySlot(Enemy& enemy);

// Starts a play-through. Leaves the player's attack, attackCooldown,
// blindTimer and supportFlags as the last play-through left them.
void setUpPlayState(PlayState& state);
