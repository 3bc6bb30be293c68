/*
 * Plays a script as the mouse of a window that does not exist, and turns frame pumps and draws
 * into records. A frame starts with present, which picks the script entry and records the frame;
 * processMessages then ends the pump and closes the window after the last scripted frame. Mouse
 * reads and draws use the state left by the latest present. Each record goes through emit, which
 * sets the frame of draws, writes the trace line and keeps the record if asked to.
 */
#include "platform/recording_backend.h"

#include <cinttypes>
#include <sstream>

namespace platform {

bool parseScript(const std::string& text, std::vector<ScriptEntry>& out, std::string& error) {
    out.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        long long buttons = 0, x = 0, y = 0, count = 1;
        std::string rest;
        // A missing field, a word that is no number and a value too large for long long all put
        // the stream in a failed state, so one test covers them.
        if (!(fields >> buttons >> x >> y)) {
            error = "line " + std::to_string(number) + ": expected BUTTONS X Y [COUNT]";
            return false;
        }
        if (fields >> rest) {
            std::size_t used = 0;
            bool ok = true;
            // std::stoll throws both when there is no number and when it does not fit; either one
            // becomes a bad COUNT.
            try {
                count = std::stoll(rest, &used);
            } catch (...) {
                ok = false;
            }
            std::string extra;
            // `used` falls short of the word's size for "5x", and a further word on the line is
            // refused too.
            if (!ok || used != rest.size() || (fields >> extra)) {
                error = "line " + std::to_string(number) + ": bad COUNT";
                return false;
            }
        }
        const long long kIntMax = 2147483647LL, kIntMin = -2147483647LL - 1;
        if (buttons < 0 || buttons > kIntMax || x < kIntMin || x > kIntMax || y < kIntMin ||
            y > kIntMax || count < 0) {
            error = "line " + std::to_string(number) + ": value out of range";
            return false;
        }
        // Skipped only after the range test, so a line with COUNT 0 must still hold valid values.
        if (count == 0) continue;
        out.push_back(ScriptEntry{static_cast<int>(buttons), static_cast<int>(x),
                                  static_cast<int>(y), count});
    }
    return true;
}

std::string traceLine(const Record& r) {
    char buffer[128];
    switch (r.type) {
    case 'F':
        std::snprintf(buffer, sizeof buffer, "F %" PRId64, r.frame);
        return buffer;
    case 'I': {
        // Only the numbers go through the fixed buffer; the file name may be of any length.
        std::string line = "I " + r.file + " ";
        line += r.tile < 0 ? std::string("-") : std::to_string(r.tile);
        std::snprintf(buffer, sizeof buffer, " %s %d %d %g %d", r.centred ? "c" : "tl", r.x, r.y,
                      r.scale, r.transparent ? 1 : 0);
        return line + buffer;
    }
    case 'T':
        std::snprintf(buffer, sizeof buffer, "T %s %d %d %d %d %d ", r.font.c_str(), r.x, r.y,
                      r.red, r.green, r.blue);
        return buffer + r.text;
    case 'C':
        std::snprintf(buffer, sizeof buffer, "C %d %d %d %d %d %d %d", r.x, r.y, r.radius, r.red,
                      r.green, r.blue, r.filled ? 1 : 0);
        return buffer;
    default:
        return std::string();
    }
}

// The trace file stays the caller's: it is written to here but never closed, so it has to outlive
// the backend's last record.
RecordingBackend::RecordingBackend(std::vector<ScriptEntry> script, std::uint32_t seed,
                                   std::FILE* trace, bool keep)
    : script_(std::move(script)), seed_(seed), trace_(trace), keep_(keep) {
    // The total is what processMessages compares with the frames pumped to find the end of the
    // script.
    for (const ScriptEntry& entry : script_) scriptFrames_ += entry.count;
    // An empty script is a window closed before the first frame.
    closed_ = scriptFrames_ == 0;
}

const ScriptEntry* RecordingBackend::entryForFrame(std::int64_t frame) {
    while (cursor_ < script_.size() && frame >= cursorStart_ + script_[cursor_].count) {
        cursorStart_ += script_[cursor_].count;
        ++cursor_;
    }
    return cursor_ < script_.size() ? &script_[cursor_] : nullptr;
}

