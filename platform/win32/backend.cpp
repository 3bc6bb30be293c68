// The Win32 backend: one fixed-size window, a 32-bit DIB section the frame is
// drawn into by the CPU and shown with one BitBlt (or StretchBlt by a whole
// factor), GDI text without anti-aliasing, and pacing to the display
// measured as on Linux.
#include "platform/win32/backend.h"

#include <windows.h>
#include <dwmapi.h>
#include <timeapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/button_latch.h"
#include "platform/drawing.h"
#include "platform/pacing.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"VantrelleWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFullscreenStyle = WS_POPUP;
constexpr int kBaseDpi = 96;
constexpr Nanos kMaxSpin = 1000000;
// The title of the box that tells the player of a problem; not the game's own
// caption, so that the two windows are told apart.
constexpr wchar_t kProblemTitle[] = L"Vantrelle: a problem";
constexpr int kMaxFonts = 16;
constexpr int kDefaultSlot = kMaxFonts;  // where the default font lives
// The texts the game draws in Japanese: a face missing any of these would
// show boxes, so it is refused instead.
constexpr wchar_t kJapaneseSample[] =
    L"はいいえお金足りませんここにオブジェクトを設置しますか？新スコアです！データ破損";
// Shipped beside the game and loaded for this process alone.
constexpr wchar_t kFontFolder[] = L"fonts\\";
constexpr wchar_t kFontFile[] = L"ipag.ttf";
constexpr wchar_t kFontFace[] = L"IPAGothic";

Nanos now() {
    LARGE_INTEGER frequency{}, ticks{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&ticks);
    const std::int64_t seconds = ticks.QuadPart / frequency.QuadPart;
    const std::int64_t rest = ticks.QuadPart % frequency.QuadPart;
    return seconds * 1000000000 + rest * 1000000000 / frequency.QuadPart;
}

// Why the last open() failed, for the one line and the box the game shows.
char startFailure[256] = "";

bool failToStart(const char* why) {
    const DWORD code = GetLastError();
    std::snprintf(startFailure, sizeof startFailure, "%s (Windows error %lu)", why,
                  static_cast<unsigned long>(code));
    return false;
}

struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> isKey;  // 1 where the colour key was when loaded
};

class Win32Backend final : public Backend {
public:
    explicit Win32Backend(Win32Presentation presentation) : presentation_(presentation) {}
    ~Win32Backend() override { close(); }

    bool open(const WindowSpec& window) override;
    void close() override;

    int present() override;
    void clear(Colour background) override;
    int processMessages() override;

    int mouseButtons() override {
        return window_ != nullptr ? readButtons(latch_, buttons_) : 0;
    }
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
    void tellPlayer(const char* message) override;
    std::uint32_t randomSeed() override {
        return static_cast<std::uint32_t>((now() - started_) / 1000000) & 0x7fffffffU;
    }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool createWindow(const WindowSpec& spec);
    void placeWindow(int dpi, const RECT* suggested);
    void showFrame(HDC dc);
    void showPendingProblems();
    void enterQuitState();
    void press(int button) {
        buttons_ |= button;
        notePress(latch_, button);
    }
    void release(int button) {
        buttons_ &= ~button;
        noteRelease(latch_, button);
    }
    bool active() const;
    void pace();
    // The CPU must not touch the frame while GDI may still be drawing text on it.
    void finishGdi() {
        if (gdiPending_) GdiFlush();
        gdiPending_ = false;
    }
    void sleepUntil(Nanos deadline);
    HFONT openFont(int size, int thickness, int& baselineShift);
    void blit(const Sheet& sheet, const TileRect& source, int x, int y, int width, int height,
              bool transparent);
    void fillRun(int x, int y, int width, std::uint32_t colour);

