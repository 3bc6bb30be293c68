/*
 * Stands in for a window: it plays mouse input from a script and turns draw calls into records
 * instead of pixels. Each successful present starts a frame, picks its script entry and emits an
 * 'F' record; draws that follow carry that frame's number. The next processMessages ends the frame
 * and closes the window once the script has run out. Records go to the trace, to memory, or both,
 * and after closing, present and processMessages return -1.
 */
#include "platform/recording/backend.h"

#include <cerrno>
#include <utility>

namespace platform {

RecordingBackend::RecordingBackend(std::vector<ScriptEntry> script, std::uint32_t seed,
                                   std::FILE* trace, bool keep)
    : script_(std::move(script)), seed_(seed), trace_(trace), keep_(keep) {
    // Reads the member, because the parameter has been moved from by now.
    scriptFrames_ = scriptFrames(script_);
    // An empty script is a window closed before the first frame.
    closed_ = scriptFrames_ == 0;
}

int RecordingBackend::present() {
    if (closed_) return -1;
    const std::int64_t frame = framesPumped_++;
    current_ = entryForFrame(script_, cursor_, frame);
    inPump_ = true;
    Record record;
    record.type = 'F';
    record.frame = frame;
    emit(record);
    return 0;
}

int RecordingBackend::processMessages() {
    if (closed_) return -1;
    // Only the first call after a present counts as that frame's pump. With two script frames, the
    // call after the second present still returns 0 but sets closed_, and the next one returns -1.
    if (inPump_) {
        inPump_ = false;
        // The pump of the script's last frame still succeeds; the window
        // closes as it returns.
        if (framesPumped_ >= scriptFrames_) closed_ = true;
    }
    return 0;
}

// With no current entry, the mouse reads as unpressed at 0, 0.
int RecordingBackend::mouseButtons() { return current_ ? current_->buttons : 0; }

void RecordingBackend::mousePosition(int& x, int& y) {
    x = current_ ? current_->x : 0;
    y = current_ ? current_->y : 0;
}

void RecordingBackend::emit(Record record) {
    // present has already raised the count: going from 4 to 5 starts frame 4, and draws after it
    // get 4 as well.
    if (record.type != 'F') record.frame = framesPumped_ - 1;
    if (trace_ != nullptr && traceError_ == 0) {
        const std::string line = traceLine(record);
        // Cleared so that an old error is not blamed on this write; EIO fills in when stdio sets
        // none, which keeps traceError_ nonzero after a failure.
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), trace_) != line.size() ||
            std::fputc('\n', trace_) == EOF) {
            traceError_ = errno != 0 ? errno : EIO;
            // A failed trace ends the run through the closed window. The first error is kept and
            // nothing more is written, but records are still kept in memory.
            closed_ = true;
        }
    }
    // Must stay last, since it moves the record that the trace line is made from.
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

void setColour(Record& record, Colour colour) {
    const Rgb rgb = rgbOf(colour);
    record.red = rgb.red;
    record.green = rgb.green;
    record.blue = rgb.blue;
}
}  // namespace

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

// A handle is an index into fontSizes_, so entries must not be removed or reordered. Only the size
// is remembered; name and last argument are ignored.
Handle RecordingBackend::createFont(const char*, int size, int) {
    fontSizes_.push_back(size);
    return static_cast<Handle>(fontSizes_.size() - 1);
}

bool RecordingBackend::isFont(Handle font) const {
    return font == kDefaultFont ||
           (font >= 0 && static_cast<std::size_t>(font) < fontSizes_.size());
}

void RecordingBackend::drawText(int x, int y, const char* text, Colour colour, Handle font) {
    Record record;
    record.type = 'T';
    // The record names a font by its size, not its handle, so it does not depend on the order of
    // creation. Apart from kDefaultFont, the handle must come from createFont, as it is used
    // directly as an index.
    record.font = font == kDefaultFont ? std::string("default")
                                       : std::to_string(fontSizes_[static_cast<std::size_t>(font)]);
    record.x = x;
    record.y = y;
    setColour(record, colour);
    record.text = text;
    emit(std::move(record));
}

}  // namespace platform
