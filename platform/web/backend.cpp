// The C++ half of the browser backend; the page half is page.js and the
// scripts joined after it, which these calls reach through the `VantrelleWeb`
// object they make.
#include "platform/web/backend.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/button_latch.h"
#include "platform/drawing.h"
#include "platform/font_slots.h"

// clang-format off
EM_JS(int, webStart, (int width, int height), {
    return VantrelleWeb.start(width, height);
});
// The game has shut down: the last picture stays, and the page may offer
// what comes next.
EM_JS(void, webEnded, (), {
    VantrelleWeb.ended();
});
// Resolves at the next animation frame the page gets to show.
EM_ASYNC_JS(void, webNextFrame, (), {
    await VantrelleWeb.nextFrame();
});
// A clear and the opaque draws that follow it, nine numbers each as
// webDrawImage takes them less `transparent`, handed over at once.
EM_JS(void, webDrawBackdrop, (int rgb, const int* calls, int count), {
    VantrelleWeb.drawBackdrop(rgb, HEAP32.subarray(calls >> 2, (calls >> 2) + count * 9), count);
});
EM_JS(int, webMouseButtons, (), {
    return VantrelleWeb.mouse.buttons;
});
// Presses in the low byte, releases in the next, heard since the last call.
EM_JS(int, webTakeButtonChanges, (), {
    return VantrelleWeb.takeButtonChanges();
});
EM_JS(int, webMouseX, (), {
    return VantrelleWeb.mouse.x;
});
EM_JS(int, webMouseY, (), {
    return VantrelleWeb.mouse.y;
});
// Where both pixel arrays lie, in the canvas's byte order, or none for a
// sheet that has no pixels: it keeps its number all the same. The page reads
// them where they lie, until it has made the sheet's canvases.
EM_JS(void, webAddSheet, (const std::uint32_t* opaque, const std::uint32_t* keyed, int width,
                          int height), {
    VantrelleWeb.addSheet(opaque, keyed, width, height);
});
// Whether the page has made every sheet's canvases, and reads no pixels here.
EM_JS(int, webSheetsMade, (), {
    return VantrelleWeb.sheetsMade();
});
// A window opened again numbers its sheets from the first.
EM_JS(void, webForgetSheets, (), {
    VantrelleWeb.forgetSheets();
});
EM_JS(void, webDrawImage, (int sheet, int transparent, int sx, int sy, int sw, int sh, int dx,
                           int dy, int dw, int dh), {
    VantrelleWeb.drawImage(sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh);
});
EM_JS(void, webDrawRuns, (const int* runs, int count, int rgb), {
    VantrelleWeb.drawRuns(HEAP32.subarray(runs >> 2, (runs >> 2) + count * 3), count, rgb);
});
EM_JS(void, webDrawText, (int x, int y, const char* text, int rgb, int size, int bold), {
    VantrelleWeb.drawText(x, y, UTF8ToString(text), rgb, size, bold);
});
EM_JS(int, webReadPixel, (int x, int y), {
    return VantrelleWeb.readPixel(x, y);
});
// clang-format on

namespace platform {
namespace {

// What the platform's default font is on the original system: 16 pixels, bold.
constexpr int kDefaultFontSize = 16;
constexpr int kBoldThickness = 6;
// Rows of a circle are handed over in batches of this many (x, y, width) runs.
constexpr int kRunBatch = 128;
// Opaque draws held after a clear; a frame's field is some 130 tiles. The
// page also takes no more than this into the picture it keeps of them.
constexpr int kBackdropLongest = 1024;

struct Font {
    int size = 0;
    bool bold = false;
};

class WebBackend final : public Backend {
public:
    bool open(const WindowSpec& window) override {
        if (up_) return false;
        if (webStart(window.width, window.height) != 0) return false;
        width_ = window.width;
        height_ = window.height;
        setDefaultFont(fonts_, Font{kDefaultFontSize, true});
        holding_ = false;
        up_ = true;
        return true;
    }
    void close() override {
        // Only a watched run that is used up shuts the game down.
        if (up_) webEnded();
        up_ = false;
        holding_ = false;
        sheets_ = 0;
        webForgetSheets();
        pixels_.clear();
        forgetFonts(fonts_);
    }

    // A page is never closed from inside: the tab simply goes away.
    int present() override {
        if (!up_) return -1;
        handOverBackdrop();
        if (!pixels_.empty() && webSheetsMade()) pixels_.clear();
        webNextFrame();
        return 0;
    }
    // Each call into the page costs far more than the little it draws, and
    // most frames begin with a clear and the field's tiles: those are held
    // and handed over in one call, which the page may answer with the
    // picture it kept of the same run (backdrop.js).
    void clear(Colour background) override {
        handOverBackdrop();
        holding_ = true;
        heldColour_ = static_cast<int>(background);
        held_ = 0;
    }
    int processMessages() override { return up_ ? 0 : -1; }

