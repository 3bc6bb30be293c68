// The high-score table: the merge rule, score.dat on disk, and the message and
// table screens through the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/game.h"
#include "engine/sprites.h"
#include "tests/support/scratch_folder.h"
#include "scores/high_scores.h"
#include "scores/ranking.h"
#include "scores/score_file.h"
#include "platform/file_store.h"
#include "platform/posix/file_store.h"
#include "tests/support/harness.h"
#include "tests/support/score_bytes.h"

namespace {

using test::ScratchFolder;

namespace fs = std::filesystem;
using test::Bytes;
using test::bytesOf;
using test::L;
using test::readFile;
using test::tableOf;
using test::writeFile;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
const std::string kCorrupted = "データが破損しています。";
const std::string kWriteError = "エラーです。左クリックで戻ります。";
const std::string kNewScore = "新スコアです！おめでとうございます！";

std::string describe(const ScoreTable& t) {
    std::string s;
    for (int i = 0; i < kScoreRows; ++i) {
        s += "(" + std::to_string(t.enemiesSlain[i]) + "," + std::to_string(t.money[i]) + "," +
             std::to_string(t.reserved[i]) + ")";
    }
    return s;
}

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
}

// Puts the real system calls back after a test has swapped some out.
struct CallsGuard {
    platform::FileStoreCalls saved = platform::fileStoreCalls;
    ~CallsGuard() { platform::fileStoreCalls = saved; }
};

void makeFonts() {
    spriteBank.font40 = platform::createFont(kGameFontFace, 40, 1);
    spriteBank.font30 = platform::createFont(kGameFontFace, 30, 1);
}

std::vector<std::string> textLinesIn(const test::Harness& h, std::int64_t frame) {
    std::vector<std::string> lines;
    for (const platform::Record& r : h.backend.records()) {
        if (r.type == 'T' && r.frame == frame) lines.push_back(platform::traceLine(r));
    }
    return lines;
}

// The table screen after storing a first score of one kill and no money.
const std::vector<std::string> kOneKillTable = {
    "T 40 150 120 0 0 0 ES   1,Money    0", "T 40 150 200 0 0 0 ES   0,Money    0",
    "T 40 150 280 0 0 0 ES   0,Money    0", "T 40 150 360 0 0 0 ES   0,Money    0",
    "T 40 150 440 0 0 0 ES   0,Money    0", "T 40 80 530 0 0 0 " + kNewScore,
};

// ---------------------------------------------------------------- merge rule

TEST(InsertScore, PutsTheRowInFrontOfTheFirstRowItStrictlyBeats) {
    const ScoreTable ordered = tableOf(
        {{10, 0, 11}, {8, 0, 12}, {6, 0, 13}, {4, 0, 14}, {2, 0, 15}});  // 1000 800 600 400 200
    struct Case {
        const char* what;
        ScoreTable before;
        std::int32_t enemies, money;
        ScoreTable after;
    };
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
        insertScore(t, c.enemies, c.money);
        EXPECT_EQ(describe(t), describe(c.after)) << c.what;
    }
}

// ------------------------------------------------------- screens and the file

// A left click closes each screen in turn: frames 0-1 the first, 2-3 the next...
std::vector<platform::ScriptEntry> clickThrough(int screens) {
    std::vector<platform::ScriptEntry> script;
    for (int i = 0; i < screens; ++i) {
        script.push_back({0, 10, 10, 1});
        script.push_back({L, 10, 10, 1});
    }
    return script;
}

