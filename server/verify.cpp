/*
 * Judges one submitted recording by checks that run from cheap to costly: form, header, language,
 * script, buttons, length and day, and last a replay. The first check that fails returns a refusal
 * with its reason, so a replay is run only for a recording that passed the others. Score, money
 * and enemies slain are taken from that replay. The replay works on the game's global state, so a
 * mutex is held around that call.
 */
#include "server/verify.h"

#include <mutex>
#include <vector>

#include "app/run_check.h"
#include "engine/texts.h"
#include "platform/recording/backend.h"
#include "scores/daily.h"
#include "scores/sha256.h"

namespace server {
namespace {

std::mutex replayMutex;

// The other fields keep their defaults, so a refusal carries no seed, day or hash even when
// verifyRun had already worked some out.
Verdict refused(std::string reason) {
    Verdict verdict;
    verdict.reason = std::move(reason);
    return verdict;
}

// Bytes from 0x80 up are refused whether char is signed (they fall below ' ') or unsigned (they
// lie above '~').
bool plainText(const std::string& text) {
    for (const char c : text) {
        if ((c < ' ' || c > '~') && c != '\n' && c != '\r' && c != '\t') return false;
    }
    return true;
}

// Hashes a normal form: equal neighbouring entries are merged and the script is cut after `frames`
// frames. With 4 frames, the entries "0 5 5 2" and "0 5 5 3" give the one line "0 5 5 4".
std::string runHash(std::uint32_t seed, const std::vector<platform::ScriptEntry>& script,
                    std::int64_t frames) {
    std::string text = "seed " + std::to_string(seed) + "\n";
    platform::ScriptEntry run;
    run.count = 0;
    const auto flush = [&] {
        if (run.count > 0) {
            text += std::to_string(run.buttons) + " " + std::to_string(run.x) + " " +
                    std::to_string(run.y) + " " + std::to_string(run.count) + "\n";
        }
    };
    for (const platform::ScriptEntry& entry : script) {
        if (frames <= 0) break;
        const std::int64_t count = entry.count < frames ? entry.count : frames;
        frames -= count;
        // Skipped before the comparison, or an empty entry would split two equal neighbours.
        if (count == 0) continue;
        if (run.count > 0 && entry.buttons == run.buttons && entry.x == run.x && entry.y == run.y) {
            run.count += count;
        } else {
            flush();
            run = entry;
            run.count = count;
        }
    }
    // The last run is still pending when the loop ends.
    flush();
    return sha256Hex(text);
}

}  // namespace

Verdict verifyRun(const std::string& recording, std::int64_t today) {
    // Has to come first: back() on an empty string is undefined.
    if (recording.empty()) return refused("the recording is empty");
    if (recording.back() != '\n') {
        return refused("the recording does not end with a line break: it was cut short");
    }
    if (!plainText(recording)) {
        return refused("not a recording: it holds characters other than printable ASCII");
    }
    platform::ScriptHeader header;
    std::string error;
    if (!platform::parseScriptHeader(recording, header, error)) {
        return refused("not a recording: " + error);
    }
    if (!header.found) {
        return refused(std::string("not a recording: the first line is not '# ") +
                       platform::kRecordingFormat + " " +
                       std::to_string(platform::kRecordingVersion) + " seed SEED'");
    }
    // The game and the replay tool refuse such a file: stored, it could be
    // downloaded but never watched.
    if (!header.language.empty() && findLanguage(header.language.c_str()) == nullptr) {
        return refused("not a recording: line 1: the game was played in '" + header.language +
                       "', a language the game does not have (it has " + kLanguageChoices + ")");
    }
    std::vector<platform::ScriptEntry> script;
    if (!platform::parseScript(recording, script, error)) {
        return refused("not a recording: " + error);
    }
    for (const platform::ScriptEntry& entry : script) {
        // Three buttons make the sums 0 to 7.
        if (entry.buttons < 0 || entry.buttons > 7) {
            return refused("not a recording: a frame holds buttons other than left, right and "
                           "middle");
        }
    }
    Verdict verdict;
    verdict.seed = header.seed;
    verdict.frames = platform::scriptFrames(script);
    if (verdict.frames > kMaxRunFrames) {
        return refused("the recording is longer than an hour of frames");
    }
    if (header.seed == dailySeed(dayFromNumber(today))) {
        verdict.day = today;
    } else if (header.seed == dailySeed(dayFromNumber(today - 1))) {
        verdict.day = today - 1;
    } else if (header.seed == dailySeed(dayFromNumber(today + 1))) {
        return refused("the recording plays tomorrow's battle (UTC), which has not begun");
    } else {
        return refused("the recording does not play today's or yesterday's battle (UTC)");
    }

    FirstPlaythrough played;
    {
        const std::lock_guard<std::mutex> lock(replayMutex);
        played = replayFirstPlaythrough(script, header.seed);
    }
    if (!played.completed) {
        return refused("the recording ends before its first play-through's result was left");
    }
    verdict.accepted = true;
    verdict.enemiesSlain = played.enemiesSlain;
    verdict.money = played.money;
    verdict.score = played.score;
    // Cut at framesPlayed, while verdict.frames counts the whole recording.
    verdict.runHash = runHash(header.seed, script, played.framesPlayed);
    verdict.play = played.play;
    return verdict;
}

}  // namespace server
