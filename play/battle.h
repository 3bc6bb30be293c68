#pragma once

#include "play/play_state.h"

// 1800 frames, or fewer when the window closes.
void runBattlePhase(PlayState& state);
