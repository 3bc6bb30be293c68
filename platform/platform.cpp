// Handles, settings and the lifecycle shared by every backend.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/session.h"
#include "platform/truncate.h"

namespace platform {
namespace {

// One entry of the handle table. Tiles cut from one file share a sheet number, which counts the
// addSheet calls from 0; tile is the index within the sheet, or -1 for a picture loaded whole.
struct Loaded {
    int sheet;
    int tile;
    std::string fileName;
    TileRect rect;
};

struct State {
    Backend* backend = nullptr;
    std::string caption;
    WindowSpec window;
    Colour background = 0;
    Colour key = 0;
    bool initialised = false;
    bool presented = false;  // a present succeeded; its message pump ends the frame
    MouseSnapshot mouse;     // what every query of the current frame answers
    int sheetCount = 0;
    std::vector<Loaded> images;  // index = handle
};

State state;

// Gives a pointer into path itself, not a copy: "data/tiles.png" yields its tail "tiles.png", and
// a path without a slash comes back whole.
const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool ready() { return state.backend != nullptr && state.initialised; }

// The sign is tested before the cast, since a negative handle would turn into a huge index.
// kNoHandle therefore ends here as null, and callers may pass on the result of a failed load.
const Loaded* findImage(Handle image) {
    if (!ready() || image < 0 || static_cast<std::size_t>(image) >= state.images.size()) {
        return nullptr;
    }
    return &state.images[static_cast<std::size_t>(image)];
}

// The reference borrows the file name from the table entry, so it must not be kept beyond the
// entry's life.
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
    // A sheet goes in whole or not at all: with 4090 images held, 10 more would make 4100 and are
    // refused before the backend hears of them. Staying within the reserved 4096 also means
    // push_back never moves the entries.
    if (state.images.size() + static_cast<std::size_t>(total) > kMaxImages) return -1;
    // The sheet is handed over with the colour key in force now, so setTransparentColour has to
    // come before the load it is meant for.
    state.backend->addSheet(image, state.key);
    const int sheet = state.sheetCount++;
    for (int i = 0; i < total; ++i) {
        out[i] = static_cast<Handle>(state.images.size());
        state.images.push_back(Loaded{sheet, single ? -1 : i, baseName(path), rects[i]});
    }
    return 0;
}

}  // namespace

// The backend is borrowed: this module opens and closes it but never deletes it.
void useBackend(Backend* backend) {
    state.backend = backend;
}

Backend* activeBackend() { return state.backend; }

// Puts everything but the backend pointer back to its defaults, without closing the backend. The
// fresh table has lost its reserved room, hence the second reserve at the end.
void resetPlatform() {
    Backend* backend = state.backend;
    state = State{};
    state.backend = backend;
    forgetSession();
    state.images.reserve(kMaxImages);
}

