// The Win32 backend's frame: cleared and read back by the CPU, shown
// enlarged by a whole factor where it must be, one present per refresh of
// the display.
#include <dwmapi.h>

#include <algorithm>
#include <cstddef>

#include "platform/win32/internal.h"

namespace platform {
namespace {

constexpr Nanos kMaxSpin = 1000000;

}  // namespace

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

int Win32Backend::present() {
    if (quit_ || window_ == nullptr) return -1;
    beforeShownFrame(clock_, *this, width_, height_);
    // Nothing is shown while minimised, and there is nothing to wait for.
    if (IsIconic(window_) == 0) {
        finishGdi();
        pace();
        if (framesShown_ < 2) ++framesShown_;
    }
    afterShownFrame(clock_, *this);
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

}  // namespace platform
