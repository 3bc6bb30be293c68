// score.dat on Windows: replaced through a temporary file, FlushFileBuffers
// and MoveFileExW; any failure leaves the old file byte for byte, no
// temporary file behind, and the error message on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/sprites.h"
#include "platform/file_store.h"
#include "platform/win32/file_store.h"
#include "scores/high_scores.h"
#include "scores/score_file.h"
#include "tests/support/harness.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Compared whole with the text of each recorded drawing, so it must match the screen's wording
// character for character.
const std::string kWriteError = "エラーです。左クリックで戻ります。";

// Tables are compared in their encoded form, the same bytes score.dat holds, so one result can be
// checked against a file's contents or another table.
Bytes bytesOf(const ScoreTable& table) {
    unsigned char bytes[kScoreFileBytes];
    encodeScoreTable(table, bytes);
    return Bytes(bytes, bytes + kScoreFileBytes);
}

// Five rows falling by 100, with reserved numbered 1 to 5 and the rest zero: 900 gives 900, 800,
// 700, 600, 500. A different first amount gives different bytes, which is how the old table (900)
// is told from the new one (5000).
ScoreTable tableWith(std::int32_t firstMoney) {
    ScoreTable t = {};
    for (int i = 0; i < 5; ++i) {
        t.money[i] = firstMoney - 100 * i;
        t.reserved[i] = i + 1;
    }
    return t;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the code under test opens it. Binary mode keeps Windows from turning a 0x0A byte into
// two.
void writeFile(const char* name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, so a lost score.dat shows up as a failed
// comparison.
Bytes readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in the current folder, without going into subfolders. Being a set, it does not depend on
// the order the system lists them in, and any stray temporary file makes the comparison fail.
std::set<std::string> entries() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// Copies the whole call table when made and puts it back when it goes out of scope, so make it
// before changing platform::win32FileCalls. Restoring everything matters because writeHalf also
// changes the table while it runs.
struct CallsGuard {
    platform::Win32FileCalls saved = platform::win32FileCalls;
    ~CallsGuard() { platform::win32FileCalls = saved; }
};

// Stand-ins for the system calls; the real close still runs where the stand-in
// fails, so the temporary file can go.
bool writeHalf(void* file, const unsigned char* data, std::size_t size, std::size_t& written) {
    const bool ok = platform::systemWin32FileCalls().write(file, data, size / 2, written);
    platform::win32FileCalls.write = [](void*, const unsigned char*, std::size_t,
                                        std::size_t& none) {
        none = 0;
        return false;
    };
    return ok;
}
// Success with zero bytes written: a caller that loops until everything is out must take this as a
// failure, or it would loop for ever.
bool writeNothing(void*, const unsigned char*, std::size_t, std::size_t& written) {
    written = 0;
    return true;
}
bool flushFails(void*) { return false; }
bool closeFails(void* file) {
    platform::systemWin32FileCalls().close(file);
    return false;
}
// By this step the temporary file is complete and closed, so this case checks that it is removed
// even when only the replacing fails.
bool moveFails(const wchar_t*, const wchar_t*) { return false; }

TEST(Win32ScoreFile, ReplacesTheFileAndLeavesNothingElse) {
    test::ScratchFolder folder;
    writeFile("score.dat", bytesOf(tableWith(900)));
    ASSERT_TRUE(writeScoreFile(tableWith(5000)));
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableWith(5000)));
    // Calling writeScoreFile directly leaves no score.dat.lock, unlike going through
    // showHighScores below.
    EXPECT_EQ(entries(), (std::set<std::string>{"score.dat"}));
    ScoreTable back = {};
    ASSERT_EQ(readScoreFile(back), ScoreFileRead::read);
    EXPECT_EQ(bytesOf(back), bytesOf(tableWith(5000)));
}

