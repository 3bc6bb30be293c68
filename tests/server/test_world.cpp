// The world table's own rules: what a submission may hold, what a recording
// must be to count, and how runs are stored and ranked. The score a run is
// given is checked against the game's own result screen, drawn by a full
// replay with every picture loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "app/game.h"
#include "engine/frame.h"
#include "engine/sprites.h"
#include "play/play_state.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/recording/backend.h"
#include "scores/daily.h"
#include "scores/score_file.h"
#include "server/rate_limit.h"
#include "server/startup.h"
#include "server/store.h"
#include "server/submission.h"
#include "server/verify.h"

namespace {

// A file that cannot be opened reads as an empty string, with no failure reported here. Binary
// mode keeps the line breaks as they are stored.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Passed to verifyRun in place of the clock's day, so which battles count does not change with the
// date on which the tests are run.
constexpr std::int64_t kToday = 20803;  // 2026-12-16

std::string header(std::uint32_t seed) { return platform::recordingHeader(seed); }

std::uint32_t seedOfDay(std::int64_t day) { return dailySeed(dayFromNumber(day)); }

// The golden play-through (placement, battle, result, table) as today's run.
std::string goldenScript() {
    return readFile(std::string(VANTRELLE_SOURCE_DIR) + "/tests/golden/playthrough.script");
}
// The golden script carries no header of its own, so one is put in front. The mouse input is the
// same for every `day`; only the seed, and with it the battle, differs.
std::string dailyRun(std::int64_t day = kToday) { return header(seedOfDay(day)) + goldenScript(); }

// What the result screen shows for `recording`, replayed by the whole game
// with its pictures, in a scratch folder (the table writes score.dat).
struct Shown {
    // Both stay at -1 when no matching text was drawn, which a caller can tell from a true result
    // of 0.
    int money = -1;
    int slain = -1;
};
// Moves the process into a fresh folder, replays the recording through runGame with a recording
// backend, then picks the figures out of the texts the backend noted. The working directory and
// the game's globals belong to the whole process, so no other replay may run meanwhile.
Shown resultScreenOf(const std::string& recording) {
    std::vector<platform::ScriptEntry> script;
    platform::ScriptHeader head;
    std::string error;
    EXPECT_TRUE(platform::parseScriptHeader(recording, head, error)) << error;
    EXPECT_TRUE(platform::parseScript(recording, script, error)) << error;
    // mkdtemp writes the folder's final name into this array, so it cannot be a pointer to a
    // literal.
    char folder[] = "/tmp/vantrelle-world-test.XXXXXX";
    EXPECT_NE(::mkdtemp(folder), nullptr);
    char previous[4096];
    EXPECT_NE(::getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(::chdir(folder), 0);
    // The sprites are named from the source tree because the working directory is now an empty
    // folder.
    setSpriteFolder((std::string(VANTRELLE_SOURCE_DIR) + "/Media/Graphic/").c_str());
    platform::RecordingBackend backend(std::move(script), head.seed);
    platform::useBackend(&backend);
    platform::resetPlatform();
    // These globals outlive a replay. Without the reset, a second call in the same process would
    // start from what the first one left.
    inputTracker = {};
    spriteBank = {};
    playState = {};
    runGame();
    // The backend is a local of this function, so the platform must let go of it before the
    // function returns.
    platform::useBackend(nullptr);
    // rmdir removes only an empty folder, so the score file goes first, and the process steps out
    // of the folder before it is removed.
    std::remove(kScoreFileName);
    EXPECT_EQ(::chdir(previous), 0);
    ::rmdir(folder);
    Shown shown;
    // The tests for a value below 0 keep the first match of each kind, so texts drawn by a later
    // play-through do not replace the first result. The label is cut off by its length, 5
    // characters for "Money" and 10 for "EnemySlain", and stoi skips any spaces before the number.
    for (const platform::Record& r : backend.records()) {
        if (r.type != 'T' || r.x != 340) continue;
        if (shown.money < 0 && r.text.rfind("Money", 0) == 0) shown.money = std::stoi(r.text.substr(5));
        if (shown.slain < 0 && r.text.rfind("EnemySlain", 0) == 0) {
            shown.slain = std::stoi(r.text.substr(10));
        }
    }
    return shown;
}

// Goes through a table of bodies. An accepted one must give back both members decoded; a refused
// one must name its own reason, so a body turned away for some other fault fails the test.
TEST(Submission, ReadsTheTwoMembersAndNothingElse) {
    struct Case {
        std::string body;
        bool accepted;
        std::string name;       // when accepted
        std::string recording;  // when accepted
        std::string error;      // part of the reason, when refused
    };
    const Case cases[] = {
        {R"({"name":"Ann","recording":"0 1 2 3\n"})", true, "Ann", "0 1 2 3\n", ""},
        {" {\n \"recording\" : \"x\\ty\" , \"name\":\"B\\u00e9\\ud83d\\ude00\"}\r\n", true,
         "B\xc3\xa9\xf0\x9f\x98\x80", "x\ty", ""},
        {R"({"name":"a\"\\\/b","recording":""})", true, "a\"\\/b", "", ""},
        {"", false, "", "", "not a JSON object"},
        {"[]", false, "", "", "not a JSON object"},
        {R"({"name":"A"})", false, "", "", "both"},
        {R"({"name":"A","recording":"r","score":999999})", false, "", "", "unknown member"},
        {R"({"name":"A","name":"B","recording":"r"})", false, "", "", "given twice"},
        {R"({"name":"A","recording":"r"} x)", false, "", "", "text after"},
        {R"({"name":"A","recording":"r",})", false, "", "", "expected a string"},
        {R"({"name":"A" "recording":"r"})", false, "", "", "expected ','"},
        {R"({"name":7,"recording":"r"})", false, "", "", "expected a string"},
        {R"({"name":"A","recording":"r)", false, "", "", "does not end"},
        {R"({"name":"\q","recording":"r"})", false, "", "", "bad escape"},
        {R"({"name":"\u12","recording":"r"})", false, "", "", "bad \\u escape"},
        {R"({"name":"\ud800","recording":"r"})", false, "", "", "lone surrogate"},
        {R"({"name":"\udc00x","recording":"r"})", false, "", "", "lone surrogate"},
        {"{\"name\":\"a\nb\",\"recording\":\"r\"}", false, "", "", "control character"},
        {"{\"name\":\"\xc3\",\"recording\":\"r\"}", false, "", "", "not UTF-8"},
        {"{\"name\":\"\xc0\xaf\",\"recording\":\"r\"}", false, "", "", "not UTF-8"},
        {"{\"name\":\"\xed\xa0\x80\",\"recording\":\"r\"}", false, "", "", "not UTF-8"},
        {"{\"name\":\"A\",\"recording\":\"" + std::string(server::kMaxBodyBytes, 'x') + "\"}",
         false, "", "", "larger than 64 KB"},
    };
    for (const Case& c : cases) {
        server::Submission got;
        std::string error;
        const bool ok = server::parseSubmission(c.body, got, error);
        // Only the first 80 characters are printed, as one of the bodies is over 64 KB long.
        ASSERT_EQ(ok, c.accepted) << c.body.substr(0, 80) << ": " << error;
        if (ok) {
            EXPECT_EQ(got.name, c.name) << c.body;
            EXPECT_EQ(got.recording, c.recording) << c.body;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos)
                << c.body.substr(0, 80) << ": '" << error << "' does not say '" << c.error << "'";
        }
    }
}

