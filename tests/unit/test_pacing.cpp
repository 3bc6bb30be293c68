// The pacing decision against made-up displays: a simulated clock, a present
// that behaves like a given driver, and the game's work per frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pacing.h"

namespace {

using platform::Nanos;
using platform::PaceMode;

constexpr Nanos kMs = 1000000;
constexpr Nanos kPeriod60 = 16666666;  // what the pacer counts a 60 Hz frame as

enum class Display {
    retrace60,   // a real 60 Hz retrace: the present ends at the next one
    lying62,     // claims vsync, sleeps 16 ms after the previous present
    noWait,      // claims vsync at 60 Hz, returns at once
    virtual0Hz,  // no refresh rate known, the present returns at once
};

struct Case {
    const char* name;
    Display display;
    int slowFrame;   // -1: none
    Nanos slowWork;  // that frame's work instead of 3 ms
    PaceMode modeAtEnd;
    int firstChecked;               // frame whose interval is the first checked
    std::vector<Nanos> intervals;   // from the end of one frame's pacing to the next
};

// Runs 60 frames; returns when each frame's pacing finished.
std::vector<Nanos> run(const Case& c, platform::Pacer& pacer) {
    const bool rateKnown = c.display != Display::virtual0Hz;
    platform::startPacing(pacer, rateKnown ? 60 : 0);
    bool vsync = rateKnown;
    Nanos now = 1000 * kMs;
    Nanos previousPresent = now;
    std::vector<Nanos> done;
    for (int frame = 0; frame < 60; ++frame) {
        now += frame == c.slowFrame ? c.slowWork : 3 * kMs;
        const Nanos wait = platform::beforePresent(pacer, now);
        if (wait > now) now = wait;
        if (vsync && c.display == Display::retrace60) now = (now / kPeriod60 + 1) * kPeriod60;
        if (vsync && c.display == Display::lying62 && now < previousPresent + 16 * kMs) {
            now = previousPresent + 16 * kMs;
        }
        previousPresent = now;
        const platform::AfterPresent after = platform::afterPresent(pacer, now);
        if (after.sleepUntil > now) now = after.sleepUntil;
        if (after.stopVsync) vsync = false;
        done.push_back(now);
    }
    return done;
}

TEST(Pacing, FollowsTheRetraceOnlyWhereItKeepsTheDisplaysRate) {
    const std::vector<Case> cases = {
        {"60 Hz retrace is trusted", Display::retrace60, -1, 0, PaceMode::retrace, 50,
         {16666666, 16666666, 16666666}},
        {"a 62.5 Hz 'vsync' gives way to deadlines", Display::lying62, -1, 0, PaceMode::timer, 50,
         {16666666, 16666666, 16666666}},
        {"a present that never waits is caught after three", Display::noWait, -1, 0,
         PaceMode::timer, 1, {16666666, 16666666, 16666666, 16666666}},
        {"0 Hz paces to deadlines from the start", Display::virtual0Hz, -1, 0, PaceMode::timer, 1,
         {16666666, 16666666, 16666666}},
        {"a late frame is made up on the next", Display::virtual0Hz, 10, 20 * kMs,
         PaceMode::timer, 9, {16666666, 20000000, 13333332, 16666666}},
        {"a stall starts afresh instead of rushing", Display::virtual0Hz, 10, 100 * kMs,
         PaceMode::timer, 9, {16666666, 100000000, 16666666, 16666666}},
        {"a late frame while probing the retrace", Display::retrace60, 10, 20 * kMs,
         PaceMode::retrace, 9, {16666666, 33333332, 16666666}},
    };
    for (const Case& c : cases) {
        platform::Pacer pacer;
        const std::vector<Nanos> done = run(c, pacer);
        EXPECT_EQ(pacer.mode, c.modeAtEnd) << c.name;
        for (std::size_t i = 0; i < c.intervals.size(); ++i) {
            const std::size_t frame = static_cast<std::size_t>(c.firstChecked) + i;
            EXPECT_EQ(done[frame] - done[frame - 1], c.intervals[i])
                << c.name << ", interval before frame " << frame;
        }
    }
}

TEST(Pacing, AStillStandDoesNotCountAsALateFrame) {
    platform::Pacer pacer;
    platform::startPacing(pacer, 0);
    Nanos now = 1000 * kMs;
    for (int frame = 0; frame < 3; ++frame) {
        now += 3 * kMs;
        if (const Nanos wait = platform::beforePresent(pacer, now); wait > now) now = wait;
        platform::afterPresent(pacer, now);
    }
    // Half a frame past the deadline after a pause: without the reset the
    // frame after it would go out half a frame early.
    platform::resumePacing(pacer);
    now = pacer.deadline + kPeriod60 / 2;
    EXPECT_EQ(platform::beforePresent(pacer, now), 0);
    EXPECT_EQ(pacer.deadline, now);
    platform::afterPresent(pacer, now);
    EXPECT_EQ(platform::beforePresent(pacer, now + 3 * kMs), now + kPeriod60);
}

// The message pump of a window that is inactive for some passes: what each
// pass finds, and what the pump must have slept and answered.
TEST(Pacing, ThePumpStandsStillWhileInactiveAndResumesPacing) {
    struct Pass {
        bool open;    // the pump found no request to quit
        bool active;  // the window had the focus and was shown
    };
    struct Case {
        const char* what;
        std::vector<Pass> passes;
        int result;
        std::vector<int> sleeps;
        bool resumed;  // the frozen time was not counted as a late frame
    };
    const Case cases[] = {
        {"active at once", {{true, true}}, 0, {}, false},
        {"inactive for three passes", {{true, false}, {true, false}, {true, false}, {true, true}},
         0, {1, 24, 1}, true},
        {"closed while inactive", {{true, false}, {true, false}, {false, false}}, -1, {1, 24},
         false},
        {"closed at once", {{false, true}}, -1, {}, false},
    };
    for (const Case& c : cases) {
        platform::Pacer pacer;
        pacer.deadline = 5 * kMs;
        std::size_t pass = 0;
        std::vector<int> sleeps;
        const int result = platform::pumpMessages(
            pacer, [&] { return c.passes.at(pass).open; },
            [&] { return c.passes.at(pass++).active; },
            [&](int milliseconds) { sleeps.push_back(milliseconds); });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(sleeps, c.sleeps) << c.what;
        EXPECT_EQ(pacer.deadline == 0, c.resumed) << c.what;
    }
}

TEST(Pacing, TheWakeMarginFollowsHowLateTheTimerWakes) {
    platform::WakeMargin margin;
    EXPECT_EQ(platform::wakeMargin(margin), platform::kMinWakeMargin);  // a punctual timer

    // A timer that rounds to whole milliseconds wakes up to 1.2 ms late.
    for (int wake = 0; wake < 10; ++wake) platform::noteWake(margin, (wake % 4) * 400000);
    EXPECT_EQ(platform::wakeMargin(margin), 1200000 + 250000);

    // One stall is capped, and forgotten once enough wakes came after it.
    platform::noteWake(margin, 18 * kMs);
    EXPECT_EQ(platform::wakeMargin(margin), platform::kMaxWakeMargin);
    for (int wake = 0; wake < platform::WakeMargin::kWakes - 1; ++wake) {
        EXPECT_EQ(platform::wakeMargin(margin), platform::kMaxWakeMargin) << wake;
        platform::noteWake(margin, -100000);
    }
    platform::noteWake(margin, -100000);
    EXPECT_EQ(platform::wakeMargin(margin), platform::kMinWakeMargin);
}

}  // namespace
