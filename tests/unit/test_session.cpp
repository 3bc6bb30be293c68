// One mouse snapshot per frame, recording a session and watching it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "platform/platform.h"
#include "platform/session.h"
#include "tests/support/harness.h"
#include "tests/support/quiet_backend.h"

namespace {

using platform::ScriptEntry;

// A pointer that moves and a button set that changes at every single query,
// as a desktop pointer read afresh may.
class RestlessMouse final : public test::QuietBackend {
public:
    int queries = 0;
    int mouseButtons() override { return ++queries % 8; }
    void mousePosition(int& x, int& y) override {
        x = ++queries;
        y = -queries;
    }
};

TEST(MouseSnapshot, EveryQueryOfAFrameAnswersTheSame) {
    RestlessMouse backend;
    platform::useBackend(&backend);
    platform::resetPlatform();
    ASSERT_EQ(platform::initialise(), 0);
    int previousX = 0;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(pumpFrame());
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        platform::mousePosition(&x1, &y1);
        const int buttons1 = platform::mouseButtons();
        const int buttons2 = platform::mouseButtons();
        platform::mousePosition(&x2, &y2);
        EXPECT_EQ(buttons1, buttons2) << "frame " << frame;
        EXPECT_EQ(x1, x2) << "frame " << frame;
        EXPECT_EQ(y1, y2) << "frame " << frame;
        // The snapshot is the backend's own answer, taken afresh each frame.
        EXPECT_NE(x1, previousX) << "frame " << frame;
        previousX = x1;
    }
    // The main loop's lone message pump between play-throughs is no frame.
    int before = 0, after = 0;
    platform::mousePosition(&before, nullptr);
    ASSERT_EQ(platform::processMessages(), 0);
    platform::mousePosition(&after, nullptr);
    EXPECT_EQ(before, after);
    platform::shutdown();
    platform::useBackend(nullptr);
}

// The recorder's file, kept in memory: what it holds, and a write that
// fails on demand as a full disk would.
struct FakeDisk {
    std::string bytes;
    int opens = 0;
    bool isOpen = false;
    int writes = 0;
    int failingWrite = -1;   // this write (counted from 0) fails, after half of it arrived
    bool refuseOpen = false;
};
FakeDisk disk;

const platform::RecordingFileCalls kFakeCalls = {
    [](const char*, std::string& error) {
        ++disk.opens;
        if (disk.refuseOpen) {
            error = "refused";
            return -1;
        }
        disk.isOpen = true;
        disk.bytes.clear();
        return 7;
    },
    [](int file, const char* data, std::size_t size, std::string& error) {
        EXPECT_TRUE(disk.isOpen && file == 7);
        if (disk.writes++ == disk.failingWrite) {
            disk.bytes.append(data, size / 2);
            error = "No space left on device";
            return false;
        }
        disk.bytes.append(data, size);
        return true;
    },
    [](int, std::uint64_t size) {
        if (size > disk.bytes.size()) return false;
        disk.bytes.resize(size);
        return true;
    },
    [](int) {
        disk.isOpen = false;
        return true;
    },
};

// A program start on the recording backend with a session set up first, as
// main() does before initialise().
struct SessionStart {
    platform::RecordingBackend backend;
    SessionStart(std::vector<ScriptEntry> backendScript, std::uint32_t backendSeed,
                 void (*setUp)(void*), void* context)
        : backend(std::move(backendScript), backendSeed) {
        platform::useBackend(&backend);
        platform::resetPlatform();
        inputTracker = {};
        setUp(context);
        initialised = platform::initialise() == 0;
    }
    ~SessionStart() {
        platform::shutdown();
        platform::useBackend(nullptr);
    }
    bool initialised = false;
};

struct DiskSetUp {
    std::uint64_t limit = platform::kMaxScriptBytes;
    int failingWrite = -1;
};

void recordToDisk(void* context) {
    const DiskSetUp setUp = context ? *static_cast<DiskSetUp*>(context) : DiskSetUp{};
    disk = FakeDisk{};
    disk.failingWrite = setUp.failingWrite;
    platform::recordSessionTo("game.rec", kFakeCalls, setUp.limit);
}

TEST(Recording, WritesTheSeedAndRunsOfIdenticalFrames) {
    {
        SessionStart start({{0, 5, 6, 3}, {1, 5, 6, 1}, {1, 5, 6, 1}, {1, -40, 700, 2}, {0, 5, 6, 1}},
                           1234U, recordToDisk, nullptr);
        ASSERT_TRUE(start.initialised);
        // A kill leaves what was written so far: the header, then each run
        // as soon as the next one begins.
        for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(pumpFrame());
        EXPECT_EQ(disk.bytes, "# vantrelle-recording 1 seed 1234\n0 5 6 3\n");
        while (pumpFrame()) {
        }
        // The window has closed: the last run is written and the file closed.
        EXPECT_EQ(disk.bytes,
                  "# vantrelle-recording 1 seed 1234\n0 5 6 3\n1 5 6 2\n1 -40 700 2\n0 5 6 1\n");
        EXPECT_FALSE(disk.isOpen);
        EXPECT_TRUE(platform::recordingWhole());
    }
    EXPECT_EQ(disk.opens, 1);
}