TEST(HighScores, FirstRunShowsTheMessageThenCreatesTheFile) {
    ScratchFolder folder;
    test::Harness h(clickThrough(2));
    makeFonts();
    showHighScores(2, 300);

    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(textLinesIn(h, 0),
              (std::vector<std::string>{"T default 200 300 0 0 0 " + kCorrupted}));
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
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{2, 300, 0}})));
    EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"}));
}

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
    cut59.reserved[4] = 0x00223344;
    Bytes with70 = fullBytes;
    for (int i = 0; i < 10; ++i) with70.push_back(0xAB);

    struct Case {
        const char* what;
        Bytes file;
        std::int32_t enemies, money;
        ScoreTable shown;  // after the merge; also what is stored
        bool congratulation;
        std::string fourthRow;  // as the screen shows it
    };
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
        ScratchFolder folder;
        writeFile("score.dat", c.file);
        test::Harness h(clickThrough(1));
        makeFonts();
        showHighScores(c.enemies, c.money);
        EXPECT_TRUE(h.framesShowing(kCorrupted).empty()) << c.what;
        const std::vector<std::string> lines = textLinesIn(h, 0);
        ASSERT_EQ(lines.size(), c.congratulation ? 6U : 5U) << c.what;
        EXPECT_EQ(lines[3], "T 40 150 360 0 0 0 " + c.fourthRow) << c.what;
        EXPECT_EQ(readFile("score.dat"), bytesOf(c.shown)) << c.what;
        EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
    }
}

TEST(HighScores, ClickThatClosesTheMessageDoesNotCloseTheTable) {
    ScratchFolder folder;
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
    ASSERT_EQ(mkdir("score.dat", 0755), 0);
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

// --- two games saving into one folder

// The harness's backend with something done at every present: another game
// at work while this one shows a frame.
class BusyNeighbour final : public platform::Backend {
public:
    BusyNeighbour(platform::RecordingBackend& inner, void (*atFrame)(std::int64_t))
        : inner_(inner), atFrame_(atFrame) {}
    bool open(const platform::WindowSpec& w) override { return inner_.open(w); }
    void close() override { inner_.close(); }
    int present() override {
        atFrame_(inner_.framesPumped());
        return inner_.present();
    }
    void clear(platform::Colour c) override { inner_.clear(c); }
    int processMessages() override { return inner_.processMessages(); }
    std::uint32_t randomSeed() override { return inner_.randomSeed(); }
    int mouseButtons() override { return inner_.mouseButtons(); }
    void mousePosition(int& x, int& y) override { inner_.mousePosition(x, y); }
    void addSheet(const platform::Image& i, platform::Colour k) override { inner_.addSheet(i, k); }
    void drawImage(const platform::ImageRef& i, int x, int y, bool t) override {
        inner_.drawImage(i, x, y, t);
    }
    void drawImageCentred(const platform::ImageRef& i, int x, int y, double s, bool t) override {
        inner_.drawImageCentred(i, x, y, s, t);
    }
    void fillCircle(int x, int y, int r, platform::Colour c) override {
        inner_.fillCircle(x, y, r, c);
    }
    platform::Handle createFont(const char* f, int s, int t) override {
        return inner_.createFont(f, s, t);
    }
    bool isFont(platform::Handle f) const override { return inner_.isFont(f); }
    void drawText(int x, int y, const char* t, platform::Colour c, platform::Handle f) override {
        inner_.drawText(x, y, t, c, f);
    }

private:
    platform::RecordingBackend& inner_;
    void (*atFrame_)(std::int64_t);
};

// Whether another program could take score.dat's lock right now.
bool lockIsFree() {
    platform::FileLock other;
    const bool free = platform::lockFile("score.dat", other, 0);
    platform::unlockFile(other);
    return free;
}

std::vector<std::int64_t> gFramesShownLocked;

// The first run: this game shows the damaged-data message between reading
// score.dat (missing) and storing; meanwhile another game stores three rows.
// They must all be kept, merged with this game's row, and that merge is what
// shows. No frame is shown while the lock is held, nor while the second
// message (the write failed) shows.
TEST(HighScores, RowsAnotherGameStoresMeanwhileAreKeptAndNoFrameShowsUnderTheLock) {
    struct Case {
        const char* what;
        bool writeFails;
    };
    const Case cases[] = {{"stored", false}, {"the write fails", true}};
    for (const Case& c : cases) {
        ScratchFolder folder;
        test::Harness h(clickThrough(3));
        makeFonts();
        BusyNeighbour neighbour(h.backend, [](std::int64_t frame) {
            if (!lockIsFree()) gFramesShownLocked.push_back(frame);
            if (frame == 1) writeFile("score.dat", bytesOf(tableOf({{9, 0, 1}, {5, 0, 2}, {1, 0, 3}})));
        });
        gFramesShownLocked.clear();
        platform::useBackend(&neighbour);
        CallsGuard guard;
        if (c.writeFails) platform::fileStoreCalls.fsync = [](int) { errno = EIO; return -1; };
        showHighScores(3, 50);
        platform::useBackend(&h.backend);

        EXPECT_TRUE(gFramesShownLocked.empty()) << c.what << ": a frame showed under the lock";
        EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1})) << c.what;
        const ScoreTable merged = tableOf({{9, 0, 1}, {5, 0, 2}, {3, 50, 0}, {1, 0, 3}});
        const std::vector<std::string> table = {
            "T 40 150 120 0 0 0 ES   9,Money    0", "T 40 150 200 0 0 0 ES   5,Money    0",
            "T 40 150 280 0 0 0 ES   3,Money   50", "T 40 150 360 0 0 0 ES   1,Money    0",
            "T 40 150 440 0 0 0 ES   0,Money    0", "T 40 80 530 0 0 0 " + kNewScore};
        if (c.writeFails) {
            EXPECT_EQ(h.framesShowing(kWriteError), (std::set<std::int64_t>{2, 3})) << c.what;
            EXPECT_EQ(textLinesIn(h, 4), table) << c.what;
            EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{9, 0, 1}, {5, 0, 2}, {1, 0, 3}})))
                << c.what;
        } else {
            EXPECT_TRUE(h.framesShowing(kWriteError).empty()) << c.what;
            EXPECT_EQ(textLinesIn(h, 2), table) << c.what;
            EXPECT_EQ(readFile("score.dat"), bytesOf(merged)) << c.what;
        }
        EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
    }
}

