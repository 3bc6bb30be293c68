// The Win32 backend: one fixed-size window, a 32-bit DIB section the frame is
// drawn into by the CPU and shown with one BitBlt, GDI text without
// anti-aliasing, and pacing to the display measured as on Linux.
#include "platform/win32/backend.h"

#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/circle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"VantrelleWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kMaxFonts = 16;
constexpr int kDefaultSlot = kMaxFonts;  // where the default font lives
constexpr int kProbeIntervals = 40;
// The texts the game draws in Japanese: a face missing any of these would
// show boxes, so it is refused instead.
constexpr wchar_t kJapaneseSample[] =
    L"はいいえお金足りませんここにオブジェクトを設置しますか？新スコアです！データ破損";
// Shipped beside the game and loaded for this process alone.
constexpr wchar_t kFontFolder[] = L"fonts\\";
constexpr wchar_t kFontFile[] = L"ipag.ttf";
constexpr wchar_t kFontFace[] = L"IPAGothic";

using Ticks = std::int64_t;

Ticks ticksPerSecond() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

Ticks now() {
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Pacing follows what presents are measured to do, not what the system
// claims: DwmFlush may return at once (no compositor, wine) or at another
// rate than the display's.
enum class Pacing { Probing, Retrace, Timer };

struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> isKey;  // 1 where the colour key was when loaded
};

class Win32Backend final : public Backend {
public:
    ~Win32Backend() override { shutdown(); }

    int initialise(const Settings& settings) override;
    void shutdown() override;

    int present() override;
    void clear(Colour background) override;
    int processMessages() override;

    int mouseButtons() override { return window_ != nullptr ? buttons_ : 0; }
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
    std::uint32_t randomSeed() override {
        return static_cast<std::uint32_t>((now() - started_) * 1000 / frequency_) & 0x7fffffffU;
    }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool createWindow(const Settings& settings);
    void enterQuitState();
    bool active() const;
    void pace();
    void sleepUntil(Ticks deadline);
    HFONT openFont(int size, int thickness, int& baselineShift);
    void blit(const Sheet& sheet, const TileRect& source, int x, int y, int width, int height,
              bool transparent, bool mirrored);
    void fillRun(int x, int y, int width, std::uint32_t colour);

    HINSTANCE instance_ = nullptr;
    bool classRegistered_ = false;
    HWND window_ = nullptr;
    HDC frameDc_ = nullptr;
    HBITMAP frameBitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    std::uint32_t* frame_ = nullptr;  // top-down rows of 0x00RRGGBB
    int width_ = 0;
    int height_ = 0;
    bool gdiPending_ = false;  // GDI has drawn since the last GdiFlush
    bool quit_ = false;
    int buttons_ = 0;
    int lastX_ = 0, lastY_ = 0;

    Ticks frequency_ = 1;
    Ticks started_ = 0;
    Pacing pacing_ = Pacing::Timer;
    Ticks period_ = 1;
    Ticks deadline_ = 0;     // Timer: when the next present is due
    Ticks lastPresent_ = 0;  // Probing and Retrace: end of the previous present
    Ticks intervals_[kProbeIntervals] = {};
    int intervalCount_ = 0;
    int shortPresents_ = 0;
    HANDLE timer_ = nullptr;

    bool fontLoaded_ = false;
    wchar_t fontPath_[MAX_PATH] = {};
    HFONT fonts_[kMaxFonts + 1] = {};
    int baselineShifts_[kMaxFonts + 1] = {};
    int fontCount_ = 0;
    std::vector<Sheet> sheets_;
};

Win32Backend* windowOwner = nullptr;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (windowOwner != nullptr) return windowOwner->handleMessage(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Without this, display scaling stretches the 800 x 600 frame and blurs it.
void declareDpiAwareness() {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    if (user == nullptr) return;
    using SetContext = BOOL(WINAPI*)(HANDLE);
    auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext != nullptr && setContext(reinterpret_cast<HANDLE>(-4))) return;
    SetProcessDPIAware();
}

