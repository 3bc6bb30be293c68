// The high-score table: the merge rule, and the message and table screens
// through the recording backend with score.dat in a scratch folder. How the
// file itself is kept safe on disk is in test_score_file_posix.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "scores/high_scores.h"
#include "scores/ranking.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/score_bytes.h"
#include "tests/support/score_screens.h"

namespace {

using test::Bytes;
using test::bytesOf;
using test::clickThrough;
using test::entries;
using test::kCorrupted;
using test::kNewScore;
using test::kOneKillTable;
using test::kWriteError;
using test::L;
using test::makeFonts;
using test::readFile;
using test::ScratchFolder;
using test::tableOf;
using test::textLinesIn;
using test::writeFile;
namespace fs = std::filesystem;

// Checks the high-score table twice over: insertScore is run on plain tables in memory, then
// showHighScores is driven by scripted clicks and judged by the text it drew and the bytes it left
// on disk. The screen tests share one order of set-up: scratch folder, any score.dat the case
// wants, harness with its click script, fonts, and only then the call. Frame numbers in the
// expectations follow from the script, since clickThrough spends two frames on each screen. The
// last tests repeat this for a watched run, which must draw the same and store nothing.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Flattens a table into one string such as "(10,0,11)(8,0,12)...", so a single comparison covers
// all rows with their reserved words, and a failure prints both tables in full.
std::string describe(const ScoreTable& t) {
    std::string s;
    for (int i = 0; i < kScoreRows; ++i) {
        s += "(" + std::to_string(t.enemiesSlain[i]) + "," + std::to_string(t.money[i]) + "," +
             std::to_string(t.reserved[i]) + ")";
    }
    return s;
}

// ---------------------------------------------------------------- merge rule

TEST(InsertScore, PutsTheRowInFrontOfTheFirstRowItStrictlyBeats) {
    // A row's score is enemies x 100 + money. The reserved words 11 to 15 differ so that each row
    // can be recognised after it has moved.
    const ScoreTable ordered = tableOf(
        {{10, 0, 11}, {8, 0, 12}, {6, 0, 13}, {4, 0, 14}, {2, 0, 15}});  // 1000 800 600 400 200
    struct Case {
        const char* what;
        // Rows left out of a table are zero, and a zero row scores 0, so any positive score beats
        // it.
        ScoreTable before;
        std::int32_t enemies, money;
        ScoreTable after;
    };
    // Two traces. 5 enemies score 500, which beats row 3 (400) but not row 2 (600), so the new row
    // lands at 3, the 400 row moves to 4 and the 200 row falls off. In the unsorted table 500
    // first beats row 1 (100) and goes there, and the last row is dropped although its 700 is
    // higher. 21474837 enemies make 2147483700, just over 2147483647; a 32-bit sum would turn
    // negative and lose to 5000.
    const Case cases[] = {
        {"empty table", {}, 3, 50, tableOf({{3, 50, 0}})},
        {"zero does not beat zero", {}, 0, 0, {}},
        {"beats row 3 but not row 2; reserved words move with their rows", ordered, 5, 0,
         tableOf({{10, 0, 11}, {8, 0, 12}, {6, 0, 13}, {5, 0, 0}, {4, 0, 14}})},
        {"beats every row", ordered, 0, 1001,
         tableOf({{0, 1001, 0}, {10, 0, 11}, {8, 0, 12}, {6, 0, 13}, {4, 0, 14}})},
        {"below all", ordered, 1, 99, ordered},
        {"equal to the last row", ordered, 0, 200, ordered},
        {"equal scores go below every equal row",
         tableOf({{5, 0, 1}, {2, 100, 2}, {3, 0, 3}, {1, 0, 4}, {0, 0, 5}}), 0, 300,
         tableOf({{5, 0, 1}, {2, 100, 2}, {3, 0, 3}, {0, 300, 0}, {1, 0, 4}})},
        {"unsorted: in front of the first row beaten, counted from row 0",
         tableOf({{9, 0, 1}, {1, 0, 2}, {8, 0, 3}, {0, 50, 4}, {7, 0, 5}}), 5, 0,
         tableOf({{9, 0, 1}, {5, 0, 0}, {1, 0, 2}, {8, 0, 3}, {0, 50, 4}})},
        {"a row whose score passes 2^31 is not beaten by a small score",
         tableOf({{21474837, 0, 1}}), 0, 5000, tableOf({{21474837, 0, 1}, {0, 5000, 0}})},
        {"enemies x 100 below -2^31 loses to zero (wraps to 0 in 32 bits)",
         tableOf({{kMin, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}}), 0, 0,
         tableOf({{0, 0, 0}, {kMin, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}})},
        {"money near 2^31 plus enemies still ranks by the true value",
         tableOf({{0, kMax, 1}, {0, 0, 2}}), 1, kMax,
         tableOf({{1, kMax, 0}, {0, kMax, 1}, {0, 0, 2}})},
        {"the largest new score beats a huge row",
         tableOf({{kMax, kMax - 1, 1}, {kMin, kMin, 2}}), kMax, kMax,
         tableOf({{kMax, kMax, 0}, {kMax, kMax - 1, 1}, {kMin, kMin, 2}})},
        {"the smallest new score enters nowhere", tableOf({{kMin, kMin + 1, 1}}), kMin, kMin,
         tableOf({{kMin, kMin + 1, 1}})},
    };
    for (const Case& c : cases) {
        ScoreTable t = c.before;
        // The insertion changes the table in place, hence the copy of the case's starting table.
        // The new row's reserved word is expected to be 0.
        insertScore(t, c.enemies, c.money);
        EXPECT_EQ(describe(t), describe(c.after)) << c.what;
    }
}

// ------------------------------------------------------- screens and the file


TEST(HighScores, FirstRunShowsTheMessageThenCreatesTheFile) {
    ScratchFolder folder;
    // Two clicks, one to close the message and one to close the table, at two frames each: frames
    // 0 and 1 show the message, 2 and 3 the table.
    test::Harness h(clickThrough(2));
    makeFonts();
    showHighScores(2, 300);

    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(textLinesIn(h, 0),
              (std::vector<std::string>{"T default 200 300 0 0 0 " + kCorrupted}));
    // The five rows stand 80 pixels apart from y = 120. The new score, 2 x 100 + 300 = 500, beats
    // the zero in row 0, so the congratulation follows as a sixth line.
    EXPECT_EQ(textLinesIn(h, 2), (std::vector<std::string>{
                                     "T 40 150 120 0 0 0 ES   2,Money  300",
                                     "T 40 150 200 0 0 0 ES   0,Money    0",
                                     "T 40 150 280 0 0 0 ES   0,Money    0",
                                     "T 40 150 360 0 0 0 ES   0,Money    0",
                                     "T 40 150 440 0 0 0 ES   0,Money    0",
                                     "T 40 80 530 0 0 0 " + kNewScore,
                                 }));
    EXPECT_EQ(textLinesIn(h, 3), textLinesIn(h, 2));
    EXPECT_EQ(h.backend.framesPumped(), 4);
    // The file holds the merged table, new row included, with the reserved word as 0.
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{2, 300, 0}})));
    // The folder is listed as a whole, so a temporary file left behind by the save would fail
    // here.
    EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"}));
}