// A real second program holds the lock and stores its rows after a pause:
// this game must wait for it and merge with what it stored.
TEST(HighScores, WaitsForAnotherProgramHoldingTheLock) {
    ScratchFolder folder;
    writeFile("score.dat", bytesOf(tableOf({{2, 0, 1}})));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        platform::FileLock lock;
        if (!platform::lockFile("score.dat", lock, 0)) _exit(3);
        if (write(ready[1], "x", 1) != 1) _exit(4);
        // Long enough that a game which did not wait would store first.
        usleep(300000);
        writeFile("score.dat", bytesOf(tableOf({{8, 0, 7}, {2, 0, 1}})));
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(lockIsFree());

    test::Harness h(clickThrough(1));
    makeFonts();
    showHighScores(5, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{8, 0, 7}, {5, 0, 0}, {2, 0, 1}})));
    EXPECT_EQ(textLinesIn(h, 0)[0], "T 40 150 120 0 0 0 ES   8,Money    0");
}

// Every path to one file shares its lock, links followed; another file in
// another folder has a lock of its own; a lock let go can be taken again.
TEST(FileLock, OnePathToAFileLocksEveryPath) {
    ScratchFolder folder;
    fs::create_directory("store");
    fs::create_directory("other");
    writeFile("store/real.dat", {1});
    fs::create_symlink("store/real.dat", "score.dat");
    platform::FileLock held;
    ASSERT_TRUE(platform::lockFile("score.dat", held, 0));
    struct Case {
        const char* path;
        bool free;
    };
    const Case cases[] = {{"store/real.dat", false}, {"./score.dat", false},
                          {"store/missing.dat", false}, {"other/real.dat", true}};
    for (const Case& c : cases) {
        platform::FileLock second;
        EXPECT_EQ(platform::lockFile(c.path, second, 20), c.free) << c.path;
        platform::unlockFile(second);
    }
    platform::unlockFile(held);
    platform::FileLock again;
    EXPECT_TRUE(platform::lockFile("store/real.dat", again, 0));
    platform::unlockFile(again);
    EXPECT_EQ(again.handle, -1);
    platform::FileLock none;
    EXPECT_FALSE(platform::lockFile("", none, 0));
    EXPECT_FALSE(platform::lockFile("no/such/folder/score.dat", none, 0));
    EXPECT_EQ(none.handle, -1);
}

