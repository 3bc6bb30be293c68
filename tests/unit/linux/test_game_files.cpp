// Where the build-tree and the installed game read pictures and keep scores.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "app/game_files.h"
#include "platform/posix/folders.h"
#include "scores/high_scores.h"
#include "scores/score_file.h"
#include "tests/support/scratch_folder.h"

namespace {

using test::ScratchFolder;
namespace fs = std::filesystem;

TEST(GameFiles, BuildTreeKeepsToTheWorkingFolder) {
    ScratchFolder scratch;
    // The relative path works because ScratchFolder makes its folder the working one.
    fs::create_directories("build");
    // No ../share/vantrelle exists beside the build folder, so the game counts as not installed.
    // The data and home folders passed here must then have no effect on the result.
    const GameFiles files = locateGameFiles(scratch.path() + "/build", "../share/vantrelle",
                                            "/data", "/home/player");
    EXPECT_FALSE(files.installed);
    EXPECT_EQ(files.mediaFolder, "Media/Graphic/");
    EXPECT_EQ(files.scoreFile, "score.dat");
    EXPECT_EQ(files.scoreFolder, "");
    EXPECT_EQ(files.dailyFolder, "daily");
}

// Started from another folder, the build tree's game names the folder to
// start from when its build folder sits in the sources; otherwise it says
// what that folder holds.
TEST(GameFiles, BuildTreeAdviceNamesTheSourcesWhenItCan) {
    ScratchFolder scratch;
    const std::string sources = scratch.path() + "/my sources";
    fs::create_directories(sources + "/Media/Graphic");
    fs::create_directories(sources + "/build-x");
    fs::create_directories(scratch.path() + "/lone/build");
    const std::string install = ", or install it (README.md, \"Install\") to start it from anywhere";
    const std::string generic = "start the game from the folder that holds Media/Graphic" + install;
    // The parent of build-x holds Media/Graphic, so it can be named. Its name has a space, so the
    // cd command has to quote it.
    EXPECT_EQ(buildTreeAdvice(sources + "/build-x"),
              "start the game from " + sources + " (cd '" + sources + "' && ./build-x/vantrelle)" +
                  install);
    EXPECT_EQ(buildTreeAdvice(scratch.path() + "/lone/build"), generic);
    EXPECT_EQ(buildTreeAdvice(""), generic);
    // A relative build folder gets the general advice too, just as an empty one does.
    EXPECT_EQ(buildTreeAdvice("build"), generic);
}

TEST(GameFiles, InstalledScoresFollowXdgDataHomeThenHome) {
    ScratchFolder scratch;
    const std::string prefix = scratch.path() + "/a prefix";
    fs::create_directories(prefix + "/bin");
    // With this folder reachable from bin through ../share/vantrelle, the game counts as
    // installed.
    fs::create_directories(prefix + "/share/vantrelle/Media/Graphic");
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;  // "" : nowhere to keep scores
    };
    // An absolute XDG_DATA_HOME wins, and an empty one counts as unset. HOME is the fallback and
    // must be absolute as well; when neither will do, the score folder is empty.
    const Case cases[] = {
        {"/x/data", "/home/p q", "/x/data/vantrelle"},
        {nullptr, "/home/p q", "/home/p q/.local/share/vantrelle"},
        {"", "/home/p q", "/home/p q/.local/share/vantrelle"},
        // Relative values are invalid: they would point into the working folder.
        {"data", "/home/p", "/home/p/.local/share/vantrelle"},
        {"data", "home", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        const GameFiles files =
            locateGameFiles(prefix + "/bin", "../share/vantrelle", c.xdg, c.home);
        // The null checks matter: building a string from a null pointer is undefined.
        const std::string what = std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                                 " HOME=" + (c.home ? c.home : "(unset)");
        EXPECT_TRUE(files.installed) << what;
        // The folder is the two parts joined as text, with the .. left in place.
        EXPECT_EQ(files.mediaFolder, prefix + "/bin/../share/vantrelle/Media/Graphic/") << what;
        EXPECT_EQ(files.scoreFolder, c.folder) << what;
        // Without a folder the path must be empty as a whole; appending the name anyway would give
        // /score.dat, in the root folder.
        EXPECT_EQ(files.scoreFile, c.folder.empty() ? "" : c.folder + "/score.dat") << what;
        EXPECT_EQ(files.dailyFolder, c.folder.empty() ? "" : c.folder + "/daily") << what;
    }
}

TEST(GameFiles, ScoresLandInAFreshNestedFolderWithSpaces) {
    ScratchFolder scratch;
    const std::string folder = scratch.path() + "/my home/.local/share/vantrelle";
    ASSERT_TRUE(platform::makeFolders(folder));
    ASSERT_TRUE(platform::makeFolders(folder)) << "a folder that exists already is fine";
    struct stat info = {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The octal mask 077 picks the group's and others' bits: 0700 leaves 0 and passes, 0755 leaves
    // 055 and fails.
    EXPECT_EQ(info.st_mode & 077, 0u) << "a new folder is open to others";

    // The path is shared state that outlives this test. The results are therefore kept in
    // variables and the default path is put back before the first ASSERT, which would leave the
    // function early on failure.
    setScoreFilePath((folder + "/score.dat").c_str());
    ScoreTable table = {};
    table.enemiesSlain[0] = 7;
    const bool written = writeScoreFile(table);
    ScoreTable back = {};
    const bool read = readScoreFile(back) == ScoreFileRead::read;
    setScoreFilePath(kScoreFileName);
    ASSERT_TRUE(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(back.enemiesSlain[0], 7);
    // Checks the size on disk as well, since a read that succeeds does not by itself show that the
    // file has exactly the expected length.
    EXPECT_EQ(fs::file_size(folder + "/score.dat"), kScoreFileBytes);
    EXPECT_FALSE(fs::exists("score.dat")) << "nothing is written in the working folder";
}

TEST(GameFiles, NoScorePathKeepsNoScoresAndWritesNothing) {
    ScratchFolder scratch;
    // An empty path is what locateGameFiles gives when there is nowhere to keep scores, so writing
    // and reading must both fail without creating a file. The default path returns before the
    // checks here too.
    setScoreFilePath("");
    ScoreTable table = {};
    const bool written = writeScoreFile(table);
    const bool read = readScoreFile(table) == ScoreFileRead::read;
    setScoreFilePath(kScoreFileName);
    EXPECT_FALSE(written);
    EXPECT_FALSE(read);
    EXPECT_TRUE(fs::is_empty(scratch.path())) << "something was written in the working folder";
}

TEST(GameFiles, AFileInTheWayOfTheScoreFolderIsReported) {
    ScratchFolder scratch;
    // The temporary stream closes at the end of this statement, so the file is on disk before
    // makeFolders meets it. A regular file cannot have a folder inside it, so the call must report
    // failure.
    std::ofstream("blocker") << "x";
    EXPECT_FALSE(platform::makeFolders(scratch.path() + "/blocker/vantrelle"));
}

}  // namespace
