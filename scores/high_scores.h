// The high-score step: merges a play-through's result into score.dat and
// shows the five best.
#pragma once

#include <cstdint>

// Whose play-through ends: the player's own is stored in score.dat; one
// watched from a recording is ranked against the player's table as it would
// be, drawn alike, and never stored (watching is not playing).
enum class PlayedBy { player, recording };

// Shows the table until a left click. Runs out without waiting once the
// window is closing, so the player's score is still stored.
void showHighScores(std::int32_t enemies, std::int32_t money,
                    PlayedBy playedBy = PlayedBy::player);
