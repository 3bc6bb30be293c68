#pragma once

#include "play/play_state.h"

// The frozen field until a middle click, then the high-score step.
void runResultScreen(PlayState& state);