// The bytes of the file are laid over a zeroed table, so a short file is not an error: whatever it
// lacks reads as zero. Only a missing or unreadable file brings up the message.
TEST(HighScores, ReadsAsMuchOfTheFileAsThereIsOverZeros) {
    const ScoreTable full = tableOf({{9, 900, 0x01020304},
                                     {7, 700, 5},
                                     {5, 500, 6},
                                     {3, 300, 7},
                                     {1, 100, 0x11223344}});
    const Bytes fullBytes = bytesOf(full);
    const ScoreTable huge = tableOf({{21474837, 0, 1},
                                     {21474837, 0, 2},
                                     {21474837, 0, 3},
                                     {21474837, 0, 4},
                                     {21474837, 0, 5}});
    ScoreTable cut59 = full;
    // The table takes 60 bytes: five rows of three 4-byte words. Words are stored low byte first,
    // so cutting the 60th byte removes the top byte of the last one and 0x11223344 reads as
    // 0x00223344.
    cut59.reserved[4] = 0x00223344;
    Bytes with70 = fullBytes;
    // The filler is not zero, so surplus bytes that found their way into the table or back into
    // the file would show.
    for (int i = 0; i < 10; ++i) with70.push_back(0xAB);

    struct Case {
        const char* what;
        Bytes file;
        std::int32_t enemies, money;
        ScoreTable shown;  // after the merge; also what is stored
        bool congratulation;
        std::string fourthRow;  // as the screen shows it
    };
    // In the 60-byte case the rows score 1800, 1400, 1000, 600 and 200. The new 4 x 100 + 300 =
    // 700 goes in front of the 600, and the 200 row falls off together with its reserved word.
    const Case cases[] = {
        {"0 bytes: the default table; 0 does not enter", {}, 0, 0, {}, false,
         "ES   0,Money    0"},
        {"1 byte: the low byte of the first word", {0x07}, 0, 0, tableOf({{7, 0, 0}}), false,
         "ES   0,Money    0"},
        {"59 bytes: the last word lacks its top byte",
         Bytes(fullBytes.begin(), fullBytes.begin() + 59), 0, 0, cut59, false,
         "ES   3,Money  300"},
        {"60 bytes", fullBytes, 4, 300,
         tableOf({{9, 900, 0x01020304}, {7, 700, 5}, {5, 500, 6}, {4, 300, 0}, {3, 300, 7}}),
         true, "ES   4,Money  300"},
        {"70 bytes: the surplus is ignored and dropped", with70, 0, 0, full, false,
         "ES   3,Money  300"},
        {"rows past 2^31 are not beaten by a small score", bytesOf(huge), 0, 5000, huge,
         false, "ES 21474837,Money    0"},
    };
    for (const Case& c : cases) {
        // Folder and harness are made anew for each case, so no case sees the file or the records
        // of the one before.
        ScratchFolder folder;
        writeFile("score.dat", c.file);
        test::Harness h(clickThrough(1));
        makeFonts();
        showHighScores(c.enemies, c.money);
        EXPECT_TRUE(h.framesShowing(kCorrupted).empty()) << c.what;
        const std::vector<std::string> lines = textLinesIn(h, 0);
        // Five rows, plus the congratulation when the score entered. It must be an ASSERT, because
        // lines[3] is read next.
        ASSERT_EQ(lines.size(), c.congratulation ? 6U : 5U) << c.what;
        EXPECT_EQ(lines[3], "T 40 150 360 0 0 0 " + c.fourthRow) << c.what;
        // The table is written back even when the new score did not enter, so a file of 0, 1 or 59
        // bytes comes out at the full 60.
        EXPECT_EQ(readFile("score.dat"), bytesOf(c.shown)) << c.what;
        EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
    }
}

