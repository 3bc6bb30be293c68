// vantrelle-replay [--seed N] [--max-frames N] [--language LANG] --input SCRIPT --trace OUT
// vantrelle-replay --daily-seed YYYY-MM-DD
// Runs the game's own start-up and play-throughs on the recording backend.
// A recorded game names its seed (and language) in its first line; --seed
// (--language) overrides it. --daily-seed prints the seed of that day's
// battle, so that every build's answer can be compared.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/texts.h"
#include "platform/backend.h"
#include "platform/recording/backend.h"
#include "scores/daily.h"

namespace {

// Ten hours at 60 frames a second. A script is outside input (players send
// recordings with bug reports): a few bytes can ask for centuries of frames
// and a trace that fills the disk, so a longer run must be asked for.
constexpr std::int64_t kDefaultMaxFrames = 10LL * 60 * 60 * 60;

// Fills the default limit in from kDefaultMaxFrames, so the help shows 2160000 and follows the
// constant. It does not check the write; the caller does that on the stream.
void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vantrelle-replay [--seed N] [--max-frames N] --input SCRIPT --trace OUT\n"
                 "       vantrelle-replay --help\n"
                 "Plays SCRIPT (BUTTONS X Y [COUNT] per line, or a recorded game) with no window\n"
                 "and writes one line per frame and per draw call to OUT.\n\n"
                 "  --seed N          the random seed, 0 to 2147483647 (default: the recording's)\n"
                 "  --max-frames N    refuse a script longer than N frames (default %" PRId64
                 ", ten hours)\n"
                 "  --input SCRIPT    the mouse of every frame\n"
                 "  --trace OUT       where the trace goes\n"
                 "  --help            print this help and exit\n\n"
                 "Exit status: 0 done, 1 the trace could not be written, 2 a bad command line\n"
                 "or script.\n",
                 kDefaultMaxFrames);
}

// Returns the exit status for a bad command line, so a caller can report and leave in one
// statement. The message goes in through %s, so a percent sign in it prints as it is.
int usage(const char* message) {
    std::fprintf(stderr, "vantrelle-replay: %s\nusage: vantrelle-replay [--seed N] [--max-frames N] [--language LANG] "
                         "--input SCRIPT --trace OUT\n"
                         "       vantrelle-replay --daily-seed YYYY-MM-DD\n",
                 message);
    return 2;
}

// Plain decimal digits from 0 to `max`.
bool parseWhole(const char* text, long long max, long long& value) {
    // strtoll sets errno on overflow but does not reset it on success, so an old error would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    // strtoll itself would accept leading spaces and a sign; this turns away " 5", "+5", "-1" and
    // the empty string.
    if (text[0] < '0' || text[0] > '9') return false;
    value = std::strtoll(text, &end, 10);
    // The end test refuses "12x", and errno refuses what overflows a long long. By now `value` has
    // been written even if the answer is false: 2147483648 as a seed is stored, then refused for
    // being over `max`.
    return errno == 0 && end != text && *end == '\0' && value >= 0 && value <= max;
}

}  // namespace

