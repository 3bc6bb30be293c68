// Replay scripts and recordings: one line per run of identical frames, read
// whole from a file, checked, and walked frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One script line: held buttons and mouse position for `count` frames.
struct ScriptEntry {
    int buttons = 0;
    int x = 0;
    int y = 0;
    std::int64_t count = 1;
};

// A script longer than this (2^40 frames, over 500 years at 60 Hz) is no
// recording of anything; refusing it keeps every frame count far from overflow.
inline constexpr std::int64_t kMaxScriptFrames = std::int64_t{1} << 40;

// Reads `BUTTONS X Y [COUNT]` lines; blank lines and # comments are skipped.
// On a malformed line, or frames that add up past kMaxScriptFrames, returns
// false and names the line in `error`.
bool parseScript(const std::string& text, std::vector<ScriptEntry>& out, std::string& error);

// A recorded game is a script whose first line names the format, its version
// and the seed the game was given: "# vantrelle-recording 1 seed 1234". As a
// comment it leaves the script readable by anything that reads scripts.
inline constexpr const char* kRecordingFormat = "vantrelle-recording";
inline constexpr int kRecordingVersion = 1;

// The header line, newline included. A game in another language than the
// default one ends the line with " language CODE"; without it a recording is
// in the default language, as every recording made before there were two.
std::string recordingHeader(std::uint32_t seed, const std::string& language = "");

struct ScriptHeader {
    bool found = false;  // the first line claims to be a recording header
    std::uint32_t seed = 0;
    std::string language;  // two or three lower-case letters, or empty
    // Set by parseScriptText: the recording's last line had no newline.
    bool droppedLastLine = false;
};

// A first line that does not start with "# vantrelle-recording" is no header
// (found stays false). One that does must be exactly the header of a version
// this program reads, with a seed from 0 to 2^31 - 1 and perhaps a language
// code (whether the game has that language is the caller's to check); otherwise false, with
// the reason in `error`.
bool parseScriptHeader(const std::string& text, ScriptHeader& out, std::string& error);

// Scripts and recordings are read whole, from regular files of at most this
// size; anything else is refused with the reason in `error`.
inline constexpr std::size_t kMaxScriptBytes = 64U << 20;
bool readScriptFile(const char* path, std::string& text, std::string& error);

// Checks the header and parses. The recorder ends every line it writes, so
// a recording (a text with the header) whose last line has no newline was
// cut while being written: that line is left out, and droppedLastLine says
// so. A recording cut inside its header line is refused.
bool parseScriptText(std::string text, std::vector<ScriptEntry>& script, ScriptHeader& header,
                     std::string& error);

// What a reader says when a recording's last line was left out.
inline constexpr const char* kDroppedLineNote =
    "its last line has no newline, so the recording was cut there: that line is left out";

// Reads and parses as above: the one way in for a script file.
bool loadScriptFile(const char* path, std::vector<ScriptEntry>& script, ScriptHeader& header,
                    std::string& error);

// Walks a script frame by frame, frames only ever moving forward.
struct ScriptCursor {
    std::size_t entry = 0;
    std::int64_t entryStart = 0;  // first frame of that entry
};
std::int64_t scriptFrames(const std::vector<ScriptEntry>& script);
// The entry of `frame`, or nullptr past the script's end.
const ScriptEntry* entryForFrame(const std::vector<ScriptEntry>& script, ScriptCursor& cursor,
                                 std::int64_t frame);

}  // namespace platform
