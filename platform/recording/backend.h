// The backend without a window: the mouse comes from a script, time moves one
// frame per pump and never sleeps, and every draw becomes a record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/recording/script.h"
#include "platform/recording/trace.h"

namespace platform {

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
    // The errno of the first trace write that failed (then the window counts
    // as closed, so the run stops there), 0 while none has.
    int traceError() const { return traceError_; }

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
    int traceError_ = 0;
};

}  // namespace platform