TEST(Win32ScoreFile, EveryFailureKeepsTheOldFileAndShowsTheError) {
    const platform::Win32FileCalls real = platform::systemWin32FileCalls();
    struct Case {
        const char* what;
        platform::Win32FileCalls calls;
    };
    // Each case swaps one call and keeps the real others, so the steps before the failing one have
    // really happened.
    const Case cases[] = {
        {"disk full half way", {writeHalf, real.flush, real.close, real.move}},
        {"write makes no progress", {writeNothing, real.flush, real.close, real.move}},
        {"FlushFileBuffers fails", {real.write, flushFails, real.close, real.move}},
        {"CloseHandle fails", {real.write, real.flush, closeFails, real.move}},
        {"MoveFileExW fails", {real.write, real.flush, real.close, moveFails}},
    };
    for (const Case& c : cases) {
        test::ScratchFolder folder;
        const Bytes old = bytesOf(tableWith(900));
        writeFile("score.dat", old);
        // Declared after the folder and before the harness: on leaving, the harness goes first,
        // then the real calls come back, and the folder goes last.
        CallsGuard guard;
        platform::win32FileCalls = c.calls;
        test::Harness h({{0, 10, 10, 1}, {1, 10, 10, 1}, {0, 10, 10, 1}, {1, 10, 10, 1}});
        spriteBank.font40 = platform::createFont("HGｺﾞｼｯｸM", 40, 1);
        showHighScores(50, 0);
        // The message may be in any of the recorded drawings, so one match anywhere is enough.
        bool shown = false;
        for (const platform::Record& r : h.backend.records()) {
            shown = shown || (r.type == 'T' && r.text == kWriteError);
        }
        EXPECT_TRUE(shown) << c.what;
        EXPECT_EQ(readFile("score.dat"), old) << c.what;
        // The lock's own file stays: removing it would let a third game in.
        EXPECT_EQ(entries(), (std::set<std::string>{"score.dat", "score.dat.lock"})) << c.what;
    }
}

// One holder at a time has score.dat's lock (a second open of it is refused
// as another program's would be); it can be had again once let go.
TEST(Win32ScoreFile, OneProgramAtATimeHoldsTheLock) {
    test::ScratchFolder folder;
    const Bytes old = bytesOf(tableWith(900));
    writeFile("score.dat", old);
    platform::FileLock held;
    ASSERT_TRUE(platform::lockFile("score.dat", held, 0));
    platform::FileLock second;
    EXPECT_FALSE(platform::lockFile("score.dat", second, 20));
    // A refused lock leaves the handle at -1, the same value unlocking sets, so the same FileLock
    // can be used for the next try.
    EXPECT_EQ(second.handle, -1);
    platform::unlockFile(held);
    EXPECT_EQ(held.handle, -1);
    ASSERT_TRUE(platform::lockFile("score.dat", second, 0));
    platform::unlockFile(second);
    platform::FileLock none;
    // The lock's file lies beside the file it guards, so a missing folder makes locking fail.
    EXPECT_FALSE(platform::lockFile("no/such/folder/score.dat", none, 0));
    EXPECT_EQ(entries(), (std::set<std::string>{"score.dat", "score.dat.lock"}));
}

TEST(Win32ScoreFile, ReadOnlyFileOrFolderIsLeftAsItWas) {
    {
        test::ScratchFolder folder;
        const Bytes old = bytesOf(tableWith(900));
        writeFile("score.dat", old);
        // Without write permission the file is read-only on Windows, and MoveFileExW refuses to
        // replace a read-only file.
        fs::permissions("score.dat", fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(writeScoreFile(tableWith(5000)));
        // Made writable again before the scratch folder goes, since Windows does not delete
        // read-only files.
        fs::permissions("score.dat", fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(readFile("score.dat"), old);
        EXPECT_EQ(entries(), (std::set<std::string>{"score.dat"}));
    }
    {
        test::ScratchFolder folder;
        // A folder in score.dat's place is there but cannot be read as a file, so it must count as
        // unreadable and survive the attempt to write.
        fs::create_directory("score.dat");
        ScoreTable table = {};
        EXPECT_EQ(readScoreFile(table), ScoreFileRead::unreadable);
        EXPECT_FALSE(writeScoreFile(tableWith(5000)));
        EXPECT_TRUE(fs::is_directory("score.dat"));
    }
}

// Only what is not there reads as missing: something there that cannot be
// read is never replaced, and the table it was laid over stays as it was.
TEST(Win32ScoreFile, MissingIsToldFromUnreadable) {
    test::ScratchFolder folder;
    fs::create_directory("folder.dat");
    struct Case {
        const char* path;
        ScoreFileRead expected;
    };
    const Case cases[] = {
        {"score.dat", ScoreFileRead::missing},
        {"gone/score.dat", ScoreFileRead::missing},  // the folder is missing too
        {"folder.dat", ScoreFileRead::unreadable},
    };
    for (const Case& c : cases) {
        setScoreFilePath(c.path);
        // Filled beforehand, so a read that fails after changing part of the table would be
        // noticed.
        ScoreTable table = tableWith(900);
        EXPECT_EQ(readScoreFile(table), c.expected) << c.path;
        EXPECT_EQ(bytesOf(table), bytesOf(tableWith(900))) << c.path;
    }
    // The path is shared by the whole test program; later tests expect the usual name.
    setScoreFilePath(kScoreFileName);
}

}  // namespace
