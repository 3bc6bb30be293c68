// The SDL2 backend: one fixed-size window, a renderer paced to the display,
// sheets as textures and text from a glyph cache.
#include "platform/sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/font_lookup.h"

namespace platform {
namespace {

using Nanos = std::int64_t;

Nanos monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Nanos>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// An absolute deadline does not drift with the time spent before the call.
void sleepUntil(Nanos deadline) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(deadline / 1000000000);
    at.tv_nsec = static_cast<long>(deadline % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void discardLog(void*, int, SDL_LogPriority, const char*) {}

SDL_Color colourParts(Colour colour) {
    return SDL_Color{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                     static_cast<Uint8>(colour), 255};
}

// Pacing follows what presents are measured to do, not what the driver
// claims: some report vsync and sleep a rounded 16 ms, some do not wait.
enum class Pacing { Probing, Retrace, Timer };

constexpr int kProbeIntervals = 40;
constexpr int kMaxFonts = 16;
constexpr int kDefaultSlot = kMaxFonts;  // where the default font lives
constexpr int kGlyphSlots = 2048;        // a power of two
constexpr int kMaxGlyphs = kGlyphSlots * 3 / 4;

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
    ~SdlBackend() override { shutdown(); }

    int initialise(const Settings& settings) override;
    void shutdown() override;

    int present() override;
    void clear(Colour background) override;
    int processMessages() override;

    int mouseButtons() override;
    void mousePosition(int& x, int& y) override;

    void addSheet(const Image& image, const Settings& settings) override;
    void drawImage(const ImageRef& image, int x, int y, bool transparent) override;
    void drawImageCentred(const ImageRef& image, int x, int y, double scale, double angle,
                          bool transparent, bool mirrored) override;
    void drawCircle(int x, int y, int radius, Colour colour, bool filled) override;

    Handle createFont(const char* face, int size, int thickness) override;
    bool isFont(Handle font) const override;
    void drawText(int x, int y, const char* text, Colour colour, Handle font) override;

    bool readPixel(int x, int y, Colour& out) override;
    std::uint32_t randomSeed() override { return SDL_GetTicks() & 0x7fffffffU; }

private:
    bool createRenderer();
    TTF_Font* openFont(const char* face, int size, int thickness);
    void handleEvent(const SDL_Event& event);
    bool active() const;
    void enterQuitState();
    void pace();
    SDL_Texture* texture(const ImageRef& image, bool transparent) const;
    const Glyph* glyph(int slot, std::uint32_t code);
    bool renderGlyph(int slot, std::uint32_t code, Glyph& out);

    bool sdlUp_ = false;
    bool ttfUp_ = false;
    bool quit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int lastX_ = 0, lastY_ = 0;

    Pacing pacing_ = Pacing::Timer;
    Nanos period_ = 1000000000 / 60;
    Nanos deadline_ = 0;      // Timer: when the next present is due
    Nanos lastPresent_ = 0;   // Probing and Retrace: end of the previous present
    Nanos intervals_[kProbeIntervals] = {};
    int intervalCount_ = 0;
    int shortPresents_ = 0;

    std::vector<Sheet> sheets_;
    TTF_Font* fonts_[kMaxFonts + 1] = {};
    int fontCount_ = 0;
    Glyph glyphs_[kGlyphSlots];
    int glyphCount_ = 0;
};

int SdlBackend::initialise(const Settings& settings) {
    if (sdlUp_) return -1;
    SDL_LogSetOutputFunction(discardLog, nullptr);
    // Unless a driver is named, SDL would fall back to an offscreen one when
    // there is no display; a game nobody can see must fail to start.
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverNamed = driver != nullptr && driver[0] != '\0';
    if (!driverNamed) {
        // Only the system the environment names is tried: a wayland attempt
        // after a dead X display would print its complaint to stderr.
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if (x11 != nullptr && x11[0] != '\0') {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        } else if (wayland != nullptr && wayland[0] != '\0') {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        } else {
            return -1;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return -1;
    sdlUp_ = true;
    const char* current = SDL_GetCurrentVideoDriver();
    if (!driverNamed && (current == nullptr || (std::strcmp(current, "x11") != 0 &&
                                                std::strcmp(current, "wayland") != 0))) {
        shutdown();
        return -1;
    }
    if (TTF_Init() != 0) {
        shutdown();
        return -1;
    }
    ttfUp_ = true;

    // Not resizable: SDL then fixes the size hints, and window managers leave
    // only close and minimise.
    window_ = SDL_CreateWindow(settings.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, settings.width, settings.height,
                               SDL_WINDOW_SHOWN);
    if (window_ == nullptr || !createRenderer()) {
        shutdown();
        return -1;
    }
    SDL_ShowCursor(settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    SDL_RaiseWindow(window_);
    sheets_.reserve(64);
    fonts_[kDefaultSlot] = openFont("ＭＳ ゴシック", 16, 6);
    return 0;
}

// GL done by the CPU (no GPU, or a virtual machine) is slower and less
// steady than SDL's own software renderer.
bool rendersGlOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (name == nullptr) return false;
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (std::strstr(name, cpu) != nullptr) return true;
    }
    return false;
}

void preferSoftwareRenderer() {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // A forced driver turns batching off; and the window's own framebuffer
    // would otherwise be a GL texture again.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool SdlBackend::createRenderer() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    const bool rateKnown =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
    period_ = 1000000000 / (rateKnown ? mode.refresh_rate : 60);

    const bool driverNamed = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    // A display with no refresh rate is a virtual one (Xvfb, VNC): there is
    // no retrace to wait for, and its GL is done by the CPU.
    if (!driverNamed && !rateKnown) preferSoftwareRenderer();
    Uint32 flags = rateKnown ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_ != nullptr && !driverNamed && rendersGlOnCpu(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        preferSoftwareRenderer();
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
    }
    if (renderer_ == nullptr) return false;
    // Where the retrace may be real, presents are timed before it is trusted.
    pacing_ = rateKnown ? Pacing::Probing : Pacing::Timer;
    if (pacing_ == Pacing::Timer) SDL_RenderSetVSync(renderer_, 0);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    deadline_ = 0;
    lastPresent_ = 0;
    intervalCount_ = 0;
    shortPresents_ = 0;
    return true;
}

void SdlBackend::shutdown() {
    for (Glyph& g : glyphs_) g = Glyph{};
    glyphCount_ = 0;
    sheets_.clear();
    for (TTF_Font*& font : fonts_) {
        if (font != nullptr) TTF_CloseFont(font);
        font = nullptr;
    }
    fontCount_ = 0;
    // Textures go with their renderer.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ttfUp_) TTF_Quit();
    ttfUp_ = false;
    if (sdlUp_) SDL_Quit();
    sdlUp_ = false;
    quit_ = false;
}

void SdlBackend::enterQuitState() {
    quit_ = true;
    for (Glyph& g : glyphs_) g = Glyph{};
    glyphCount_ = 0;
    for (Sheet& sheet : sheets_) sheet = Sheet{};
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// ---- Frame ----------------------------------------------------------------

int SdlBackend::present() {
    if (quit_ || renderer_ == nullptr) return -1;
    // Nothing is shown while minimised, and there is nothing to wait for.
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) return 0;
    pace();
    return 0;
}

void SdlBackend::pace() {
    if (pacing_ == Pacing::Timer) {
        const Nanos now = monotonicNow();
        // More than a frame behind (a stall, a frozen window): start afresh
        // instead of rushing frames out to catch up.
        if (deadline_ == 0 || now > deadline_ + period_) {
            deadline_ = now;
        } else if (now < deadline_) {
            sleepUntil(deadline_);
        }
        SDL_RenderPresent(renderer_);
        deadline_ += period_;
        return;
    }

    SDL_RenderPresent(renderer_);
    const Nanos now = monotonicNow();
    const Nanos interval = lastPresent_ == 0 ? 0 : now - lastPresent_;
    lastPresent_ = now;
    if (interval == 0) return;

    // A present that does not wait must not let the game run fast meanwhile.
    const bool tooShort = interval < period_ * 3 / 4;
    if (tooShort) {
        sleepUntil(now - interval + period_);
        lastPresent_ = now - interval + period_;
        ++shortPresents_;
    } else {
        shortPresents_ = 0;
    }
    bool useTimer = shortPresents_ >= 3;
    if (pacing_ == Pacing::Probing && !useTimer) {
        intervals_[intervalCount_++] = interval;
        if (intervalCount_ == kProbeIntervals) {
            // The median shrugs off the odd long frame of loading; the
            // retrace is trusted only within 2% of the display's rate.
            Nanos sorted[kProbeIntervals];
            std::memcpy(sorted, intervals_, sizeof sorted);
            for (int i = 1; i < kProbeIntervals; ++i) {
                for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
                    const Nanos t = sorted[j];
                    sorted[j] = sorted[j - 1];
                    sorted[j - 1] = t;
                }
            }
            const Nanos median = sorted[kProbeIntervals / 2];
            const Nanos error = median > period_ ? median - period_ : period_ - median;
            if (error * 50 <= period_) {
                pacing_ = Pacing::Retrace;
            } else {
                useTimer = true;
            }
        }
    }
    if (useTimer) {
        SDL_RenderSetVSync(renderer_, 0);
        pacing_ = Pacing::Timer;
        deadline_ = lastPresent_ + period_;
    }
}

void SdlBackend::clear(Colour background) {
    if (renderer_ == nullptr) return;
    const SDL_Color c = colourParts(background);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
}

void SdlBackend::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        enterQuitState();
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        enterQuitState();
    }
}

