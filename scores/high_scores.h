// The high-score step: merges a play-through's result into score.dat and
// shows the five best.
#pragma once

#include <cstdint>

// Shows the table until a left click. Runs out without waiting once the
// window is closing, so the score is still stored.
void showHighScores(std::int32_t enemies, std::int32_t money);
