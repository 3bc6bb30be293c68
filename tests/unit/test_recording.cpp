// The recording backend is the contract other tools read: script lines in,
// one frame per pump, the quit state when the script runs out, trace lines out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/frame.h"
#include "platform/file_store.h"
#include "platform/platform.h"
#include "platform/recording/backend.h"
#include "tests/support/harness.h"
#include "tests/support/scratch_folder.h"

namespace {

using platform::ScriptEntry;

// Follows a mouse script from text to trace. The earlier tests call the parser, the file reader
// and the line formatter directly on small hand-made inputs. The later ones build a harness from
// script entries, drive it with pumpFrame and the platform calls, and compare the lines it
// collected. The entry in force changes only with a pump, so the order of pumps and queries
// matters there.
TEST(Script, ParsesLinesCommentsAndCounts) {
    std::vector<ScriptEntry> script;
    std::string error;
    // Mixes what the parser must skip or tolerate: comments with and without indentation, a blank
    // line, leading spaces and a CRLF ending. The zero-count line leaves no entry, so script[2] is
    // the line starting with 7.
    ASSERT_TRUE(platform::parseScript("# header\n\n1 10 20\n  2 -5 900 3\r\n4 0 0 0\n   # x\n7 1 2 1\n",
                                      script, error))
        << error;
    ASSERT_EQ(script.size(), 3U);  // a COUNT of 0 lasts no frame
    EXPECT_EQ(script[0].buttons, 1);
    EXPECT_EQ(script[0].x, 10);
    EXPECT_EQ(script[0].y, 20);
    // The line has no fourth field, and a missing count means one frame.
    EXPECT_EQ(script[0].count, 1);
    EXPECT_EQ(script[1].buttons, 2);
    EXPECT_EQ(script[1].x, -5);
    EXPECT_EQ(script[1].y, 900);
    EXPECT_EQ(script[1].count, 3);
    EXPECT_EQ(script[2].buttons, 7);
}

TEST(Script, ReadsSignsAndAnyWhiteSpaceBetweenFields) {
    std::vector<ScriptEntry> script;
    std::string error;
    // The second line has no newline at its end and must still be read. Its coordinates are the
    // two ends of the 32-bit range.
    ASSERT_TRUE(platform::parseScript("+1\t-2 \v+3\f +4 \n0 -2147483648 2147483647", script, error))
        << error;
    ASSERT_EQ(script.size(), 2U);
    EXPECT_EQ(script[0].buttons, 1);
    EXPECT_EQ(script[0].x, -2);
    EXPECT_EQ(script[0].y, 3);
    EXPECT_EQ(script[0].count, 4);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int constant.
    EXPECT_EQ(script[1].x, -2147483647 - 1);
    EXPECT_EQ(script[1].y, 2147483647);
    EXPECT_EQ(script[1].count, 1);
}

TEST(Script, RejectsMalformedLinesNamingThem) {
    const char* bad[] = {
        "1 2\n",            // missing Y
        "1 2 3 4 5\n",      // extra field
        "a 2 3\n",          // not a number
        "1 2 3 -1\n",       // negative count
        "1 2 3 x\n",        // bad count
        "-1 2 3\n",         // negative buttons
        "1 99999999999 3\n",  // beyond 32 bits
        "1 2 99999999999999999999\n",    // beyond 64 bits
        "1 2 3 99999999999999999999\n",  // a count beyond 64 bits
        "1 2 3x\n",         // trailing letters
        "1 2 3 4x\n",
        "1 2 3 0x4\n",      // decimal only
        "1 + 3\n",          // a sign alone
    };
    for (const char* text : bad) {
        std::vector<ScriptEntry> script;
        std::string error;
        // A good line goes first, so the error must give the number of the bad line, counted from
        // 1, and not just name the first line.
        EXPECT_FALSE(platform::parseScript(std::string("0 0 0\n") + text, script, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << text << " gave: " << error;
    }
}

TEST(Script, RefusesFramesThatAddUpPastTheLimit) {
    const std::string limit = std::to_string(platform::kMaxScriptFrames);
    const std::string half = std::to_string(platform::kMaxScriptFrames / 2);
    struct Case {
        std::string text;
        bool accepted;
        const char* badLine;  // named in the error when refused
    };
    const Case cases[] = {
        {"0 0 0 " + limit + "\n", true, nullptr},
        {"0 0 0 " + half + "\n1 0 0 " + half + "\n", true, nullptr},
        {"0 0 0 " + limit + "\n1 0 0\n", false, "line 2"},
        // Four times 2^62 wraps a 64-bit sum to 0: an empty script.
        {"0 0 0 4611686018427387904\n", false, "line 1"},
        {std::string("0 0 0 1\n") + "0 0 0 " + std::to_string(platform::kMaxScriptFrames - 1) +
             "\n# fine so far\n0 0 0 1\n",
         false, "line 4"},
        {"0 0 0 9223372036854775807\n", false, "line 1"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptEntry> script;
        std::string error;
        EXPECT_EQ(platform::parseScript(c.text, script, error), c.accepted) << c.text;
        // Accepted cases hold a null badLine, which must not reach find.
        if (c.badLine != nullptr) {
            EXPECT_NE(error.find(c.badLine), std::string::npos) << c.text << " gave: " << error;
        }
    }
}

// Binary mode keeps CRLF and zero bytes as given, so sizes on disk match the string on every
// system. A failed open returns from this helper only; the calling test carries on.
void writeFile(const char* name, const std::string& bytes) {
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    EXPECT_EQ(std::fclose(file), 0);
}

// Scripts and recordings are read whole by the file store, on every system.
TEST(ScriptFile, OnlyARegularFileWithinTheLimitIsReadWhole) {
    test::ScratchFolder scratch;
    // The explicit length is needed because the literal contains a zero byte, where the plain
    // constructor would stop. It also cuts the text after the 4: five characters, CRLF, the zero
    // byte, a space and the 4 make ten.
    const std::string ten("1 2 3\r\n\0 4 5", 10);
    writeFile("ten.txt", ten);
    writeFile("eleven.txt", "0 0 0\n1 1 1");
    writeFile("empty.txt", "");
    std::filesystem::create_directory("folder");
    struct Case {
        const char* name;
        bool read;
        std::string textOrError;  // what was read, or how the reason starts ("": any)
    };
    const Case cases[] = {
        {"ten.txt", true, ten},
        {"empty.txt", true, ""},
        {"eleven.txt", false, "larger than 10 bytes"},
        {"missing.txt", false, "cannot read it"},
        {"folder", false, ""},
    };
    for (const Case& c : cases) {
        // Starting with old content shows that a successful read replaces it, which matters most
        // for the empty file.
        std::string text = "left over", error;
        // The limit of 10 is inclusive, so ten.txt just fits and eleven.txt is one byte over.
        EXPECT_EQ(platform::readWholeFile(c.name, 10, text, error), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(text, c.textOrError) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(error.rfind(c.textOrError, 0), 0U) << c.name << ": " << error;
        }
    }
}

TEST(Trace, FormatsEachRecordKind) {
    platform::Record frame;
    frame.type = 'F';
    frame.frame = 17;
    EXPECT_EQ(platform::traceLine(frame), "F 17");

    platform::Record image;
    image.type = 'I';
    image.file = "Ballet.png";
    image.tile = 0;
    image.centred = true;
    image.x = -3;
    image.y = 40;
    image.scale = 3.0;
    image.transparent = true;
    EXPECT_EQ(platform::traceLine(image), "I Ballet.png 0 c -3 40 3 1");
    image.file = "Select.png";
    image.tile = -1;
    image.centred = false;
    image.scale = 1.0;
    image.transparent = false;
    // The same record is reused, so x and y carry over. Tile -1 prints as a dash, an uncentred
    // image as tl, and a whole-number scale without decimals.
    EXPECT_EQ(platform::traceLine(image), "I Select.png - tl -3 40 1 0");

    platform::Record text;
    text.type = 'T';
    text.font = "default";
    text.x = 10;
    text.y = 200;
    text.red = 150;
    text.text = "Money   5000 はい";
    // Only red is set; green and blue print as 0 from the record's defaults. The text comes last
    // and keeps its spaces, so a reader must not split the line on every blank.
    EXPECT_EQ(platform::traceLine(text), "T default 10 200 150 0 0 Money   5000 はい");

    platform::Record circle;
    circle.type = 'C';
    circle.x = 5;
    circle.y = 6;
    circle.radius = 10;
    circle.filled = true;
    EXPECT_EQ(platform::traceLine(circle), "C 5 6 10 0 0 0 1");
}

TEST(RecordingBackend, FrameKSeesEntryKAndClosesAfterTheLastPump) {
    test::Harness harness({{1, 10, 11, 2}, {4, -7, 900, 1}});
    int x = -1, y = -1;
    // Before the first pump nothing is held.
    EXPECT_EQ(platform::mouseButtons(), 0);
    EXPECT_EQ(platform::processMessages(), 0);

    // The first entry has a count of 2, so it covers frames 0 and 1, and the second entry starts
    // at frame 2.
    const int expected[3][3] = {{1, 10, 11}, {1, 10, 11}, {4, -7, 900}};
    for (int k = 0; k < 3; ++k) {
        // The pump for the last scripted frame must still succeed, or a loop built on pumpFrame
        // would never handle that frame's input.
        ASSERT_TRUE(pumpFrame()) << "frame " << k;
        platform::mousePosition(&x, &y);
        EXPECT_EQ(platform::mouseButtons(), expected[k][0]) << "frame " << k;
        EXPECT_EQ(x, expected[k][1]) << "frame " << k;
        EXPECT_EQ(y, expected[k][2]) << "frame " << k;
    }
    // The window counts as closed once the last frame's pump has returned.
    EXPECT_EQ(platform::processMessages(), -1);
    EXPECT_EQ(platform::present(), -1);
    EXPECT_FALSE(pumpFrame());

    // Draws are still recorded after the close.
    platform::drawFilledCircle(1, 2, 3, platform::colourOf(0, 0, 0));
    // The refused pump and the direct present call leave no F 3 behind; only the circle follows F
    // 2.
    EXPECT_EQ(harness.lines(), (std::vector<std::string>{"F 0", "F 1", "F 2", "C 1 2 3 0 0 0 1"}));
}

// With no entries there is no frame to wait for, so the quit state holds before any pump.
TEST(RecordingBackend, EmptyScriptIsClosedAtOnce) {
    test::Harness harness({});
    EXPECT_EQ(platform::processMessages(), -1);
    EXPECT_FALSE(pumpFrame());
    EXPECT_TRUE(harness.lines().empty());
}

TEST(RecordingBackend, RecordsOnlyDrawsThatNameSomething) {
    test::Harness harness({{0, 0, 0, 1}});
    const platform::Handle font = platform::createFont(kGameFontFace, 40, 1);
    const platform::Colour black = platform::colourOf(0, 0, 0);
    // This draw and the next three must leave no trace: no image, an image handle not obtained
    // here, no font, and an empty string.
    platform::drawImage(0, 0, platform::kNoHandle, true);
    platform::drawImage(0, 0, 12345, true);
    platform::drawText(0, 0, "x", black, platform::kNoHandle);
    platform::drawText(0, 0, "", black, font);
    // The widths are minimums: 7 is padded to three places, while 123456 keeps all six digits in a
    // field of five.
    platform::drawFormattedTextWithFont(3, 4, black, font, "ES %3d,Money%5d", 7, 123456);
    // Colour parts are clamped to 0..255, so 300 becomes 255 and -4 becomes 0, while the negative
    // x is kept.
    platform::drawFormattedText(-30, 150, platform::colourOf(300, -4, 128), "%d", -5);
    EXPECT_EQ(harness.lines(), (std::vector<std::string>{"T 40 3 4 0 0 0 ES   7,Money123456",
                                                         "T default -30 150 255 0 128 -5"}));
}

}  // namespace
