// Works out what a recorded session scored, by playing it again on the
// recording backend: the first play-through only, with no window, no
// pictures and no score.dat. This is how the world table trusts a score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recording/backend.h"

struct FirstPlaythrough {
    // The result screen was left with the middle button while the recording
    // still ran: the battle was played to its end, and the score is final.
    bool completed = false;
    std::int32_t enemiesSlain = 0;
    std::int32_t money = 0;
    std::int64_t score = 0;          // enemies slain × 100 + money
    std::int64_t framesPlayed = 0;   // until the result screen was left
    // What was played, not how the mouse went: SHA-256 (hexadecimal) of the
    // seed and of the rule state after the placement and after every battle
    // frame. The pointer's idle path, idle frames and presses that change no
    // rule leave it as it is; two recordings with the same one play the same
    // game. Empty unless completed.
    std::string play;
};

// Replays `script` from `seed` up to the end of the first play-through's
// result screen. Uses the game's global state, so one call at a time; it
// leaves no backend in use.
FirstPlaythrough replayFirstPlaythrough(std::vector<platform::ScriptEntry> script,
                                        std::uint32_t seed);