// Each channel is clamped to 0..255 before shifting, so that none spills into its neighbour: (300,
// -5, 16) becomes 0x00FF0010.
Colour colourOf(int red, int green, int blue) {
    auto clamp = [](int v) { return static_cast<Colour>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (clamp(red) << 16) | (clamp(green) << 8) | clamp(blue);
}

void setWindowMode(bool) {}
void setCaption(const char* caption) { state.caption = caption ? caption : ""; }
// The size is only stored here; initialise() passes it to the backend when it opens the window.
void setGraphicsMode(int width, int height, int, int) {
    state.window.width = width;
    state.window.height = height;
}
void setLogOutput(bool) {}

int initialise() {
    if (state.backend == nullptr || state.initialised) return -1;
    // Taken only now, because a setCaption call may move the string's storage and leave an earlier
    // pointer dangling.
    state.window.caption = state.caption.c_str();
    if (!state.backend->open(state.window)) return -1;
    state.images.reserve(kMaxImages);
    std::uint32_t seed = 0;
    // A seed given from outside wins over the backend's random one. Whichever is used goes both to
    // the generator and to the session, so the two agree on it.
    if (!givenSeed(seed)) seed = state.backend->randomSeed();
    seedRandom(seed);
    sessionStarted(seed);
    // Set last: until then ready() is false, and a failed open leaves the module as if
    // initialise() had not been called.
    state.initialised = true;
    return 0;
}

void shutdown() {
    // A second call, or one before initialise(), does nothing. The session is ended while the
    // backend is still open.
    if (!ready()) return;
    sessionEnded();
    state.backend->close();
    state.initialised = false;
}

void setDrawTargetBackBuffer() {}

void setBackgroundColour(int red, int green, int blue) {
    state.background = colourOf(red, green, blue);
}

void setTransparentColour(int red, int green, int blue) { state.key = colourOf(red, green, blue); }

void setMouseCursorVisible(bool) {}

namespace {
// A watched session that is used up closes the window, as a script's end
// does for the replay tool.
bool closedByWatching() {
    if (!watchUsedUp()) return false;
    sessionEnded();
    return true;
}
}  // namespace

int present() {
    if (!ready() || closedByWatching()) return -1;
    const int result = state.backend->present();
    // Only a successful present arms the mouse reading in processMessages().
    state.presented = result == 0;
    if (result != 0) sessionEnded();
    return result;
}

int clearScreen() {
    if (ready()) state.backend->clear(state.background);
    return 0;
}

// A frame ends with the message pump after a present. Only then is the
// mouse read, once: a query of the backend later in the frame could see the
// pointer elsewhere, and a recording would not replay what the game saw.
int processMessages() {
    if (!ready() || closedByWatching()) return -1;
    // The flag is taken and cleared before pumping, so a second pump without another present in
    // between leaves the mouse snapshot alone.
    const bool frameEnds = state.presented;
    state.presented = false;
    if (state.backend->processMessages() != 0) {
        sessionEnded();
        return -1;
    }
    if (frameEnds) {
        MouseSnapshot mouse;
        mouse.buttons = state.backend->mouseButtons();
        state.backend->mousePosition(mouse.x, mouse.y);
        // What frameMouse returns, not the raw reading, is what mouseButtons() and mousePosition()
        // answer until the next frame ends.
        state.mouse = frameMouse(mouse);
    }
    return 0;
}

int mouseButtons() { return ready() ? state.mouse.buttons : 0; }

int mousePosition(int* x, int* y) {
    // Either pointer may be null when the caller wants one coordinate only.
    if (x) *x = ready() ? state.mouse.x : 0;
    if (y) *y = ready() ? state.mouse.y : 0;
    return 0;
}

int loadTileSheet(const char* path, int total, int perRow, int rows, int tileWidth,
                  int tileHeight, Handle* out) {
    if (out == nullptr || total <= 0) return -1;
    // Done before the remaining checks, so that each later failure leaves the whole array at
    // kNoHandle without further work.
    for (int i = 0; i < total; ++i) out[i] = kNoHandle;
    if (!ready() || path == nullptr || rows <= 0) return -1;
    Image image;
    if (!decodePngFile(path, image)) return -1;
    std::vector<TileRect> rects(static_cast<std::size_t>(total));
    // The tile layout follows from total and perRow; rows is only required to be positive. A tile
    // starting outside the picture fails the whole sheet before anything is registered.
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
    // A whole picture is registered as a sheet with one rectangle covering it.
    const TileRect whole{0, 0, image.width, image.height};
    Handle handle = kNoHandle;
    if (addImages(path, image, 1, &whole, true, &handle) != 0) return kNoHandle;
    return handle;
}

Handle createFont(const char* face, int size, int thickness) {
    if (!ready() || face == nullptr || size <= 0) return kNoHandle;
    // Font handles come from the backend and are no index into the image table, so isFont, not
    // findImage, checks them.
    return state.backend->createFont(face, size, thickness);
}

void tellPlayer(const char* message) {
    if (message == nullptr) return;
    // Asks for a backend only, not for ready(), so problems met before the window opens can still
    // be reported.
    if (state.backend != nullptr) {
        state.backend->tellPlayer(message);
    } else {
        std::fprintf(stderr, "vantrelle: %s\n", message);
    }
}

int drawImage(int x, int y, Handle image, bool transparent) {
    const Loaded* loaded = findImage(image);
    if (loaded == nullptr) return -1;
    state.backend->drawImage(refOf(*loaded), x, y, transparent);
    return 0;
}

int drawImageCentred(int x, int y, double scale, Handle image, bool transparent) {
    const Loaded* loaded = findImage(image);
    if (loaded == nullptr) return -1;
    state.backend->drawImageCentred(refOf(*loaded), x, y, scale, transparent);
    return 0;
}

int drawImageCentredF(float x, float y, double scale, Handle image, bool transparent) {
    // Truncating first means the scaled drawing sees whole pixels only.
    return drawImageCentred(truncateToInt(x), truncateToInt(y), scale, image, transparent);
}

int drawFilledCircle(int x, int y, int radius, Colour colour) {
    if (!ready()) return -1;
    state.backend->fillCircle(x, y, radius, colour);
    return 0;
}

namespace {

// Any font, the default one included.
int drawTextIn(int x, int y, const char* text, Colour colour, Handle font) {
    if (!ready() || text == nullptr || !state.backend->isFont(font)) return -1;
    // Empty text counts as drawn, but the backend is not called for it.
    if (text[0] != '\0') state.backend->drawText(x, y, text, colour, font);
    return 0;
}

// Formatted texts are cut at this size, never overrun.
constexpr std::size_t kFormatBuffer = 2048;

// Shared by both variadic functions; each of them keeps its own va_start and va_end around the
// call.
int drawFormatted(int x, int y, Colour colour, Handle font, const char* format, va_list args) {
    if (format == nullptr) return -1;
    char text[kFormatBuffer];
    // Writes at most 2047 bytes and a terminating zero; longer text loses its tail and is still
    // drawn.
    std::vsnprintf(text, sizeof text, format, args);
    return drawTextIn(x, y, text, colour, font);
}

}  // namespace

int drawText(int x, int y, const char* text, Colour colour, Handle font) {
    // The default font is refused here and reached through drawTextDefault() instead.
    return font == kDefaultFont ? -1 : drawTextIn(x, y, text, colour, font);
}

int drawTextDefault(int x, int y, const char* text, Colour colour) {
    return drawTextIn(x, y, text, colour, kDefaultFont);
}

int drawFormattedText(int x, int y, Colour colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = drawFormatted(x, y, colour, kDefaultFont, format, args);
    va_end(args);
    return result;
}

int drawFormattedTextWithFont(int x, int y, Colour colour, Handle font, const char* format, ...) {
    // Tested before va_start, so this early return owes no va_end.
    if (font == kDefaultFont) return -1;
    va_list args;
    va_start(args, format);
    const int result = drawFormatted(x, y, colour, font, format, args);
    va_end(args);
    return result;
}

}  // namespace platform
