// The battle: 1800 frames of spawning, movement and combat.
#pragma once

#include "play/combat.h"
#include "play/play_state.h"

inline constexpr int kBattleFrames = 1800;

// Where the player walks to; replaced at every right click.
struct MoveTarget {
    int x;
    int y;
};

// What a battle frame takes from the mouse.
struct BattleInput {
    bool moveClicked;  // the right button went down: walk to the mouse
    int mouseX;        // read only on a move click
    int mouseY;
    bool strikeClicked;  // the left button went down
};

// What the battle keeps beside the play state, for its length only.
struct Battle {
    MoveTarget target;
    HitMarkers hitMarkers;
};

// The target starts at the player's start position, so it stands still
// until the first move click.
Battle startBattle();

// 1800 frames, or fewer when the window closes.
void runBattlePhase(PlayState& state);

// This frame's clicks, from the input tracker.
BattleInput readBattleInput();

// The steps of one battle frame between input and drawing, in their order.
// Exposed so that each can be driven on its own.

// One chance in 121 of an enemy entering at the left edge in the lowest
// free slot; the row is drawn only when a slot is free.
void spawnEnemy(PlayState& state);
// A move click moves the target to the mouse.
void updateMoveTarget(MoveTarget& target, const BattleInput& input);
// One step of sqrt(10) pixels towards the target, unless within 10 pixels
// of it on both axes (after truncating the position).
void movePlayer(Player& player, const MoveTarget& target);
// Towards the target, along the axis with more of the way left.
void updateFacing(Player& player, const MoveTarget& target);
// Held enemies wait, slowed ones walk 1, the rest 2 pixels to the right.
void moveEnemies(PlayState& state);
// Every placed tower against every alive enemy (support towers against the
// player); this frame's hit markers start afresh.
void updateTowers(PlayState& state, HitMarkers& markers);
// The player's strike evaluated against every alive enemy.
void updatePlayerStrikes(PlayState& state, bool strikeClicked);
// Towers, traps, strikes, contact and accounting.
void runCombat(PlayState& state, HitMarkers& markers, bool strikeClicked);
// Everything of a frame after the input refresh and before drawing.
void advanceBattleFrame(PlayState& state, Battle& battle, const BattleInput& input);
