// Recording a session and watching one again, for every backend alike: the
// game is exact and seeded once, so its seed and each frame's mouse are the
// whole game. Set up before initialise(); platform.cpp calls the rest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/recording_backend.h"

namespace platform {

// The mouse as one frame sees it.
struct MouseSnapshot {
    int buttons = 0;
    int x = 0;
    int y = 0;
};

// Writes the session to `file` as a recording (recordingHeader(), then one
// `BUTTONS X Y COUNT` line per run of identical frames), flushed line by
// line so a killed game leaves a usable prefix. The caller closes the file
// after shutdown(). `language` is written in the header unless empty.
void recordSessionTo(std::FILE* file, const std::string& language = "");

// The mouse of every frame comes from `script` and the generator starts from
// `seed`; once the script is used up the window counts as closed.
void watchSession(std::vector<ScriptEntry> script, std::uint32_t seed);

// The generator starts from `seed` instead of the backend's (the daily
// battle); the session is played as usual.
void playWithSeed(std::uint32_t seed);

// Neither recording nor watching.
void forgetSession();

// ---- For platform.cpp
// The seed to start from when watching or given one; false otherwise.
bool givenSeed(std::uint32_t& seed);
void sessionStarted(std::uint32_t seed);
// One frame has been pumped and the backend's mouse read: returns what the
// frame sees, and records it.
MouseSnapshot frameMouse(const MouseSnapshot& backend);
bool watchUsedUp();
// The window has closed: the recording's last run is written. Safe to call
// more than once.
void sessionEnded();

}  // namespace platform
