/*
 * Turns the text of a replay script or recording into a list of runs of frames, and walks that
 * list frame by frame. loadScriptFile reads the file and hands the text to parseScriptText, which
 * checks the header first, may drop an unfinished last line, and then has parseScript read the
 * rest. The small readers share a position passed by reference, so each starts where the one
 * before it stopped. A refused text gives false and a message in `error`. entryForFrame keeps its
 * place in a cursor that the caller holds between calls.
 */
#include "platform/recording/script.h"

#include <cstring>
#include <limits>
#include <utility>

#include "platform/file_store.h"

namespace platform {

namespace {

// The range from '\t' to '\r' takes in tab, newline, vertical tab, form feed and carriage return,
// whatever the locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A signed decimal number after any white space, as a stream reads one:
// it ends at the first character that is not a digit.
bool readSigned(const std::string& text, std::size_t& at, long long& value) {
    while (at < text.size() && isSpace(text[at])) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    // A digit must follow the sign at once, so "-" and "- 5" are both refused.
    if (at == text.size() || !isDigit(text[at])) return false;
    // Gathered as a negative number, whose range is the wider one.
    const long long kMin = std::numeric_limits<long long>::min();
    long long sum = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        const int digit = text[at] - '0';
        // Tests for overflow before the step is taken. The division rounds toward zero: with sum
        // at -922337203685477580, digit 8 gives the same bound and passes, while digit 9 gives a
        // bound ending in 579 and is refused.
        if (sum < (kMin + digit) / 10) return false;
        sum = sum * 10 - digit;
    }
    // The lowest value has no positive counterpart: 9223372036854775808 is refused, but passes
    // with a minus sign.
    if (!negative && sum == kMin) return false;
    value = negative ? sum : -sum;
    return true;
}

// The next run of characters that are not white space; empty at the end.
std::string readWord(const std::string& text, std::size_t& at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !isSpace(text[at])) ++at;
    return text.substr(start, at - start);
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptEntry>& out, std::string& error) {
    out.clear();
    std::int64_t totalFrames = 0;
    int number = 0;
    // A final newline leaves lineStart equal to the size, so it adds no empty line; without one,
    // lineStart lands one past the size and the loop ends as well.
    for (std::size_t lineStart = 0; lineStart < text.size();) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        long long buttons = 0, x = 0, y = 0, count = 1;
        std::size_t at = 0;
        // A number ends at its first non-digit and needs no space after it, so "1-2 3" reads as 1,
        // -2 and 3.
        if (!readSigned(line, at, buttons) || !readSigned(line, at, x) ||
            !readSigned(line, at, y)) {
            error = "line " + std::to_string(number) + ": expected BUTTONS X Y [COUNT]";
            return false;
        }
        // Without a fourth word, count keeps its initial 1. With one, the number must fill the
        // word and end the line: "5x" and "5 6" are both a bad COUNT.
        const std::string rest = readWord(line, at);
        if (!rest.empty()) {
            std::size_t used = 0;
            if (!readSigned(rest, used, count) || used != rest.size() ||
                !readWord(line, at).empty()) {
                error = "line " + std::to_string(number) + ": bad COUNT";
                return false;
            }
        }
        // The limits of a 32-bit int, tested while the values are still long long, because the
        // casts below would otherwise change a larger value silently.
        const long long kIntMax = 2147483647LL, kIntMin = -2147483647LL - 1;
        if (buttons < 0 || buttons > kIntMax || x < kIntMin || x > kIntMax || y < kIntMin ||
            y > kIntMax || count < 0) {
            error = "line " + std::to_string(number) + ": value out of range";
            return false;
        }
        // A run of no frames is valid but is not stored, so each entry in `out` covers at least
        // one frame.
        if (count == 0) continue;
        // Checked line by line, so the sum itself can never overflow.
        if (count > kMaxScriptFrames - totalFrames) {
            error = "line " + std::to_string(number) + ": the script's frames add up to more than " +
                    std::to_string(kMaxScriptFrames);
            return false;
        }
        totalFrames += count;
        out.push_back(ScriptEntry{static_cast<int>(buttons), static_cast<int>(x),
                                  static_cast<int>(y), count});
    }
    return true;
}

// The seed is written as given, but parseScriptHeader reads back only seeds up to 2147483647 and
// codes of two or three lower-case letters, so callers have to stay within that.
std::string recordingHeader(std::uint32_t seed, const std::string& language) {
    return std::string("# ") + kRecordingFormat + " " + std::to_string(kRecordingVersion) +
           " seed " + std::to_string(seed) + (language.empty() ? "" : " language " + language) +
           "\n";
}

namespace {

// Plain decimal digits, no sign, no leading zero, at most `max`.
bool readNumber(const std::string& text, std::size_t& at, long long max, long long& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so value never grows beyond max * 10 + 9 before the loop gives
        // up.
        if (value > max) return false;
        ++at;
    }
    // "0" passes, while "01" and an empty run of digits fail, which leaves one spelling for each
    // number.
    return at > start && !(text[start] == '0' && at - start > 1);
}