int Win32Backend::initialise(const Settings& settings) {
    if (window_ != nullptr || windowOwner != nullptr) return -1;
    frequency_ = ticksPerSecond();
    started_ = now();
    instance_ = GetModuleHandleW(nullptr);
    declareDpiAwareness();
    windowOwner = this;
    if (!createWindow(settings)) {
        shutdown();
        return -1;
    }
    // A high-resolution timer where the system has one (Windows 10 1803 on).
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);

    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    const bool rateKnown = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) != 0 &&
                           mode.dmDisplayFrequency > 1;
    period_ = frequency_ / (rateKnown ? static_cast<Ticks>(mode.dmDisplayFrequency) : 60);
    // Where the compositor's vertical blank may be real, presents are timed
    // before it is trusted.
    BOOL composited = FALSE;
    pacing_ = rateKnown && SUCCEEDED(DwmIsCompositionEnabled(&composited)) && composited
                  ? Pacing::Probing
                  : Pacing::Timer;
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    ShowCursor(settings.cursorVisible ? TRUE : FALSE);

    // The font file beside the executable.
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        wchar_t* slash = std::wcsrchr(exe, L'\\');
        if (slash != nullptr) slash[1] = L'\0';
        if (std::wcslen(exe) + std::wcslen(kFontFolder) + std::wcslen(kFontFile) < MAX_PATH) {
            std::wcscpy(fontPath_, exe);
            std::wcscat(fontPath_, kFontFolder);
            std::wcscat(fontPath_, kFontFile);
            fontLoaded_ = AddFontResourceExW(fontPath_, FR_PRIVATE, nullptr) > 0;
        }
    }
    sheets_.reserve(64);
    fonts_[kDefaultSlot] = openFont(16, 6, baselineShifts_[kDefaultSlot]);
    return 0;
}

bool Win32Backend::createWindow(const Settings& settings) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) return false;
    classRegistered_ = true;

    RECT frame{0, 0, settings.width, settings.height};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    const int outerWidth = frame.right - frame.left;
    const int outerHeight = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + ((work.right - work.left) - outerWidth) / 2;
    const int top = work.top + ((work.bottom - work.top) - outerHeight) / 2;
    wchar_t caption[256];
    if (!widen(settings.caption.c_str(), caption)) caption[0] = L'\0';
    window_ = CreateWindowExW(0, kWindowClass, caption, kWindowStyle, left, top, outerWidth,
                              outerHeight, nullptr, nullptr, instance_, nullptr);
    if (window_ == nullptr) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = settings.width;
    info.bmiHeader.biHeight = -settings.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetDC(window_);
    frameDc_ = CreateCompatibleDC(windowDc);
    frameBitmap_ = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(window_, windowDc);
    if (frameDc_ == nullptr || frameBitmap_ == nullptr || bits == nullptr) return false;
    previousBitmap_ = SelectObject(frameDc_, frameBitmap_);
    SetBkMode(frameDc_, TRANSPARENT);
    SetTextAlign(frameDc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    frame_ = static_cast<std::uint32_t*>(bits);
    width_ = settings.width;
    height_ = settings.height;
    clear(settings.background);

    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    return true;
}

void Win32Backend::shutdown() {
    for (HFONT& font : fonts_) {
        if (font != nullptr) DeleteObject(font);
        font = nullptr;
    }
    fontCount_ = 0;
    if (fontLoaded_) RemoveFontResourceExW(fontPath_, FR_PRIVATE, nullptr);
    fontLoaded_ = false;
    sheets_.clear();
    enterQuitState();
    if (timer_ != nullptr) CloseHandle(timer_);
    timer_ = nullptr;
    if (classRegistered_) UnregisterClassW(kWindowClass, instance_);
    classRegistered_ = false;
    if (windowOwner == this) windowOwner = nullptr;
    quit_ = false;
}

void Win32Backend::enterQuitState() {
    quit_ = true;
    if (frameDc_ != nullptr) {
        SelectObject(frameDc_, previousBitmap_);
        DeleteDC(frameDc_);
    }
    frameDc_ = nullptr;
    if (frameBitmap_ != nullptr) DeleteObject(frameBitmap_);
    frameBitmap_ = nullptr;
    frame_ = nullptr;
    if (window_ != nullptr) {
        HWND window = window_;
        window_ = nullptr;
        DestroyWindow(window);
    }
}

LRESULT Win32Backend::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        enterQuitState();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (frameDc_ != nullptr) BitBlt(dc, 0, 0, width_, height_, frameDc_, 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN: buttons_ |= kMouseLeft; break;
    case WM_LBUTTONUP: buttons_ &= ~kMouseLeft; break;
    case WM_RBUTTONDOWN: buttons_ |= kMouseRight; break;
    case WM_RBUTTONUP: buttons_ &= ~kMouseRight; break;
    case WM_MBUTTONDOWN: buttons_ |= kMouseMiddle; break;
    case WM_MBUTTONUP: buttons_ &= ~kMouseMiddle; break;
    case WM_XBUTTONDOWN:
        buttons_ |= GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 8 : 16;
        break;
    case WM_XBUTTONUP:
        buttons_ &= ~(GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 8 : 16);
        break;
    case WM_CAPTURECHANGED:
        // Releases outside the window are lost once capture goes elsewhere.
        if (reinterpret_cast<HWND>(lParam) != window) buttons_ = 0;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // A held button keeps the mouse ours, so its release arrives even
    // outside the window, as SDL reports it.
    if (buttons_ != 0) {
        if (GetCapture() != window) SetCapture(window);
    } else if (GetCapture() == window) {
        ReleaseCapture();
    }
    return 0;
}