// --- failures while writing, made by swapping one system call

std::size_t gWritten = 0;
int gCalls = 0;

ssize_t writeUntilFull(int fd, const void* data, std::size_t size) {
    constexpr std::size_t kRoom = 25;
    if (gWritten >= kRoom) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min(size, kRoom - gWritten));
    if (n > 0) gWritten += static_cast<std::size_t>(n);
    return n;
}
ssize_t writeNothing(int, const void*, std::size_t) { return 0; }
int fsyncFails(int) {
    errno = EIO;
    return -1;
}
int closeFails(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}
int renameFails(int, const char*, const char*) {
    errno = EXDEV;
    return -1;
}
// Interrupted every other call, and never more than 7 bytes at a time.
ssize_t writeChoppy(int fd, const void* data, std::size_t size) {
    if (++gCalls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 7));
}

TEST(HighScores, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const ScoreTable old = tableOf({{9, 0, 1}, {8, 0, 2}, {7, 0, 3}, {6, 0, 4}, {5, 0, 5}});
    struct Case {
        const char* what;
        platform::FileStoreCalls calls;
    };
    const platform::FileStoreCalls real = platform::systemFileStoreCalls();
    const Case cases[] = {
        {"disk full after 25 bytes",
         {real.open, real.read, writeUntilFull, real.fsync, real.close, real.rename}},
        {"write makes no progress",
         {real.open, real.read, writeNothing, real.fsync, real.close, real.rename}},
        {"fsync fails", {real.open, real.read, real.write, fsyncFails, real.close, real.rename}},
        {"close fails", {real.open, real.read, real.write, real.fsync, closeFails, real.rename}},
        {"rename fails", {real.open, real.read, real.write, real.fsync, real.close, renameFails}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeFile("score.dat", bytesOf(old));
        CallsGuard guard;
        platform::fileStoreCalls = c.calls;
        gWritten = 0;
        test::Harness h(clickThrough(2));
        makeFonts();
        showHighScores(50, 0);
        EXPECT_TRUE(h.framesShowing(kCorrupted).empty()) << c.what;
        EXPECT_EQ(h.framesShowing(kWriteError), (std::set<std::int64_t>{0, 1})) << c.what;
        // The merged table is still shown, though not stored.
        EXPECT_EQ(textLinesIn(h, 2), (std::vector<std::string>{
                                         "T 40 150 120 0 0 0 ES  50,Money    0",
                                         "T 40 150 200 0 0 0 ES   9,Money    0",
                                         "T 40 150 280 0 0 0 ES   8,Money    0",
                                         "T 40 150 360 0 0 0 ES   7,Money    0",
                                         "T 40 150 440 0 0 0 ES   6,Money    0",
                                         "T 40 80 530 0 0 0 " + kNewScore,
                                     }))
            << c.what;
        EXPECT_EQ(readFile("score.dat"), bytesOf(old)) << c.what;
        EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
    }
}

TEST(HighScores, ShortAndInterruptedWritesStillWriteEverything) {
    ScratchFolder folder;
    writeFile("score.dat", bytesOf(tableOf({{1, 0, 9}})));
    ASSERT_EQ(chmod("score.dat", 0640), 0);
    CallsGuard guard;
    platform::fileStoreCalls.write = writeChoppy;
    gCalls = 0;
    test::Harness h(clickThrough(1));
    makeFonts();
    showHighScores(2, 0);
    EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{2, 0, 0}, {1, 0, 9}})));
    EXPECT_GE(gCalls, 18);  // 60 bytes, 7 at a time, each after one interruption
    EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"}));
    // The replacement keeps the permissions the old file had.
    struct stat info = {};
    ASSERT_EQ(stat("score.dat", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640U);
}

