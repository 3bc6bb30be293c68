// Recording a session and watching one again, for every backend alike: the
// game is exact and seeded once, so its seed and each frame's mouse are the
// whole game. Set up before initialise(); platform.cpp calls the rest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/recording/script.h"

namespace platform {

// The mouse as one frame sees it.
struct MouseSnapshot {
    int buttons = 0;
    int x = 0;
    int y = 0;
};

// How the recorder reaches its file; the system's code supplies them, so a
// test can stand in for the disk and make any call fail.
struct RecordingFileCalls {
    // Opens `path` for a new recording: a regular file, emptied. -1 with the
    // reason in `error`.
    int (*open)(const char* path, std::string& error);
    // Writes all `size` bytes; false with the reason in `error` otherwise.
    bool (*write)(int file, const char* data, std::size_t size, std::string& error);
    // Cuts the file back to its first `size` bytes.
    bool (*cut)(int file, std::uint64_t size);
    bool (*close)(int file);
};

// Writes the session to `path` as a recording (recordingHeader(), then one
// `BUTTONS X Y COUNT` line per run of identical frames), line by line so a
// killed game leaves a usable prefix. Nothing is opened before the window is
// up, so a game that cannot start leaves any old file as it was. The first
// write that fails, or a line that would take the file past `limit` bytes
// (what --watch reads), ends the recording there: the file is cut back to
// its last whole line, standard error says so at once, and the game goes on.
void recordSessionTo(const char* path, const RecordingFileCalls& calls,
                     std::uint64_t limit = kMaxScriptBytes);

// False once a recording asked for could not be opened, was cut short or not
// closed cleanly (each said on standard error as it happened).
bool recordingWhole();

// The language written in the recording's header, unless empty; set it with
// or after recordSessionTo().
void recordLanguage(const std::string& language);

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
// The window is up: the recording's file is made and its header written.
void sessionStarted(std::uint32_t seed);
// One frame has been pumped and the backend's mouse read: returns what the
// frame sees, and records it.
MouseSnapshot frameMouse(const MouseSnapshot& backend);
bool watchUsedUp();
// The window has closed: the recording's last run is written and its file
// closed. Safe to call more than once.
void sessionEnded();

}  // namespace platform
