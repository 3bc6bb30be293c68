// When to present the next frame, decided from timestamps alone so that every
// window backend can share it (and a test can feed it a made-up display).
//
// Drivers cannot be trusted about vsync: some report it and sleep a rounded
// 16 ms, some do not wait at all. So the first presents are timed, the
// retrace is trusted only when they match the display's rate, and otherwise
// frames are paced to absolute deadlines.
#pragma once

#include <cstdint>

namespace platform {

using Nanos = std::int64_t;

enum class PaceMode { probing, retrace, timer };

inline constexpr int kProbeIntervals = 40;

struct Pacer {
    PaceMode mode = PaceMode::timer;
    Nanos period = 1000000000 / 60;
    Nanos deadline = 0;     // timer: when the next present is due; 0 unset
    Nanos lastPresent = 0;  // probing, retrace: end of the previous present
    Nanos intervals[kProbeIntervals] = {};
    int intervalCount = 0;
    int shortPresents = 0;
};

// `refreshHz` is the display's rate, 0 when unknown (a virtual display): then
// there is no retrace to wait for and the pacer keeps time at 60 Hz.
void startPacing(Pacer& pacer, int refreshHz);

// Called right before the present with the time now; returns the absolute
// time to sleep until first, or 0 for no wait.
Nanos beforePresent(Pacer& pacer, Nanos now);

struct AfterPresent {
    Nanos sleepUntil = 0;  // 0: no wait
    bool stopVsync = false;  // the retrace was found untrustworthy: present without it
};

// Called right after the present returned, with the time then.
AfterPresent afterPresent(Pacer& pacer, Nanos now);

// After the game stood still (window hidden or unfocused): the frozen time
// must not count as a late frame.
void resumePacing(Pacer& pacer);

// While the window is inactive or minimised the game stands still in the
// message pump: each pass handles the pending messages, and the passes sleep
// 1 ms and 24 ms in turn, two every 25 ms, to keep the window answering.
inline int inactiveSleepMillis(int pass) { return pass % 2 == 0 ? 1 : 24; }

// The message pump of a window backend: `pump()` handles the pending
// messages, false once the quit state began; `active()` says whether the
// window has the focus and is shown; `sleep(ms)` may return early when a
// message arrives. -1 in the quit state, else 0 with the window active.
template <typename Pump, typename Active, typename Sleep>
int pumpMessages(Pacer& pacer, Pump pump, Active active, Sleep sleep) {
    for (int pass = 0;; ++pass) {
        if (!pump()) return -1;
        if (active()) {
            if (pass > 0) resumePacing(pacer);
            return 0;
        }
        sleep(inactiveSleepMillis(pass));
    }
}

// A timer that wakes late (one that counts whole milliseconds, say) is asked
// to wake early by what its recent wakes needed, and the rest is spun away:
// the latest of the last kWakes wakes and a quarter millisecond, kept between
// half a millisecond and three.
struct WakeMargin {
    static constexpr int kWakes = 32;
    Nanos lateness[kWakes] = {};
    int next = 0;
};
inline constexpr Nanos kMinWakeMargin = 500000;
inline constexpr Nanos kMaxWakeMargin = 3000000;

// How long before a deadline the timer should be set to wake.
Nanos wakeMargin(const WakeMargin& margin);
// How late the timer woke after the time it was set for (early: 0 or less).
void noteWake(WakeMargin& margin, Nanos late);

}  // namespace platform
