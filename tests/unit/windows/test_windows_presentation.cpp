// The Windows game's own choices: the whole factor display scaling gives,
// the mouse mapped back through it, and where an installed or an unzipped
// game keeps score.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/backend.h"
#include "platform/win32/game_files.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A 1920 x 1080 work area less a 40-pixel taskbar, the caption and border
// of a window at that scale.
TEST(WindowsScaling, TheWholeFactorTheMonitorAsksForThatFits) {
    struct Case {
        int dpi, frameWidth, frameHeight, workWidth, workHeight, factor;
        const char* what;
    };
    // The expected factor is the whole part of dpi / 96, lowered until 800 x 600 times it plus the
    // frame fits the work area, but not below 1. At 192 DPI the window needs 1600 + 12 = 1612 by
    // 1200 + 58 = 1258, so one pixel less either way gives 1. At 384 DPI factor 4 needs 2400 + 116
    // = 2516 rows, more than 2120, while 3 needs 1916.
    const Case cases[] = {
        {96, 6, 29, 1920, 1040, 1, "100 %"},
        {120, 8, 37, 1920, 1040, 1, "125 % rounds down"},
        {144, 10, 44, 1920, 1040, 1, "150 % rounds down"},
        {192, 12, 58, 3840, 2120, 2, "200 % on a 4K screen"},
        {192, 12, 58, 1612, 1258, 2, "200 %, the window just fits"},
        {192, 12, 58, 1611, 1258, 1, "200 %, a pixel too narrow"},
        {192, 12, 58, 1612, 1257, 1, "200 %, a pixel too low"},
        {288, 18, 87, 2048, 1536, 2, "300 % where only 2 fits"},
        {384, 24, 116, 3840, 2120, 3, "400 % where only 3 fits"},
        {384, 24, 116, 640, 480, 1, "never below 1, even when 1 does not fit"},
        {0, 6, 29, 1920, 1040, 1, "no DPI known"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::factorForDpi(c.dpi, 800, 600, c.frameWidth, c.frameHeight, c.workWidth,
                                         c.workHeight),
                  c.factor)
            << c.what;
    }
}

TEST(WindowsScaling, TheMouseMapsBackToTheGamePixelItsBlockShows) {
    struct Case {
        int client, offset, factor, game;
    };
    // The offset comes off first, then the division rounds down, not toward zero as C++ division
    // does: -1 / 2 must give -1, or a point just left of the picture would count as game pixel 0.
    // With offset 160 and factor 3, 2559 gives 2399 / 3 = 799, the last column. Nothing is
    // clamped: 1600 at factor 2 gives 800, one past the edge.
    const Case cases[] = {
        {121, 0, 2, 60},   {120, 0, 2, 60},  {119, 0, 2, 59}, {1599, 0, 2, 799},
        {1600, 0, 2, 800}, {-1, 0, 2, -1},   {-2, 0, 2, -1},  {-3, 0, 2, -2},
        {160, 160, 3, 0},  {159, 160, 3, -1}, {2559, 160, 3, 799}, {7, 0, 1, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::clientToGame(c.client, c.offset, c.factor), c.game)
            << c.client << " at offset " << c.offset << ", factor " << c.factor;
    }
}

// Makes a file with one byte in it, closed at once. The folder must exist already, because a
// stream does not create it.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(WindowsGameFiles, UnzippedTheScoresStayBesideTheGame) {
    test::ScratchFolder scratch;
    fs::create_directory("game");
    touch("game/vantrelle.exe");
    // The application data folder is named but not created, so the last check can tell whether
    // merely locating the files makes it.
    const auto files = platform::locateWindowsGameFiles(fs::absolute("game").string(),
                                                        fs::absolute("appdata").string());
    EXPECT_FALSE(files.installed);
    // The score file is a relative name here, while the daily folder is given in full.
    EXPECT_EQ(files.scoreFile, "score.dat");
    EXPECT_EQ(files.scoreFolder, "");
    EXPECT_EQ(files.dailyFolder, fs::absolute("game").string() + "\\daily");
    EXPECT_FALSE(fs::exists("appdata")) << "an unzipped game must not touch the application data";
}

TEST(WindowsGameFiles, InstalledTheScoresGoToTheApplicationData) {
    test::ScratchFolder scratch;
    fs::create_directory("game");
    touch("game/vantrelle.exe");
    // This file beside the game is the only difference from the unzipped case, and it alone moves
    // the scores.
    touch("game/uninstall.exe");
    const std::string appData = fs::absolute("appdata").string();
    const auto files = platform::locateWindowsGameFiles(fs::absolute("game").string(), appData);
    EXPECT_TRUE(files.installed);
    EXPECT_EQ(files.scoreFolder, appData + "\\Vantrelle");
    EXPECT_EQ(files.scoreFile, appData + "\\Vantrelle\\score.dat");
    EXPECT_EQ(files.dailyFolder, appData + "\\Vantrelle\\daily");
    // With no application data folder known there is nowhere to keep them.
    const auto nowhere = platform::locateWindowsGameFiles(fs::absolute("game").string(), "");
    // Still counted as installed: the paths come back empty instead of falling back to the game's
    // own folder.
    EXPECT_TRUE(nowhere.installed);
    EXPECT_EQ(nowhere.scoreFile, "");
    EXPECT_EQ(nowhere.dailyFolder, "");
}

TEST(WindowsGameFiles, AFolderNamedLikeTheUninstallerIsNoInstall) {
    test::ScratchFolder scratch;
    // Makes both levels as folders, so the name exists but is not a file; a test for mere
    // existence would wrongly report an install.
    fs::create_directories("game/uninstall.exe");
    EXPECT_FALSE(platform::locateWindowsGameFiles(fs::absolute("game").string(), "C:\\x").installed);
}

TEST(WindowsGameFiles, TheScoreFolderIsMadeWithItsParents) {
    test::ScratchFolder scratch;
    // None of the three levels exists yet, so making only the last one would fail.
    const std::string folder = fs::absolute("roaming").string() + "\\Vantrelle\\deeper";
    std::string why;
    ASSERT_TRUE(platform::makeFolders(folder, why)) << why;
    EXPECT_TRUE(fs::is_directory("roaming/Vantrelle/deeper"));
    EXPECT_TRUE(platform::makeFolders(folder, why)) << "an existing folder is fine: " << why;
    // A file where the folder should be must be refused with a reason, unlike the existing folder
    // just above.
    touch("roaming/file");
    EXPECT_FALSE(platform::makeFolders(fs::absolute("roaming").string() + "\\file", why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
