// Handles, settings and the lifecycle shared by every backend.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/image.h"
#include "platform/random.h"

namespace platform {
namespace {

struct Loaded {
    int sheet;
    int tile;
    std::string fileName;
    TileRect rect;
};

struct State {
    Backend* backend = nullptr;
    Settings settings;
    bool initialised = false;
    int sheetCount = 0;
    std::vector<Loaded> images;  // index = handle
};

State state;

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool ready() { return state.backend != nullptr && state.initialised; }

const Loaded* findImage(Handle image) {
    if (!ready() || image < 0 || static_cast<std::size_t>(image) >= state.images.size()) {
        return nullptr;
    }
    return &state.images[static_cast<std::size_t>(image)];
}

ImageRef refOf(const Loaded& loaded) {
    ImageRef ref;
    ref.sheet = loaded.sheet;
    ref.tile = loaded.tile;
    ref.fileName = loaded.fileName.c_str();
    ref.rect = loaded.rect;
    return ref;
}

// Keeps the table's strings stable: handles are only ever appended at
// start-up, so reserve once instead of reallocating under callers.
constexpr std::size_t kMaxImages = 4096;

int addImages(const char* path, const Image& image, int total, const TileRect* rects,
              bool single, Handle* out) {
    if (state.images.size() + static_cast<std::size_t>(total) > kMaxImages) return -1;
    state.backend->addSheet(image, state.settings);
    const int sheet = state.sheetCount++;
    for (int i = 0; i < total; ++i) {
        out[i] = static_cast<Handle>(state.images.size());
        state.images.push_back(Loaded{sheet, single ? -1 : i, baseName(path), rects[i]});
    }
    return 0;
}

}  // namespace

void useBackend(Backend* backend) {
    state.backend = backend;
}

Backend* activeBackend() { return state.backend; }

void resetPlatform() {
    Backend* backend = state.backend;
    state = State{};
    state.backend = backend;
    state.images.reserve(kMaxImages);
}

Colour colourOf(int red, int green, int blue) {
    auto clamp = [](int v) { return static_cast<Colour>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (clamp(red) << 16) | (clamp(green) << 8) | clamp(blue);
}

void setWindowMode(bool windowed) { state.settings.windowed = windowed; }
void setCaption(const char* caption) { state.settings.caption = caption ? caption : ""; }
void setGraphicsMode(int width, int height, int, int) {
    state.settings.width = width;
    state.settings.height = height;
}
// The game keeps no log; there is nothing to switch.
void setLogOutput(bool) {}

int initialise() {
    if (state.backend == nullptr || state.initialised) return -1;
    if (state.backend->initialise(state.settings) != 0) return -1;
    state.images.reserve(kMaxImages);
    seedRandom(state.backend->randomSeed());
    state.initialised = true;
    return 0;
}

void shutdown() {
    if (!ready()) return;
    state.backend->shutdown();
    state.initialised = false;
}

// Drawing always goes to the back buffer.
void setDrawTargetBackBuffer() {}

void setBackgroundColour(int red, int green, int blue) {
    state.settings.background = colourOf(red, green, blue);
}

void setTransparentColour(int red, int green, int blue) {
    const Colour c = colourOf(red, green, blue);
    state.settings.keyRed = static_cast<std::uint8_t>(c >> 16);
    state.settings.keyGreen = static_cast<std::uint8_t>(c >> 8);
    state.settings.keyBlue = static_cast<std::uint8_t>(c);
}

void setMouseCursorVisible(bool visible) { state.settings.cursorVisible = visible; }

int present() { return ready() ? state.backend->present() : -1; }

int clearScreen() {
    if (ready()) state.backend->clear(state.settings.background);
    return 0;
}

int processMessages() { return ready() ? state.backend->processMessages() : -1; }

int mouseButtons() { return ready() ? state.backend->mouseButtons() : 0; }

int mousePosition(int* x, int* y) {
    int mx = 0, my = 0;
    if (ready()) state.backend->mousePosition(mx, my);
    if (x) *x = mx;
    if (y) *y = my;
    return 0;
}

int loadTileSheet(const char* path, int total, int perRow, int rows, int tileWidth,
                  int tileHeight, Handle* out) {
    if (out == nullptr || total <= 0) return -1;
    for (int i = 0; i < total; ++i) out[i] = kNoHandle;
    if (!ready() || path == nullptr || rows <= 0) return -1;
    Image image;
    if (!decodePngFile(path, image)) return -1;
    std::vector<TileRect> rects(static_cast<std::size_t>(total));
    if (!cutTiles(image.width, image.height, total, perRow, tileWidth, tileHeight, rects.data())) {
        return -1;
    }
    if (addImages(path, image, total, rects.data(), false, out) != 0) {
        for (int i = 0; i < total; ++i) out[i] = kNoHandle;
        return -1;
    }
    return 0;
}

Handle loadImage(const char* path) {
    if (!ready() || path == nullptr) return kNoHandle;
    Image image;
    if (!decodePngFile(path, image)) return kNoHandle;
    const TileRect whole{0, 0, image.width, image.height};
    Handle handle = kNoHandle;
    if (addImages(path, image, 1, &whole, true, &handle) != 0) return kNoHandle;
    return handle;
}

Handle createFont(const char* face, int size, int thickness) {
    if (!ready() || face == nullptr || size <= 0) return kNoHandle;
    return state.backend->createFont(face, size, thickness);
}

int drawImage(int x, int y, Handle image, bool transparent) {
    const Loaded* loaded = findImage(image);
    if (loaded == nullptr) return -1;
    state.backend->drawImage(refOf(*loaded), x, y, transparent);
    return 0;
}

int drawImageCentred(int x, int y, double scale, double angle, Handle image, bool transparent,
                     bool mirrored) {
    const Loaded* loaded = findImage(image);
    if (loaded == nullptr) return -1;
    state.backend->drawImageCentred(refOf(*loaded), x, y, scale, angle, transparent, mirrored);
    return 0;
}

int drawImageCentredF(float x, float y, double scale, double angle, Handle image,
                      bool transparent, bool mirrored) {
    return drawImageCentred(static_cast<int>(x), static_cast<int>(y), scale, angle, image,
                            transparent, mirrored);
}

int drawCircle(int x, int y, int radius, Colour colour, int filled) {
    if (!ready()) return -1;
    state.backend->drawCircle(x, y, radius, colour, filled != 0);
    return 0;
}

int drawText(int x, int y, const char* text, Colour colour, Handle font) {
    if (!ready() || text == nullptr || !state.backend->isFont(font) || font == kDefaultFont) {
        return -1;
    }
    if (text[0] != '\0') state.backend->drawText(x, y, text, colour, font);
    return 0;
}

int drawTextDefault(int x, int y, const char* text, Colour colour) {
    if (!ready() || text == nullptr || !state.backend->isFont(kDefaultFont)) return -1;
    if (text[0] != '\0') state.backend->drawText(x, y, text, colour, kDefaultFont);
    return 0;
}

namespace {
// The formatted text operations format into a buffer of this size; longer
// results are cut, never overrun.
constexpr std::size_t kFormatBuffer = 2048;
}  // namespace

int drawFormattedText(int x, int y, Colour colour, const char* format, ...) {
    if (format == nullptr) return -1;
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return drawTextDefault(x, y, buffer, colour);
}

int drawFormattedTextWithFont(int x, int y, Colour colour, Handle font, const char* format, ...) {
    if (format == nullptr) return -1;
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return drawText(x, y, buffer, colour, font);
}

}  // namespace platform
