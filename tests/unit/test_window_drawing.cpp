// The window backend's drawing, read back from its back buffer: the same
// expected pixels for the SDL window on Linux and the Win32 one on Windows.
// And its buttons: a click shorter than a frame still counts, and Enter and
// Space press the middle one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/game.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "tests/support/png_writer.h"
#include "tests/support/window_backend.h"

namespace {

using platform::Colour;

class WindowDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = test::makeWindowBackend();
        platform::useBackend(backend_.get());
        platform::resetPlatform();
        platform::setCaption("drawing test");
        platform::setGraphicsMode(200, 200, 32, 60);
        ASSERT_EQ(platform::initialise(), 0);
        platform::setBackgroundColour(128, 128, 128);
        platform::setTransparentColour(0, 250, 0);
    }
    void TearDown() override {
        platform::shutdown();
        platform::useBackend(nullptr);
        test::windowBackendDone();
    }

    Colour at(int x, int y) {
        Colour c = 0xdeadbeef;
        EXPECT_TRUE(backend_->readPixel(x, y, c)) << x << "," << y;
        return c;
    }

    std::unique_ptr<platform::Backend> backend_;
};

constexpr Colour kGrey = 0x808080;

// Row 0: the key, its neighbours one step off; row 1: an ordinary colour.
std::vector<std::uint8_t> keyProbe() {
    return {0, 250, 0, 0, 251, 0, 1, 250, 0, 0, 250, 1,
            10, 20, 30, 0, 250, 0, 200, 100, 50, 0, 249, 0};
}

