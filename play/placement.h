#pragma once

#include "play/play_state.h"

void runPlacementPhase(PlayState& state);
// The build cell 0..8, or -1 when cancelled or the window is closing.
int chooseBuildCell();
// Shows `message` at (x, 200) over the field until a right click or the
// window closing.
void showNotice(PlayState& state, const char* message, int x);