// Everything that can be refused is checked before the trace is opened, and the game runs only
// after that.
int main(int argc, char** argv) {
    // Recognised only as the first argument; the option loop below does not know it.
    if (argc >= 2 && std::strcmp(argv[1], "--daily-seed") == 0) {
        CalendarDay day;
        if (argc != 3 || !parseDay(argv[2], day)) {
            return usage("--daily-seed takes one date, YYYY-MM-DD");
        }
        std::printf("%u\n", static_cast<unsigned>(dailySeed(day)));
        return 0;
    }
    // Null means the option was not given. The loop only stores the texts, so when an option is
    // repeated the last one counts.
    const char* seedText = nullptr;
    const char* inputPath = nullptr;
    const char* tracePath = nullptr;
    const char* maxFramesText = nullptr;
    const char* language = nullptr;
    // Options come in name-value pairs.
    for (int i = 1; i < argc; i += 2) {
        // Has no value, so it is tested before one is looked for. In `--input --help` the second
        // word is taken as the script's name.
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(stdout);
            // Output is buffered, so a full disk or closed pipe may show only at the flush.
            if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
                std::fprintf(stderr, "vantrelle-replay: cannot write the help: %s\n",
                             std::strerror(errno));
                return 1;
            }
            return 0;
        }
        // The other options come in name-value pairs: each takes two steps.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return usage("missing value");
        if (std::strcmp(argv[i], "--seed") == 0) {
            seedText = value;
        } else if (std::strcmp(argv[i], "--input") == 0) {
            inputPath = value;
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            tracePath = value;
        } else if (std::strcmp(argv[i], "--max-frames") == 0) {
            maxFramesText = value;
        } else if (std::strcmp(argv[i], "--language") == 0) {
            language = value;
        } else {
            return usage("unknown argument");
        }
    }
    if (inputPath == nullptr || tracePath == nullptr) {
        return usage("--input and --trace are both required");
    }
    long long seed = 0;
    if (seedText != nullptr && !parseWhole(seedText, 0x7fffffffLL, seed)) {
        return usage("--seed takes a whole number from 0 to 2147483647");
    }
    long long maxFrames = kDefaultMaxFrames;
    // parseWhole accepts 0, so zero is refused separately, after the parse has filled maxFrames.
    if (maxFramesText != nullptr &&
        (!parseWhole(maxFramesText, platform::kMaxScriptFrames, maxFrames) || maxFrames == 0)) {
        return usage(("--max-frames takes a whole number from 1 to " +
                      std::to_string(platform::kMaxScriptFrames))
                         .c_str());
    }
    if (language != nullptr && findLanguage(language) == nullptr) {
        const std::string why = std::string("--language takes ") + kLanguageChoices;
        return usage(why.c_str());
    }

    std::vector<platform::ScriptEntry> script;
    platform::ScriptHeader header;
    std::string error;
    if (!platform::loadScriptFile(inputPath, script, header, error)) {
        std::fprintf(stderr, "vantrelle-replay: %s: %s\n", inputPath, error.c_str());
        return 2;
    }
    // Counted before the script is moved into the backend. A script exactly as long as the limit
    // still runs.
    const std::int64_t frames = platform::scriptFrames(script);
    if (frames > maxFrames) {
        std::fprintf(stderr,
                     "vantrelle-replay: %s: %" PRId64 " frames, more than the limit of %lld; "
                     "give --max-frames N to allow more\n",
                     inputPath, frames, maxFrames);
        return 2;
    }
    // Tests the text and not the number, because 0 is a valid seed.
    if (seedText == nullptr) {
        if (!header.found) {
            std::fprintf(stderr,
                         "vantrelle-replay: %s is not a recorded game and names no seed: give "
                         "--seed N\n",
                         inputPath);
            return 2;
        }
        seed = header.seed;
    }
    // Only a note: the run goes on with the lines that were loaded.
    if (header.droppedLastLine) {
        std::fprintf(stderr, "vantrelle-replay: %s: %s\n", inputPath, platform::kDroppedLineNote);
    }
    if (language == nullptr && !header.language.empty()) {
        // Points into `header`, which must stay unchanged while `language` is in use.
        language = header.language.c_str();
        if (findLanguage(language) == nullptr) {
            std::fprintf(stderr, "vantrelle-replay: %s was played in '%s', a language this "
                         "program does not have (it has %s)\n", inputPath, language,
                         kLanguageChoices);
            return 2;
        }
    }
    if (language != nullptr) setLanguage(language);

    // Opening with "wb" empties an existing file, so a script refused above leaves an earlier
    // trace untouched.
    std::FILE* trace = std::fopen(tracePath, "wb");
    if (trace == nullptr) return usage("cannot write the trace");
    // The stream uses this buffer until fclose, so it must live at least that long; setvbuf has to
    // come before the first write.
    static char traceBuffer[1 << 16];
    std::setvbuf(trace, traceBuffer, _IOFBF, sizeof traceBuffer);

    // A trace write that fails closes the window: the run stops there.
    platform::RecordingBackend backend(std::move(script), static_cast<std::uint32_t>(seed), trace,
                                       false);
    platform::useBackend(&backend);
    const int status = runGame();
    // The backend is a local of main, so the platform layer must not keep its address.
    platform::useBackend(nullptr);

    // The first failure is the one reported: the backend's own, then the flush, then the close.
    // fclose comes first in its condition so that the file is closed in every case.
    int failure = backend.traceError();
    if (failure == 0 && (std::fflush(trace) != 0 || std::ferror(trace) != 0)) failure = errno;
    if (std::fclose(trace) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        std::fprintf(stderr, "vantrelle-replay: writing the trace %s failed after frame %" PRId64
                             ": %s\n",
                     tracePath, backend.framesPumped(), std::strerror(failure));
        return 1;
    }
    // Any failure of the game becomes 1, keeping 2 for a bad command line or script.
    return status == 0 ? 0 : 1;
}