TEST_F(WindowDrawing, ColourKeyHidesExactlyTheKeyAndOnlyWhenAsked) {
    const test::ScratchFile scratch("key.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 4, 2, keyProbe()));
    const platform::Handle image = platform::loadImage(path.c_str());
    ASSERT_NE(image, platform::kNoHandle);

    platform::clearScreen();
    platform::drawImage(10, 10, image, true);
    platform::drawImage(10, 20, image, false);
    struct Case {
        int x, y;
        Colour expected;
        const char* what;
    };
    const Case cases[] = {
        {10, 10, kGrey, "key pixel, transparency on"},
        {11, 10, 0x00fb00, "(0,251,0) is drawn"},
        {12, 10, 0x01fa00, "(1,250,0) is drawn"},
        {13, 10, 0x00fa01, "(0,250,1) is drawn"},
        {10, 11, 0x0a141e, "ordinary colour"},
        {11, 11, kGrey, "key pixel in the second row"},
        {13, 11, 0x00f900, "(0,249,0) is drawn"},
        {10, 20, 0x00fa00, "key pixel, transparency off"},
        {11, 21, 0x00fa00, "second key pixel, transparency off"},
        {14, 10, kGrey, "right of the image"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.what;
}

TEST_F(WindowDrawing, TilesAreCutAndPlacedAsTheSheetSays) {
    // 3 x 2 cut into 2 x 2 tiles: the second tile is one pixel narrower.
    const test::ScratchFile scratch("tiles.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 3, 2,
                               {255, 0, 0, 0, 0, 255, 0, 255, 255,
                                0, 0, 255, 255, 0, 0, 255, 255, 0}));
    platform::Handle tiles[2] = {};
    ASSERT_EQ(platform::loadTileSheet(path.c_str(), 2, 2, 1, 2, 2, tiles), 0);

    platform::clearScreen();
    platform::drawImage(50, 50, tiles[1], true);
    EXPECT_EQ(at(50, 50), 0x00ffffU);
    EXPECT_EQ(at(50, 51), 0xffff00U);
    EXPECT_EQ(at(51, 50), kGrey) << "the clipped tile is one pixel wide";

    // Centred at scale 3: a 2 x 2 tile becomes 6 x 6 about the point.
    platform::drawImageCentred(100, 100, 3.0, tiles[0], true);
    EXPECT_EQ(at(97, 97), 0xff0000U) << "top-left corner at x - 3";
    EXPECT_EQ(at(99, 99), 0xff0000U);
    EXPECT_EQ(at(100, 99), 0x0000ffU);
    EXPECT_EQ(at(102, 102), 0xff0000U);
    EXPECT_EQ(at(96, 97), kGrey);
    EXPECT_EQ(at(103, 97), kGrey);

    // The float form truncates toward zero.
    platform::clearScreen();
    platform::drawImageCentredF(20.9f, 20.9f, 1.0, tiles[0], true);
    EXPECT_EQ(at(19, 19), 0xff0000U);
    EXPECT_EQ(at(20, 19), 0x0000ffU);
    EXPECT_EQ(at(21, 21), kGrey);
}

TEST_F(WindowDrawing, SheetWhoseTileCornerLiesOutsideFailsWhole) {
    const test::ScratchFile scratch("small.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 3, 2, std::vector<std::uint8_t>(18, 77)));
    platform::Handle tiles[3] = {1, 2, 3};
    EXPECT_EQ(platform::loadTileSheet(path.c_str(), 3, 3, 1, 2, 2, tiles), -1);
    for (platform::Handle h : tiles) EXPECT_EQ(h, platform::kNoHandle);
    platform::clearScreen();
    EXPECT_EQ(platform::drawImage(0, 0, tiles[0], true), -1);
    EXPECT_EQ(at(0, 0), kGrey);
}

TEST_F(WindowDrawing, FilledCircleCoversItsRadius) {
    platform::clearScreen();
    platform::drawFilledCircle(100, 100, 10, platform::colourOf(0, 0, 0));
    EXPECT_EQ(at(100, 100), 0U);
    EXPECT_EQ(at(110, 100), 0U);
    EXPECT_EQ(at(100, 90), 0U);
    EXPECT_EQ(at(111, 100), kGrey);
    EXPECT_EQ(at(108, 108), kGrey);
}

// Scripted positions reach the ends of int's range; what lies far off the
// window draws nothing and overflows nothing, what overlaps an edge is cut.
TEST_F(WindowDrawing, SpritesAndCirclesFarOffTheWindowDrawNothing) {
    const test::ScratchFile scratch("red.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 4, 4, std::vector<std::uint8_t>(4 * 4 * 3, 200)));
    const platform::Handle image = platform::loadImage(path.c_str());
    ASSERT_NE(image, platform::kNoHandle);
    constexpr int kMax = 2147483647, kMin = -2147483647 - 1;
    const Colour black = platform::colourOf(0, 0, 0);
    platform::clearScreen();
    for (int x : {kMin, kMin + 1, kMax - 1, kMax}) {
        for (int y : {kMin, 100, kMax}) {
            platform::drawImageCentred(x, y, 3.0, image, true);
            platform::drawImageCentredF(static_cast<float>(x), static_cast<float>(y), 1.0, image,
                                        true);
            platform::drawFilledCircle(x, y, 10, black);
        }
    }
    for (int x = 0; x < 200; x += 7) {
        for (int y = 0; y < 200; y += 7) ASSERT_EQ(at(x, y), kGrey) << x << "," << y;
    }
    // Half off the left edge: the right half still shows.
    platform::drawImageCentred(0, 50, 1.0, image, true);
    platform::drawFilledCircle(-5, 150, 10, black);
    EXPECT_EQ(at(0, 50), 0xc8c8c8U);
    EXPECT_EQ(at(2, 50), kGrey);
    EXPECT_EQ(at(4, 150), 0U);
    EXPECT_EQ(at(6, 150), kGrey);
}

TEST_F(WindowDrawing, TextIsDrawnInItsColourFromTheTopLeft) {
    const platform::Handle font = platform::createFont(kGameFontFace, 40, 1);
    ASSERT_NE(font, platform::kNoHandle);
    platform::clearScreen();
    platform::drawText(20, 30, "設", platform::colourOf(150, 0, 0), font);
    int red = 0, other = 0, minY = 1000, maxY = -1;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Colour c = at(x, y);
            if (c == 0x960000U) {
                ++red;
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                EXPECT_GE(x, 20);
                EXPECT_LT(x, 60);
            } else if (c != kGrey) {
                ++other;
            }
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0) << "glyphs are drawn without anti-aliasing";
    EXPECT_GE(minY, 30);
    EXPECT_LT(maxY, 70) << "a 40-pixel character stays within its 40-pixel box";
}

// A press and its release both delivered between two frames, as a quick
// click or a touchpad tap sends them: one frame reads the button down, the
// next reads it up, so the game sees exactly one click.
TEST_F(WindowDrawing, QuickClickReadsDownForExactlyOneFrame) {
    for (const int button : {platform::kMouseLeft, platform::kMouseRight, platform::kMouseMiddle}) {
        test::sendQuickClick(button);
        EXPECT_EQ(backend_->mouseButtons(), button) << "button " << button << ", first read";
        EXPECT_EQ(backend_->mouseButtons(), 0) << "button " << button << ", second read";
        EXPECT_EQ(backend_->mouseButtons(), 0) << "button " << button << ", third read";
    }
}

// Enter (either one) and Space are a middle button for players whose mouse
// has none. Each step sends key events, then reads the buttons once, as a
// frame does.
TEST_F(WindowDrawing, EnterAndSpacePressTheMiddleButton) {
    using test::Key;
    constexpr int M = platform::kMouseMiddle;
    struct Step {
        std::vector<std::pair<Key, bool>> keys;  // (key, down)
        int reads;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"Enter tapped within a frame", {{{{Key::Enter, true}, {Key::Enter, false}}, M}, {{}, 0}}},
        {"the keypad's Enter tapped", {{{{Key::KeypadEnter, true}, {Key::KeypadEnter, false}}, M},
                                       {{}, 0}}},
        {"Space held, then let go", {{{{Key::Space, true}}, M}, {{}, M}, {{{Key::Space, false}}, 0}}},
        {"a held key's repeats", {{{{Key::Enter, true}}, M}, {{{Key::Enter, true}}, M},
                                  {{{Key::Enter, false}}, 0}, {{}, 0}}},
        // One middle button: the second key neither presses it again nor
        // lets it go while the first is down.
        {"Space tapped while Enter is held", {{{{Key::Enter, true}}, M},
                                              {{{Key::Space, true}, {Key::Space, false}}, M},
                                              {{{Key::Enter, false}}, 0}}},
        {"Enter tapped twice within a frame", {{{{Key::Enter, true}, {Key::Enter, false},
                                                 {Key::Enter, true}, {Key::Enter, false}}, M},
                                               {{}, 0}}},
        {"Escape", {{{{Key::Escape, true}, {Key::Escape, false}}, 0}, {{}, 0}}},
    };
    for (const auto& c : cases) {
        backend_->mouseButtons();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            for (const auto& [key, down] : c.steps[i].keys) test::sendKey(key, down);
            EXPECT_EQ(backend_->mouseButtons(), c.steps[i].reads) << c.name << ", read " << i + 1;
        }
    }
}

}  // namespace
