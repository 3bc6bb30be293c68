#include "engine/frame.h"

#include "platform/platform.h"

InputTracker inputTracker = {};

namespace {
// The order of the hold counters.
constexpr std::int32_t kButtonBits[3] = {platform::kMouseRight, platform::kMouseMiddle,
                                         platform::kMouseLeft};
}  // namespace

bool pumpFrame() {
    if (platform::present() == -1) return false;
    if (platform::clearScreen() == -1) return false;
    if (platform::processMessages() == -1) return false;
    return true;
}

void pollInput() {
    for (int i = 0; i < 3; ++i) {
        // Asked afresh per button, as the platform may handle messages in between.
        if (platform::mouseButtons() & kButtonBits[i]) {
            ++inputTracker.buttonFrames[i];
        } else {
            inputTracker.buttonFrames[i] = 0;
        }
    }
}

std::int32_t mouseButtonFrames(std::int32_t bit) {
    for (int i = 0; i < 3; ++i) {
        if (kButtonBits[i] == bit) return inputTracker.buttonFrames[i];
    }
    return 0;
}

bool mouseClicked(std::int32_t bit) { return mouseButtonFrames(bit) == 1; }