bool SdlBackend::active() const {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 &&
           (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

int SdlBackend::processMessages() {
    if (quit_ || window_ == nullptr) return -1;
    SDL_Event event;
    // While inactive the game stands still here, waking about 40 times a
    // second to keep the window answering.
    for (int pass = 0;; ++pass) {
        while (!quit_ && SDL_PollEvent(&event) != 0) handleEvent(event);
        if (quit_) return -1;
        if (active()) {
            // The frozen time must not count as a late frame.
            if (pass > 0) deadline_ = 0;
            return 0;
        }
        SDL_Delay(pass % 2 == 0 ? 1 : 24);
    }
}

bool SdlBackend::readPixel(int x, int y, Colour& out) {
    if (renderer_ == nullptr) return false;
    const SDL_Rect one{x, y, 1, 1};
    Uint32 pixel = 0;
    if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) {
        return false;
    }
    out = pixel & 0x00FFFFFFU;
    return true;
}

// ---- Input ----------------------------------------------------------------

int SdlBackend::mouseButtons() {
    if (window_ == nullptr) return 0;
    const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
    int buttons = 0;
    if ((held & SDL_BUTTON_LMASK) != 0) buttons |= kMouseLeft;
    if ((held & SDL_BUTTON_RMASK) != 0) buttons |= kMouseRight;
    if ((held & SDL_BUTTON_MMASK) != 0) buttons |= kMouseMiddle;
    if ((held & SDL_BUTTON_X1MASK) != 0) buttons |= 8;
    if ((held & SDL_BUTTON_X2MASK) != 0) buttons |= 16;
    return buttons;
}

void SdlBackend::mousePosition(int& x, int& y) {
    if (window_ != nullptr) {
        if (SDL_GetMouseFocus() == window_) {
            SDL_GetMouseState(&lastX_, &lastY_);
        } else {
            // SDL keeps only positions inside the window; outside, ask the
            // desktop where the pointer is and make it relative to the client.
            int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
            SDL_GetGlobalMouseState(&globalX, &globalY);
            SDL_GetWindowPosition(window_, &windowX, &windowY);
            lastX_ = globalX - windowX;
            lastY_ = globalY - windowY;
        }
    }
    x = lastX_;
    y = lastY_;
}

// ---- Images ---------------------------------------------------------------

SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<std::uint32_t>& pixels,
                         int width, int height, SDL_BlendMode blend) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return nullptr;
    if (SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

void SdlBackend::addSheet(const Image& image, const Settings& settings) {
    // Sheets keep their numbers even when their textures cannot be made.
    Sheet sheet;
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (renderer_ != nullptr && count > 0 && image.rgba.size() >= count * 4) {
        std::vector<std::uint32_t> opaque(count);
        std::vector<std::uint32_t> keyed(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &image.rgba[i * 4];
            const std::uint32_t argb = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                                       (std::uint32_t{p[1]} << 8) | p[2];
            opaque[i] = argb | 0xFF000000U;
            const bool isKey =
                p[0] == settings.keyRed && p[1] == settings.keyGreen && p[2] == settings.keyBlue;
            keyed[i] = isKey ? 0U : argb;
        }
        sheet.opaque = makeTexture(renderer_, opaque, image.width, image.height,
                                   SDL_BLENDMODE_NONE);
        sheet.keyed = makeTexture(renderer_, keyed, image.width, image.height,
                                  SDL_BLENDMODE_BLEND);
    }
    sheets_.push_back(sheet);
}

SDL_Texture* SdlBackend::texture(const ImageRef& image, bool transparent) const {
    if (renderer_ == nullptr || image.sheet < 0 ||
        static_cast<std::size_t>(image.sheet) >= sheets_.size()) {
        return nullptr;
    }
    const Sheet& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    return transparent ? sheet.keyed : sheet.opaque;
}

void SdlBackend::drawImage(const ImageRef& image, int x, int y, bool transparent) {
    SDL_Texture* t = texture(image, transparent);
    if (t == nullptr) return;
    const SDL_Rect source{image.rect.x, image.rect.y, image.rect.width, image.rect.height};
    const SDL_Rect target{x, y, image.rect.width, image.rect.height};
    SDL_RenderCopy(renderer_, t, &source, &target);
}

void SdlBackend::drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                  double angle, bool transparent, bool mirrored) {
    SDL_Texture* t = texture(image, transparent);
    if (t == nullptr || !(scale > 0.0)) return;
    const int width = static_cast<int>(std::lround(image.rect.width * scale));
    const int height = static_cast<int>(std::lround(image.rect.height * scale));
    const SDL_Rect source{image.rect.x, image.rect.y, image.rect.width, image.rect.height};
    const SDL_Rect target{x - width / 2, y - height / 2, width, height};
    if (angle == 0.0 && !mirrored) {
        SDL_RenderCopy(renderer_, t, &source, &target);
        return;
    }
    // Both turn clockwise on a y-down screen.
    const double degrees = angle * (180.0 / 3.14159265358979323846);
    SDL_RenderCopyEx(renderer_, t, &source, &target, degrees, nullptr,
                     mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void SdlBackend::drawCircle(int x, int y, int radius, Colour colour, bool filled) {
    if (renderer_ == nullptr || radius < 0) return;
    const SDL_Color c = colourParts(colour);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    constexpr int kBatch = 256;
    const long long r2 = static_cast<long long>(radius) * radius;
    auto halfWidth = [r2](int dy) {
        return static_cast<int>(std::sqrt(static_cast<double>(r2 - static_cast<long long>(dy) * dy)));
    };
    if (filled) {
        // One run per row: the pixels within the radius of the centre.
        SDL_Rect rows[kBatch];
        int n = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
            const int half = halfWidth(dy);
            rows[n++] = SDL_Rect{x - half, y + dy, 2 * half + 1, 1};
            if (n == kBatch) {
                SDL_RenderFillRects(renderer_, rows, n);
                n = 0;
            }
        }
        if (n > 0) SDL_RenderFillRects(renderer_, rows, n);
        return;
    }
    // The ring: in each row, the pixels of the disc whose outward neighbour
    // lies outside it, so the outline has no gaps near the top and bottom.
    SDL_Rect runs[kBatch];
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half = halfWidth(dy);
        const int distance = dy < 0 ? -dy : dy;
        const int outer = distance < radius ? halfWidth(distance + 1) : -1;
        const int start = outer + 1 < half ? outer + 1 : half;
        const int width = half - start + 1;
        runs[n++] = SDL_Rect{x - half, y + dy, width, 1};
        runs[n++] = SDL_Rect{x + start, y + dy, width, 1};
        if (n >= kBatch - 1) {
            SDL_RenderFillRects(renderer_, runs, n);
            n = 0;
        }
    }
    if (n > 0) SDL_RenderFillRects(renderer_, runs, n);
}

