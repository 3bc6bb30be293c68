// The recorder's file calls on Windows: the ordinary ones empty what is
// there, the daily battle's never touch a file that exists, even one made
// between the name being chosen and the file being opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/recording_file.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const platform::RecordingFileCalls& calls, const char* path, const std::string& text) {
    std::string error;
    const int file = calls.open(path, error);
    ASSERT_NE(file, -1) << path << ": " << error;
    ASSERT_TRUE(calls.write(file, text.data(), text.size(), error)) << error;
    ASSERT_TRUE(calls.close(file));
}

TEST(WindowsRecordingFile, ANewRecordingIsMadeButNeverWrittenOver) {
    test::ScratchFolder scratch;
    const auto fresh = platform::win32NewRecordingFileCalls();
    EXPECT_FALSE(platform::fileExists("day.rec"));
    write(fresh, "day.rec", "# first\n");
    EXPECT_TRUE(platform::fileExists("day.rec"));

    std::string error;
    EXPECT_EQ(fresh.open("day.rec", error), -1) << "an earlier session's recording was opened";
    EXPECT_EQ(error, "it is there already");
    EXPECT_EQ(contents("day.rec"), "# first\n") << "an earlier session's recording was touched";

    // The ordinary calls, for --record, do empty it.
    write(platform::win32RecordingFileCalls(), "day.rec", "# second\n");
    EXPECT_EQ(contents("day.rec"), "# second\n");
}

TEST(WindowsRecordingFile, ANameInUseByAFolderOrInAMissingFolder) {
    test::ScratchFolder scratch;
    fs::create_directory("taken");
    EXPECT_TRUE(platform::fileExists("taken"));
    std::string error;
    EXPECT_EQ(platform::win32NewRecordingFileCalls().open("taken", error), -1);
    EXPECT_FALSE(platform::fileExists("missing\\day.rec"));
    EXPECT_EQ(platform::win32NewRecordingFileCalls().open("missing\\day.rec", error), -1);
    EXPECT_EQ(error, "no such folder");
    EXPECT_FALSE(fs::exists("missing"));
}

}  // namespace