// ---- Frame ----------------------------------------------------------------

bool Win32Backend::active() const {
    return window_ != nullptr && GetForegroundWindow() == window_ && IsIconic(window_) == 0;
}

int Win32Backend::processMessages() {
    if (quit_ || window_ == nullptr) return -1;
    // While inactive the game stands still here, waking about 40 times a
    // second to keep the window answering.
    for (int pass = 0;; ++pass) {
        MSG message;
        while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (message.message == WM_QUIT) {
                enterQuitState();
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (quit_) return -1;
        if (active()) {
            // The frozen time must not count as a late frame.
            if (pass > 0) deadline_ = 0;
            return 0;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
    }
}

int Win32Backend::present() {
    if (quit_ || window_ == nullptr) return -1;
    // Nothing is shown while minimised, and there is nothing to wait for.
    if (IsIconic(window_) != 0) return 0;
    if (gdiPending_) GdiFlush();
    gdiPending_ = false;
    pace();
    return 0;
}

void Win32Backend::sleepUntil(Ticks deadline) {
    Ticks left = deadline - now();
    if (left <= 0) return;
    // The timer is told a relative wait in 100 ns units; the last stretch is
    // yielded away, as timers may wake a little early.
    const Ticks hundreds = left * 10000000 / frequency_;
    if (timer_ != nullptr && hundreds > 5000) {
        LARGE_INTEGER due{};
        due.QuadPart = -(hundreds - 5000);
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
            WaitForSingleObject(timer_, INFINITE);
        }
    }
    while (now() < deadline) Sleep(0);
}

void Win32Backend::pace() {
    HDC dc = GetDC(window_);
    auto show = [&] { BitBlt(dc, 0, 0, width_, height_, frameDc_, 0, 0, SRCCOPY); };
    if (pacing_ == Pacing::Timer) {
        const Ticks t = now();
        // More than a frame behind (a stall, a frozen window): start afresh
        // instead of rushing frames out to catch up.
        if (deadline_ == 0 || t > deadline_ + period_) {
            deadline_ = t;
        } else if (t < deadline_) {
            sleepUntil(deadline_);
        }
        show();
        ReleaseDC(window_, dc);
        deadline_ += period_;
        return;
    }

    show();
    ReleaseDC(window_, dc);
    DwmFlush();
    const Ticks t = now();
    const Ticks interval = lastPresent_ == 0 ? 0 : t - lastPresent_;
    lastPresent_ = t;
    if (interval == 0) return;

    // A flush that does not wait must not let the game run fast meanwhile.
    const bool tooShort = interval < period_ * 3 / 4;
    if (tooShort) {
        sleepUntil(t - interval + period_);
        lastPresent_ = t - interval + period_;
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
            Ticks sorted[kProbeIntervals];
            std::memcpy(sorted, intervals_, sizeof sorted);
            for (int i = 1; i < kProbeIntervals; ++i) {
                for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
                    const Ticks swap = sorted[j];
                    sorted[j] = sorted[j - 1];
                    sorted[j - 1] = swap;
                }
            }
            const Ticks median = sorted[kProbeIntervals / 2];
            const Ticks error = median > period_ ? median - period_ : period_ - median;
            if (error * 50 <= period_) {
                pacing_ = Pacing::Retrace;
            } else {
                useTimer = true;
            }
        }
    }
    if (useTimer) {
        pacing_ = Pacing::Timer;
        deadline_ = lastPresent_ + period_;
    }
}

void Win32Backend::clear(Colour background) {
    if (frame_ == nullptr) return;
    if (gdiPending_) GdiFlush();
    gdiPending_ = false;
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    for (std::size_t i = 0; i < count; ++i) frame_[i] = background & 0x00FFFFFFU;
}

bool Win32Backend::readPixel(int x, int y, Colour& out) {
    if (frame_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    if (gdiPending_) GdiFlush();
    gdiPending_ = false;
    out = frame_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)] &
          0x00FFFFFFU;
    return true;
}

// ---- Input ----------------------------------------------------------------

