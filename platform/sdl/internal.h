// The SDL2 backend's one record, shared by its files: window.cpp (window,
// pacing, messages), input.cpp, images.cpp and text.cpp.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/button_latch.h"
#include "platform/font_slots.h"
#include "platform/pacing.h"
#include "platform/sdl/backend.h"
#include "platform/test_clock.h"

namespace platform {

inline constexpr int kGlyphSlots = 2048;        // a power of two
inline constexpr int kMaxGlyphs = kGlyphSlots * 3 / 4;

struct Sheet {
    SDL_Texture* keyed = nullptr;   // the colour key's pixels are clear
    SDL_Texture* opaque = nullptr;  // every pixel drawn
};

struct Glyph {
    int font = -1;  // -1: free slot
    std::uint32_t code = 0;
    SDL_Texture* texture = nullptr;  // white; nullptr for blanks
    int width = 0;
    int height = 0;
    int offset = 0;  // from the pen to the texture's left edge
    int advance = 0;
};

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(Presentation presentation) : presentation_(presentation) {}
    ~SdlBackend() override { close(); }

    bool open(const WindowSpec& window) override;
    void close() override;
    int present() override;
    void clear(Colour background) override;
    int processMessages() override;
    std::uint32_t randomSeed() override { return SDL_GetTicks() & 0x7fffffffU; }

    int mouseButtons() override;
    void mousePosition(int& x, int& y) override;

    void addSheet(const Image& image, Colour key) override;
    void drawImage(const ImageRef& image, int x, int y, bool transparent) override;
    void drawImageCentred(const ImageRef& image, int x, int y, double scale,
                          bool transparent) override;
    void fillCircle(int x, int y, int radius, Colour colour) override;

    Handle createFont(const char* face, int size, int thickness) override;
    bool isFont(Handle font) const override;
    void drawText(int x, int y, const char* text, Colour colour, Handle font) override;

    bool readPixel(int x, int y, Colour& out) override;
    bool readPixels(int width, int height, Colour* out) override;

private:
    bool createRenderer();
    bool createCanvas(int width, int height);
    void showCanvas();
    void closeWindow();
    void enterQuitState();
    bool active() const;
    bool pumpEvents();
    void pace();
    void watchButtons();
    void stopWatchingButtons();
    static int SDLCALL noteButtonEvent(void* backend, SDL_Event* event);
    SDL_Texture* texture(const ImageRef& image, bool transparent) const;
    TTF_Font* openFont(const char* face, int size, int thickness);
    const Glyph* glyph(int slot, std::uint32_t code);
    bool renderGlyph(int slot, std::uint32_t code, Glyph& out);
    void drawGlyph(const Glyph& glyph, int pen, int y, Rgb colour);

    bool sdlUp_ = false;
    bool ttfUp_ = false;
    bool quit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Pacer pacer_;
    TestClock clock_ = readTestClock();  // a test's pace and pictures, read once
    int gameWidth_ = 0, gameHeight_ = 0;
    int lastX_ = 0, lastY_ = 0;
    ButtonLatch buttons_;
    MiddleKeys keys_;
    bool watchingButtons_ = false;

    // Scaled or full screen: the game draws into canvas_, which present()
    // enlarges by factor_ with its top-left corner at the offset.
    Presentation presentation_;
    SDL_Texture* canvas_ = nullptr;
    int factor_ = 1;
    int offsetX_ = 0, offsetY_ = 0;

    std::vector<Sheet> sheets_;
    FontSlots<TTF_Font*> fonts_;
    Glyph glyphs_[kGlyphSlots];
    int glyphCount_ = 0;
};

}  // namespace platform
