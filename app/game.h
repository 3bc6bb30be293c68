// Start-up and main loop, shared by the game and the replay tool: they differ
// only in the backend they hand to the platform first.
#pragma once

#include "scores/high_scores.h"

// The face of both game fonts.
inline constexpr const char* kGameFontFace = "HGｺﾞｼｯｸM";

// 0 after the window has been closed, -1 when the platform fails to start.
// A session that watches a recording (`PlayedBy::recording`) draws what
// was played but keeps the player's score.dat as it was; the replay tool
// plays its script as the player and stores the score in its own folder.
int runGame(PlayedBy playedBy = PlayedBy::player);

// Start-up after the platform is up: drawing settings, the colour key, the
// two game fonts and every sprite.
void setUpResources();