int RecordingBackend::present() {
    if (closed_) return -1;
    // The frame takes the count before the increment: the first pump is frame 0 and leaves
    // framesPumped_ at 1.
    const std::int64_t frame = framesPumped_++;
    current_ = entryForFrame(frame);
    inPump_ = true;
    Record record;
    record.type = 'F';
    record.frame = frame;
    emit(record);
    return 0;
}

// With a script of two frames, the first call sees 1 pumped and stays open. The second sees 2,
// sets closed_ and still returns 0; from then on this and present return -1.
int RecordingBackend::processMessages() {
    if (closed_) return -1;
    if (inPump_) {
        inPump_ = false;
        // The pump of the script's last frame still succeeds; the window
        // closes as it returns.
        if (framesPumped_ >= scriptFrames_) closed_ = true;
    }
    return 0;
}

// Before the first present there is no entry, so no button is held and the position is 0, 0. After
// closing, the last entry stays in force, since present returns before changing it.
int RecordingBackend::mouseButtons() { return current_ ? current_->buttons : 0; }

void RecordingBackend::mousePosition(int& x, int& y) {
    x = current_ ? current_->x : 0;
    y = current_ ? current_->y : 0;
}

void RecordingBackend::emit(Record record) {
    // present has already counted the current frame, hence the minus one: draws after the third
    // pump get frame 2, those before the first get -1. Frame records arrive with their number set.
    if (record.type != 'F') record.frame = framesPumped_ - 1;
    if (trace_ != nullptr) {
        // The line has to be made before the record is moved into records_ below, which may leave
        // its strings empty.
        const std::string line = traceLine(record);
        std::fwrite(line.data(), 1, line.size(), trace_);
        std::fputc('\n', trace_);
    }
    if (keep_) records_.push_back(std::move(record));
}

namespace {
Record imageRecord(const ImageRef& image, bool centred, int x, int y, double scale,
                   bool transparent) {
    Record record;
    record.type = 'I';
    record.file = image.fileName;
    record.tile = image.tile;
    record.centred = centred;
    record.x = x;
    record.y = y;
    record.scale = scale;
    record.transparent = transparent;
    return record;
}

// Splits the colour into the three channels that traceLine prints as separate numbers.
void setColour(Record& record, Colour colour) {
    const Rgb rgb = rgbOf(colour);
    record.red = rgb.red;
    record.green = rgb.green;
    record.blue = rgb.blue;
}
}  // namespace

// Recorded with centred false and scale 1, which the trace shows as "tl" and "1".
void RecordingBackend::drawImage(const ImageRef& image, int x, int y, bool transparent) {
    emit(imageRecord(image, false, x, y, 1.0, transparent));
}

void RecordingBackend::drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                        bool transparent) {
    emit(imageRecord(image, true, x, y, scale, transparent));
}

void RecordingBackend::fillCircle(int x, int y, int radius, Colour colour) {
    Record record;
    record.type = 'C';
    record.x = x;
    record.y = y;
    record.radius = radius;
    setColour(record, colour);
    record.filled = true;
    emit(std::move(record));
}

// The handle is the font's index in fontSizes_: the first font gets 0, the third 2. Entries are
// not removed, so a handle stays valid as long as the backend. Face and thickness leave no mark in
// the records.
Handle RecordingBackend::createFont(const char*, int size, int) {
    fontSizes_.push_back(size);
    return static_cast<Handle>(fontSizes_.size() - 1);
}

bool RecordingBackend::isFont(Handle font) const {
    // The default font counts as a font without having been created.
    return font == kDefaultFont ||
           (font >= 0 && static_cast<std::size_t>(font) < fontSizes_.size());
}

void RecordingBackend::drawText(int x, int y, const char* text, Colour colour, Handle font) {
    Record record;
    record.type = 'T';
    // The trace names a font by the size it was created with, not by its handle, so two fonts of
    // the same size look alike there.
    record.font = font == kDefaultFont ? std::string("default")
                                       : std::to_string(fontSizes_[static_cast<std::size_t>(font)]);
    record.x = x;
    record.y = y;
    setColour(record, colour);
    record.text = text;
    emit(std::move(record));
}

}  // namespace platform