TEST(HighScores, ClickThatClosesTheMessageDoesNotCloseTheTable) {
    ScratchFolder folder;
    // Each entry is buttons, x, y and a number of frames. The left button is up in frame 0, down
    // in 1 to 3, up in 4, down in 5. The press in frame 1 closes the message; being still held in
    // 2 and 3 must not count as a click on the table.
    test::Harness h({{0, 0, 0, 1}, {L, 0, 0, 3}, {0, 0, 0, 1}, {L, 0, 0, 1}, {0, 0, 0, 5}});
    makeFonts();
    showHighScores(1, 0);
    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    // Held on from the message, released, then pressed anew in frame 5.
    EXPECT_EQ(h.framesShowing("ES   1,Money    0"), (std::set<std::int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(h.backend.framesPumped(), 6);
}

TEST(HighScores, DirectoryNamedScoreDatIsLeftAlone) {
    ScratchFolder folder;
    // A folder under that name can be neither read nor written as a file, so both the message and
    // the write error must appear before the table does.
    ASSERT_EQ(mkdir("score.dat", 0755), 0);
    // A file inside shows whether the folder was emptied or replaced on the way.
    writeFile("score.dat/keep", {1, 2, 3});
    test::Harness h(clickThrough(3));
    makeFonts();
    showHighScores(1, 0);
    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(h.framesShowing(kWriteError), (std::set<std::int64_t>{2, 3}));
    EXPECT_EQ(textLinesIn(h, 4), kOneKillTable);
    EXPECT_TRUE(fs::is_directory("score.dat"));
    EXPECT_EQ(readFile("score.dat/keep"), (Bytes{1, 2, 3}));
    EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"}));
}

// Watching someone's run shows the table the player would have seen had it
// been played here, frame for frame, and never touches score.dat.
TEST(HighScores, AWatchedRunIsDrawnAsIfPlayedButNeverStored) {
    struct Case {
        const char* what;
        bool present;
        Bytes file;
        std::int32_t enemies, money;
        bool congratulation;
    };
    const Case cases[] = {
        {"two rows, the watched run beats one", true, bytesOf(tableOf({{9, 0, 0}, {2, 0, 0}})),
         5, 0, true},
        {"two rows, the watched run beats none", true,
         bytesOf(tableOf({{9, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}})), 1, 0,
         false},
        {"no score.dat: it stays absent", false, {}, 3, 50, true},
        {"a short file is not filled out", true, Bytes{0x07}, 8, 0, true},
    };
    for (const Case& c : cases) {
        // Outlives the inner block, which takes its harness and folder with it. The watched run
        // then starts from the same file contents as the played one, not from what the played one
        // stored.
        std::vector<std::string> played;
        {
            ScratchFolder folder;
            if (c.present) writeFile("score.dat", c.file);
            test::Harness h(clickThrough(2));
            makeFonts();
            showHighScores(c.enemies, c.money, PlayedBy::player);
            played = h.lines();
        }
        ScratchFolder folder;
        if (c.present) writeFile("score.dat", c.file);
        test::Harness h(clickThrough(2));
        makeFonts();
        showHighScores(c.enemies, c.money, PlayedBy::recording);
        // Compares the whole recorded trace, so any difference in text, position or number of
        // frames fails.
        EXPECT_EQ(h.lines(), played) << c.what;
        EXPECT_EQ(!h.framesShowing(kNewScore).empty(), c.congratulation) << c.what;
        if (c.present) {
            // For the one-byte file this is the telling check: a played run would have filled it
            // out to 60 bytes.
            EXPECT_EQ(readFile("score.dat"), c.file) << c.what;
            EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
        } else {
            EXPECT_TRUE(entries(".").empty()) << c.what;
        }
    }
}

// What cannot be stored is not the watcher's to hear about: no write error.
TEST(HighScores, AWatchedRunLeavesAFolderNamedScoreDatAloneAndSilent) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir("score.dat", 0755), 0);
    // Three clicks are supplied although two screens are expected, so a write error, if one were
    // shown, would get its own frames and be caught below.
    test::Harness h(clickThrough(3));
    makeFonts();
    showHighScores(1, 0, PlayedBy::recording);
    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    // The table comes up in frame 2, straight after the message; in the played run the write error
    // holds frames 2 and 3 and the table starts at 4.
    EXPECT_EQ(textLinesIn(h, 2), kOneKillTable);
    EXPECT_TRUE(fs::is_directory("score.dat"));
}


}  // namespace
