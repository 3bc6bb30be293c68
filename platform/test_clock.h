// The test clock: a pace a test may choose instead of the display's, and
// pictures of chosen frames written to files. Tests count frames, not
// seconds; only the pace changes, never a frame, a trace or a pixel.
//
//   VANTRELLE_PACE=N       N x 60 frames a second (1 to 1000)
//   VANTRELLE_PACE=max     as fast as frames are drawn
//   VANTRELLE_SHOTS=F:FILE,F:FILE,...
//                          the picture of frame F (the frame numbers of a
//                          replay trace's "F" lines) as a PNG, written once
//                          that frame has been presented
//
// Unset or empty, the game keeps the display's pace and writes nothing. A
// window backend reads them once, when it is made, and refuses to open on a
// bad value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

class Backend;

inline constexpr int kMaxPaceMultiple = 1000;
inline constexpr int kMaxShots = 1000;

struct Shot {
    std::int64_t frame = 0;
    std::string file;
};

struct TestClock {
    int paceMultiple = 0;  // 0: the display's pace; -1: as fast as frames are drawn
    std::vector<Shot> shots;  // by frame, no frame twice
    std::string error;        // why the settings were refused; "" when they were not

    // Kept from one present to the next.
    std::int64_t presents = 0;
    std::vector<Colour> pixels;  // the frame being shot; sized once
    int width = 0, height = 0;
    const Shot* pending = nullptr;  // read, to be written after its present
};

// The text of VANTRELLE_PACE and VANTRELLE_SHOTS (nullptr: unset); on a bad
// value, clock.error says why in one line.
TestClock parseTestClock(const char* pace, const char* shots);
TestClock readTestClock();

// The period of a chosen pace in nanoseconds, 0 for as fast as drawn; only
// when paceMultiple != 0.
std::int64_t pacePeriod(const TestClock& clock);

// Around each present of a window of `width` x `height` game pixels: before
// it, the back buffer is read when its frame is listed; after it, the
// picture is written. What fails is told to the player, and the game goes on.
void beforeShownFrame(TestClock& clock, Backend& backend, int width, int height);
void afterShownFrame(TestClock& clock, Backend& backend);

// An 8-bit RGB PNG of `pixels` (0x00RRGGBB, row by row), stored without
// compression: no library needed on any system.
bool writePng(const char* path, const Colour* pixels, int width, int height);

}  // namespace platform