// Moves `at` only on a match. Close to the end of the text compare sees fewer characters than the
// word has, which counts as a mismatch.
bool skipWord(const std::string& text, std::size_t& at, const char* word) {
    const std::size_t length = std::strlen(word);
    if (text.compare(at, length, word) != 0) return false;
    at += length;
    return true;
}

// " language CODE", CODE two or three lower-case letters.
bool readLanguage(const std::string& text, std::size_t& at, std::string& code) {
    if (!skipWord(text, at, " language ")) return false;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= 'a' && text[at] <= 'z') ++at;
    // The loop has taken the whole run of letters, so a code of four is refused instead of being
    // cut to three.
    if (at - start < 2 || at - start > 3) return false;
    code = text.substr(start, at - start);
    return true;
}

}  // namespace

bool parseScriptHeader(const std::string& text, ScriptHeader& out, std::string& error) {
    out = ScriptHeader{};
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string claim = std::string("# ") + kRecordingFormat;
    // From here on the line claims to be a header, and any departure from the format is an error.
    // `found` stays true even when the result is false.
    if (line.compare(0, claim.size(), claim) != 0) return true;
    out.found = true;
    std::size_t at = claim.size();
    long long version = 0;
    if (!skipWord(line, at, " ") || !readNumber(line, at, 999999, version) ||
        !skipWord(line, at, " ")) {
        error = "line 1: bad recording header, expected '" + claim + " VERSION seed SEED'";
        return false;
    }
    // Checked before the rest is read, so a line of another version is reported as such even if
    // its remainder has a different form.
    if (version != kRecordingVersion) {
        error = "line 1: recording version " + std::to_string(version) +
                " is unknown; this program reads version " + std::to_string(kRecordingVersion);
        return false;
    }
    long long seed = 0;
    // The language is tried only if something follows the seed. The last test refuses leftovers,
    // even a single trailing space.
    if (!skipWord(line, at, "seed ") || !readNumber(line, at, 0x7fffffffLL, seed) ||
        (at != line.size() && !readLanguage(line, at, out.language)) || at != line.size()) {
        error = "line 1: bad recording header, expected '" + claim + " " +
                std::to_string(kRecordingVersion) +
                " seed SEED [language CODE]' with SEED from 0 to 2147483647";
        return false;
    }
    out.seed = static_cast<std::uint32_t>(seed);
    return true;
}

bool readScriptFile(const char* path, std::string& text, std::string& error) {
    return readWholeFile(path, kMaxScriptBytes, text, error);
}

bool loadScriptFile(const char* path, std::vector<ScriptEntry>& script, ScriptHeader& header,
                    std::string& error) {
    std::string text;
    // If reading fails, parsing is not started, and script and header keep what they held before.
    return readScriptFile(path, text, error) &&
           parseScriptText(std::move(text), script, header, error);
}

bool parseScriptText(std::string text, std::vector<ScriptEntry>& script, ScriptHeader& header,
                     std::string& error) {
    script.clear();
    if (!parseScriptHeader(text, header, error)) return false;
    // Applies to recordings only; a plain script may end without a newline and keeps its last
    // line. In a recording, "0 120 45 300" cut to "0 120 45 3" would still parse, with the wrong
    // count.
    if (header.found && !text.empty() && text.back() != '\n') {
        const std::size_t lastEnd = text.rfind('\n');
        if (lastEnd == std::string::npos) {
            error = "line 1: the recording ends inside its first line";
            return false;
        }
        text.resize(lastEnd + 1);
        header.droppedLastLine = true;
    }
    // The header line is still in the text. parseScript skips it as a comment but counts it, so
    // line numbers stay right.
    return parseScript(text, script, error);
}

std::int64_t scriptFrames(const std::vector<ScriptEntry>& script) {
    std::int64_t frames = 0;
    for (const ScriptEntry& entry : script) frames += entry.count;
    return frames;
}

const ScriptEntry* entryForFrame(const std::vector<ScriptEntry>& script, ScriptCursor& cursor,
                                 std::int64_t frame) {
    // With runs of 3 and 2 frames, frame 2 stays in entry 0, frame 3 moves to entry 1 with
    // entryStart 3, and frame 5 runs off the end and gives nullptr. The cursor never steps back,
    // so frames must not decrease between calls. The pointer returned leads into `script` and
    // lasts only while that vector is unchanged.
    while (cursor.entry < script.size() && frame >= cursor.entryStart + script[cursor.entry].count) {
        cursor.entryStart += script[cursor.entry].count;
        ++cursor.entry;
    }
    return cursor.entry < script.size() ? &script[cursor.entry] : nullptr;
}

}  // namespace platform
