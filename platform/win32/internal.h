// The Win32 backend's one record, shared by its files: one fixed-size window,
// a 32-bit DIB section the frame is drawn into by the CPU and shown with one
// BitBlt (or StretchBlt by a whole factor), GDI text without anti-aliasing,
// and pacing to the display measured as on Linux.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/button_latch.h"
#include "platform/drawing.h"
#include "platform/font_slots.h"
#include "platform/pacing.h"
#include "platform/test_clock.h"
#include "platform/win32/backend.h"

namespace platform {

// The performance counter, in nanoseconds.
Nanos now();

struct GdiFont {
    HFONT handle = nullptr;
    int baselineShift = 0;  // rows down to SDL_ttf's baseline (baselineShiftOf)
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
        return window_ != nullptr ? readButtons(latch_, buttons_ | middleHeld(keys_)) : 0;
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

    // Files of this backend: window.cpp (window, DPI, messages, the problems
    // box), frame.cpp (clearing, showing and pacing the frame), input.cpp,
    // images.cpp (the blitter) and text.cpp (GDI text).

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
    bool handleMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool handleKeys(UINT message, WPARAM wParam, LPARAM lParam);
    bool active() const;
    bool pumpWindowMessages();
    void pace();
    // The CPU must not touch the frame while GDI may still be drawing text on it.
    void finishGdi() {
        if (gdiPending_) GdiFlush();
        gdiPending_ = false;
    }
    void sleepUntil(Nanos deadline);
    void loadFonts();
    void releaseFonts();
    HFONT openFont(int size, int thickness, int& baselineShift);
    void blit(const SheetPixels& sheet, const TileRect& source, int x, int y, int width, int height,
              bool transparent);
    void fillRun(int x, int y, int width, std::uint32_t colour);

    Win32Presentation presentation_;
    int factor_ = 1;  // each game pixel is a factor_ x factor_ block
    int offsetX_ = 0, offsetY_ = 0;  // the picture's corner in the client area
    int clientWidth_ = 0, clientHeight_ = 0;
    std::string problems_;  // told to the player at the next message pump
    int framesShown_ = 0;   // presents so far, counted up to 2
    bool startupProblems_ = false;  // problems_ holds some told before the game showed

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
    MiddleKeys keys_;
    int lastX_ = 0, lastY_ = 0;

    Nanos started_ = 0;
    Pacer pacer_;
    TestClock clock_ = readTestClock();  // a test's pace and pictures, read once
    bool useRetrace_ = false;  // DwmFlush is waited on while the pacer allows
    HANDLE timer_ = nullptr;
    bool periodSet_ = false;  // timeBeginPeriod(1) is in force
    WakeMargin wakeMargin_;

    bool fontLoaded_ = false;
    wchar_t fontPath_[MAX_PATH] = {};
    FontSlots<GdiFont> fonts_;
    std::vector<SheetPixels> sheets_;
};

}  // namespace platform
