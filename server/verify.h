// A submitted recording checked from scratch: its form, its day, and its
// score worked out again by replaying it in this process.
#pragma once

#include <cstdint>
#include <string>

namespace server {

// One hour of frames at 60 a second: a daily run takes about 4,300.
inline constexpr std::int64_t kMaxRunFrames = 60 * 60 * 60;

struct Verdict {
    bool accepted = false;
    std::string reason;       // why not, for the client
    std::int64_t day = 0;     // days since 1970-01-01 of the battle played
    std::uint32_t seed = 0;
    std::int32_t enemiesSlain = 0;
    std::int32_t money = 0;
    std::int64_t score = 0;
    std::int64_t frames = 0;  // of the whole recording
    // SHA-256 of what makes the run: the seed and the mouse of every frame up
    // to the end of the first play-through. A copy with other comments, other
    // line splits or other frames after it is the same run.
    std::string runHash;
    // What was played (FirstPlaythrough::play): a day's runs are told apart
    // by it, so that a copy with the pointer's idle path changed is no new run.
    std::string play;
};

// `today` is the UTC day number of the server's clock. A run counts when its
// recording is well formed (printable ASCII lines, as the game writes), ends
// with a line break (a cut file does not), names a language the game has, names
// the seed of today's or yesterday's battle, lasts at most
// kMaxRunFrames and completes its first play-through. Replays one at a time
// (the game's state is global); safe to call from any thread.
Verdict verifyRun(const std::string& recording, std::int64_t today);

}  // namespace server
