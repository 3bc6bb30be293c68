// score.dat on a POSIX disk, seen through the table screen: two games saving
// at once, writes that fail or come short, links, files that cannot be read,
// the rewrite's temporaries, owner and folder, and permissions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "tests/support/score_screens.h"

namespace {

using test::Bytes;
using test::bytesOf;
using test::CallsGuard;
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
