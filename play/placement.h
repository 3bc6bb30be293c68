#pragma once

#include "engine/texts.h"
#include "play/play_state.h"

// Hit rectangles of the yes/no dialog's buttons, both ends included.
struct HitRect {
    int left, right, top, bottom;
};
inline constexpr HitRect kYesRect = {241, 319, 261, 309};
inline constexpr HitRect kNoRect = {421, 509, 261, 309};

// The build-choice picture's 3 x 3 cells: where each column and row begins.
// Cells 0..5 are the tower kinds, 6..8 the trap kinds, row by row.
inline constexpr int kCellColumnStarts[3] = {0, 266, 533};
inline constexpr int kCellRowStarts[3] = {0, 200, 400};

void runPlacementPhase(PlayState& state);
// The build cell 0..8, or -1 when cancelled or the window is closing.
int chooseBuildCell();
// Shows `message` where its catalogue entry puts it, over the field, until a
// right click or the window closing.
void showNotice(PlayState& state, Text message);