void Win32Backend::mousePosition(int& x, int& y) {
    POINT point{};
    // Outside the window too, unclamped, relative to the client area.
    if (window_ != nullptr && GetCursorPos(&point) != 0 && ScreenToClient(window_, &point) != 0) {
        lastX_ = point.x;
        lastY_ = point.y;
    }
    x = lastX_;
    y = lastY_;
}

// ---- Images ---------------------------------------------------------------

void Win32Backend::addSheet(const Image& image, const Settings& settings) {
    // Sheets keep their numbers even when their pixels cannot be kept.
    Sheet sheet;
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (count > 0 && image.rgba.size() >= count * 4) {
        sheet.width = image.width;
        sheet.height = image.height;
        sheet.pixels.resize(count);
        sheet.alpha.resize(count);
        sheet.isKey.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &image.rgba[i * 4];
            sheet.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            sheet.alpha[i] = p[3];
            sheet.isKey[i] =
                p[0] == settings.keyRed && p[1] == settings.keyGreen && p[2] == settings.keyBlue;
        }
    }
    sheets_.push_back(std::move(sheet));
}

// SDL's software blend: each channel d + (s - d) * a / 255, rounded down as
// its shifts do.
std::uint32_t blend(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFF;
        const std::uint32_t d = (target >> shift) & 0xFF;
        const std::uint32_t mixed = (s * alpha + d * (255 - alpha)) / 255;
        out |= mixed << shift;
    }
    return out;
}

// Nearest-neighbour stretch of `source` onto the width x height box at
// (x, y), clipped to the frame.
void Win32Backend::blit(const Sheet& sheet, const TileRect& source, int x, int y, int width,
                        int height, bool transparent, bool mirrored) {
    if (frame_ == nullptr || width <= 0 || height <= 0 || source.width <= 0 ||
        source.height <= 0) {
        return;
    }
    if (gdiPending_) GdiFlush();
    gdiPending_ = false;
    const long long firstRow = y < 0 ? -static_cast<long long>(y) : 0;
    const long long lastRow = std::min<long long>(height, static_cast<long long>(height_) - y);
    const long long firstColumn = x < 0 ? -static_cast<long long>(x) : 0;
    const long long lastColumn = std::min<long long>(width, static_cast<long long>(width_) - x);
    for (long long row = firstRow; row < lastRow; ++row) {
        const long long sy = source.y + row * source.height / height;
        std::uint32_t* target = frame_ + (y + row) * width_ + x;
        const std::size_t sourceRow = static_cast<std::size_t>(sy) * static_cast<std::size_t>(sheet.width);
        for (long long column = firstColumn; column < lastColumn; ++column) {
            long long sx = column * source.width / width;
            if (mirrored) sx = source.width - 1 - sx;
            const std::size_t i = sourceRow + static_cast<std::size_t>(source.x + sx);
            if (!transparent) {
                target[column] = sheet.pixels[i];
                continue;
            }
            if (sheet.isKey[i] != 0) continue;
            const std::uint32_t alpha = sheet.alpha[i];
            target[column] = alpha == 255 ? sheet.pixels[i] : blend(sheet.pixels[i], target[column], alpha);
        }
    }
}

void Win32Backend::drawImage(const ImageRef& image, int x, int y, bool transparent) {
    if (image.sheet < 0 || static_cast<std::size_t>(image.sheet) >= sheets_.size()) return;
    const Sheet& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    if (sheet.pixels.empty()) return;
    blit(sheet, image.rect, x, y, image.rect.width, image.rect.height, transparent, false);
}

// The game turns nothing: `angle` is not drawn.
void Win32Backend::drawImageCentred(const ImageRef& image, int x, int y, double scale, double,
                                    bool transparent, bool mirrored) {
    if (image.sheet < 0 || static_cast<std::size_t>(image.sheet) >= sheets_.size() ||
        !(scale > 0.0)) {
        return;
    }
    const Sheet& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    if (sheet.pixels.empty()) return;
    const double width = std::round(image.rect.width * scale);
    const double height = std::round(image.rect.height * scale);
    // Beyond this a draw could only cover the frame many times over.
    if (width > 1 << 16 || height > 1 << 16) return;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    blit(sheet, image.rect, x - w / 2, y - h / 2, w, h, transparent, mirrored);
}

void Win32Backend::fillRun(int x, int y, int width, std::uint32_t colour) {
    if (y < 0 || y >= height_) return;
    const int left = std::max(x, 0);
    const int right = std::min(x + width, width_);
    std::uint32_t* row = frame_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int i = left; i < right; ++i) row[i] = colour;
}