    Win32Presentation presentation_;
    int factor_ = 1;  // each game pixel is a factor_ x factor_ block
    int offsetX_ = 0, offsetY_ = 0;  // the picture's corner in the client area
    int clientWidth_ = 0, clientHeight_ = 0;
    std::string problems_;  // told to the player at the next message pump
    int framesShown_ = 0;   // presents so far, counted up to 2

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
    ButtonLatch latch_;  // presses a frame has not read yet
    int lastX_ = 0, lastY_ = 0;

    Nanos started_ = 0;
    Pacer pacer_;
    bool useRetrace_ = false;  // DwmFlush is waited on while the pacer allows
    HANDLE timer_ = nullptr;
    bool periodSet_ = false;  // timeBeginPeriod(1) is in force
    WakeMargin wakeMargin_;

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

bool Win32Backend::open(const WindowSpec& spec) {
    startFailure[0] = '\0';
    if (window_ != nullptr || windowOwner != nullptr) return failToStart("a window is open already");
    started_ = now();
    instance_ = GetModuleHandleW(nullptr);
    declareDpiAwareness();
    windowOwner = this;
    if (!createWindow(spec)) {
        close();
        return false;
    }
    // A high-resolution timer where the system has one (Windows 10 1803 on);
    // elsewhere a millisecond tick keeps the plain timer's wakes near.
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
        timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
        periodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }

    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    const bool rateKnown = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) != 0 &&
                           mode.dmDisplayFrequency > 1;
    // Where the compositor's vertical blank may be real, presents are timed
    // before it is trusted; DwmFlush may return at once (no compositor,
    // wine) or run at another rate than the display's.
    BOOL composited = FALSE;
    useRetrace_ = rateKnown && SUCCEEDED(DwmIsCompositionEnabled(&composited)) && composited;
    startPacing(pacer_, useRetrace_ ? static_cast<int>(mode.dmDisplayFrequency) : 0);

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
    if (fonts_[kDefaultSlot] == nullptr) {
        tellPlayer("the font fonts\\ipag.ttf beside vantrelle.exe is missing or cannot draw "
                   "Japanese; the game's texts will not show");
    }
    return true;
}

bool Win32Backend::createWindow(const WindowSpec& spec) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Black shows around a picture enlarged on a full screen.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The game's own icon where the executable carries one (the tests' does not).
    windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    }
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) return failToStart("cannot register the window class");
    classRegistered_ = true;

    width_ = spec.width;
    height_ = spec.height;
    wchar_t caption[256];
    if (!widen(spec.caption, caption)) caption[0] = L'\0';
    // Made hidden at any size: its monitor's scale decides the size.
    const DWORD style = presentation_.fullscreen ? kFullscreenStyle : kWindowStyle;
    window_ = CreateWindowExW(0, kWindowClass, caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              spec.width, spec.height, nullptr, nullptr, instance_, nullptr);
    if (window_ == nullptr) return failToStart("cannot open the window");

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = spec.width;
    info.bmiHeader.biHeight = -spec.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetDC(window_);
    frameDc_ = CreateCompatibleDC(windowDc);
    frameBitmap_ = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(window_, windowDc);
    if (frameDc_ == nullptr || frameBitmap_ == nullptr || bits == nullptr) {
        return failToStart("cannot make the picture's memory");
    }
    previousBitmap_ = SelectObject(frameDc_, frameBitmap_);
    SetBkMode(frameDc_, TRANSPARENT);
    SetTextAlign(frameDc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    frame_ = static_cast<std::uint32_t*>(bits);
    clear(0);

    placeWindow(static_cast<int>(GetDpiForWindow(window_)), nullptr);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    return true;
}

int factorOf(int dpi) { return std::max(dpi, kBaseDpi) / kBaseDpi; }

