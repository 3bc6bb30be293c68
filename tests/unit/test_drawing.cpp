// Where a centred picture lands and which pixels a circle covers: worked out
// once for every backend, so these hold for all of them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/drawing.h"

namespace {

using platform::Box;
using platform::TileRect;

constexpr int kW = 800;
constexpr int kH = 600;

TEST(Drawing, CentredBoxPlacesRoundsAndRefuses) {
    struct Case {
        const char* what;
        TileRect source;
        int x, y;
        double scale;
        bool drawn;
        Box box;
    };
    const Case cases[] = {
        {"at its own size", {0, 0, 48, 64}, 100, 200, 1.0, true, {76, 168, 48, 64}},
        {"an odd side loses the half pixel up and left", {0, 0, 5, 7}, 10, 10, 1.0, true,
         {8, 7, 5, 7}},
        {"three times as large", {16, 0, 16, 16}, 11, 12, 3.0, true, {-13, -12, 48, 48}},
        {"a half rounds away from zero", {0, 0, 5, 5}, 100, 100, 1.5, true, {96, 96, 8, 8}},
        {"one pixel still on the right edge", {0, 0, 10, 10}, 804, 300, 1.0, true,
         {799, 295, 10, 10}},
        {"just past the right edge", {0, 0, 10, 10}, 805, 300, 1.0, false, {}},
        {"just past the top", {0, 0, 10, 10}, 300, -5, 1.0, false, {}},
        {"far left, where int sums would wrap", {0, 0, 48, 64}, INT_MIN, 300, 3.0, false, {}},
        {"far right", {0, 0, 48, 64}, INT_MAX, INT_MAX, 3.0, false, {}},
        {"no scale", {0, 0, 48, 64}, 400, 300, 0.0, false, {}},
        {"a scale that is no number", {0, 0, 48, 64}, 400, 300, std::nan(""), false, {}},
        {"a side past 65536 pixels", {0, 0, 48, 64}, 400, 300, 2000.0, false, {}},
    };
    for (const Case& c : cases) {
        Box box{-1, -1, -1, -1};
        const bool drawn = platform::centredBox(c.source, c.x, c.y, c.scale, kW, kH, box);
        EXPECT_EQ(drawn, c.drawn) << c.what;
        if (!c.drawn || !drawn) continue;
        EXPECT_EQ(box.x, c.box.x) << c.what;
        EXPECT_EQ(box.y, c.box.y) << c.what;
        EXPECT_EQ(box.width, c.box.width) << c.what;
        EXPECT_EQ(box.height, c.box.height) << c.what;
    }
}

// The runs of a radius-3 circle, row by row: the pixels within the radius.
TEST(Drawing, CircleRunsCoverThePixelsWithinTheRadius) {
    const int expected[] = {0, 2, 2, 3, 2, 2, 0};
    for (int dy = -3; dy <= 3; ++dy) {
        EXPECT_EQ(platform::circleHalfWidth(3, dy), expected[dy + 3]) << "row " << dy;
    }
    EXPECT_EQ(platform::circleHalfWidth(0, 0), 0) << "a radius of 0 is one pixel";
}

TEST(Drawing, CirclesOffTheSurfaceDrawNothing) {
    EXPECT_TRUE(platform::circleTouches(-3, 0, 3, kW, kH)) << "its rightmost column is on it";
    EXPECT_FALSE(platform::circleTouches(-4, 0, 3, kW, kH));
    EXPECT_TRUE(platform::circleTouches(802, 602, 3, kW, kH));
    EXPECT_FALSE(platform::circleTouches(803, 300, 3, kW, kH));
    EXPECT_FALSE(platform::circleTouches(INT_MIN, INT_MIN, 20, kW, kH));
    EXPECT_TRUE(platform::circleTouches(INT_MAX, 300, INT_MAX, kW, kH))
        << "a huge radius reaches the surface from far away, without overflowing";
    EXPECT_FALSE(platform::circleTouches(400, 300, -1, kW, kH)) << "a negative radius";
}

}  // namespace
