#include "platform/pacing.h"

#include <algorithm>

namespace platform {

void startPacing(Pacer& pacer, int refreshHz) {
    pacer = Pacer{};
    pacer.period = 1000000000 / (refreshHz > 0 ? refreshHz : 60);
    pacer.mode = refreshHz > 0 ? PaceMode::probing : PaceMode::timer;
}

Nanos beforePresent(Pacer& pacer, Nanos now) {
    if (pacer.mode != PaceMode::timer) return 0;
    // More than a frame behind (a stall, a frozen window): start afresh
    // instead of rushing frames out to catch up.
    if (pacer.deadline == 0 || now > pacer.deadline + pacer.period) {
        pacer.deadline = now;
        return 0;
    }
    return now < pacer.deadline ? pacer.deadline : 0;
}

namespace {

// The median shrugs off the odd long frame of loading; the retrace is
// trusted only within 2% of the display's rate.
bool probeMatchesRate(const Pacer& pacer) {
    Nanos sorted[kProbeIntervals];
    std::copy(pacer.intervals, pacer.intervals + kProbeIntervals, sorted);
    std::sort(sorted, sorted + kProbeIntervals);
    const Nanos median = sorted[kProbeIntervals / 2];
    const Nanos error = median > pacer.period ? median - pacer.period : pacer.period - median;
    return error * 50 <= pacer.period;
}

}  // namespace

AfterPresent afterPresent(Pacer& pacer, Nanos now) {
    AfterPresent action;
    if (pacer.mode == PaceMode::timer) {
        pacer.deadline += pacer.period;
        return action;
    }
    const Nanos interval = pacer.lastPresent == 0 ? 0 : now - pacer.lastPresent;
    pacer.lastPresent = now;
    if (interval == 0) return action;

    // A present that does not wait must not let the game run fast meanwhile.
    if (interval < pacer.period * 3 / 4) {
        action.sleepUntil = now - interval + pacer.period;
        pacer.lastPresent = action.sleepUntil;
        ++pacer.shortPresents;
    } else {
        pacer.shortPresents = 0;
    }
    bool useTimer = pacer.shortPresents >= 3;
    if (pacer.mode == PaceMode::probing && !useTimer) {
        pacer.intervals[pacer.intervalCount++] = interval;
        if (pacer.intervalCount == kProbeIntervals) {
            if (probeMatchesRate(pacer)) {
                pacer.mode = PaceMode::retrace;
            } else {
                useTimer = true;
            }
        }
    }
    if (useTimer) {
        action.stopVsync = true;
        pacer.mode = PaceMode::timer;
        pacer.deadline = pacer.lastPresent + pacer.period;
    }
    return action;
}

void resumePacing(Pacer& pacer) { pacer.deadline = 0; }

Nanos wakeMargin(const WakeMargin& margin) {
    Nanos latest = 0;
    for (const Nanos late : margin.lateness) latest = std::max(latest, late);
    return std::clamp(latest + 250000, kMinWakeMargin, kMaxWakeMargin);
}

void noteWake(WakeMargin& margin, Nanos late) {
    margin.lateness[margin.next] = late;
    margin.next = (margin.next + 1) % WakeMargin::kWakes;
}

}  // namespace platform
