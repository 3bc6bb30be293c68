// The hold counters, driven through the recording backend's scripted mouse.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame.h"
#include "tests/support/harness.h"

namespace {

using test::L;
using test::M;
using test::R;

// A counter grows by one per poll while its button is down and drops to 0 on release; a click is
// reported only in the frame where the counter is 1. Unknown bits change nothing, even next to a
// real button.
TEST(InputTracker, CountsHoldsPerButton) {
    struct Step {
        int buttons;
        int left, right, middle;  // expected counters after the poll
        bool leftClick, rightClick, middleClick;
    };
    const std::vector<Step> steps = {
        {0, 0, 0, 0, false, false, false},
        {L, 1, 0, 0, true, false, false},            // press
        {L, 2, 0, 0, false, false, false},           // hold
        {L | R, 3, 1, 0, false, true, false},        // second button joins
        {0, 0, 0, 0, false, false, false},           // release both
        {L | R | M, 1, 1, 1, true, true, true},      // three in one frame
        {8 | 16, 0, 0, 0, false, false, false},      // unknown bits only
        {M | 8, 0, 0, 1, false, false, true},
        {M, 0, 0, 2, false, false, false},
    };
    std::vector<platform::ScriptEntry> script;
    // The last number is how many frames the entry lasts, so each step gets exactly one pump and
    // one poll.
    for (const Step& s : steps) script.push_back({s.buttons, 5, 5, 1});
    test::Harness harness(script);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(pumpFrame());
        pollInput();
        const Step& s = steps[i];
        EXPECT_EQ(mouseButtonFrames(1), s.left) << "frame " << i;
        EXPECT_EQ(mouseButtonFrames(2), s.right) << "frame " << i;
        EXPECT_EQ(mouseButtonFrames(4), s.middle) << "frame " << i;
        EXPECT_EQ(mouseClicked(1), s.leftClick) << "frame " << i;
        EXPECT_EQ(mouseClicked(2), s.rightClick) << "frame " << i;
        EXPECT_EQ(mouseClicked(4), s.middleClick) << "frame " << i;
    }
}

TEST(InputTracker, OtherBitsAreNeverButtons) {
    test::Harness harness({{L | R | M, 0, 0, 1}});
    ASSERT_TRUE(pumpFrame());
    pollInput();
    // All three buttons are down, so a lookup that merely masked the bits would answer for 3, 5,
    // 6, 7 or -1. Only a single known button bit may be counted.
    for (int bit : {0, 3, 5, 6, 7, 8, -1, 1 << 30}) {
        EXPECT_EQ(mouseButtonFrames(bit), 0) << "bit " << bit;
        EXPECT_FALSE(mouseClicked(bit)) << "bit " << bit;
    }
}

TEST(InputTracker, HeldButtonKeepsCountingAcrossScreens) {
    // One entry covers all 400 frames, so the count must not wrap or saturate before then.
    test::Harness harness({{L, 0, 0, 400}});
    for (int i = 1; i <= 400; ++i) {
        ASSERT_TRUE(pumpFrame());
        pollInput();
        ASSERT_EQ(mouseButtonFrames(L), i);
    }
}

TEST(FramePump, ReturnsFalseOnEveryCallOnceClosed) {
    test::Harness harness({{0, 0, 0, 2}});
    EXPECT_TRUE(pumpFrame());
    EXPECT_TRUE(pumpFrame());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(pumpFrame()) << "call " << i;
    EXPECT_EQ(platform::processMessages(), -1);
    // The refused calls must not add to the two frames that were pumped.
    EXPECT_EQ(harness.backend.framesPumped(), 2);
}

}  // namespace
