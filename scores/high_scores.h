// The high-score step: merges a play-through's result into score.dat and
// shows the five best.
#pragma once

#include <cstdint>
#include <string>

// Whose play-through ends: the player's own is stored in score.dat; one
// watched from a recording is ranked against the player's table as it would
// be, drawn alike, and never stored (watching is not playing).
enum class PlayedBy { player, recording };

// Shows the table until a left click. Runs out without waiting once the
// window is closing, so the player's score is still stored.
void showHighScores(std::int32_t enemies, std::int32_t money,
                    PlayedBy playedBy = PlayedBy::player);

// Empty unless a play-through ended by closing the window had a score that
// could not be stored: then the line told of it. The player saw no in-game
// line about it, so the program's end must say so.
const std::string& scoreLostOnClosing();
inline constexpr const char* kScoreLostOnClosing =
    "the game was closed before it could show that the last score was not stored; that "
    "score is lost";
