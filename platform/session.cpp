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
    std::FILE* record = nullptr;  // null once finished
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

void writeRun() {
    if (session.record == nullptr || session.run.count == 0) return;
    const MouseSnapshot& m = session.run.mouse;
    std::fprintf(session.record, "%d %d %d %" PRId64 "\n", m.buttons, m.x, m.y, session.run.count);
    std::fflush(session.record);
}

}  // namespace

void recordSessionTo(std::FILE* file, const std::string& language) {
    session.record = file;
    session.language = language;
    session.run = Run{};
}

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

void forgetSession() { session = Session{}; }

bool givenSeed(std::uint32_t& seed) {
    if (session.seedGiven) seed = session.seed;
    return session.seedGiven;
}

void sessionStarted(std::uint32_t seed) {
    if (session.record == nullptr) return;
    const std::string header = recordingHeader(seed, session.language);
    std::fwrite(header.data(), 1, header.size(), session.record);
    std::fflush(session.record);
}

MouseSnapshot frameMouse(const MouseSnapshot& backend) {
    MouseSnapshot mouse = backend;
    if (session.watching) {
        const ScriptEntry* entry = entryForFrame(session.script, session.cursor, session.framesSeen);
        mouse = entry ? MouseSnapshot{entry->buttons, entry->x, entry->y} : MouseSnapshot{};
    }
    ++session.framesSeen;
    if (session.record != nullptr) {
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
    writeRun();
    session.record = nullptr;
}

}  // namespace platform
