// What a backend supplies: a window that shows frames at the display's pace,
// the mouse, pictures and text. platform.cpp sits above it: it owns handles,
// settings and the quit-state checks, decodes and cuts the pictures, and
// formats text, so a backend only opens, shows, reads the mouse and draws.
//
// Adding a backend: implement this class, one file per service where that
// reads better (see platform/sdl/: window.cpp, input.cpp, images.cpp,
// text.cpp), pace presents with pacing.h, and hand an instance to
// useBackend() before initialise(). platform/recording/backend.cpp is the smallest
// complete one. Every call is made on the game's one thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/image.h"
#include "platform/platform.h"

namespace platform {

// What the window is opened with, as start-up set it.
struct WindowSpec {
    const char* caption = "";
    int width = 640;
    int height = 480;
};

// One loaded picture: a whole single image or one tile cut from a sheet.
struct ImageRef {
    int sheet = -1;             // index into the backend's sheets, in load order
    int tile = -1;              // tile index, or -1 for a single image
    const char* fileName = "";  // base name, e.g. "enemy.png"
    TileRect rect;
};

// Font handles are the backend's own; this one names the default font.
inline constexpr Handle kDefaultFont = -2;

struct Rgb {
    std::uint8_t red, green, blue;
};
inline Rgb rgbOf(Colour colour) {
    return Rgb{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
               static_cast<std::uint8_t>(colour)};
}

class Backend {
public:
    virtual ~Backend() = default;

    // ---- Window and pacing
    // Opens the window, shown and active. False when it cannot; then nothing
    // is left open.
    virtual bool open(const WindowSpec& window) = 0;
    // Releases everything; the one teardown, safe to call more than once.
    virtual void close() = 0;
    // Shows the back buffer, one frame per refresh of the display; -1 once
    // the window has been closed (the quit state, which lasts), else 0.
    virtual int present() = 0;
    virtual void clear(Colour background) = 0;
    // Handles pending window messages, and waits here while the window is
    // inactive or minimised; -1 in the quit state, else 0.
    virtual int processMessages() = 0;
    // The seed the random generator starts from at initialise().
    virtual std::uint32_t randomSeed() = 0;

    // ---- Input
    // Asked once per frame, right after the message pump that ends it;
    // platform.cpp keeps the answers and every query of the game until the
    // next frame reads them, so a backend may read the device afresh here.
    // Held buttons as kMouseLeft | kMouseRight | kMouseMiddle, and those
    // pressed since the last call even if already let go (button_latch.h).
    // Enter and Space held or pressed read as kMouseMiddle, for a mouse that
    // has no middle button.
    virtual int mouseButtons() = 0;
    // Client pixels, not clamped: outside the window they run negative or
    // past the size.
    virtual void mousePosition(int& x, int& y) = 0;

    // ---- Images
    // A sheet was decoded; sheets are numbered 0, 1, ... in load order. When
    // drawn transparent, its pixels of exactly `key` are not drawn.
    virtual void addSheet(const Image& image, Colour key) = 0;
    virtual void drawImage(const ImageRef& image, int x, int y, bool transparent) = 0;
    // The picture scaled by `scale` with its centre at (x, y).
    virtual void drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                  bool transparent) = 0;
    // Every pixel within `radius` of (x, y).
    virtual void fillCircle(int x, int y, int radius, Colour colour) = 0;

    // ---- Text
    // -1 when no face could be made at all.
    virtual Handle createFont(const char* face, int size, int thickness) = 0;
    virtual bool isFont(Handle font) const = 0;  // kDefaultFont included
    // `text` is UTF-8 and not empty; the top-left of its box lands on (x, y).
    virtual void drawText(int x, int y, const char* text, Colour colour, Handle font) = 0;

    // Reads one pixel of the back buffer as 0x00RRGGBB, for tests; a backend
    // with no pixels to read need not offer it.
    virtual bool readPixel(int, int, Colour&) { return false; }
    // The whole back buffer of `width` x `height`, row by row, for the test
    // clock's pictures; pixel by pixel unless the backend reads faster.
    virtual bool readPixels(int width, int height, Colour* out) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!readPixel(x, y, out[y * width + x])) return false;
            }
        }
        return true;
    }

    // ---- The player
    // A problem the player should know of, one line with no "vantrelle: ";
    // standard error unless the system has a better place for it.
    virtual void tellPlayer(const char* message) {
        std::fprintf(stderr, "vantrelle: %s\n", message);
    }
};

// The backend every platform call goes to; nullptr makes them all fail.
void useBackend(Backend* backend);
Backend* activeBackend();

// Forgets every handle and setting: a fresh program start (for tests).
void resetPlatform();

}  // namespace platform
