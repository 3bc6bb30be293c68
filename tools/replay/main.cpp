// vantrelle-replay [--seed N] [--language LANG] --input SCRIPT --trace OUT
// vantrelle-replay --daily-seed YYYY-MM-DD
// Runs the game's own start-up and play-throughs on the recording backend.
// A recorded game names its seed (and language) in its first line; --seed
// (--language) overrides it. --daily-seed prints the seed of that day's
// battle, so that every build's answer can be compared.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/texts.h"
#include "platform/backend.h"
#include "platform/recording_backend.h"
#include "scores/daily.h"

namespace {

int usage(const char* message) {
    std::fprintf(stderr, "vantrelle-replay: %s\nusage: vantrelle-replay [--seed N] [--language LANG] "
                         "--input SCRIPT --trace OUT\n"
                         "       vantrelle-replay --daily-seed YYYY-MM-DD\n",
                 message);
    return 2;
}

bool parseSeed(const char* text, std::uint32_t& seed) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 0x7fffffffLL) {
        return false;
    }
    seed = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--daily-seed") == 0) {
        CalendarDay day;
        if (argc != 3 || !parseDay(argv[2], day)) {
            return usage("--daily-seed takes one date, YYYY-MM-DD");
        }
        std::printf("%u\n", static_cast<unsigned>(dailySeed(day)));
        return 0;
    }
    const char* seedText = nullptr;
    const char* inputPath = nullptr;
    const char* tracePath = nullptr;
    const char* language = nullptr;
    // Options come in name-value pairs.
    for (int i = 1; i < argc; i += 2) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return usage("missing value");
        if (std::strcmp(argv[i], "--seed") == 0) {
            seedText = value;
        } else if (std::strcmp(argv[i], "--input") == 0) {
            inputPath = value;
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            tracePath = value;
        } else if (std::strcmp(argv[i], "--language") == 0) {
            language = value;
        } else {
            return usage("unknown argument");
        }
    }
    if (inputPath == nullptr || tracePath == nullptr) {
        return usage("--input and --trace are both required");
    }
    std::uint32_t seed = 0;
    if (seedText != nullptr && !parseSeed(seedText, seed)) {
        return usage("--seed takes a whole number from 0 to 2147483647");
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
    if (language == nullptr && !header.language.empty()) {
        language = header.language.c_str();
        if (findLanguage(language) == nullptr) {
            std::fprintf(stderr, "vantrelle-replay: %s was played in '%s', a language this "
                         "program does not have (it has %s)\n", inputPath, language,
                         kLanguageChoices);
            return 2;
        }
    }
    if (language != nullptr) setLanguage(language);

    std::FILE* trace = std::fopen(tracePath, "wb");
    if (trace == nullptr) return usage("cannot write the trace");
    static char traceBuffer[1 << 16];
    std::setvbuf(trace, traceBuffer, _IOFBF, sizeof traceBuffer);

    platform::RecordingBackend backend(std::move(script), seed, trace, false);
    platform::useBackend(&backend);
    const int status = runGame();
    platform::useBackend(nullptr);

    const bool written = std::ferror(trace) == 0;
    if (std::fclose(trace) != 0 || !written) {
        std::fprintf(stderr, "vantrelle-replay: writing the trace failed\n");
        return 1;
    }
    return status == 0 ? 0 : 1;
}