// Lengths 20 and 21 stand on either side of kMaxNameLength. The name with a zero byte is built
// with an explicit length, since a plain literal would end at that byte and leave the allowed name
// "a".
TEST(Submission, NamesAreShortAndPlain) {
    const struct {
        std::string name;
        bool allowed;
    } cases[] = {
        {"Ann", true},
        {"a.b-c_d 9", true},
        {std::string(20, 'z'), true},
        {"", false},
        {std::string(21, 'z'), false},
        {"<b>Ann</b>", false},
        {"Ann&co", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\x7f", false},
        {" Ann", false},
        {"Ann ", false},
        {"Zo\xc3\xab", false},
        {"\"quoted\"", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(server::checkName(c.name, error), c.allowed) << "'" << c.name << "' " << error;
        if (!c.allowed) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

// Sends each text through jsonString and back through parseSubmission, so the writer and the
// reader are checked against each other: whatever one escapes, the other must restore.
TEST(Submission, JsonStringsCloseNoTagAndReadBackTheSame) {
    const std::string texts[] = {"plain", "</script><b>&amp;", "quote\" back\\slash",
                                 std::string("ctl\x01\x1f\x7f\n", 6), "caf\xc3\xa9"};
    for (const std::string& text : texts) {
        const std::string literal = server::jsonString(text);
        EXPECT_EQ(literal.find_first_of("<>&"), std::string::npos) << literal;
        server::Submission back;
        std::string error;
        // The empty recording is there because the parser wants both members, and it takes an
        // empty string for either.
        ASSERT_TRUE(server::parseSubmission("{\"name\":" + literal + ",\"recording\":\"\"}", back,
                                            error))
            << literal << ": " << error;
        EXPECT_EQ(back.name, text);
    }
}

// Compares two separate ways to a score: verifyRun's replay, and the figures the full game draws
// on its result screen. Both days that count are tried, so both accepting branches of verifyRun
// are taken.
TEST(VerifyRun, ScoresARunAsTheGamesResultScreenShowsIt) {
    for (const std::int64_t day : {kToday, kToday - 1}) {
        const std::string run = dailyRun(day);
        const server::Verdict verdict = server::verifyRun(run, kToday);
        ASSERT_TRUE(verdict.accepted) << verdict.reason;
        const Shown shown = resultScreenOf(run);
        // Stops here if nothing was found, before -1 is compared with the verdict's figures.
        ASSERT_GE(shown.money, 0) << "the full replay shows no result screen";
        EXPECT_EQ(verdict.day, day);
        EXPECT_EQ(verdict.money, shown.money);
        EXPECT_EQ(verdict.enemiesSlain, shown.slain);
        // The score is 100 for each enemy slain plus the money left: 12 slain and 340 money would
        // give 1540.
        EXPECT_EQ(verdict.score, shown.slain * 100LL + shown.money);
        EXPECT_EQ(verdict.seed, seedOfDay(day));
    }
}

// Each case must be refused for its own reason. As verifyRun stops at the first failing check, a
// recording has to pass every check before the one it is meant to fail.
TEST(VerifyRun, RefusesWhatIsNoRunOfTheseTwoDays) {
    const std::string script = goldenScript();
    const std::string today = dailyRun();
    // The battle ends, and the result screen is left, well before the end.
    const std::size_t middle = today.size() / 2;
    // Inserted just after a line break, so it is a line of its own. Its 12 is 8 + 4, outside the 0
    // to 7 that verifyRun takes as buttons.
    std::string tampered = today;
    tampered.insert(tampered.find('\n', middle) + 1, "12 400 300 5\n");
    // The accented letter sits in a comment line, which the script would otherwise ignore, so it
    // is the check for printable characters that refuses this one.
    std::string plainAscii = today;
    plainAscii.insert(plainAscii.find('\n') + 1, "# caf\xc3\xa9\n");
    // The cut in a line drops the line break and the two characters before it; the cut before the
    // result keeps its last line break, so it passes as well formed and fails only in the replay.
    // The picture's eight bytes also end in a line break and fail on the first byte. The added
    // 216000 frames equal the whole limit, so together with the run's own frames they exceed it.
    const struct {
        const char* what;
        std::string recording;
        const char* reason;
    } cases[] = {
        {"another day's battle", header(seedOfDay(kToday - 3)) + script, "today's or yesterday's"},
        {"a year ago", header(seedOfDay(kToday - 365)) + script, "today's or yesterday's"},
        {"tomorrow's battle", header(seedOfDay(kToday + 1)) + script, "tomorrow's"},
        {"any other seed", header(12345) + script, "today's or yesterday's"},
        {"a tampered frame", tampered, "buttons other than"},
        {"cut in a line", today.substr(0, today.find('\n', middle) - 2), "line break"},
        {"cut before the result", today.substr(0, today.find('\n', today.size() / 3) + 1),
         "ends before"},
        {"a script, no recording", script, "not a recording"},
        {"a picture", std::string("\x89PNG\r\n\x1a\n", 8), "not a recording"},
        {"empty", "", "empty"},
        {"a bad header", "# vantrelle-recording 1 seed -4\n0 0 0 1\n", "not a recording"},
        {"other version", "# vantrelle-recording 9 seed 4\n0 0 0 1\n", "not a recording"},
        {"a malformed line", today + "1 2\n", "not a recording"},
        {"more than an hour", today + "0 0 0 216000\n", "longer than an hour"},
        {"not ASCII", plainAscii, "printable ASCII"},
        {"a language the game lacks", platform::recordingHeader(seedOfDay(kToday), "zz") + script,
         "line 1: the game was played in 'zz', a language the game does not have"},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide those after it.
    for (const auto& c : cases) {
        const server::Verdict verdict = server::verifyRun(c.recording, kToday);
        EXPECT_FALSE(verdict.accepted) << c.what;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos)
            << c.what << ": '" << verdict.reason << "' does not say '" << c.reason << "'";
    }
}

// Writes the same mouse input in another form and expects the same hash, then shifts the input by
// one frame and expects a different one.
TEST(VerifyRun, TheSameRunHashesAlikeHoweverItIsWritten) {
    const std::string run = dailyRun();
    const server::Verdict original = server::verifyRun(run, kToday);
    ASSERT_TRUE(original.accepted) << original.reason;
    // Split runs of frames into single lines, add comments and frames after
    // the first play-through: the same run.
    std::string rewritten = header(seedOfDay(kToday)) + "# a comment\n";
    std::vector<platform::ScriptEntry> script;
    std::string error;
    ASSERT_TRUE(platform::parseScript(run, script, error));
    // An entry of 5 frames becomes five lines without a count, each standing for one frame.
    // runHash merges equal neighbours again, so its text comes out as before.
    for (const platform::ScriptEntry& e : script) {
        for (std::int64_t i = 0; i < e.count; ++i) {
            rewritten += std::to_string(e.buttons) + " " + std::to_string(e.x) + " " +
                         std::to_string(e.y) + "\n";
        }
    }
    // These 30 frames come after the first play-through. runHash stops at framesPlayed and does
    // not reach them.
    rewritten += "1 10 10 30\n";
    const server::Verdict same = server::verifyRun(rewritten, kToday);
    ASSERT_TRUE(same.accepted) << same.reason;
    EXPECT_EQ(same.runHash, original.runHash);
    EXPECT_EQ(same.score, original.score);

    // One still frame more in the battle: everything after it comes a frame
    // later, another run.
    std::string moved = run;
    // The + 1 steps past the line break, so the new frame does not land inside an existing line.
    const std::size_t at = moved.find('\n', moved.size() / 2) + 1;
    moved.insert(at, "0 401 301 1\n");
    const server::Verdict other = server::verifyRun(moved, kToday);
    ASSERT_TRUE(other.accepted) << other.reason;
    EXPECT_NE(other.runHash, original.runHash);
}

// ---- The SQLite store; the same statements on PostgreSQL are run by
// tests/server/world.sh against a real cluster.
struct ScratchDatabase {
    // Declare a ScratchDatabase before the store that uses it: locals are destroyed in reverse
    // order, so the store closes its file before the folder is removed.
    std::string folder;
    std::string path;
    ScratchDatabase() {
        char name[] = "/tmp/vantrelle-store-test.XXXXXX";
        folder = ::mkdtemp(name);
        path = folder + "/world.sqlite";
    }
    // SQLite may leave its write-ahead log and shared-memory file beside the database. Any that
    // remained would make rmdir fail; removing one that does not exist does no harm.
    ~ScratchDatabase() {
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        ::rmdir(folder.c_str());
    }
};

// Makes a run without playing one. The score is split the way the game adds it up, so 7250 becomes
// 72 slain and 50 money. Hash and play depend on the name and day but not on the score, so the
// same name on the same day is the same run.
server::NewRun runOf(const std::string& name, std::int64_t day, std::int64_t score) {
    server::NewRun run;
    run.day = day;
    run.name = name;
    run.score = score;
    run.enemiesSlain = static_cast<std::int32_t>(score / 100);
    run.money = static_cast<std::int32_t>(score % 100);
    run.frames = 4300;
    run.hash = name + "/" + std::to_string(day);
    run.play = "play of " + run.hash;
    run.recording = "# recording of " + name + "\n";
    // Divided by 86400 this gives 20803, so the time lies on kToday.
    run.submitted = 1797400000;
    return run;
}

// Fills a store, closes it and opens it again, so what is read below comes from the file and not
// from the memory of the first store.
TEST(SqliteStore, KeepsRanksAndRefusesTheSameRunTwice) {
    ScratchDatabase scratch;
    std::string error;
    std::int64_t annId = 0;
    {
        auto store = server::openSqliteStore(scratch.path, error);
        ASSERT_TRUE(store) << error;
        std::int64_t id = 0;
        // Ann's id is kept apart from the others, to ask for her recording after the store is
        // opened again.
        ASSERT_EQ(store->addRun(runOf("Ann", kToday, 5000), annId, error), server::Stored::stored);
        ASSERT_EQ(store->addRun(runOf("Bo", kToday, 7200), id, error), server::Stored::stored);
        ASSERT_EQ(store->addRun(runOf("Cy", kToday, 5000), id, error), server::Stored::stored);
        ASSERT_EQ(store->addRun(runOf("Di", kToday - 1, 9900), id, error), server::Stored::stored);
        // Same name and day, so the same hash as Ann's first run, though the score differs.
        EXPECT_EQ(store->addRun(runOf("Ann", kToday, 1), id, error), server::Stored::duplicate);
    }
    // Opened again: the schema is not made twice and nothing is lost.
    auto store = server::openSqliteStore(scratch.path, error);
    ASSERT_TRUE(store) << error;
    std::vector<server::TableRow> rows;
    ASSERT_TRUE(store->topRuns(kToday, 100, rows, error)) << error;
    // Di's run belongs to the day before and the duplicate was not kept, so three of the five
    // attempts are in today's table.
    ASSERT_EQ(rows.size(), 3U);
    // Best first; equal scores in the order they came.
    EXPECT_EQ(rows[0].name, "Bo");
    EXPECT_EQ(rows[1].name, "Ann");
    EXPECT_EQ(rows[2].name, "Cy");
    EXPECT_EQ(rows[1].enemiesSlain, 50);
    ASSERT_TRUE(store->topRuns(kToday, 2, rows, error));
    EXPECT_EQ(rows.size(), 2U);
    // `rows` still holds two entries from the call before, so an empty result also shows that
    // topRuns replaces its contents and does not add to them.
    ASSERT_TRUE(store->topRuns(kToday - 2, 100, rows, error));
    EXPECT_TRUE(rows.empty());
    std::string recording;
    ASSERT_TRUE(store->recordingOf(annId, recording, error)) << error;
    EXPECT_EQ(recording, "# recording of Ann\n");
    // An id that is not in the table gives false with an empty error. That is how a caller tells a
    // missing run from a failed query.
    EXPECT_FALSE(store->recordingOf(annId + 100, recording, error));
    EXPECT_TRUE(error.empty()) << error;
    std::int64_t count = 0;
    ASSERT_TRUE(store->countRuns(count, error));
    // Counts the runs of every day: three of today and one of yesterday.
    EXPECT_EQ(count, 4);
}

// The store is handed text that would change the statement if it were pasted into it, and must
// give it back unaltered. checkName would refuse such a name; calling the store directly leaves
// that check out of the test.
TEST(SqliteStore, ValuesAreDataNeverSql) {
    ScratchDatabase scratch;
    std::string error;
    auto store = server::openSqliteStore(scratch.path, error);
    ASSERT_TRUE(store) << error;
    server::NewRun run = runOf("x'); DROP TABLE runs; --", kToday, 10);
    // ?1 and $2 are the ways SQLite and PostgreSQL write a parameter, so neither may be taken for
    // one inside a value.
    run.recording = std::string("quote ' and \" and ?1 $2\n");
    std::int64_t id = 0;
    ASSERT_EQ(store->addRun(run, id, error), server::Stored::stored) << error;
    std::vector<server::TableRow> rows;
    ASSERT_TRUE(store->topRuns(kToday, 100, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].name, run.name);
    std::string recording;
    ASSERT_TRUE(store->recordingOf(id, recording, error));
    EXPECT_EQ(recording, run.recording);
}

// ---- Copies of a run: told apart by what was played, not by the mouse.

// `text` with its first `from` replaced by `to`; the test fails when absent.
std::string replaced(std::string text, const std::string& from, const std::string& to,
                     std::size_t after = 0) {
    // Starting at `after` lets a caller change a line in the battle even when the same text occurs
    // earlier in the script.
    const std::size_t at = text.find(from, after);
    EXPECT_NE(at, std::string::npos) << "no '" << from << "' to replace";
    // The EXPECT above marks the test as failed but does not stop it, so a missing text comes back
    // unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every frame with no button held, moved by `dx`: nothing reads where the
// pointer rests but a press.
std::string idlePointerMoved(const std::string& run, int dx) {
    // Works line by line and leaves presses, comments and the header as they are. With dx 5, "0
    // 150 250 5" becomes "0 155 250 5".
    std::istringstream in(run);
    std::string line, out;
    while (std::getline(in, line)) {
        int x = 0, y = 0;
        long long count = 1;
        char rest[64] = "";
        // Two values read mean a line without a count, which stands for one frame, and three mean
        // a line with one. A fourth means there is more text after the count, and such a line is
        // left alone.
        const int read = std::sscanf(line.c_str(), "0 %d %d %lld%63s", &x, &y, &count, rest);
        // The prefix is tested as well because a space in a sscanf pattern also matches no space
        // at all, so "05 6 7" would get past the pattern's leading 0.
        if (line.rfind("0 ", 0) == 0 && (read == 3 || read == 2)) {
            line = "0 " + std::to_string(x + dx) + " " + std::to_string(y) + " " +
                   std::to_string(count);
        }
        // getline drops the line break. It is put back on the last line too, as verifyRun refuses
        // a recording that does not end with one.
        out += line + "\n";
    }
    return out;
}

// Takes the day, score, hash and play from the verdict, so two recordings sent under different
// names still meet in the store when the verdict finds the same play.
server::NewRun storedRunOf(const std::string& name, const std::string& recording,
                           const server::Verdict& verdict) {
    server::NewRun run;
    run.day = verdict.day;
    run.name = name;
    run.score = verdict.score;
    run.enemiesSlain = verdict.enemiesSlain;
    run.money = verdict.money;
    run.frames = verdict.frames;
    run.hash = verdict.runHash;
    run.play = verdict.play;
    run.recording = recording;
    run.submitted = 1797400000;
    return run;
}

// Stores one run, then sends altered recordings of it under another name. The hash of the mouse
// must differ in every case, while the play and the store's answer must follow the `same` flag.
TEST(RunIdentity, CopiesPlayTheSameGameAndAreRefusedOtherPlaysAreNot) {
    const std::string run = dailyRun();
    const std::string head = header(seedOfDay(kToday));
    // The script without its header, so that idle frames or an unused placement can be put before
    // its first line.
    const std::string body = run.substr(head.size());
    // An offset into `run`. Cases that alter the battle pass it to `replaced` as the place to
    // start searching.
    const std::size_t battle = run.find("# The battle");
    ASSERT_NE(battle, std::string::npos);
    // The idle 36000 frames are ten minutes at 60 a second, well within the hour allowed. The
    // middle press splits 5 still frames into 2 + 1 + 2, so nothing after it comes later, whereas
    // turning 5 into 6 in the battle delays what follows and makes another play. The strike left
    // out keeps its frame with no button held, which also leaves the timing as it was.
    const struct {
        const char* what;
        std::string recording;
        bool same;
    } cases[] = {
        {"the idle pointer one pixel over", idlePointerMoved(run, 1), true},
        {"the idle pointer 37 pixels over", idlePointerMoved(run, 37), true},
        {"idle minutes before the placement", head + "0 400 300 36000\n" + body, true},
        {"idle frames between two purchases",
         replaced(run, "# Another (500)", "0 640 20 500\n# Another"), true},
        {"a middle press in the battle",
         replaced(run, "0 150 250 5\n", "0 150 250 2\n4 150 250\n0 150 250 2\n", battle), true},
        {"a placement opened and closed unused",
         head + "1 300 400\n0 300 400 2\n2 300 400\n0 300 400 2\n" + body, true},
        {"the first tower two pixels lower", replaced(run, "1 150 250\n0 150 250 2\n",
                                                      "1 150 252\n0 150 252 2\n"),
         false},
        {"one still frame more in the battle",
         replaced(run, "0 150 250 5\n", "0 150 250 6\n", battle), false},
        {"a strike at nobody left out", replaced(run, "2 150 250\n1 150 250\n",
                                                 "2 150 250\n0 150 250\n", battle),
         true},
        {"the first walk aimed elsewhere", replaced(run, "2 150 250\n1 150 250\n",
                                                    "2 170 250\n1 150 250\n", battle),
         false},
    };
    const server::Verdict original = server::verifyRun(run, kToday);
    ASSERT_TRUE(original.accepted) << original.reason;
    // Checked before the comparisons, so that equal plays below cannot be two empty strings.
    ASSERT_EQ(original.play.size(), 64U);
    ScratchDatabase scratch;
    std::string error;
    auto store = server::openSqliteStore(scratch.path, error);
    ASSERT_TRUE(store) << error;
    std::int64_t id = 0;
    ASSERT_EQ(store->addRun(storedRunOf("First", run, original), id, error),
              server::Stored::stored)
        << error;
    for (const auto& c : cases) {
        const server::Verdict verdict = server::verifyRun(c.recording, kToday);
        ASSERT_TRUE(verdict.accepted) << c.what << ": " << verdict.reason;
        // With the hashes known to differ, a duplicate reported below must have been recognised by
        // its play.
        EXPECT_NE(verdict.runHash, original.runHash) << c.what << ": the same mouse";
        if (c.same) {
            EXPECT_EQ(verdict.play, original.play) << c.what << " plays another game";
            EXPECT_EQ(verdict.score, original.score) << c.what;
        } else {
            EXPECT_NE(verdict.play, original.play) << c.what << " plays the same game";
        }
        // The runs that differ are stored in the same database, so each must also differ from
        // those stored before it.
        EXPECT_EQ(store->addRun(storedRunOf("Copier", c.recording, verdict), id, error),
                  c.same ? server::Stored::duplicate : server::Stored::stored)
            << c.what << ": " << error;
    }
    // Yesterday's battle played alike is another run.
    const server::Verdict yesterday = server::verifyRun(dailyRun(kToday - 1), kToday);
    ASSERT_TRUE(yesterday.accepted);
    EXPECT_NE(yesterday.play, original.play);
}

// A database of the schema before plays were kept: the runs of the days
// still open are replayed at start, a copy among them is marked and kept,
// older days are left, and a copy sent afterwards is refused.
TEST(RunIdentity, RunsStoredBeforeAreGivenTheirPlayAtStart) {
    ScratchDatabase scratch;
    const std::string run = dailyRun();
    // The same game with the resting pointer moved by 5 pixels, so its recording differs from
    // `run` but its play does not.
    const std::string copy = idlePointerMoved(run, 5);
    const std::string old = dailyRun(kToday - 4);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(scratch.path.c_str(), &db), SQLITE_OK);
        // The argument is SQLite's definition of the id column. Rows inserted without an id are
        // numbered 1, 2, 3 and 4 in order.
        const std::vector<std::string> steps = server::migrations("id INTEGER PRIMARY KEY");
        // Runs the first two steps by hand and records version 2, so that openSqliteStore finds a
        // file in an earlier schema and has to bring it up to date.
        std::string sql = std::string(server::sql::kSchemaVersionTable) +
                          "; INSERT INTO schema_version VALUES (2); " + steps[0] + "; " + steps[1] +
                          ";";
        // Two rows of today, the second a copy of the first in play, and two of four days ago with
        // the very same recording. The older pair shows that even an obvious copy is not looked at
        // once its day is closed.
        const struct {
            std::int64_t day;
            const std::string* recording;
        } rows[] = {{kToday, &run}, {kToday, &copy}, {kToday - 4, &old}, {kToday - 4, &old}};
        int n = 0;
        for (const auto& row : rows) {
            // Recordings hold no quote.
            sql += "INSERT INTO runs (day, name, score, enemies_slain, money, frames, hash, "
                   "recording, submitted) VALUES (" + std::to_string(row.day) + ", 'r" +
                   std::to_string(n) + "', 100, 1, 0, 4300, 'h" + std::to_string(n) + "', '" +
                   *row.recording + "', 0);";
            // Each row gets its own name and hash, r0 and h0 up to r3 and h3, so the rows do not
            // clash on the hash.
            ++n;
        }
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // Closed before the store opens the file, so the store has the database to itself.
        sqlite3_close(db);
    }
    std::string error, note;
    auto store = server::openSqliteStore(scratch.path, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(server::identifyOpenRuns(*store, kToday, note, error)) << error;
    // Of the four rows only the two of today are replayed, and the second of them is the copy.
    EXPECT_NE(note.find("2 earlier runs"), std::string::npos) << note;
    EXPECT_NE(note.find("1 of them copies"), std::string::npos) << note;
    std::vector<std::int64_t> left;
    ASSERT_TRUE(store->runsWithoutPlay(0, left, error)) << error;
    // Ids 3 and 4 are the rows of kToday - 4. The copy, id 2, is not listed although it shares its
    // play with id 1, so a later start will not replay it again.
    EXPECT_EQ(left, (std::vector<std::int64_t>{3, 4})) << "older days are left as they were";
    // Started again: nothing more to replay.
    ASSERT_TRUE(server::identifyOpenRuns(*store, kToday, note, error)) << error;
    // The first call had filled `note`, so finding it empty also shows that it is cleared when
    // there is nothing to do.
    EXPECT_TRUE(note.empty()) << note;
    // Moved by 9 pixels, this recording matches neither stored one. It can be refused only by the
    // play that was worked out at start.
    const std::string another = idlePointerMoved(run, 9);
    const server::Verdict verdict = server::verifyRun(another, kToday);
    ASSERT_TRUE(verdict.accepted) << verdict.reason;
    std::int64_t id = 0;
    EXPECT_EQ(store->addRun(storedRunOf("Late", another, verdict), id, error),
              server::Stored::duplicate);
}

// ---- A damaged file: refused at start, and found while serving.

// Garbage over the page holding the root of `table`.
void damageRootOf(const std::string& path, const char* table) {
    // The ASSERT macros return from the function they stand in, which must therefore return void.
    // A failure here ends this helper and not the test that called it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Out of the write-ahead log first, so the damage is what is read.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &s,
                                 nullptr),
              SQLITE_OK);
    // SQLITE_STATIC tells SQLite not to copy the text, so `table` has to stay valid until the
    // statement is finalized.
    sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const long page = static_cast<long>(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    // SQLite numbers pages from 1, so page 3 starts at byte 8192 when pages are 4096 bytes long.
    ASSERT_EQ(std::fseek(file, (page - 1) * 4096, SEEK_SET), 0);
    // As long as one page, so the root is overwritten whole and its neighbours are left intact.
    const std::string garbage(4096, '\x5a');
    ASSERT_EQ(std::fwrite(garbage.data(), 1, garbage.size(), file), garbage.size());
    std::fclose(file);
    // Another connection's write, so a reader's cached pages are dropped.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Damages the file under an open store and expects it to stop taking runs and to say so once. It
// then closes the store and expects a new one to refuse the file.
TEST(SqliteStore, ADamagedFileTakesNoMoreRunsAndDoesNotOpen) {
    ScratchDatabase scratch;
    std::string error;
    auto store = server::openSqliteStore(scratch.path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_NE(store->openingNote().find("quick_check ok in"), std::string::npos);
    std::int64_t id = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(store->addRun(runOf("R" + std::to_string(i), kToday, i), id, error),
                  server::Stored::stored);
    }
    // The store is still open here, so this is damage met while serving; opening the damaged file
    // is tried further down.
    damageRootOf(scratch.path, "runs");
    std::vector<server::TableRow> rows;
    // Capturing starts before the first call that can meet the damage, as the store reports it on
    // standard error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->addRun(runOf("After", kToday, 1), id, error), server::Stored::closed);
    // A second attempt must get the same answer: after the damage is found the store does not go
    // back to accepting runs.
    EXPECT_EQ(store->addRun(runOf("Later", kToday, 2), id, error), server::Stored::closed);
    EXPECT_FALSE(store->topRuns(kToday, 100, rows, error));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(scratch.path + " is damaged"), std::string::npos) << said;
    // The first and the last place of the phrase are the same, so it occurs once although three
    // calls have failed.
    EXPECT_EQ(said.find("is damaged"), said.rfind("is damaged")) << "said more than once: " << said;
    // Closes the store, so that the next line opens the file anew.
    store.reset();
    EXPECT_FALSE(server::openSqliteStore(scratch.path, error));
    // rfind with position 0 looks only at the start of the string, so this asks whether the
    // message begins with the path.
    EXPECT_EQ(error.rfind(scratch.path + ": ", 0), 0U) << error;
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// The file is not empty, which matters: SQLite takes an empty file for a new database. These bytes
// lack the header a database starts with, so the file must be refused and not overwritten.
TEST(SqliteStore, AFileThatIsNoDatabaseDoesNotOpen) {
    ScratchDatabase scratch;
    std::FILE* file = std::fopen(scratch.path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string text(8192, 'x');
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::string error;
    EXPECT_FALSE(server::openSqliteStore(scratch.path, error));
    EXPECT_EQ(error.rfind(scratch.path + ": ", 0), 0U) << error;
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
}

TEST(RateLimit, CountsEachAddressApartAmongAHundredThousand) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    // Three requests a minute for each address.
    server::RateLimit limit(3);
    // The start of a minute of the clock, so that +59 s is the same minute.
    const auto start = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<minutes>(std::chrono::steady_clock::now().time_since_epoch()));
    constexpr int kAddresses = 100000;
    for (int i = 0; i < kAddresses; ++i) {
        // Uses up the first of the three requests of every address.
        ASSERT_TRUE(limit.allow("a" + std::to_string(i), start)) << i;
    }
    EXPECT_EQ(limit.addresses(), static_cast<std::size_t>(kAddresses));
    // Addresses from the start, the middle and the end of the fill. Each has one request counted,
    // so two more are allowed and the next is refused; the one after that must be refused as well.
    for (const int i : {0, 1, 4999, kAddresses - 1}) {
        const std::string address = "a" + std::to_string(i);
        EXPECT_TRUE(limit.allow(address, start + seconds(10))) << address;
        EXPECT_TRUE(limit.allow(address, start + seconds(59))) << address;
        EXPECT_FALSE(limit.allow(address, start + seconds(59))) << address;
        EXPECT_FALSE(limit.allow(address, start + seconds(59))) << address << ": refusals count";
    }
    // This address made a single request during the fill, so the refusals of its neighbours must
    // not have touched it.
    EXPECT_TRUE(limit.allow("a2", start + seconds(59)));
    // The next minute forgets every address, and the table with them.
    EXPECT_TRUE(limit.allow("a0", start + minutes(1)));
    // Only a0 has asked in the new minute, so the other 99999 are gone from the table.
    EXPECT_EQ(limit.addresses(), 1U);
    // With the request made at the start of this minute these two make three, so the next one is
    // refused.
    for (int n = 0; n < 2; ++n) EXPECT_TRUE(limit.allow("a0", start + minutes(1) + seconds(30)));
    EXPECT_FALSE(limit.allow("a0", start + minutes(1) + seconds(30)));
}

TEST(RateLimit, ANewAddressPastTheTableIsRefusedUntilTheNextMinute) {
    // Two requests a minute for each address, and room for 1000 addresses.
    server::RateLimit limit(2, 1000);
    // Every call in the fill uses this same moment, so they all fall in one minute wherever in it
    // the test happens to start.
    const auto now = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limit.allow("b" + std::to_string(i), now));
    // The table is full, so an address that is not in it is refused although it has made no
    // request yet.
    EXPECT_FALSE(limit.allow("newcomer", now));
    EXPECT_TRUE(limit.allow("b7", now)) << "an address already counted goes on";
    // The refused newcomer has not been added, so refusals do not make the table grow.
    EXPECT_EQ(limit.addresses(), 1000U);
    EXPECT_TRUE(limit.allow("newcomer", now + std::chrono::minutes(1)));
}

}  // namespace