TEST(HighScores, LinkNamedScoreDatIsWrittenThrough) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir("store", 0755), 0);
    writeFile("store/real.dat", bytesOf(tableOf({{4, 0, 8}})));
    ASSERT_EQ(symlink("store/real.dat", "score.dat"), 0);
    {
        test::Harness h(clickThrough(1));
        makeFonts();
        showHighScores(6, 0);
        EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    }
    EXPECT_TRUE(fs::is_symlink("score.dat"));
    EXPECT_EQ(fs::read_symlink("score.dat"), "store/real.dat");
    EXPECT_EQ(readFile("store/real.dat"), bytesOf(tableOf({{6, 0, 0}, {4, 0, 8}})));
    EXPECT_EQ(entries("store"), (std::set<std::string>{"real.dat"}));
    EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat", "store"}));

}

// A link to a file not made yet is written through as a plain rewrite would:
// the file it names is made, and the link stays a link. A link into a folder
// that is not there cannot be followed and changes nothing.
TEST(HighScores, LinkToNothingMakesTheFileItNames) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir("store", 0755), 0);
    ASSERT_EQ(symlink("store/real.dat", "score.dat"), 0);
    {
        test::Harness h(clickThrough(2));
        makeFonts();
        showHighScores(6, 0);
        EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
        EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    }
    EXPECT_EQ(fs::read_symlink("score.dat"), "store/real.dat");
    EXPECT_EQ(readFile("store/real.dat"), bytesOf(tableOf({{6, 0, 0}})));
    EXPECT_EQ(entries("store"), (std::set<std::string>{"real.dat"}));
    {
        // Through a chain of links, the next save reads and replaces it.
        ASSERT_EQ(rename("score.dat", "middle.dat"), 0);
        ASSERT_EQ(symlink("middle.dat", "score.dat"), 0);
        test::Harness h(clickThrough(1));
        makeFonts();
        showHighScores(7, 0);
        EXPECT_TRUE(h.framesShowing(kCorrupted).empty());
        EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    }
    EXPECT_EQ(readFile("store/real.dat"), bytesOf(tableOf({{7, 0, 0}, {6, 0, 0}})));
    EXPECT_EQ(entries("."), (std::set<std::string>{"middle.dat", "score.dat", "store"}));

    ASSERT_EQ(unlink("score.dat"), 0);
    ASSERT_EQ(symlink("gone/real.dat", "score.dat"), 0);
    test::Harness h(clickThrough(3));
    makeFonts();
    showHighScores(6, 0);
    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(h.framesShowing(kWriteError), (std::set<std::int64_t>{2, 3}));
    EXPECT_EQ(fs::read_symlink("score.dat"), "gone/real.dat");
    EXPECT_EQ(entries("."), (std::set<std::string>{"middle.dat", "score.dat", "store"}));
}

// --- a file that is there but cannot be read is never replaced

int gFailWith = 0;
int openFails(const char*, int) {
    errno = gFailWith;
    return -1;
}
ssize_t readFails(int, void*, std::size_t) {
    errno = EIO;
    return -1;
}

TEST(HighScores, FileThatCannotBeReadIsLeftByteForByte) {
    const ScoreTable old = tableOf({{9, 0, 1}, {8, 0, 2}, {7, 0, 3}, {6, 0, 4}, {5, 0, 5}});
    const platform::FileStoreCalls real = platform::systemFileStoreCalls();
    struct Case {
        const char* what;
        int error;  // for the failing open
        platform::FileStoreCalls calls;
    };
    const Case cases[] = {
        {"too many open files", EMFILE,
         {openFails, real.read, real.write, real.fsync, real.close, real.rename}},
        {"an I/O error on opening", EIO,
         {openFails, real.read, real.write, real.fsync, real.close, real.rename}},
        {"permission denied", EACCES,
         {openFails, real.read, real.write, real.fsync, real.close, real.rename}},
        {"an I/O error on reading", 0,
         {real.open, readFails, real.write, real.fsync, real.close, real.rename}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeFile("score.dat", bytesOf(old));
        CallsGuard guard;
        platform::fileStoreCalls = c.calls;
        gFailWith = c.error;
        test::Harness h(clickThrough(3));
        makeFonts();
        showHighScores(50, 0);
        EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1})) << c.what;
        EXPECT_EQ(h.framesShowing(kWriteError), (std::set<std::int64_t>{2, 3})) << c.what;
        // The table screen shows the new score over the default table.
        std::vector<std::string> table = kOneKillTable;
        table[0] = "T 40 150 120 0 0 0 ES  50,Money    0";
        EXPECT_EQ(textLinesIn(h, 4), table) << c.what;
        EXPECT_EQ(readFile("score.dat"), bytesOf(old)) << c.what;
        EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
    }
}

