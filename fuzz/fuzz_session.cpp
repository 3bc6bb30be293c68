// The command line, the recording header and a recorded session, on
// arbitrary bytes: no memory error, no undefined behaviour; an accepted
// command line keeps within its stated ranges; an accepted header is exactly
// the line the game writes; and a script watched while recording comes back,
// read from the recording, frame for frame with its seed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/frame.h"
#include "platform/platform.h"
#include "platform/recording/backend.h"
#include "platform/session.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// ---- The command line: the input's bytes split at NULs are the arguments.
void commandLine(const std::string& text) {
    std::vector<std::string> words = {"vantrelle"};
    std::size_t start = 0;
    while (start <= text.size() && words.size() < 16) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& word : words) argv.push_back(word.c_str());
    Options options;
    char error[256];
    std::memset(error, 'x', sizeof error);
    if (!parseOptions(static_cast<int>(argv.size()), argv.data(), options, error, sizeof error)) {
        const std::size_t length = strnlen(error, sizeof error);
        check(length > 0 && length < sizeof error);
        check(std::strchr(error, '\n') == nullptr);
        return;
    }
    // 0 is "not given": each system then picks its own (1 on Linux, the
    // display's on Windows).
    check(options.scale >= 0 && options.scale <= kMaxScale);
    // A file name given is one of the arguments, or the part after '='.
    for (const char* name : {options.record, options.watch}) {
        if (name == nullptr) continue;
        check(name[0] != '\0');
        bool inside = false;
        for (const std::string& word : words) {
            inside = inside || (name >= word.c_str() && name < word.c_str() + word.size());
        }
        check(inside);
    }
}

// ---- The header: accepted means exactly what the recorder writes.
void header(const std::string& text) {
    platform::ScriptHeader parsed;
    std::string error;
    if (!platform::parseScriptHeader(text, parsed, error)) {
        check(parsed.found && !error.empty());
        return;
    }
    if (!parsed.found) return;
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    check(line + "\n" == platform::recordingHeader(parsed.seed, parsed.language));
    check(parsed.seed <= 0x7fffffffU);
    const std::string& code = parsed.language;
    check(code.empty() || code.size() == 2 || code.size() == 3);
    for (const char c : code) check(c >= 'a' && c <= 'z');
}

// ---- Watched while recording, then read back.
std::string gRecorded;
bool gOpen = false;
const platform::RecordingFileCalls kMemory = {
    [](const char*, std::string&) {
        gRecorded.clear();
        gOpen = true;
        return 1;
    },
    [](int, const char* data, std::size_t size, std::string&) {
        gRecorded.append(data, size);
        return true;
    },
    [](int, std::uint64_t size) {
        gRecorded.resize(size);
        return true;
    },
    [](int) {
        gOpen = false;
        return true;
    },
};

// Frames enough to cover anything the fuzzer finds quickly.
constexpr std::int64_t kMostFrames = 20000;

// Both as one entry per frame.
std::vector<platform::ScriptEntry> frameByFrame(const std::vector<platform::ScriptEntry>& script) {
    std::vector<platform::ScriptEntry> frames;
    for (const platform::ScriptEntry& entry : script) {
        for (std::int64_t i = 0; i < entry.count; ++i) {
            frames.push_back({entry.buttons, entry.x, entry.y, 1});
        }
    }
    return frames;
}

void roundTrip(const std::string& text, std::uint32_t seed) {
    std::vector<platform::ScriptEntry> script;
    std::string error;
    if (!platform::parseScript(text, script, error)) return;
    if (platform::scriptFrames(script) > kMostFrames) return;

    // The backend's own mouse and seed, which watching must not let through.
    platform::RecordingBackend backend({{7, -1, -1, platform::kMaxScriptFrames}}, seed ^ 1U,
                                       nullptr, false);
    platform::useBackend(&backend);
    platform::resetPlatform();
    platform::watchSession(script, seed);
    platform::recordSessionTo("memory", kMemory);
    check(platform::initialise() == 0);
    std::int64_t frames = 0;
    while (pumpFrame()) ++frames;
    platform::shutdown();
    platform::useBackend(nullptr);
    check(frames == platform::scriptFrames(script));
    check(!gOpen && platform::recordingWhole());

    std::vector<platform::ScriptEntry> reread;
    platform::ScriptHeader readHeader;
    check(platform::parseScriptText(gRecorded, reread, readHeader, error));
    check(readHeader.found && readHeader.seed == seed && !readHeader.droppedLastLine);
    const std::vector<platform::ScriptEntry> want = frameByFrame(script);
    const std::vector<platform::ScriptEntry> got = frameByFrame(reread);
    check(want.size() == got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        check(got[i].buttons == want[i].buttons && got[i].x == want[i].x &&
              got[i].y == want[i].y);
    }
    // Runs are whole: no two lines in a row are the same mouse.
    for (std::size_t i = 1; i < reread.size(); ++i) {
        check(reread[i].buttons != reread[i - 1].buttons || reread[i].x != reread[i - 1].x ||
              reread[i].y != reread[i - 1].y);
    }
    // Cut anywhere but after a newline, a recording is read as the whole
    // lines before the cut, and says so.
    if (gRecorded.size() > 1) {
        const std::size_t cut = 1 + (seed % (gRecorded.size() - 1));
        const std::string prefix = gRecorded.substr(0, cut);
        std::vector<platform::ScriptEntry> partial;
        platform::ScriptHeader partialHeader;
        const bool accepted = platform::parseScriptText(prefix, partial, partialHeader, error);
        const std::size_t lastEnd = prefix.rfind('\n');
        if (lastEnd == std::string::npos) {
            // Cut inside the header: refused, unless too short to claim to
            // be one (then it is a comment).
            check(accepted != partialHeader.found);
        } else {
            check(accepted);
            check(partialHeader.droppedLastLine == (lastEnd + 1 != prefix.size()));
            std::vector<platform::ScriptEntry> whole;
            check(platform::parseScript(prefix.substr(0, lastEnd + 1), whole, error));
            check(frameByFrame(whole).size() == frameByFrame(partial).size());
        }
    }
}

}  // namespace

// Input: one byte that picks the seed's low bits, then text. Each part is
// tried on the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return -1;
    const std::uint32_t seed = data[0] * 2654435761U % 0x80000000U;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    commandLine(text);
    header(text);
    roundTrip(text, seed);
    return 0;
}
