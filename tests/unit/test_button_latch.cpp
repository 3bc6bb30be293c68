// Presses between two frame reads, as a quick click or a touchpad tap sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/button_latch.h"
#include "platform/platform.h"

namespace {

using platform::kMouseLeft;
using platform::kMouseRight;

// One frame: what the system told between the reads ("p" a press, "r" a
// release of the left button; "P", "R" of the right), what it says is held
// at the read, and what the game must read.
struct Frame {
    std::string events;
    int held;
    int reads;
};

TEST(ButtonLatch, EveryPressReadsDownForAtLeastOneFrame) {
    const int L = kMouseLeft, Rt = kMouseRight;
    const struct {
        const char* name;
        std::vector<Frame> frames;
    } cases[] = {
        {"a press and release within one frame", {{"pr", 0, L}, {"", 0, 0}, {"", 0, 0}}},
        {"a held press", {{"p", L, L}, {"", L, L}, {"r", 0, 0}}},
        {"pressed late in a frame, released in the next", {{"p", L, L}, {"r", 0, 0}}},
        {"let go and pressed again within one frame", {{"p", L, L}, {"rp", L, 0}, {"", L, L}}},
        {"two quick clicks in two frames", {{"pr", 0, L}, {"pr", 0, 0}, {"", 0, L}, {"", 0, 0}}},
        {"let go, pressed and let go again in one frame", {{"p", L, L}, {"rpr", 0, 0}, {"", 0, L},
                                                           {"", 0, 0}}},
        {"both buttons tapped together", {{"pPrR", 0, L | Rt}, {"", 0, 0}}},
        {"right tapped while left is held", {{"p", L, L}, {"PR", L, L | Rt}, {"", L, L}}},
        // A release the system reports without its press (the press went
        // to another window) changes nothing.
        {"a release alone", {{"r", 0, 0}, {"", 0, 0}}},
        // Held state the system knows without telling of a press still counts.
        {"held without a press heard", {{"", L, L}, {"", 0, 0}}},
    };
    for (const auto& c : cases) {
        platform::ButtonLatch latch;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& f = c.frames[i];
            for (const char e : f.events) {
                const int button = (e == 'p' || e == 'r') ? L : Rt;
                if (e == 'p' || e == 'P') platform::notePress(latch, button);
                if (e == 'r' || e == 'R') platform::noteRelease(latch, button);
            }
            EXPECT_EQ(platform::readButtons(latch, f.held), f.reads)
                << c.name << ", frame " << i;
        }
    }
}

}  // namespace