TEST(HighScores, PipeNamedScoreDatIsNeitherWaitedOnNorReplaced) {
    ScratchFolder folder;
    ASSERT_EQ(mkfifo("score.dat", 0644), 0);
    test::Harness h(clickThrough(3));
    makeFonts();
    showHighScores(1, 0);
    EXPECT_EQ(h.framesShowing(kCorrupted), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(h.framesShowing(kWriteError), (std::set<std::int64_t>{2, 3}));
    struct stat info = {};
    ASSERT_EQ(lstat("score.dat", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"}));
}

// --- the rewrite: stale temporaries, owner and group, the folder it works in

TEST(HighScores, TemporaryFilesACrashLeftAreRemovedOnceStale) {
    ScratchFolder folder;
    writeFile("score.dat", bytesOf(tableOf({{1, 0, 0}})));
    const char* stale[] = {"score.dat.tmpAbC123", "score.dat.tmp000000"};
    const char* kept[] = {
        "score.dat.tmpXyZ789",  // fresh: another copy of the game may be writing it
        "score.dat.tmp12345",   // not our pattern: five letters
        "score.dat.tmpAb-123",  // not our pattern: a dash
        "other.dat.tmpAbC123",  // another file's
    };
    const timespec twoMinutesAgo[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    for (const char* name : stale) {
        writeFile(name, {1});
        ASSERT_EQ(utimensat(AT_FDCWD, name, twoMinutesAgo, 0), 0);
    }
    for (const char* name : kept) {
        writeFile(name, {2});
        if (std::string(name) != "score.dat.tmpXyZ789") {
            ASSERT_EQ(utimensat(AT_FDCWD, name, twoMinutesAgo, 0), 0);
        }
    }
    ASSERT_EQ(mkdir("score.dat.tmpDIR123", 0755), 0);  // ours in name, but a folder
    ASSERT_EQ(utimensat(AT_FDCWD, "score.dat.tmpDIR123", twoMinutesAgo, 0), 0);

    test::Harness h(clickThrough(1));
    makeFonts();
    showHighScores(2, 0);
    EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{2, 0, 0}, {1, 0, 0}})));
    std::set<std::string> expected = {"score.dat", "score.dat.tmpDIR123"};
    for (const char* name : kept) expected.insert(name);
    EXPECT_EQ(entries("."), expected);
}

TEST(HighScores, ReplacementKeepsTheOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file owned by someone else";
    ScratchFolder folder;
    writeFile("score.dat", bytesOf(tableOf({{1, 0, 0}})));
    constexpr uid_t kOwner = 12345;
    constexpr gid_t kGroup = 23456;
    ASSERT_EQ(chown("score.dat", kOwner, kGroup), 0);
    ASSERT_EQ(chmod("score.dat", 0640), 0);
    test::Harness h(clickThrough(1));
    makeFonts();
    showHighScores(2, 0);
    EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    EXPECT_EQ(readFile("score.dat"), bytesOf(tableOf({{2, 0, 0}, {1, 0, 0}})));
    struct stat info = {};
    ASSERT_EQ(stat("score.dat", &info), 0);
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(info.st_mode & 0777, 0640U);
}

// The write lands in the folder score.dat was found in, even when that folder
// is renamed and another put in its place while the bytes are being written.
int gSwaps = 0;
int fsyncAfterSwappingTheFolder(int fd) {
    ++gSwaps;
    if (rename("store", "store.moved") != 0 || mkdir("store", 0755) != 0) return -1;
    return ::fsync(fd);
}