// ---- Fonts ----------------------------------------------------------------

TTF_Font* SdlBackend::openFont(const char* face, int size, int thickness) {
    FontFile file;
    if (!findFontFile(face, thickness, file)) return nullptr;
    TTF_Font* font = openFontAtHeight(file, size);
    if (font == nullptr) return nullptr;
    TTF_SetFontStyle(font, thickness >= 6 ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    return font;
}

Handle SdlBackend::createFont(const char* face, int size, int thickness) {
    if (!ttfUp_ || face == nullptr || size <= 0 || fontCount_ >= kMaxFonts) return kNoHandle;
    TTF_Font* font = openFont(face, size, thickness);
    if (font == nullptr) return kNoHandle;
    fonts_[fontCount_] = font;
    return fontCount_++;
}

bool SdlBackend::isFont(Handle font) const {
    if (font == kDefaultFont) return fonts_[kDefaultSlot] != nullptr;
    return font >= 0 && font < fontCount_ && fonts_[font] != nullptr;
}

bool SdlBackend::renderGlyph(int slot, std::uint32_t code, Glyph& out) {
    TTF_Font* font = fonts_[slot];
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, code, &minX, &maxX, &minY, &maxY, &advance) != 0) return false;
    out = Glyph{};
    out.font = slot;
    out.code = code;
    out.advance = advance;
    // SDL_ttf shifts a glyph that reaches left of the pen into its surface.
    out.offset = minX < 0 ? minX : 0;
    // Solid: one bit per pixel, no anti-aliasing. White, tinted when drawn.
    SDL_Surface* surface = TTF_RenderGlyph32_Solid(font, code, SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return true;  // a blank: only its advance matters
    out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    out.width = surface->w;
    out.height = surface->h;
    SDL_FreeSurface(surface);
    if (out.texture != nullptr) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    return true;
}