    int mouseButtons() override {
        const int changes = webTakeButtonChanges();
        notePress(buttons_, changes & 0xff);
        noteRelease(buttons_, (changes >> 8) & 0xff);
        return readButtons(buttons_, webMouseButtons());
    }
    void mousePosition(int& x, int& y) override {
        x = webMouseX();
        y = webMouseY();
    }

    void addSheet(const Image& image, Colour key) override {
        // Sheets are numbered in load order, made or not, as on every backend.
        // The pixels stay where they are until the page has made its canvases
        // from them (a move of the list leaves each array where it is).
        SheetPixels pixels;
        if (splitByColourKey(image, key, PixelLayout::rgba, pixels)) {
            pixels_.push_back(std::move(pixels));
            const SheetPixels& kept = pixels_.back();
            webAddSheet(kept.opaque.data(), kept.keyed.data(), kept.width, kept.height);
        } else {
            webAddSheet(nullptr, nullptr, 0, 0);
        }
        ++sheets_;
    }

    void drawImage(const ImageRef& image, int x, int y, bool transparent) override {
        if (image.sheet < 0 || image.sheet >= sheets_) return;
        const TileRect& r = image.rect;
        draw(image.sheet, transparent, r, x, y, r.width, r.height);
    }

    void drawImageCentred(const ImageRef& image, int x, int y, double scale,
                          bool transparent) override {
        Box box;
        if (image.sheet < 0 || image.sheet >= sheets_ ||
            !centredBox(image.rect, x, y, scale, width_, height_, box)) {
            return;
        }
        draw(image.sheet, transparent, image.rect, box.x, box.y, box.width, box.height);
    }

    void fillCircle(int x, int y, int radius, Colour colour) override;

    Handle createFont(const char*, int size, int thickness) override {
        if (!up_ || size <= 0) return kNoHandle;
        return addFont(fonts_, Font{size, thickness >= kBoldThickness});
    }
    bool isFont(Handle font) const override { return fontSlot(fonts_, font) >= 0; }
    void drawText(int x, int y, const char* text, Colour colour, Handle font) override {
        const Font* f = fontOf(fonts_, font);
        if (f == nullptr) return;
        handOverBackdrop();
        webDrawText(x, y, text, static_cast<int>(colour), f->size, f->bold);
    }

    bool readPixel(int x, int y, Colour& out) override {
        handOverBackdrop();
        const int rgb = webReadPixel(x, y);
        if (rgb < 0) return false;
        out = static_cast<Colour>(rgb);
        return true;
    }

    std::uint32_t randomSeed() override {
        return static_cast<std::uint32_t>(emscripten_get_now()) & 0x7fffffffU;
    }

private:
    void draw(int sheet, bool transparent, const TileRect& r, int dx, int dy, int dw, int dh) {
        if (holding_ && !transparent && held_ < kBackdropLongest) {
            int* call = &heldCalls_[static_cast<std::size_t>(held_++) * 9];
            call[0] = sheet;
            call[1] = r.x;
            call[2] = r.y;
            call[3] = r.width;
            call[4] = r.height;
            call[5] = dx;
            call[6] = dy;
            call[7] = dw;
            call[8] = dh;
            return;
        }
        handOverBackdrop();
        webDrawImage(sheet, transparent, r.x, r.y, r.width, r.height, dx, dy, dw, dh);
    }

    // Every other call into the page draws after what is held.
    void handOverBackdrop() {
        if (!holding_) return;
        holding_ = false;
        webDrawBackdrop(heldColour_, heldCalls_.data(), held_);
    }

    bool up_ = false;
    bool holding_ = false;
    int heldColour_ = 0;
    int held_ = 0;
    std::array<int, kBackdropLongest * 9> heldCalls_{};
    ButtonLatch buttons_;
    int width_ = 0;
    int height_ = 0;
    int sheets_ = 0;
    // Sheets' pixels the page may still read.
    std::vector<SheetPixels> pixels_;
    FontSlots<Font> fonts_;
};

// The same pixels as the window backend's circle: per row, the pixels within
// the radius of the centre, drawn as runs so that no edge is smoothed.
void WebBackend::fillCircle(int x, int y, int radius, Colour colour) {
    if (!up_ || !circleTouches(x, y, radius, width_, height_)) return;
    handOverBackdrop();
    int runs[kRunBatch * 3];
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half = circleHalfWidth(radius, dy);
        runs[n * 3] = x - half;
        runs[n * 3 + 1] = y + dy;
        runs[n * 3 + 2] = 2 * half + 1;
        if (++n == kRunBatch) {
            webDrawRuns(runs, n, static_cast<int>(colour));
            n = 0;
        }
    }
    if (n > 0) webDrawRuns(runs, n, static_cast<int>(colour));
}

}  // namespace

std::unique_ptr<Backend> makeWebBackend() { return std::make_unique<WebBackend>(); }

}  // namespace platform
