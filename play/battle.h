// The battle: 1800 frames of spawning, movement and combat.
#pragma once

#include "play/play_state.h"

inline constexpr int kBattleFrames = 1800;

// Where the player walks to; replaced at every right click.
struct MoveTarget {
    int x;
    int y;
};

inline constexpr MoveTarget kStartTarget = {420, 340};

// 1800 frames, or fewer when the window closes.
void runBattlePhase(PlayState& state);

// The steps of one battle frame between input and drawing, in their order.
// Exposed so that each can be driven on its own.

// One chance in 121 of an enemy entering at the left edge in the lowest
// free slot; the row is drawn only when a slot is free.
void spawnEnemy(PlayState& state);
// A right click this frame moves the target to the mouse.
void updateMoveTarget(MoveTarget& target);
// One step of sqrt(10) pixels towards the target, unless within 10 pixels
// of it on both axes (after truncating the position).
void movePlayer(Player& player, const MoveTarget& target);
// 0 down, 1 right, 2 up, 3 left, from what remains to the target.
void updateFacing(Player& player, const MoveTarget& target);
// Held enemies wait, slowed ones walk 1, the rest 2 pixels to the right.
void moveEnemies(PlayState& state);
// Every placed tower against every alive enemy (support towers against the
// player); this frame's hit markers start afresh.
void updateTowers(PlayState& state);
// The player's strike evaluated against every alive enemy.
void updatePlayerStrikes(PlayState& state);
// Towers, traps, strikes, contact and accounting.
void runCombat(PlayState& state);
// Everything of a frame after the input refresh and before drawing.
void advanceBattleFrame(PlayState& state, MoveTarget& target);