void Win32Backend::drawCircle(int x, int y, int radius, Colour colour, bool filled) {
    if (frame_ == nullptr || radius < 0) return;
    if (gdiPending_) GdiFlush();
    gdiPending_ = false;
    forEachCircleRun(x, y, radius, filled, [&](const CircleRun& run) {
        fillRun(run.x, run.y, run.width, colour & 0x00FFFFFFU);
    });
}

// ---- Fonts ----------------------------------------------------------------

std::uint32_t tableTag(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

// GDI puts the baseline at the cell's ascent from the OS/2 table; SDL_ttf
// on Linux at the hhea ascender rounded up. The difference keeps texts on
// the same rows on both systems.
int baselineShiftOf(HDC dc, int size) {
    TEXTMETRICW metrics{};
    unsigned char hhea[6] = {};
    unsigned char head[20] = {};
    if (GetTextMetricsW(dc, &metrics) == 0 ||
        GetFontData(dc, tableTag("hhea"), 0, hhea, sizeof hhea) != sizeof hhea ||
        GetFontData(dc, tableTag("head"), 0, head, sizeof head) != sizeof head) {
        return 0;
    }
    const int ascender = static_cast<std::int16_t>((hhea[4] << 8) | hhea[5]);
    const int unitsPerEm = (head[18] << 8) | head[19];
    if (unitsPerEm <= 0) return 0;
    const int ascent = static_cast<int>(std::ceil(static_cast<double>(ascender) * size / unitsPerEm));
    return ascent - metrics.tmAscent;
}

// Only the shipped IPAGothic: its characters are exactly `size` pixels high,
// which the game's layout was made for, and a face that would draw the
// Japanese texts as boxes is no font at all.
HFONT Win32Backend::openFont(int size, int thickness, int& baselineShift) {
    if (!fontLoaded_) return nullptr;
    LOGFONTW description{};
    description.lfHeight = -size;  // the em height, as SDL_ttf's point size at 72 DPI
    description.lfWeight = thickness >= 6 ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    description.lfQuality = NONANTIALIASED_QUALITY;
    std::wcscpy(description.lfFaceName, kFontFace);
    HFONT font = CreateFontIndirectW(&description);
    if (font == nullptr) return nullptr;
    HGDIOBJ previous = SelectObject(frameDc_, font);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(frameDc_, LF_FACESIZE, chosen);
    constexpr int kSampleLength = sizeof kJapaneseSample / sizeof kJapaneseSample[0] - 1;
    WORD glyphs[kSampleLength];
    const bool drawsAll =
        GetGlyphIndicesW(frameDc_, kJapaneseSample, kSampleLength, glyphs,
                         GGI_MARK_NONEXISTING_GLYPHS) == kSampleLength &&
        std::find(glyphs, glyphs + kSampleLength, WORD{0xFFFF}) == glyphs + kSampleLength;
    baselineShift = baselineShiftOf(frameDc_, size);
    SelectObject(frameDc_, previous);
    if (std::wcscmp(chosen, kFontFace) != 0 || !drawsAll) {
        DeleteObject(font);
        return nullptr;
    }
    return font;
}

Handle Win32Backend::createFont(const char* face, int size, int thickness) {
    if (frameDc_ == nullptr || face == nullptr || size <= 0 || fontCount_ >= kMaxFonts) {
        return kNoHandle;
    }
    HFONT font = openFont(size, thickness, baselineShifts_[fontCount_]);
    if (font == nullptr) return kNoHandle;
    fonts_[fontCount_] = font;
    return fontCount_++;
}

bool Win32Backend::isFont(Handle font) const {
    if (font == kDefaultFont) return fonts_[kDefaultSlot] != nullptr;
    return font >= 0 && font < fontCount_ && fonts_[font] != nullptr;
}

void Win32Backend::drawText(int x, int y, const char* text, Colour colour, Handle font) {
    if (frameDc_ == nullptr || text == nullptr || !isFont(font)) return;
    // The game's texts are short; a longer one is cut.
    wchar_t wide[1024];
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 1024);
    if (length <= 0) {
        wide[1023] = L'\0';
        length = static_cast<int>(std::wcslen(wide)) + 1;
    }
    const int slot = font == kDefaultFont ? kDefaultSlot : font;
    HGDIOBJ previous = SelectObject(frameDc_, fonts_[slot]);
    SetTextColor(frameDc_, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    TextOutW(frameDc_, x, y + baselineShifts_[slot], wide, length - 1);
    SelectObject(frameDc_, previous);
    gdiPending_ = true;
}

}  // namespace

std::unique_ptr<Backend> makeWin32Backend() { return std::make_unique<Win32Backend>(); }

}  // namespace platform
