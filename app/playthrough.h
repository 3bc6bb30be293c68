#pragma once

// One play-through: set-up, placement, battle, result and high scores.
void runPlaythrough();
