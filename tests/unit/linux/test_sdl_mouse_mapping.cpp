// The SDL window's mouse mapping when enlarged (--scale, --fullscreen).
#include <gtest/gtest.h>

#include "platform/sdl/backend.h"

namespace {

// The mouse in an enlarged window: every window pixel of a game pixel's
// block maps to that game pixel, and points beyond the picture map beyond
// the game's edges, not onto them.
TEST(SdlMouseMapping, WindowPixelsMapBackToGamePixels) {
    struct Case {
        int window, offset, factor, game;
    };
    const Case cases[] = {
        {200, 0, 2, 100}, {201, 0, 2, 100}, {800, 0, 2, 400},  // --scale 2
        {1599, 0, 2, 799}, {1600, 0, 2, 800},                  // the right edge and past it
        {-1, 0, 2, -1},   {-2, 0, 2, -1},   {-3, 0, 2, -2},    // left of the window
        {100, 100, 3, 0}, {99, 100, 3, -1}, {97, 100, 3, -1}, {96, 100, 3, -2},  // on black
        {2499, 100, 3, 799}, {2500, 100, 3, 800},
        {37, 0, 1, 37},   {-5, 0, 1, -5},  // scale 1 is the window itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::windowToGame(c.window, c.offset, c.factor), c.game)
            << "window " << c.window << ", picture at " << c.offset << " enlarged " << c.factor;
    }
}

}  // namespace
