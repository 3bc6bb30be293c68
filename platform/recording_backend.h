// The backend without a window: the mouse comes from a script, time moves one
// frame per pump and never sleeps, and every draw becomes a record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"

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

// Reads, checks the header and parses: the one way in for a script file.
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

struct Record {
    char type = 'F';          // F frame, I image, T text, C circle
    std::int64_t frame = -1;  // frame index the record belongs to (-1 before the first pump)
    std::string file;         // I
    int tile = -1;            // I: -1 for a single image
    bool centred = false;     // I
    int x = 0, y = 0;         // I, T, C
    double scale = 1.0;       // I
    bool transparent = false; // I
    std::string font;         // T: "40", "30" or "default"
    int red = 0, green = 0, blue = 0;  // T, C
    std::string text;         // T
    int radius = 0;           // C
    bool filled = false;      // C
};

// One trace line, without the newline.
std::string traceLine(const Record& record);

class RecordingBackend final : public Backend {
public:
    // `trace`, when given, receives every record as a line as it is made;
    // `keep` holds them in records() as well.
    RecordingBackend(std::vector<ScriptEntry> script, std::uint32_t seed,
                     std::FILE* trace = nullptr, bool keep = true);

    const std::vector<Record>& records() const { return records_; }
    void clearRecords() { records_.clear(); }
    std::int64_t framesPumped() const { return framesPumped_; }
    bool closed() const { return closed_; }

    bool open(const WindowSpec&) override { return true; }
    void close() override {}
    int present() override;
    void clear(Colour) override {}
    int processMessages() override;
    std::uint32_t randomSeed() override { return seed_; }

    int mouseButtons() override;
    void mousePosition(int& x, int& y) override;

    void addSheet(const Image&, Colour) override {}
    void drawImage(const ImageRef& image, int x, int y, bool transparent) override;
    void drawImageCentred(const ImageRef& image, int x, int y, double scale,
                          bool transparent) override;
    void fillCircle(int x, int y, int radius, Colour colour) override;

    Handle createFont(const char* face, int size, int thickness) override;
    bool isFont(Handle font) const override;
    void drawText(int x, int y, const char* text, Colour colour, Handle font) override;

private:
    void emit(Record record);

    std::vector<ScriptEntry> script_;
    std::int64_t scriptFrames_ = 0;
    ScriptCursor cursor_;
    const ScriptEntry* current_ = nullptr;
    std::uint32_t seed_;
    std::FILE* trace_;
    bool keep_;
    std::vector<Record> records_;
    std::vector<int> fontSizes_;
    std::int64_t framesPumped_ = 0;
    bool inPump_ = false;
    bool closed_ = false;
};

}  // namespace platform
