// Start-up and main loop, shared by the game and the replay tool: they differ
// only in the backend they hand to the platform first.
#pragma once

// The face of both game fonts.
inline constexpr const char* kGameFontFace = "HGｺﾞｼｯｸM";

// 0 after the window has been closed, -1 when the platform fails to start.
int runGame();

// Start-up after the platform is up: drawing settings, the colour key, the
// two game fonts and every sprite.
void setUpResources();
