#pragma once

#include "scores/high_scores.h"

// One play-through: set-up, placement, battle, result and high scores.
void runPlaythrough(PlayedBy playedBy = PlayedBy::player);
