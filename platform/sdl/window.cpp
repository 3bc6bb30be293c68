// The SDL2 backend's window: start-up and teardown, presents paced to the
// display, and the message pump.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/sdl/backend.h"
#include "platform/sdl/internal.h"

namespace platform {
namespace {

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

// Why the last open() failed, for the one line the game prints.
char startFailure[512] = "";

bool failToStart(const char* why, const char* detail = nullptr) {
    std::snprintf(startFailure, sizeof startFailure, "%s%s%s", why,
                  detail != nullptr && detail[0] != '\0' ? ": " : "", detail ? detail : "");
    return false;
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

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(Presentation presentation) {
    return std::make_unique<SdlBackend>(presentation);
}

const char* sdlStartFailure() { return startFailure; }

bool SdlBackend::open(const WindowSpec& window) {
    if (sdlUp_) return false;
    if (!clock_.error.empty()) return failToStart(clock_.error.c_str());
    SDL_LogSetOutputFunction(discardLog, nullptr);
    // Unless a driver is named, SDL would fall back to an offscreen one when
    // there is no display; a game nobody can see must fail to start.
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverNamed = driver != nullptr && driver[0] != '\0';
    // The display tried, named with the variable it came from, and what to do
    // when it does not open.
    char tried[160];
    const char* advice = "";
    if (driverNamed) {
        std::snprintf(tried, sizeof tried, "cannot start the video driver '%.64s' (SDL_VIDEODRIVER)",
                      driver);
        advice = "unset SDL_VIDEODRIVER to use the display in DISPLAY or WAYLAND_DISPLAY";
    } else {
        // Only the system the environment names is tried: a wayland attempt
        // after a dead X display would print its complaint to stderr.
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if (x11 != nullptr && x11[0] != '\0') {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
            std::snprintf(tried, sizeof tried, "cannot open the X display %.64s (DISPLAY)", x11);
            advice = "check that DISPLAY names a running X server you may use";
        } else if (wayland != nullptr && wayland[0] != '\0') {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
            std::snprintf(tried, sizeof tried,
                          "cannot open the Wayland display %.64s (WAYLAND_DISPLAY; DISPLAY is "
                          "not set)", wayland);
            advice = "set DISPLAY to an X server, such as the desktop's Xwayland, and start "
                     "it again";
        } else {
            return failToStart("no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
                               "are not set); start it from a desktop session or set DISPLAY");
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        char why[384];
        std::snprintf(why, sizeof why, "%s: %.96s; %s", tried, SDL_GetError(), advice);
        return failToStart(why);
    }
    sdlUp_ = true;
    const char* current = SDL_GetCurrentVideoDriver();
    if (!driverNamed && (current == nullptr || (std::strcmp(current, "x11") != 0 &&
                                                std::strcmp(current, "wayland") != 0))) {
        close();
        return failToStart("no display to open a window on");
    }
    if (TTF_Init() != 0) {
        failToStart("cannot start the font renderer", SDL_GetError());
        close();
        return false;
    }
    ttfUp_ = true;

    // Not resizable: SDL then fixes the size hints, and window managers leave
    // only close and minimise.
    gameWidth_ = window.width;
    gameHeight_ = window.height;
    int width = window.width * presentation_.scale;
    int height = window.height * presentation_.scale;
    Uint32 mode = 0;
    SDL_DisplayMode desktop{};
    if (presentation_.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // The desktop's size as well as the flag: with no window manager to
        // honour the flag, the window still covers the screen.
        width = desktop.w;
        height = desktop.h;
        mode = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    }
    window_ = SDL_CreateWindow(window.caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, SDL_WINDOW_SHOWN | mode);
    const bool enlarged = presentation_.fullscreen || presentation_.scale != 1;
    if (window_ == nullptr || !createRenderer() ||
        (enlarged && !createCanvas(window.width, window.height))) {
        failToStart("cannot open the window", SDL_GetError());
        close();
        return false;
    }
    SDL_ShowCursor(SDL_ENABLE);
    SDL_RaiseWindow(window_);
    watchButtons();
    sheets_.reserve(64);
    if (TTF_Font* font = openFont("ＭＳ ゴシック", 16, 6)) setDefaultFont(fonts_, font);
    return true;
}

bool SdlBackend::createRenderer() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    const bool rateKnown =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;

    const bool driverNamed = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    // A display with no refresh rate is a virtual one (Xvfb, VNC): there is
    // no retrace to wait for, and its GL is done by the CPU.
    if (!driverNamed && !rateKnown) preferSoftwareRenderer();
    // A test's pace is kept by the timer alone.
    const bool retrace = rateKnown && clock_.paceMultiple == 0;
    Uint32 flags = retrace ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_ != nullptr && !driverNamed && rendersGlOnCpu(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        preferSoftwareRenderer();
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
    }
    if (renderer_ == nullptr) return false;
    // Where the retrace may be real, presents are timed before it is trusted.
    startPacing(pacer_, retrace ? mode.refresh_rate : 0);
    if (clock_.paceMultiple != 0) pacer_.period = pacePeriod(clock_);
    if (pacer_.mode == PaceMode::timer) SDL_RenderSetVSync(renderer_, 0);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    return true;
}

bool SdlBackend::createCanvas(int width, int height) {
    canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                width, height);
    if (canvas_ == nullptr || SDL_SetTextureScaleMode(canvas_, SDL_ScaleModeNearest) != 0 ||
        SDL_SetRenderTarget(renderer_, canvas_) != 0) {
        return false;
    }
    factor_ = presentation_.scale;
    return true;
}

// The canvas, enlarged, on black; then the game draws into it again. The
// layout is taken afresh each frame: a window manager may size a full-screen
// window only after it is shown.
void SdlBackend::showCanvas() {
    SDL_SetRenderTarget(renderer_, nullptr);
    int width = 0, height = 0, outputWidth = 0, outputHeight = 0;
    SDL_QueryTexture(canvas_, nullptr, nullptr, &width, &height);
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) == 0) {
        if (presentation_.fullscreen) {
            factor_ = std::max(std::min(outputWidth / width, outputHeight / height), 1);
        }
        offsetX_ = (outputWidth - width * factor_) / 2;
        offsetY_ = (outputHeight - height * factor_) / 2;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{offsetX_, offsetY_, width * factor_, height * factor_};
    SDL_RenderCopy(renderer_, canvas_, nullptr, &target);
}

// What the window owns; sheets keep their numbers with no texture behind them.
void SdlBackend::closeWindow() {
    stopWatchingButtons();
    for (Glyph& g : glyphs_) g = Glyph{};
    glyphCount_ = 0;
    for (Sheet& sheet : sheets_) sheet = Sheet{};
    // Textures go with their renderer, except the canvas: left to
    // SDL_DestroyRenderer while it is the render target, 48 bytes of it leak.
    if (canvas_ != nullptr) SDL_DestroyTexture(canvas_);
    canvas_ = nullptr;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void SdlBackend::close() {
    closeWindow();
    sheets_.clear();
    for (TTF_Font* font : fonts_.fonts) {
        if (font != nullptr) TTF_CloseFont(font);
    }
    forgetFonts(fonts_);
    if (ttfUp_) TTF_Quit();
    ttfUp_ = false;
    if (sdlUp_) SDL_Quit();
    sdlUp_ = false;
    quit_ = false;
}

void SdlBackend::enterQuitState() {
    quit_ = true;
    closeWindow();
}

int SdlBackend::present() {
    if (quit_ || renderer_ == nullptr) return -1;
    beforeShownFrame(clock_, *this, gameWidth_, gameHeight_);
    // Nothing is shown while minimised, and there is nothing to wait for.
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) pace();
    afterShownFrame(clock_, *this);
    return 0;
}

void SdlBackend::pace() {
    const Nanos wait = beforePresent(pacer_, monotonicNow());
    if (wait != 0) sleepUntil(wait);
    if (canvas_ != nullptr) showCanvas();
    SDL_RenderPresent(renderer_);
    if (canvas_ != nullptr) SDL_SetRenderTarget(renderer_, canvas_);
    const AfterPresent after = afterPresent(pacer_, monotonicNow());
    if (after.sleepUntil != 0) sleepUntil(after.sleepUntil);
    if (after.stopVsync) SDL_RenderSetVSync(renderer_, 0);
}

void SdlBackend::clear(Colour background) {
    if (renderer_ == nullptr) return;
    const Rgb c = rgbOf(background);
    SDL_SetRenderDrawColor(renderer_, c.red, c.green, c.blue, 255);
    SDL_RenderClear(renderer_);
}

bool SdlBackend::active() const {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 &&
           (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

bool SdlBackend::pumpEvents() {
    SDL_Event event;
    while (!quit_ && SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT &&
                                       event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            enterQuitState();
        }
    }
    return !quit_;
}

int SdlBackend::processMessages() {
    if (quit_ || window_ == nullptr) return -1;
    return pumpMessages(
        pacer_, [this] { return pumpEvents(); }, [this] { return active(); },
        [](int milliseconds) { SDL_Delay(static_cast<Uint32>(milliseconds)); });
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

// One read of the whole back buffer: the canvas when the picture is enlarged.
bool SdlBackend::readPixels(int width, int height, Colour* out) {
    if (renderer_ == nullptr) return false;
    const SDL_Rect all{0, 0, width, height};
    if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, out, width * 4) != 0) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) out[i] &= 0x00FFFFFFU;
    return true;
}

}  // namespace platform