// A window that will not open.
class NoDisplay final : public test::QuietBackend {
public:
    bool open(const platform::WindowSpec&) override { return false; }
};

TEST(Recording, AGameThatCannotStartOpensNothing) {
    NoDisplay backend;
    platform::useBackend(&backend);
    platform::resetPlatform();
    recordToDisk(nullptr);
    EXPECT_EQ(platform::initialise(), -1);
    platform::shutdown();
    platform::useBackend(nullptr);
    EXPECT_EQ(disk.opens, 0) << "the recording's file was opened before the window was up";
}

TEST(Recording, AFileThatCannotBeOpenedIsSaidAtOnceAndTheGamePlaysOn) {
    testing::internal::CaptureStderr();
    SessionStart start({{0, 1, 1, 5}}, 9U,
                       [](void*) {
                           recordToDisk(nullptr);
                           disk.refuseOpen = true;
                       },
                       nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(start.initialised);
    EXPECT_NE(said.find("cannot record to game.rec: refused"), std::string::npos) << said;
    int frames = 0;
    while (pumpFrame()) ++frames;
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(disk.writes, 0);
    EXPECT_FALSE(platform::recordingWhole());
}

// Whichever write fails, or whichever line would pass the limit, the file
// keeps the whole lines before it and nothing after; it is said at once,
// and the game plays on to its end.
TEST(Recording, StopsAtTheFirstFailedWriteOrTheLimitKeepingWholeLines) {
    const std::string whole =
        "# vantrelle-recording 1 seed 77\n0 5 6 3\n1 5 6 2\n1 -40 700 2\n0 5 6 1\n";
    const std::vector<ScriptEntry> script = {
        {0, 5, 6, 3}, {1, 5, 6, 2}, {1, -40, 700, 2}, {0, 5, 6, 1}};
    const std::size_t lineEnds[] = {32, 40, 48, 60, 68};  // after each line of `whole`
    ASSERT_EQ(whole.size(), lineEnds[4]);
    struct Case {
        int failingWrite;
        std::uint64_t limit;
        std::size_t kept;
        const char* said;
    };
    const Case cases[] = {
        {0, platform::kMaxScriptBytes, 0, "writing it failed (No space left on device)"},
        {2, platform::kMaxScriptBytes, lineEnds[1], "writing it failed (No space left on device)"},
        {4, platform::kMaxScriptBytes, lineEnds[3], "writing it failed (No space left on device)"},
        // The limit: a file exactly at it is whole; a byte less stops before the last line.
        {-1, lineEnds[4], lineEnds[4], nullptr},
        {-1, lineEnds[4] - 1, lineEnds[3], "it has reached 67 bytes"},
        {-1, lineEnds[2], lineEnds[2], "it has reached 48 bytes"},
        {-1, 10, 0, "it has reached 10 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("failing write " + std::to_string(c.failingWrite) + ", limit " +
                     std::to_string(c.limit));
        DiskSetUp setUp{c.limit, c.failingWrite};
        testing::internal::CaptureStderr();
        {
            SessionStart start(script, 77U, recordToDisk, &setUp);
            ASSERT_TRUE(start.initialised);
            int frames = 0;
            while (pumpFrame()) {
                ++frames;
                // Said as it happens, not at the end.
                if (frames == 7 && c.failingWrite == 2) {
                    EXPECT_EQ(disk.bytes, whole.substr(0, c.kept));
                    EXPECT_FALSE(disk.isOpen);
                }
            }
            EXPECT_EQ(frames, 8) << "the game did not play on";
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(disk.bytes, whole.substr(0, c.kept));
        EXPECT_FALSE(disk.isOpen);
        if (c.said == nullptr) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(platform::recordingWhole());
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_NE(said.find("game.rec stops here"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_FALSE(platform::recordingWhole());
        }
    }
}

struct Watched {
    std::vector<ScriptEntry> script;
    std::uint32_t seed;
};

void watch(void* context) {
    auto* watched = static_cast<Watched*>(context);
    platform::watchSession(watched->script, watched->seed);
}

TEST(Watching, MouseAndSeedComeFromTheRecordingUntilItIsUsedUp) {
    Watched watched{{{1, 10, 20, 2}, {2, -3, 650, 1}}, 424242U};
    int first = 0;
    {
        // The backend's own mouse and seed, which watching must ignore.
        SessionStart start({{7, 999, 999, 100}}, 5U, watch, &watched);
        ASSERT_TRUE(start.initialised);
        first = platform::randomInt(1000000);
        const int expected[3][3] = {{1, 10, 20}, {1, 10, 20}, {2, -3, 650}};
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(pumpFrame()) << "frame " << frame;
            int x = 0, y = 0;
            platform::mousePosition(&x, &y);
            EXPECT_EQ(platform::mouseButtons(), expected[frame][0]) << "frame " << frame;
            EXPECT_EQ(x, expected[frame][1]) << "frame " << frame;
            EXPECT_EQ(y, expected[frame][2]) << "frame " << frame;
        }
        // Used up: the window counts as closed, on every later call.
        EXPECT_FALSE(pumpFrame());
        EXPECT_EQ(platform::processMessages(), -1);
        EXPECT_EQ(platform::present(), -1);
    }
    test::Harness seeded({{0, 0, 0, 1}}, 424242U);
    EXPECT_EQ(platform::randomInt(1000000), first) << "the recording's seed was not used";
}

TEST(Watching, AnEmptyRecordingClosesAtOnce) {
    Watched watched{{}, 3U};
    SessionStart start({{0, 0, 0, 100}}, 1U, watch, &watched);
    ASSERT_TRUE(start.initialised);
    EXPECT_EQ(platform::processMessages(), -1);
    EXPECT_FALSE(pumpFrame());
}

TEST(RecordingHeader, ReadsWhatTheRecorderWrites) {
    platform::ScriptHeader header;
    std::string error;
    ASSERT_TRUE(platform::parseScriptHeader(platform::recordingHeader(2147483647U) + "0 1 2 3\n",
                                            header, error))
        << error;
    EXPECT_TRUE(header.found);
    EXPECT_EQ(header.seed, 2147483647U);
    EXPECT_EQ(header.language, "");
    // A game in the default language keeps the header every older recording has.
    EXPECT_EQ(platform::recordingHeader(7U, ""), "# vantrelle-recording 1 seed 7\n");
    ASSERT_TRUE(platform::parseScriptHeader(platform::recordingHeader(7U, "en"), header, error))
        << error;
    EXPECT_EQ(header.seed, 7U);
    EXPECT_EQ(header.language, "en");
}

TEST(RecordingHeader, TableOfFirstLines) {
    struct Case {
        const char* text;
        bool accepted;
        bool found;
        std::uint32_t seed;
        const char* errorHas;  // when refused
        const char* language = "";  // when accepted
    };
    const Case cases[] = {
        {"# vantrelle-recording 1 seed 0\n", true, true, 0, nullptr},
        {"# vantrelle-recording 1 seed 99\r\n0 0 0 1\n", true, true, 99, nullptr},
        {"# vantrelle-recording 1 seed 5", true, true, 5, nullptr},  // no newline
        // Not a header: a plain script, or an ordinary comment.
        {"0 0 0 1\n", true, false, 0, nullptr},
        {"# my script\n# vantrelle-recording 1 seed 5\n", true, false, 0, nullptr},
        {"", true, false, 0, nullptr},
        // Claims to be one and is not.
        {"# vantrelle-recording 2 seed 5\n", false, true, 0, "version 2 is unknown"},
        {"# vantrelle-recording 0 seed 5\n", false, true, 0, "version 0 is unknown"},
        {"# vantrelle-recording\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed -5\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 2147483648\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 05\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 extra\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1  seed 5\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording x seed 5\n", false, true, 0, "bad recording header"},
        // The language, after the seed; whether the game has it is checked later.
        {"# vantrelle-recording 1 seed 5 language en\n", true, true, 5, nullptr, "en"},
        {"# vantrelle-recording 1 seed 5 language fil\r\n", true, true, 5, nullptr, "fil"},
        {"# vantrelle-recording 1 seed 5 language\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 language \n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 language e\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 language engl\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 language EN\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 language ../x\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 seed 5 language en x\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 1 language en seed 5\n", false, true, 0, "bad recording header"},
        {"# vantrelle-recording 99999999999999999999 seed 5\n", false, true, 0,
         "bad recording header"},
    };
    for (const Case& c : cases) {
        platform::ScriptHeader header;
        std::string error;
        EXPECT_EQ(platform::parseScriptHeader(c.text, header, error), c.accepted) << c.text;
        EXPECT_EQ(header.found, c.found) << c.text;
        if (c.accepted && c.found) {
            EXPECT_EQ(header.seed, c.seed) << c.text;
            EXPECT_EQ(header.language, c.language) << c.text;
        }
        if (c.errorHas != nullptr) {
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.text << " gave: " << error;
            EXPECT_NE(error.find("line 1"), std::string::npos) << c.text << " gave: " << error;
        }
    }
}

}  // namespace
