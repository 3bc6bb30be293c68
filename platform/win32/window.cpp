// The Win32 backend's window: start-up and teardown, its size and place for
// the monitor's scale, the message pump, and the box that tells the player of
// a problem.
#include <dwmapi.h>
#include <timeapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "platform/win32/internal.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"VantrelleWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFullscreenStyle = WS_POPUP;
constexpr int kBaseDpi = 96;
// The title of the box that tells the player of a problem; not the game's own
// caption, so that the two windows are told apart.
constexpr wchar_t kProblemTitle[] = L"Vantrelle: a problem";

// Why the last open() failed, for the one line and the box the game shows.
char startFailure[256] = "";

bool failToStart(const char* why) {
    const DWORD code = GetLastError();
    std::snprintf(startFailure, sizeof startFailure, "%s (Windows error %lu)", why,
                  static_cast<unsigned long>(code));
    return false;
}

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

int factorOf(int dpi) { return std::max(dpi, kBaseDpi) / kBaseDpi; }

}  // namespace

Nanos now() {
    LARGE_INTEGER frequency{}, ticks{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&ticks);
    const std::int64_t seconds = ticks.QuadPart / frequency.QuadPart;
    const std::int64_t rest = ticks.QuadPart % frequency.QuadPart;
    return seconds * 1000000000 + rest * 1000000000 / frequency.QuadPart;
}

bool Win32Backend::open(const WindowSpec& spec) {
    startFailure[0] = '\0';
    if (!clock_.error.empty()) {
        std::snprintf(startFailure, sizeof startFailure, "%s", clock_.error.c_str());
        return false;
    }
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
    // A test's pace is kept by the timer alone.
    if (clock_.paceMultiple != 0) useRetrace_ = false;
    startPacing(pacer_, useRetrace_ ? static_cast<int>(mode.dmDisplayFrequency) : 0);
    if (clock_.paceMultiple != 0) pacer_.period = pacePeriod(clock_);

    sheets_.reserve(64);
    loadFonts();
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

void Win32Backend::close() {
    releaseFonts();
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
    keys_ = MiddleKeys{};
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
    default:
        if (handleMouse(window, message, wParam, lParam)) return 0;
        if (handleKeys(message, wParam, lParam)) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool Win32Backend::active() const {
    return window_ != nullptr && GetForegroundWindow() == window_ && IsIconic(window_) == 0;
}

bool Win32Backend::pumpWindowMessages() {
    MSG message;
    while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            enterQuitState();
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !quit_;
}

int Win32Backend::processMessages() {
    if (quit_ || window_ == nullptr) return -1;
    // Over the game's first picture rather than an empty window.
    if (!problems_.empty() && framesShown_ >= 2) showPendingProblems();
    // A message ends the sleep early, to be handled at once.
    return pumpMessages(
        pacer_, [this] { return pumpWindowMessages(); }, [this] { return active(); },
        [](int milliseconds) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds),
                                      QS_ALLINPUT);
        });
}

// ---- Problems the player is told of -------------------------------------

void Win32Backend::tellPlayer(const char* message) {
    Backend::tellPlayer(message);
    if (message[0] == '\0') return;
    // A sentence in the box: the line on stderr starts small and has no stop.
    // Start-up's problems are files missing beside the game; later ones
    // (a score that cannot be stored) are not mended by unzipping it again.
    if (framesShown_ < 2) startupProblems_ = true;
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
    if (startupProblems_) {
        text += "\n\nThe game goes on without them. To mend it, unzip the game again, or run "
                "vantrelle-setup.exe again, keeping every folder beside vantrelle.exe.";
    }
    startupProblems_ = false;
    std::vector<wchar_t> wide(text.size() + 1);
    if (MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(),
                            static_cast<int>(wide.size())) <= 0) {
        return;
    }
    MessageBoxW(window_, wide.data(), kProblemTitle, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    if (window_ != nullptr) SetForegroundWindow(window_);
    resumePacing(pacer_);
}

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
