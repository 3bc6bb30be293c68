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