// Sizes the window for `dpi` on the monitor it is on (or that `suggested`,
// the system's rectangle on a change of scale, is on), and centres the
// picture in it. A new window is centred in the work area.
void Win32Backend::placeWindow(int dpi, const RECT* suggested) {
    if (dpi <= 0) dpi = kBaseDpi;
    HMONITOR monitor = suggested != nullptr ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                                            : MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    if (GetMonitorInfoW(monitor, &screen) == 0) {
        SetRect(&screen.rcMonitor, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen.rcWork, 0);
    }
    if (presentation_.fullscreen) {
        const RECT& all = screen.rcMonitor;
        clientWidth_ = all.right - all.left;
        clientHeight_ = all.bottom - all.top;
        factor_ = std::max(std::min(clientWidth_ / width_, clientHeight_ / height_), 1);
        offsetX_ = (clientWidth_ - width_ * factor_) / 2;
        offsetY_ = (clientHeight_ - height_ * factor_) / 2;
        SetWindowPos(window_, HWND_TOP, all.left, all.top, clientWidth_, clientHeight_,
                     SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    RECT border{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&border, kWindowStyle, FALSE, 0, static_cast<UINT>(dpi));
    const int frameWidth = border.right - border.left;
    const int frameHeight = border.bottom - border.top;
    const RECT& work = screen.rcWork;
    factor_ = presentation_.scale > 0
                  ? presentation_.scale
                  : factorForDpi(dpi, width_, height_, frameWidth, frameHeight,
                                 work.right - work.left, work.bottom - work.top);
    clientWidth_ = width_ * factor_;
    clientHeight_ = height_ * factor_;
    offsetX_ = 0;
    offsetY_ = 0;
    const int outerWidth = clientWidth_ + frameWidth;
    const int outerHeight = clientHeight_ + frameHeight;
    int left = work.left + ((work.right - work.left) - outerWidth) / 2;
    int top = work.top + ((work.bottom - work.top) - outerHeight) / 2;
    if (suggested != nullptr) {
        left = suggested->left;
        top = suggested->top;
    }
    SetWindowPos(window_, nullptr, left, top, outerWidth, outerHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The border drawn may not be the one computed for `dpi` (a frame not
    // yet redrawn at the new scale): the client must be the picture's size,
    // or the mouse would not map back exactly.
    RECT client{};
    if (GetClientRect(window_, &client) != 0 &&
        (client.right != clientWidth_ || client.bottom != clientHeight_)) {
        SetWindowPos(window_, nullptr, 0, 0, outerWidth + clientWidth_ - client.right,
                     outerHeight + clientHeight_ - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The picture, enlarged when it must be; black around it on a full screen.
void Win32Backend::showFrame(HDC dc) {
    if (frameDc_ == nullptr) return;
    if (factor_ == 1 && offsetX_ == 0 && offsetY_ == 0) {
        BitBlt(dc, 0, 0, width_, height_, frameDc_, 0, 0, SRCCOPY);
        return;
    }
    // Whole factors with COLORONCOLOR copy each pixel into a block, unblended.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, offsetX_, offsetY_, width_ * factor_, height_ * factor_, frameDc_, 0, 0,
               width_, height_, SRCCOPY);
    if (offsetX_ > 0 || offsetY_ > 0) {
        const int right = offsetX_ + width_ * factor_;
        const int bottom = offsetY_ + height_ * factor_;
        PatBlt(dc, 0, 0, clientWidth_, offsetY_, BLACKNESS);
        PatBlt(dc, 0, bottom, clientWidth_, clientHeight_ - bottom, BLACKNESS);
        PatBlt(dc, 0, offsetY_, offsetX_, bottom - offsetY_, BLACKNESS);
        PatBlt(dc, right, offsetY_, clientWidth_ - right, bottom - offsetY_, BLACKNESS);
    }
}

void Win32Backend::close() {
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
    if (periodSet_) timeEndPeriod(1);
    periodSet_ = false;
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
    buttons_ = 0;
    latch_ = ButtonLatch{};
}

LRESULT Win32Backend::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        enterQuitState();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        showFrame(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DPICHANGED:
        // Moved to a monitor of another scale: the factor it asks for, or
        // the player's own, with the border at the new scale.
        if (window_ != nullptr) {
            placeWindow(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN: press(kMouseLeft); break;
    case WM_LBUTTONUP: release(kMouseLeft); break;
    case WM_RBUTTONDOWN: press(kMouseRight); break;
    case WM_RBUTTONUP: release(kMouseRight); break;
    case WM_MBUTTONDOWN: press(kMouseMiddle); break;
    case WM_MBUTTONUP: release(kMouseMiddle); break;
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
    // Over the game's first picture rather than an empty window.
    if (!problems_.empty() && framesShown_ >= 2) showPendingProblems();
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
            if (pass > 0) resumePacing(pacer_);
            return 0;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
    }
}

int Win32Backend::present() {
    if (quit_ || window_ == nullptr) return -1;
    // Nothing is shown while minimised, and there is nothing to wait for.
    if (IsIconic(window_) != 0) return 0;
    finishGdi();
    pace();
    if (framesShown_ < 2) ++framesShown_;
    return 0;
}

void Win32Backend::sleepUntil(Nanos deadline) {
    const Nanos left = deadline - now();
    if (left <= 0) return;
    // The timer is told a relative wait in 100 ns units and set to wake as
    // early as its recent wakes need, but never more than a millisecond: the
    // rest is yielded away, and yielding for the three milliseconds a busy
    // machine's wakes can ask for cost a quarter of a core under wine. A
    // frame that starts a little late does not move the next deadline.
    const Nanos margin = std::min(wakeMargin(wakeMargin_), kMaxSpin);
    if (timer_ != nullptr && left > margin) {
        LARGE_INTEGER due{};
        due.QuadPart = -((left - margin) / 100);
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0 &&
            WaitForSingleObject(timer_, INFINITE) == WAIT_OBJECT_0) {
            noteWake(wakeMargin_, now() - (deadline - margin));
        }
    }
    while (now() < deadline) Sleep(0);
}

void Win32Backend::pace() {
    const Nanos wait = beforePresent(pacer_, now());
    if (wait != 0) sleepUntil(wait);
    HDC dc = GetDC(window_);
    showFrame(dc);
    ReleaseDC(window_, dc);
    if (useRetrace_) DwmFlush();
    const AfterPresent after = afterPresent(pacer_, now());
    if (after.sleepUntil != 0) sleepUntil(after.sleepUntil);
    if (after.stopVsync) useRetrace_ = false;
}

void Win32Backend::clear(Colour background) {
    if (frame_ == nullptr) return;
    finishGdi();
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    for (std::size_t i = 0; i < count; ++i) frame_[i] = background & 0x00FFFFFFU;
}

bool Win32Backend::readPixel(int x, int y, Colour& out) {
    if (frame_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    finishGdi();
    out = frame_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)] &
          0x00FFFFFFU;
    return true;
}

// ---- Problems the player is told of -------------------------------------

void Win32Backend::tellPlayer(const char* message) {
    Backend::tellPlayer(message);
    if (message[0] == '\0') return;
    // A sentence in the box: the line on stderr starts small and has no stop.
    problems_ += problems_.empty() ? "" : "\n\n";
    const char first = message[0];
    problems_ += first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    problems_ += message + 1;
    problems_ += ".";
}

// All that start-up found, in one box over the game's window; the game stands
// still until it is read, then goes on as it can.
void Win32Backend::showPendingProblems() {
    std::string text = problems_;
    problems_.clear();
    text += "\n\nThe game goes on without them. To mend it, unzip the game again, or run "
            "vantrelle-setup.exe again, keeping every folder beside vantrelle.exe.";
    std::vector<wchar_t> wide(text.size() + 1);
    if (MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(),
                            static_cast<int>(wide.size())) <= 0) {
        return;
    }
    MessageBoxW(window_, wide.data(), kProblemTitle, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    if (window_ != nullptr) SetForegroundWindow(window_);
    resumePacing(pacer_);
}

// ---- Input ----------------------------------------------------------------

void Win32Backend::mousePosition(int& x, int& y) {
    POINT point{};
    // Outside the window too, unclamped, relative to the client area.
    if (window_ != nullptr && GetCursorPos(&point) != 0 && ScreenToClient(window_, &point) != 0) {
        lastX_ = clientToGame(point.x, offsetX_, factor_);
        lastY_ = clientToGame(point.y, offsetY_, factor_);
    }
    x = lastX_;
    y = lastY_;
}

// ---- Images ---------------------------------------------------------------

void Win32Backend::addSheet(const Image& image, Colour key) {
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
            sheet.isKey[i] = sheet.pixels[i] == (key & 0x00FFFFFFU);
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
                        int height, bool transparent) {
    if (frame_ == nullptr || width <= 0 || height <= 0 || source.width <= 0 ||
        source.height <= 0) {
        return;
    }
    finishGdi();
    const long long firstRow = y < 0 ? -static_cast<long long>(y) : 0;
    const long long lastRow = std::min<long long>(height, static_cast<long long>(height_) - y);
    const long long firstColumn = x < 0 ? -static_cast<long long>(x) : 0;
    const long long lastColumn = std::min<long long>(width, static_cast<long long>(width_) - x);
    for (long long row = firstRow; row < lastRow; ++row) {
        const long long sy = source.y + row * source.height / height;
        std::uint32_t* target = frame_ + (y + row) * width_ + x;
        const std::size_t sourceRow = static_cast<std::size_t>(sy) * static_cast<std::size_t>(sheet.width);
        for (long long column = firstColumn; column < lastColumn; ++column) {
            const long long sx = column * source.width / width;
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
    blit(sheet, image.rect, x, y, image.rect.width, image.rect.height, transparent);
}

void Win32Backend::drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                    bool transparent) {
    if (image.sheet < 0 || static_cast<std::size_t>(image.sheet) >= sheets_.size() ||
        !(scale > 0.0)) {
        return;
    }
    const Sheet& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    Box box;
    if (sheet.pixels.empty() || !centredBox(image.rect, x, y, scale, width_, height_, box)) return;
    blit(sheet, image.rect, box.x, box.y, box.width, box.height, transparent);
}

void Win32Backend::fillRun(int x, int y, int width, std::uint32_t colour) {
    if (y < 0 || y >= height_) return;
    const int left = std::max(x, 0);
    const int right = std::min(x + width, width_);
    std::uint32_t* row = frame_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int i = left; i < right; ++i) row[i] = colour;
}

void Win32Backend::fillCircle(int x, int y, int radius, Colour colour) {
    if (frame_ == nullptr || !circleTouches(x, y, radius, width_, height_)) return;
    finishGdi();
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half = circleHalfWidth(radius, dy);
        fillRun(x - half, y + dy, 2 * half + 1, colour & 0x00FFFFFFU);
    }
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

std::unique_ptr<Backend> makeWin32Backend(Win32Presentation presentation) {
    return std::make_unique<Win32Backend>(presentation);
}

const char* win32StartFailure() { return startFailure; }

int factorForDpi(int dpi, int gameWidth, int gameHeight, int frameWidth, int frameHeight,
                 int workWidth, int workHeight) {
    int factor = factorOf(dpi);
    while (factor > 1 && (gameWidth * factor + frameWidth > workWidth ||
                          gameHeight * factor + frameHeight > workHeight)) {
        --factor;
    }
    return factor;
}

int clientToGame(int client, int offset, int factor) {
    const int shifted = client - offset;
    // C++ division truncates toward zero; the picture's edge must not.
    return shifted >= 0 ? shifted / factor : -((-shifted + factor - 1) / factor);
}

void enterGameFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    wchar_t* slash = std::wcsrchr(folder, L'\\');
    if (slash == nullptr) return;
    *slash = L'\0';
    SetCurrentDirectoryW(folder);
}

}  // namespace platform
