// Which pixels the colour key hides, where a centred picture lands, which
// pixels a circle covers and which font a handle names: worked out once for
// every backend, so these hold for all of them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/drawing.h"
#include "platform/font_slots.h"

namespace {

using platform::Box;
using platform::PixelLayout;
using platform::SheetPixels;
using platform::TileRect;

constexpr platform::Colour kKey = 0x00FA00;

// One row: the key; the key at half alpha (still the key: only the colour
// counts); a neighbour of the key; a half-clear ordinary pixel; one wholly
// clear that is not the key.
platform::Image keyProbe() {
    platform::Image image;
    image.width = 5;
    image.height = 1;
    image.rgba = {0, 250, 0, 255, 0, 250, 0, 128, 0, 251, 0, 255, 10, 20, 30, 100, 7, 8, 9, 0};
    return image;
}

TEST(Drawing, TheColourKeyClearsExactlyItsColourInTheKeyedPixels) {
    SheetPixels pixels;
    ASSERT_TRUE(platform::splitByColourKey(keyProbe(), kKey, PixelLayout::argb, pixels));
    EXPECT_EQ(pixels.width, 5);
    EXPECT_EQ(pixels.height, 1);
    const std::vector<std::uint32_t> opaque = {0xFF00FA00, 0xFF00FA00, 0xFF00FB00, 0xFF0A141E,
                                               0xFF070809};
    const std::vector<std::uint32_t> keyed = {0, 0, 0xFF00FB00, 0x640A141E, 0x00070809};
    EXPECT_EQ(pixels.opaque, opaque) << "every pixel at full alpha, the key's too";
    EXPECT_EQ(pixels.keyed, keyed) << "the key clear, the rest with its own alpha";
}

// The browser's image data is bytes in the order red, green, blue, alpha.
TEST(Drawing, TheRgbaLayoutIsBytesInCanvasOrder) {
    SheetPixels pixels;
    ASSERT_TRUE(platform::splitByColourKey(keyProbe(), kKey, PixelLayout::rgba, pixels));
    std::vector<std::uint8_t> opaque(pixels.opaque.size() * 4);
    std::vector<std::uint8_t> keyed(pixels.keyed.size() * 4);
    std::memcpy(opaque.data(), pixels.opaque.data(), opaque.size());
    std::memcpy(keyed.data(), pixels.keyed.data(), keyed.size());
    const std::vector<std::uint8_t> expectedOpaque = {0, 250, 0, 255, 0, 250, 0, 255,
                                                      0, 251, 0, 255, 10, 20, 30, 255,
                                                      7, 8, 9, 255};
    const std::vector<std::uint8_t> expectedKeyed = {0, 0, 0, 0, 0, 0, 0, 0, 0, 251, 0, 255,
                                                     10, 20, 30, 100, 7, 8, 9, 0};
    EXPECT_EQ(opaque, expectedOpaque);
    EXPECT_EQ(keyed, expectedKeyed);
}

TEST(Drawing, ASheetWithoutAllItsPixelsSplitsIntoNothing) {
    struct Case {
        const char* what;
        int width, height;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"one byte short", 3, 2, 3 * 2 * 4 - 1},
        {"no pixels", 0, 0, 0},
        {"no width", 0, 4, 16},
        {"a negative height", 2, -2, 16},
        {"a size whose byte count wraps 32 bits", 65536, 16384, 64},
    };
    for (const Case& c : cases) {
        platform::Image image;
        image.width = c.width;
        image.height = c.height;
        image.rgba.assign(c.bytes, 9);
        SheetPixels pixels;
        pixels.width = 7;
        pixels.opaque.assign(3, 1);
        EXPECT_FALSE(platform::splitByColourKey(image, kKey, PixelLayout::argb, pixels)) << c.what;
        EXPECT_EQ(pixels.width, 0) << c.what;
        EXPECT_TRUE(pixels.opaque.empty() && pixels.keyed.empty()) << c.what;
    }
}

// Handles count 0, 1, ... in the order fonts are made; the default font
// lives in a slot of its own that no counted handle reaches.
TEST(Drawing, FontHandlesNameTheFontsMadeUnderThem) {
    platform::FontSlots<int> slots;
    EXPECT_EQ(platform::fontSlot(slots, platform::kDefaultFont), -1) << "no default yet";
    EXPECT_EQ(platform::fontSlot(slots, 0), -1) << "no font made yet";
    for (int i = 0; i < platform::kMaxFonts; ++i) {
        ASSERT_EQ(platform::addFont(slots, 100 + i), i);
    }
    EXPECT_TRUE(platform::fontSlotsFull(slots));
    EXPECT_EQ(platform::addFont(slots, 999), platform::kNoHandle) << "one past the last slot";

    platform::setDefaultFont(slots, 42);
    struct Case {
        platform::Handle handle;
        int font;  // -1: names none
    };
    const Case cases[] = {
        {0, 100},
        {platform::kMaxFonts - 1, 100 + platform::kMaxFonts - 1},
        {platform::kDefaultFont, 42},
        {platform::kDefaultSlot, -1},  // the default's slot, asked for by number
        {platform::kNoHandle, -1},
        {-3, -1},
        {INT_MAX, -1},
    };
    for (const Case& c : cases) {
        const int* font = platform::fontOf(slots, c.handle);
        EXPECT_EQ(font != nullptr ? *font : -1, c.font) << "handle " << c.handle;
    }

    platform::forgetFonts(slots);
    EXPECT_EQ(platform::fontOf(slots, 0), nullptr);
    EXPECT_EQ(platform::fontOf(slots, platform::kDefaultFont), nullptr);
    EXPECT_EQ(platform::addFont(slots, 5), 0) << "handles count from 0 again";
}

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

// Stepping along a row lands on the source pixel the division gives, from
// any first pixel (a box clipped at the left starts part way): stretched,
// shrunk, by odd ratios and not at all.
TEST(Drawing, NearestStepsLandWhereTheDivisionDoes) {
    struct Case {
        long long from, to;
    };
    const Case cases[] = {{2, 6}, {3, 7}, {48, 72}, {64, 64}, {7, 3}, {64, 5}, {1, 65536}, {65536, 1}};
    for (const Case& c : cases) {
        for (long long first : {0LL, 1LL, 5LL, c.to - 1}) {
            platform::NearestStep step = platform::nearestStepAt(first, c.from, c.to);
            for (long long t = first; t < c.to && t < first + 4096; ++t) {
                ASSERT_EQ(step.index, t * c.from / c.to)
                    << c.from << " onto " << c.to << ", from " << first << ", at " << t;
                platform::stepNearest(step);
            }
        }
    }
}

}  // namespace
