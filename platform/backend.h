// What a backend supplies. platform.cpp owns handles, settings and the quit
// state; a backend only shows, reads the mouse and renders.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image.h"
#include "platform/platform.h"

namespace platform {

struct Settings {
    bool windowed = true;
    std::string caption;
    int width = 640;
    int height = 480;
    Colour background = 0;
    std::uint8_t keyRed = 0, keyGreen = 0, keyBlue = 0;
    bool cursorVisible = true;
};

// One loaded picture: a whole single image or one tile cut from a sheet.
struct ImageRef {
    int sheet = -1;          // index into the backend's sheets, in load order
    int tile = -1;           // tile index, or -1 for a single image
    const char* fileName = "";  // base name, e.g. "enemy.png"
    TileRect rect;
};

// Font handles are the backend's own; this names the default font.
inline constexpr Handle kDefaultFont = -2;

class Backend {
public:
    virtual ~Backend() = default;

    virtual int initialise(const Settings& settings) = 0;
    virtual void shutdown() = 0;

    // 0, or -1 once the window is closed.
    virtual int present() = 0;
    virtual void clear(Colour background) = 0;
    virtual int processMessages() = 0;

    virtual int mouseButtons() = 0;
    virtual void mousePosition(int& x, int& y) = 0;

    // A sheet was decoded; sheets are numbered 0, 1, ... in load order and
    // keep the colour key in force when they were loaded.
    virtual void addSheet(const Image& image, const Settings& settings) = 0;

    virtual void drawImage(const ImageRef& image, int x, int y, bool transparent) = 0;
    virtual void drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                  double angle, bool transparent, bool mirrored) = 0;
    virtual void drawCircle(int x, int y, int radius, Colour colour, bool filled) = 0;

    // -1 when no face could be made at all.
    virtual Handle createFont(const char* face, int size, int thickness) = 0;
    virtual bool isFont(Handle font) const = 0;  // kDefaultFont included
    virtual void drawText(int x, int y, const char* text, Colour colour, Handle font) = 0;

    // Reads one pixel of the back buffer as 0x00RRGGBB; false where there is
    // no picture to read. For tests and tools: the game never reads back.
    virtual bool readPixel(int x, int y, Colour& out) = 0;

    // The seed initialise() gives the random generator.
    virtual std::uint32_t randomSeed() = 0;
};

// The backend every platform call goes to; nullptr makes them all fail.
void useBackend(Backend* backend);
Backend* activeBackend();

// Forgets every handle and setting: a fresh program start (for tests).
void resetPlatform();

}  // namespace platform
