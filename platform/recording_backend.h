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

// Reads `BUTTONS X Y [COUNT]` lines; blank lines and # comments are skipped.
// On a malformed line returns false and names the line in `error`.
bool parseScript(const std::string& text, std::vector<ScriptEntry>& out, std::string& error);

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
    const ScriptEntry* entryForFrame(std::int64_t frame);

    std::vector<ScriptEntry> script_;
    std::int64_t scriptFrames_ = 0;
    std::size_t cursor_ = 0;          // script entry of the current frame
    std::int64_t cursorStart_ = 0;    // first frame of that entry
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
