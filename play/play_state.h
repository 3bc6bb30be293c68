// Everything one play-through works on. Field order follows the game's
// records; slots are fixed arrays with an in-use flag.
#pragma once

#include <cstdint>

// Which way the player walks, choosing its row of tiles.
enum Facing : std::int32_t { kFacingDown, kFacingRight, kFacingUp, kFacingLeft };

// Tower kinds, in the order of the tower rows of PlayState and of the sheet.
enum TowerKind : std::int32_t {
    kPlainTowerLight,   // plain towers hit in range when reloaded
    kPlainTowerMedium,
    kPlainTowerHeavy,
    kCyclingTower,      // hits only when its cycle comes round
    kSlowingTower,      // a plain tower whose hit slows the enemy
    kSupportTower,      // strengthens the player's strike nearby
};

// Trap kinds, by how long they hold an enemy.
enum TrapKind : std::int32_t { kTrapShortHold, kTrapMediumHold, kTrapLongHold };

struct Player {
    float x;
    float y;
    std::int32_t attack;
    std::int32_t money;
    std::int32_t attackCooldown;
    std::int32_t blindTimer;
    std::int32_t enemiesSlain;
    std::int32_t facing;  // a Facing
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
    std::int32_t kind;  // a TowerKind, equal to the slot's row
    float x;
    float y;
    bool placed;
};

struct Trap {
    float x;
    float y;
    std::int32_t cost;
    std::int32_t kind;  // a TrapKind, equal to the slot's row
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

// The catalogue of kinds: what each costs, does, and looks like. The set-up
// writes it into every slot of the kind's row.
struct TowerEntry {
    std::int32_t cost;
    std::int32_t damage;     // per hit; the support tower does not hit
    std::int32_t firstTile;  // of towerTiles: four animation tiles from here
};
inline constexpr TowerEntry kTowerCatalogue[kTowerKinds] = {
    {500, 15, 0},    // kPlainTowerLight
    {1000, 30, 4},   // kPlainTowerMedium
    {1500, 45, 8},   // kPlainTowerHeavy
    {1000, 10, 12},  // kCyclingTower
    {1000, 10, 16},  // kSlowingTower
    {1000, 10, 20},  // kSupportTower
};

struct TrapEntry {
    std::int32_t cost;
    std::int32_t stunStart;  // where a caught enemy's stunTimer starts
    std::int32_t tile;       // of trapTiles
};
inline constexpr TrapEntry kTrapCatalogue[kTrapKinds] = {
    {100, 90, 0},  // kTrapShortHold: held 90 frames
    {200, 60, 1},  // kTrapMediumHold: 120 frames
    {300, 1, 2},   // kTrapLongHold: 179 frames
};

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
inline constexpr std::int32_t kEnemyStartHp = 100;
inline constexpr std::int32_t kEnemyReward = 500;
inline constexpr float kPlayerStartX = 420.0f;
inline constexpr float kPlayerStartY = 340.0f;

// Puts an enemy slot back to empty; its position stays as it was.
void emptyEnemySlot(Enemy& enemy);

// Starts a play-through. Leaves the player's attack, attackCooldown,
// blindTimer and supportFlags as the last play-through left them.
void setUpPlayState(PlayState& state);