TEST(HighScores, FolderSwappedDuringTheWriteDoesNotRedirectIt) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir("store", 0755), 0);
    writeFile("store/real.dat", bytesOf(tableOf({{4, 0, 8}})));
    ASSERT_EQ(symlink("store/real.dat", "score.dat"), 0);
    CallsGuard guard;
    platform::fileStoreCalls.fsync = fsyncAfterSwappingTheFolder;
    gSwaps = 0;
    test::Harness h(clickThrough(1));
    makeFonts();
    showHighScores(6, 0);
    ASSERT_EQ(gSwaps, 1);
    EXPECT_TRUE(h.framesShowing(kWriteError).empty());
    EXPECT_EQ(readFile("store.moved/real.dat"), bytesOf(tableOf({{6, 0, 0}, {4, 0, 8}})));
    EXPECT_EQ(entries("store.moved"), (std::set<std::string>{"real.dat"}));
    EXPECT_TRUE(entries("store").empty());
}

// --- permissions, checked by a process that cannot override them

constexpr int kCannotDropPrivileges = 77;

// Runs `body` in a child process that has given up root, if it had it, and
// returns what the child wrote to the pipe; false when the child could not
// give it up.
bool runUnprivileged(void (*body)(int out), std::string& output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                _exit(kCannotDropPrivileges);
            }
        }
        body(pipeEnds[1]);
        close(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The table step with three clicks, its trace written to `out`.
void highScoresWithTrace(int out) {
    test::Harness h(clickThrough(3));
    makeFonts();
    showHighScores(50, 0);
    for (const std::string& line : h.lines()) {
        const std::string withNewline = line + "\n";
        if (write(out, withNewline.data(), withNewline.size()) < 0) _exit(1);
    }
}

TEST(HighScores, FileOrFolderWeMayNotWriteIsLeftAsItWas) {
    const ScoreTable old = tableOf({{9, 0, 1}, {8, 0, 2}, {7, 0, 3}, {6, 0, 4}, {5, 0, 5}});
    struct Case {
        const char* what;
        mode_t folderMode;
        bool fileExists;
        mode_t fileMode;
        bool unreadable;     // the corrupted-data message comes first
        bool someoneElses;   // score.dat belongs to another user (needs root to set up)
    };
    const Case cases[] = {
        {"read-only score.dat", 0777, true, 0444, false, false},
        {"read-only folder, writable score.dat", 0555, true, 0666, false, false},
        {"read-only folder, no score.dat", 0555, false, 0, true, false},
        {"write-only score.dat", 0777, true, 0222, true, false},
        // Replacing it would hand the file to us; that is refused and said.
        {"someone else's score.dat, writable by all", 0777, true, 0666, false, true},
    };
    for (const Case& c : cases) {
        if (c.someoneElses && geteuid() != 0) continue;
        ScratchFolder folder;
        if (c.fileExists) {
            writeFile("score.dat", bytesOf(old));
            ASSERT_EQ(chmod("score.dat", c.fileMode), 0);
        }
        ASSERT_EQ(chmod(".", c.folderMode), 0);
        std::string trace;
        if (!runUnprivileged(highScoresWithTrace, trace)) {
            GTEST_SKIP() << "cannot run a process without the power to override permissions";
        }
        const std::string corrupted = "T default 200 300 0 0 0 " + kCorrupted + "\n";
        const std::string writeError = "T default 200 300 0 0 0 " + kWriteError + "\n";
        EXPECT_EQ(trace.find(corrupted) != std::string::npos, c.unreadable) << c.what;
        EXPECT_NE(trace.find(writeError), std::string::npos) << c.what;
        EXPECT_NE(trace.find("ES  50,Money    0"), std::string::npos) << c.what;
        ASSERT_EQ(chmod(".", 0755), 0);
        if (c.fileExists) {
            EXPECT_EQ(readFile("score.dat"), bytesOf(old)) << c.what;
            EXPECT_EQ(entries("."), (std::set<std::string>{"score.dat"})) << c.what;
        } else {
            EXPECT_TRUE(entries(".").empty()) << c.what;
        }
    }
}

}  // namespace
