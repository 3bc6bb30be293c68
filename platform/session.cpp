/*
 * Holds one process-wide session that can record the mouse of a game frame by frame, replay a
 * script in its place, and carry a chosen seed. Setup calls only store what is wanted;
 * sessionStarted opens the file and writes the header, frameMouse then runs once per frame, and
 * sessionEnded writes out what is left. Frames with the same mouse are gathered into one run,
 * written as a single line when the mouse changes. A failed recording is reported on stderr and
 * dropped while play continues.
 */
#include "platform/session.h"

#include <cinttypes>
#include <utility>

namespace platform {
namespace {

struct Run {
    MouseSnapshot mouse;
    std::int64_t count = 0;  // 0: nothing to write yet
};

struct Session {
    // Recording: asked for, the file open (-1 before the window is up and
    // once it has ended), and the bytes of whole lines in it.
    bool recording = false;
    std::string recordPath;
    RecordingFileCalls calls = {};
    std::uint64_t limit = 0;
    int record = -1;
    std::uint64_t written = 0;
    // Turns false once opening, writing or closing fails or the limit is reached; only a new
    // recordSessionTo or forgetSession sets it back.
    bool recordWhole = true;
    Run run;

    bool watching = false;
    std::vector<ScriptEntry> script;
    std::int64_t scriptFrames = 0;
    ScriptCursor cursor;
    std::int64_t framesSeen = 0;
    bool seedGiven = false;
    std::uint32_t seed = 0;
    std::string language;  // written in the header
};

Session session;

bool same(const MouseSnapshot& a, const MouseSnapshot& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y;
}

void closeRecording() {
    if (session.record == -1) return;
    if (!session.calls.close(session.record)) {
        std::fprintf(stderr, "vantrelle: closing the recording %s failed\n",
                     session.recordPath.c_str());
        session.recordWhole = false;
    }
    session.record = -1;
}

// The recording stops here; what it holds is whole lines only, so that
// --watch reads it as far as it goes. The game itself goes on.
void stopRecording(const std::string& why) {
    // A failed write may have left part of a line, so the file is cut to the byte count of lines
    // that were written in full.
    const bool cut = session.calls.cut(session.record, session.written);
    std::fprintf(stderr, "vantrelle: the recording %s stops here: %s; %s\n",
                 session.recordPath.c_str(), why.c_str(),
                 cut ? "it keeps the whole lines written before"
                     : "cutting it back to its last whole line failed too");
    session.recordWhole = false;
    closeRecording();
}

void writeLine(const char* line, std::size_t size) {
    if (session.record == -1) return;
    // Subtracting cannot wrap, since written never passes limit. With limit 100 and written 90, a
    // line of 10 bytes fits and one of 11 ends the recording.
    if (size > session.limit - session.written) {
        stopRecording("it has reached " + std::to_string(session.limit) +
                      " bytes, the most a recording may have");
        return;
    }
    std::string error;
    if (!session.calls.write(session.record, line, size, error)) {
        stopRecording("writing it failed (" + error + ")");
        return;
    }
    session.written += size;
}

// Leaves the run in place; the caller must replace or clear it, or it would be written twice.
void writeRun() {
    if (session.record == -1 || session.run.count == 0) return;
    const MouseSnapshot& m = session.run.mouse;
    char line[96];
    const int size = std::snprintf(line, sizeof line, "%d %d %d %" PRId64 "\n", m.buttons, m.x,
                                   m.y, session.run.count);
    writeLine(line, static_cast<std::size_t>(size));
}

}  // namespace

void recordSessionTo(const char* path, const RecordingFileCalls& calls, std::uint64_t limit) {
    // Must come first: it needs the old handle and the old close call, which are replaced below.
    closeRecording();
    session.recording = true;
    session.recordPath = path;
    session.calls = calls;
    session.limit = limit;
    session.written = 0;
    session.recordWhole = true;
    session.run = Run{};
}

void recordLanguage(const std::string& language) { session.language = language; }

bool recordingWhole() { return session.recordWhole; }

void watchSession(std::vector<ScriptEntry> script, std::uint32_t seed) {
    session.watching = true;
    session.script = std::move(script);
    session.scriptFrames = scriptFrames(session.script);
    session.cursor = ScriptCursor{};
    session.framesSeen = 0;
    session.seedGiven = true;
    session.seed = seed;
}

void playWithSeed(std::uint32_t seed) {
    session.seedGiven = true;
    session.seed = seed;
}

void forgetSession() {
    // Resetting first would lose the open handle.
    closeRecording();
    session = Session{};
}

// Leaves the argument untouched when no seed was given.
bool givenSeed(std::uint32_t& seed) {
    if (session.seedGiven) seed = session.seed;
    return session.seedGiven;
}

void sessionStarted(std::uint32_t seed) {
    if (!session.recording || session.record != -1) return;
    std::string error;
    session.record = session.calls.open(session.recordPath.c_str(), error);
    if (session.record == -1) {
        std::fprintf(stderr, "vantrelle: cannot record to %s: %s; the game goes on unrecorded\n",
                     session.recordPath.c_str(), error.c_str());
        session.recordWhole = false;
        // Stops a later start from trying to open the file again.
        session.recording = false;
        return;
    }
    const std::string header = recordingHeader(seed, session.language);
    writeLine(header.data(), header.size());
}

MouseSnapshot frameMouse(const MouseSnapshot& backend) {
    MouseSnapshot mouse = backend;
    if (session.watching) {
        const ScriptEntry* entry = entryForFrame(session.script, session.cursor, session.framesSeen);
        mouse = entry ? MouseSnapshot{entry->buttons, entry->x, entry->y} : MouseSnapshot{};
    }
    // Counted after the lookup, so the first frame asks the script for frame 0.
    ++session.framesSeen;
    // Records the mouse the game receives, so a watched script is recorded too. For mice A, A, A,
    // B, the fourth frame writes A with count 3 and starts B at 1.
    if (session.record != -1) {
        if (session.run.count > 0 && same(session.run.mouse, mouse)) {
            ++session.run.count;
        } else {
            writeRun();
            session.run = Run{mouse, 1};
        }
    }
    return mouse;
}

bool watchUsedUp() { return session.watching && session.framesSeen >= session.scriptFrames; }

void sessionEnded() {
    // No change of mouse follows the last run, so it is written here, while the file is still
    // open.
    writeRun();
    session.run = Run{};
    closeRecording();
    session.recording = false;
}

}  // namespace platform
