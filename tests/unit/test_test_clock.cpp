// The test clock's settings as a test writes them, and its pictures read back
// by the game's own PNG decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/image.h"
#include "platform/test_clock.h"

namespace {

// One row of the settings table. When accepted is false, the loop leaves multiple and shotList
// unread, so refused rows fill them with 0 and an empty list.
struct Case {
    const char* pace;   // nullptr: unset
    const char* shots;  // nullptr: unset
    bool accepted;
    // 0 when no pace is set, whether unset or empty, and -1 for "max"; otherwise the number given,
    // which the rows accept at 1 and 1000 and refuse at 0 and 1001.
    int multiple;
    std::vector<std::pair<long long, std::string>> shotList;  // sorted by frame
};

// Both settings go through one parse, so a bad one refuses the whole: "fast" beside a valid
// "120:a.png" must leave no shots. Within an entry the first colon ends the frame number, so
// 120:dir/a:b.png names the file dir/a:b.png.
TEST(TestClock, TakesAPaceAndAListOfFramesOrRefusesThem) {
    const std::vector<Case> cases = {
        {nullptr, nullptr, true, 0, {}},
        {"", "", true, 0, {}},
        {"1", nullptr, true, 1, {}},
        {"8", nullptr, true, 8, {}},
        {"1000", nullptr, true, 1000, {}},
        {"max", nullptr, true, -1, {}},
        {"0", nullptr, false, 0, {}},
        {"1001", nullptr, false, 0, {}},
        {"-2", nullptr, false, 0, {}},
        {" 2", nullptr, false, 0, {}},
        {"2x", nullptr, false, 0, {}},
        {"MAX", nullptr, false, 0, {}},
        {nullptr, "120:a.png", true, 0, {{120, "a.png"}}},
        {"max", "1900:b.png,0:first.png,120:dir/a:b.png", true, -1,
         {{0, "first.png"}, {120, "dir/a:b.png"}, {1900, "b.png"}}},
        {nullptr, "120:a.png,120:b.png", false, 0, {}},
        {nullptr, "120:a.png,", false, 0, {}},
        {nullptr, "120", false, 0, {}},
        {nullptr, "120:", false, 0, {}},
        {nullptr, ":a.png", false, 0, {}},
        {nullptr, "-1:a.png", false, 0, {}},
        {"fast", "120:a.png", false, 0, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("pace ") + (c.pace ? c.pace : "(unset)") +
                                 ", shots " + (c.shots ? c.shots : "(unset)");
        const platform::TestClock clock = platform::parseTestClock(c.pace, c.shots);
        EXPECT_EQ(clock.error.empty(), c.accepted) << name << ": " << clock.error;
        // A refusal must give its reason on a single line and keep none of the shots, even those
        // read before the bad entry, as in "120:a.png,120:b.png".
        if (!c.accepted) {
            EXPECT_EQ(clock.error.find('\n'), std::string::npos) << name << ": not one line";
            EXPECT_TRUE(clock.shots.empty()) << name;
            continue;
        }
        EXPECT_EQ(clock.paceMultiple, c.multiple) << name;
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(clock.shots.size(), c.shotList.size()) << name;
        for (std::size_t i = 0; i < c.shotList.size(); ++i) {
            EXPECT_EQ(clock.shots[i].frame, c.shotList[i].first) << name;
            EXPECT_EQ(clock.shots[i].file, c.shotList[i].second) << name;
        }
    }
    platform::TestClock three = platform::parseTestClock("3", nullptr);
    // 180 is 3 times 60, and the integer division drops the fraction, giving 5555555. "max" has
    // the multiple -1 and must come out as 0, not as a negative period.
    EXPECT_EQ(platform::pacePeriod(three), 1000000000 / 180);
    EXPECT_EQ(platform::pacePeriod(platform::parseTestClock("max", nullptr)), 0);
}

// Big enough for several of deflate's stored blocks, odd sizes so that a
// row's length or a block's end in the wrong place shows.
TEST(TestClock, PicturesDecodeToThePixelsShown) {
    // A stored block holds at most 65535 bytes. 203 by 311 is 63133 pixels, 189399 bytes at three
    // a pixel, so its data needs at least three blocks.
    for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {801, 3}, {203, 311}}) {
        const int width = size.first, height = size.second;
        std::vector<platform::Colour> pixels(static_cast<std::size_t>(width * height));
        for (int i = 0; i < width * height; ++i) {
            // The multiplier is odd, so the low 24 bits differ for every index in these pictures
            // and a shifted or swapped pixel can't match by chance. Index 1 gives 0x3779B1: red
            // 55, green 121, blue 177.
            pixels[static_cast<std::size_t>(i)] = (static_cast<platform::Colour>(i) * 2654435761U) & 0xFFFFFFU;
        }
        const std::string path = testing::TempDir() + "vantrelle_clock_" + std::to_string(width) + ".png";
        ASSERT_TRUE(platform::writePng(path.c_str(), pixels.data(), width, height)) << path;
        platform::Image image;
        ASSERT_TRUE(platform::decodePngFile(path.c_str(), image)) << width << "x" << height;
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        // Mismatches are counted and reported once, as a misplaced row could otherwise print
        // thousands of failures.
        int wrong = 0;
        for (int i = 0; i < width * height; ++i) {
            const platform::Colour c = pixels[static_cast<std::size_t>(i)];
            const std::uint8_t* p = &image.rgba[static_cast<std::size_t>(i) * 4];
            // The shift binds tighter than the mask, so each term picks one byte of the colour.
            // The decoder returns red, green, blue, alpha, and alpha must be 255 throughout.
            if (p[0] != (c >> 16 & 0xFF) || p[1] != (c >> 8 & 0xFF) || p[2] != (c & 0xFF) ||
                p[3] != 255) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << width << "x" << height << ": pixels differ after decoding";
        std::remove(path.c_str());
    }
    EXPECT_FALSE(platform::writePng("/nonexistent-folder/x.png", nullptr, 0, 0));
}

// A back buffer of one colour, the number of the frame drawn into it, read
// pixel by pixel through the default readPixels.
class OneColourBackend final : public platform::Backend {
public:
    // Stands for the whole back buffer: readPixel returns it for every coordinate, so a picture's
    // colour tells which frame was in the buffer when it was taken.
    platform::Colour drawn = 0;
    std::vector<std::string> told;
    bool open(const platform::WindowSpec&) override { return true; }
    void close() override {}
    int present() override { return 0; }
    void clear(platform::Colour) override {}
    int processMessages() override { return 0; }
    std::uint32_t randomSeed() override { return 0; }
    int mouseButtons() override { return 0; }
    void mousePosition(int& x, int& y) override { x = y = 0; }
    void addSheet(const platform::Image&, platform::Colour) override {}
    void drawImage(const platform::ImageRef&, int, int, bool) override {}
    void drawImageCentred(const platform::ImageRef&, int, int, double, bool) override {}
    void fillCircle(int, int, int, platform::Colour) override {}
    platform::Handle createFont(const char*, int, int) override { return -1; }
    bool isFont(platform::Handle) const override { return false; }
    void drawText(int, int, const char*, platform::Colour, platform::Handle) override {}
    bool readPixel(int, int, platform::Colour& out) override {
        out = drawn;
        return true;
    }
    // Keeps a copy of the text, so the test can read it after the caller's buffer is gone.
    void tellPlayer(const char* message) override { told.emplace_back(message); }
};

// A trace's frame n begins with present n; what it draws shows at present
// n + 1, and that is the picture named for frame n.
TEST(TestClock, ThePictureOfAFrameIsWhatThatFrameDrew) {
    const std::string dir = testing::TempDir();
    // Frame 7 comes after 9 to show that order in the list doesn't matter, and its folder doesn't
    // exist, so its picture can't be written.
    const std::string list = "0:" + dir + "vantrelle_f0.png,5:" + dir + "vantrelle_f5.png,9:" +
                             dir + "vantrelle_f9.png,7:/nonexistent-folder/f7.png";
    // A leftover f9 would fail the check that it was never written, and a leftover f0 or f5 could
    // pass for a new picture.
    for (const char* name : {"vantrelle_f0.png", "vantrelle_f5.png", "vantrelle_f9.png"}) {
        std::remove((dir + name).c_str());  // left by an earlier run
    }
    platform::TestClock clock = platform::parseTestClock(nullptr, list.c_str());
    ASSERT_TRUE(clock.error.empty()) << clock.error;
    OneColourBackend backend;
    // Frame 9 is drawn but its window closes before another present.
    for (int frame = 0; frame <= 9; ++frame) {
        platform::beforeShownFrame(clock, backend, 3, 2);
        platform::afterShownFrame(clock, backend);
        // Drawing comes after both calls, so pass n still sees frame n - 1's colour. Frame 5's
        // picture is therefore due in pass 6, with 0x050A0F in the buffer; taken in pass 5 it
        // would show 0x04080C.
        backend.drawn = static_cast<platform::Colour>(frame) * 0x010203U;
    }
    for (const int frame : {0, 5}) {
        const std::string path = dir + "vantrelle_f" + std::to_string(frame) + ".png";
        platform::Image image;
        ASSERT_TRUE(platform::decodePngFile(path.c_str(), image)) << "no picture of frame " << frame;
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        // The factors 1, 2 and 3 match the bytes of 0x010203, so frame 5 must read 5, 10, 15.
        // Frame numbers up to 9 keep each product within its byte.
        EXPECT_EQ(image.rgba[0], frame * 1) << "frame " << frame << " shows another frame's drawing";
        EXPECT_EQ(image.rgba[1], frame * 2);
        EXPECT_EQ(image.rgba[2], frame * 3);
        std::remove(path.c_str());
    }
    std::FILE* never = std::fopen((dir + "vantrelle_f9.png").c_str(), "rb");
    EXPECT_EQ(never, nullptr) << "a picture of a frame never shown";
    if (never != nullptr) std::fclose(never);
    // Only frame 7's failed write is told, and just once; frame 9, never shown, brings no message.
    // The assert also guards the index below.
    ASSERT_EQ(backend.told.size(), 1U);
    EXPECT_NE(backend.told[0].find("frame 7"), std::string::npos) << backend.told[0];
}

}  // namespace