const Glyph* SdlBackend::glyph(int slot, std::uint32_t code) {
    std::uint32_t hash = (code * 0x9E3779B1U) ^ (static_cast<std::uint32_t>(slot) * 0x85EBCA6BU);
    hash ^= hash >> 15;
    for (std::uint32_t i = hash & (kGlyphSlots - 1);; i = (i + 1) & (kGlyphSlots - 1)) {
        Glyph& g = glyphs_[i];
        if (g.font == slot && g.code == code) return &g;
        if (g.font != -1) continue;
        if (glyphCount_ >= kMaxGlyphs || !renderGlyph(slot, code, g)) return nullptr;
        ++glyphCount_;
        return &g;
    }
}

void SdlBackend::drawText(int x, int y, const char* text, Colour colour, Handle font) {
    if (renderer_ == nullptr || text == nullptr || !isFont(font)) return;
    const int slot = font == kDefaultFont ? kDefaultSlot : font;
    const SDL_Color c = colourParts(colour);
    int pen = x;
    while (*text != '\0') {
        const std::uint32_t code = nextCodePoint(text);
        const Glyph* g = glyph(slot, code);
        if (g == nullptr) {
            // The cache is full (no text of the game gets here): draw this
            // one uncached.
            Glyph once;
            if (!renderGlyph(slot, code, once)) continue;
            if (once.texture != nullptr) {
                SDL_SetTextureColorMod(once.texture, c.r, c.g, c.b);
                const SDL_Rect target{pen + once.offset, y, once.width, once.height};
                SDL_RenderCopy(renderer_, once.texture, nullptr, &target);
                SDL_DestroyTexture(once.texture);
            }
            pen += once.advance;
            continue;
        }
        if (g->texture != nullptr) {
            SDL_SetTextureColorMod(g->texture, c.r, c.g, c.b);
            const SDL_Rect target{pen + g->offset, y, g->width, g->height};
            SDL_RenderCopy(renderer_, g->texture, nullptr, &target);
        }
        pen += g->advance;
    }
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace platform
