// The placement phase and the set-up before it, driven by a scripted mouse
// on the recording backend and checked on the play state and the draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sprites.h"
#include "play/placement.h"
#include "tests/support/harness.h"

namespace {

using test::L;
using test::R;

const std::string kMoney5000 = "T 30 0 0 255 255 255 Money   5000";
const std::string kEndQuestion = "T 40 130 200 0 0 0 設置フェイズを終了しますか？";
const std::string kPlaceQuestion = "T 40 80 200 0 0 0 ここにオブジェクトを設置しますか？";
const std::string kYes = "T 40 240 270 0 0 0 はい";
const std::string kNo = "T 40 420 270 0 0 0 いいえ";
const std::string kYesLit = "T 40 240 270 150 0 0 はい";
const std::string kNoLit = "T 40 420 270 150 0 0 いいえ";
const std::string kBuilt = "T 40 90 200 0 0 0 オブジェクトが建築されました。";
const std::string kFull = "T 40 10 200 0 0 0 このオブジェクトはこれ以上設置不可です";
const std::string kNoMoney = "T 40 10 200 0 0 0 お金が足りません。";
const std::string kPicture = "I Select.png - tl 0 0 1 1";

struct Point {
    int x, y;
};
constexpr Point kYesPoint = {250, 280};
constexpr Point kNoPoint = {450, 280};

// A point inside build cell 0..8.
Point cellPoint(int cell) { return {100 + 266 * (cell % 3), 100 + 200 * (cell / 3)}; }

// Builds the mouse script frame by frame.
struct Mouse {
    std::vector<platform::ScriptEntry> frames;

    // Index of the next frame added.
    int next() const {
        int n = 0;
        for (const auto& f : frames) n += static_cast<int>(f.count);
        return n;
    }
    Mouse& idle(int count = 1, Point at = {0, 0}) {
        frames.push_back({0, at.x, at.y, count});
        return *this;
    }
    // Buttons down for `held` frames, then up for one, without moving.
    Mouse& click(int buttons, Point at, int held = 1) {
        frames.push_back({buttons, at.x, at.y, held});
        return idle(1, at);
    }
    // Left click on the field, yes, the build cell, then close the notice.
    Mouse& buy(Point at, int cell) {
        return click(L, at).click(L, kYesPoint).click(L, cellPoint(cell)).click(R, {0, 0});
    }
    // Right click, yes; one spare frame shows the phase ended by itself.
    Mouse& endPhase() { return click(R, {0, 0}).click(L, kYesPoint); }
};

struct PlacementTest : ::testing::Test {
    std::unique_ptr<test::Harness> harness;

    void play(const Mouse& mouse, const std::function<void()>& adjust = {}) {
        harness.reset();  // one platform at a time: the old one shuts down first
        harness = std::make_unique<test::Harness>(mouse.frames);
        harness->loadResources();
        ASSERT_NE(spriteBank.buildChoicePicture, platform::kNoHandle) << "Media/ not found";
        setUpPlayState(playState);
        if (adjust) adjust();
        runPlacementPhase(playState);
    }

    // The phase returned after yes, before the script ran out.
    bool endedByYes() const { return !harness->backend.closed(); }

    // What a frame drew apart from the ground.
    std::vector<std::string> overlay(std::int64_t frame) const {
        std::vector<std::string> out;
        for (const platform::Record& r : harness->backend.records()) {
            if (r.frame != frame || r.type == 'F' || r.file == "Seed.png") continue;
            out.push_back(platform::traceLine(r));
        }
        return out;
    }

    // Every notice shown, once per showing.
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        std::string previous;
        std::int64_t previousFrame = -2;
        for (const platform::Record& r : harness->backend.records()) {
            const std::string line = platform::traceLine(r);
            if (line != kBuilt && line != kFull && line != kNoMoney) continue;
            if (line != previous || r.frame != previousFrame + 1) out.push_back(line);
            previous = line;
            previousFrame = r.frame;
        }
        return out;
    }

    int placedTowers() const {
        int n = 0;
        for (const auto& kind : playState.towers) {
            for (const Tower& t : kind) n += t.placed;
        }
        return n;
    }
    int placedTraps() const {
        int n = 0;
        for (const auto& kind : playState.traps) {
            for (const Trap& t : kind) n += t.placed;
        }
        return n;
    }
};

using Lines = std::vector<std::string>;

TEST_F(PlacementTest, ScreensOfOnePurchase) {
    Mouse mouse;
    mouse.idle();                                     // 0: main loop
    mouse.frames.push_back({L, 200, 150, 1});         // 1: opens the placement dialog
    mouse.idle(1, kYesPoint).idle(1, kNoPoint);       // 2, 3: hover yes, then no
    mouse.click(L, kYesPoint);                        // 4: yes; 5: build choice
    mouse.click(L, cellPoint(4));                     // 6: cell 4; 7: built notice
    mouse.click(R, {0, 0});                           // 8: closes it; 9: main loop
    mouse.frames.push_back({R, 0, 0, 1});             // 10: end-phase dialog
    mouse.idle(1, kYesPoint).idle(1, kNoPoint);       // 11, 12: hover yes, then no
    mouse.endPhase();
    play(mouse);

    EXPECT_EQ(overlay(0), Lines{kMoney5000});
    const std::string circle = "C 200 150 10 0 0 0 1";
    EXPECT_EQ(overlay(2), (Lines{kMoney5000, circle, kPlaceQuestion, kYes, kNo, kYesLit}));
    EXPECT_EQ(overlay(3), (Lines{kMoney5000, circle, kPlaceQuestion, kYes, kNo, kNoLit}));
    // The build-choice picture is all its screen draws.
    EXPECT_EQ(overlay(5), Lines{kPicture});
    EXPECT_EQ(overlay(6), Lines{kPicture});
    // The notice shows the new tower and the lowered money behind it.
    const std::string tower = "I myTower.png 16 c 200 150 1 1";
    const std::string money4000 = "T 30 0 0 255 255 255 Money   4000";
    EXPECT_EQ(overlay(7), (Lines{tower, money4000, kBuilt}));
    EXPECT_EQ(overlay(9), (Lines{tower, money4000}));
    EXPECT_EQ(overlay(11), (Lines{tower, money4000, kEndQuestion, kYes, kNo, kYesLit}));
    EXPECT_EQ(overlay(12), (Lines{tower, money4000, kEndQuestion, kYes, kNo, kNoLit}));

    EXPECT_TRUE(endedByYes());
    EXPECT_TRUE(playState.towers[4][0].placed);
    EXPECT_EQ(playState.player.money, 4000);
}

TEST_F(PlacementTest, YesAndNoRectanglesIncludeTheirEdges) {
    enum Answer { none, yes, no };
    struct Case {
        Point at;
        Answer expect;
    };
    const std::vector<Case> cases = {
        {{241, 261}, yes}, {{319, 309}, yes}, {{241, 309}, yes}, {{319, 261}, yes},
        {{240, 280}, none}, {{320, 280}, none}, {{280, 260}, none}, {{280, 310}, none},
        {{421, 261}, no}, {{509, 309}, no}, {{420, 280}, none}, {{510, 280}, none},
        {{450, 260}, none}, {{450, 310}, none}, {{380, 280}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mouse " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        // 0: right click opens the end-phase dialog; 2: left click at the point;
        // 3: where the click left us. The spare frame keeps 3 clear of what the
        // loops draw as the window closes.
        Mouse mouse;
        mouse.click(R, {0, 0}).click(L, c.at).idle();
        play(mouse);

        const Lines clicked = overlay(2);
        auto has = [&](const std::string& line) {
            return std::find(clicked.begin(), clicked.end(), line) != clicked.end();
        };
        EXPECT_EQ(has(kYesLit), c.expect == yes);
        EXPECT_EQ(has(kNoLit), c.expect == no);
        switch (c.expect) {
        case yes:
            EXPECT_TRUE(endedByYes());
            break;
        case no:  // back in the main loop
            EXPECT_EQ(overlay(3), Lines{kMoney5000});
            break;
        case none:  // the dialog stays open
            EXPECT_EQ(overlay(3), (Lines{kMoney5000, kEndQuestion, kYes, kNo}));
            break;
        }
    }
}

TEST_F(PlacementTest, EndPhaseDialogIgnoresTheRightButton) {
    Mouse mouse;
    mouse.click(R, {0, 0});                 // 0: opens the dialog
    const int rightOnYes = mouse.next();
    mouse.click(R, kYesPoint);              // does nothing, not even over yes
    mouse.click(L, kNoPoint);               // no: the phase goes on
    const int afterNo = mouse.next() - 1;
    mouse.endPhase();
    play(mouse);

    EXPECT_EQ(overlay(rightOnYes + 1), (Lines{kMoney5000, kEndQuestion, kYes, kNo, kYesLit}));
    EXPECT_EQ(overlay(afterNo), Lines{kMoney5000});
    EXPECT_TRUE(endedByYes());
    // Yes ends the phase after the field is drawn once more in the same frame.
    const Lines all = harness->lines();
    EXPECT_EQ(all.back(), kMoney5000);
}

TEST_F(PlacementTest, BuyingDownToExactlyZero) {
    Mouse mouse;
    mouse.buy({123, 456}, 1).buy({300, 300}, 6).endPhase();
    play(mouse, [] { playState.player.money = 1000; });

    EXPECT_TRUE(endedByYes());
    EXPECT_EQ(playState.player.money, 0);
    const Tower& tower = playState.towers[1][0];
    EXPECT_TRUE(tower.placed);
    // At the left click that opened the dialog, not where yes or the cell was.
    EXPECT_EQ(tower.x, 123.0f);
    EXPECT_EQ(tower.y, 456.0f);
    EXPECT_EQ(placedTraps(), 0);
    EXPECT_EQ(notices(), (Lines{kBuilt, kNoMoney}));
}

TEST_F(PlacementTest, SixthOfAKindIsRefused) {
    Mouse mouse;
    for (int i = 0; i < 6; ++i) mouse.buy({10 + 100 * i, 500 - 50 * i}, 7);
    mouse.endPhase();
    play(mouse);

    EXPECT_TRUE(endedByYes());
    EXPECT_EQ(playState.player.money, 5000 - 5 * 200);
    for (int s = 0; s < 5; ++s) {
        EXPECT_TRUE(playState.traps[1][s].placed) << "slot " << s;
        EXPECT_EQ(playState.traps[1][s].x, static_cast<float>(10 + 100 * s)) << "slot " << s;
        EXPECT_EQ(playState.traps[1][s].y, static_cast<float>(500 - 50 * s)) << "slot " << s;
    }
    EXPECT_EQ(notices(), (Lines{kBuilt, kBuilt, kBuilt, kBuilt, kBuilt, kFull}));
}

// Scripts may click anywhere in int's range. Floats near 2^31 round up to
// 2^31, which no int holds: such objects are drawn at the nearest int, while
// every position a screen can produce is drawn as the plain cast drew it.
TEST_F(PlacementTest, ObjectsAtTheEndsOfTheScriptRangeAreDrawnAtTheNearestInt) {
    constexpr int kMax = 2147483647, kMin = -2147483647 - 1;
    struct Case {
        Point at;
        int cell;
        std::string drawn;
    };
    const Case cases[] = {
        {{kMax, kMin}, 0, "I myTower.png 0 c 2147483647 -2147483648 1 1"},
        {{2147483584, 300}, 1, "I myTower.png 4 c 2147483647 300 1 1"},  // rounds to 2^31
        {{2147483520, -5}, 2, "I myTower.png 8 c 2147483520 -5 1 1"},    // the float below
        {{kMin, kMax}, 6, "I trap.png 0 c -2147483648 2147483647 1 1"},
        {{-3, 605}, 7, "I trap.png 1 c -3 605 1 1"},
    };
    Mouse mouse;
    for (const Case& c : cases) mouse.buy(c.at, c.cell);
    const int last = mouse.next();
    mouse.idle();
    mouse.endPhase();
    play(mouse);

    EXPECT_TRUE(endedByYes());
    const Lines drawn = overlay(last);
    for (const Case& c : cases) {
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.drawn), drawn.end())
            << c.drawn << " not among the draws of frame " << last;
    }
    // The dialog's marker sits on the click point itself. (The script ends
    // there, and the main loop draws the field once more.)
    Mouse one;
    one.frames.push_back({L, kMax, kMin, 1});
    one.idle(1, {kMax, kMin});
    play(one);
    EXPECT_EQ(overlay(1), (Lines{kMoney5000, "C 2147483647 -2147483648 10 0 0 0 1", kPlaceQuestion,
                                 kYes, kNo, kMoney5000}));
}

TEST_F(PlacementTest, MoneyIsTestedBeforeTheSlots) {
    struct Case {
        int money;
        std::string notice;
    };
    for (const Case& c : {Case{999, kNoMoney}, Case{1000, kFull}}) {
        SCOPED_TRACE("money " + std::to_string(c.money));
        Mouse mouse;
        mouse.buy({50, 50}, 5).endPhase();
        play(mouse, [&] {
            playState.player.money = c.money;
            for (Tower& t : playState.towers[5]) t.placed = true;
        });
        EXPECT_EQ(notices(), Lines{c.notice});
        EXPECT_EQ(playState.player.money, c.money);
        EXPECT_EQ(placedTowers(), 5);
    }
}

TEST_F(PlacementTest, CancelPathsBuyNothing) {
    struct Case {
        const char* what;
        std::function<void(Mouse&)> cancel;
    };
    const std::vector<Case> cases = {
        {"no", [](Mouse& m) { m.click(L, {60, 60}).click(L, kNoPoint); }},
        {"right click in the dialog, over yes",
         [](Mouse& m) { m.click(L, {60, 60}).click(R, kYesPoint); }},
        {"right click in the build choice",
         [](Mouse& m) { m.click(L, {60, 60}).click(L, kYesPoint).click(R, cellPoint(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mouse mouse;
        c.cancel(mouse);
        // The release after the cancelling click is already a main-loop frame.
        const int back = mouse.next() - 1;
        mouse.endPhase();
        play(mouse);
        EXPECT_EQ(overlay(back), Lines{kMoney5000});
        EXPECT_TRUE(endedByYes());
        EXPECT_EQ(placedTowers() + placedTraps(), 0);
        EXPECT_EQ(playState.player.money, 5000);
        EXPECT_TRUE(notices().empty());
    }
}

TEST_F(PlacementTest, ClickOnYesDoesNotPickACell) {
    // Yes lies in build cell 3; whether released or still held at the first
    // poll of the build choice, that click must not count there.
    for (int held : {1, 3}) {
        SCOPED_TRACE("yes held for " + std::to_string(held) + " frames");
        Mouse mouse;
        mouse.click(L, {70, 70}).click(L, kYesPoint, held);
        mouse.click(L, cellPoint(8)).click(R, {0, 0}).endPhase();
        play(mouse);
        EXPECT_FALSE(playState.towers[3][0].placed);
        EXPECT_TRUE(playState.traps[2][0].placed);
        EXPECT_EQ(playState.player.money, 4700);
        EXPECT_TRUE(endedByYes());
    }
}

TEST_F(PlacementTest, RightClickClosingANoticeGoesBackToTheMainLoop) {
    Mouse mouse;
    mouse.click(L, {70, 70}).click(L, kYesPoint).click(L, cellPoint(6));
    const int closing = mouse.next();
    mouse.click(R, {300, 300}, 3);  // held on: no end-phase dialog either
    mouse.endPhase();
    play(mouse);

    const Lines mainLoop = {"I trap.png 0 c 70 70 1 1", "T 30 0 0 255 255 255 Money   4900"};
    for (int frame = closing + 1; frame <= closing + 3; ++frame) {
        EXPECT_EQ(overlay(frame), mainLoop) << "frame " << frame;
    }
    EXPECT_EQ(notices(), Lines{kBuilt});
    EXPECT_TRUE(endedByYes());
}

TEST_F(PlacementTest, BothButtonsOpenTheEndDialogInTheMainLoop) {
    Mouse mouse;
    mouse.click(L | R, {600, 100});
    mouse.click(L, kYesPoint);
    play(mouse);
    EXPECT_EQ(overlay(1), (Lines{kMoney5000, kEndQuestion, kYes, kNo}));
    EXPECT_TRUE(endedByYes());
    EXPECT_EQ(placedTowers() + placedTraps(), 0);
}

TEST_F(PlacementTest, BothButtonsTakeTheCellInTheBuildChoice) {
    Mouse mouse;
    mouse.click(L, {70, 70}).click(L, kYesPoint).click(L | R, cellPoint(2));
    mouse.click(R, {0, 0}).endPhase();
    play(mouse);
    EXPECT_TRUE(playState.towers[2][0].placed);
    EXPECT_EQ(playState.player.money, 3500);
    EXPECT_EQ(notices(), Lines{kBuilt});
}

TEST_F(PlacementTest, ClosingTheWindowInTheBuildChoiceBuysNothing) {
    Mouse mouse;
    mouse.click(L, {70, 70}).click(L, kYesPoint).idle(5, cellPoint(0));
    play(mouse);
    EXPECT_TRUE(harness->backend.closed());
    EXPECT_EQ(placedTowers() + placedTraps(), 0);
    EXPECT_EQ(playState.player.money, 5000);
}

TEST(BuildCells, EdgesOfTheThreeByThreeGrid) {
    struct Case {
        int buttons, x, y, cell;
    };
    const std::vector<Case> cases = {
        {L, 265, 0, 0},   {L, 266, 0, 1},    {L, 532, 0, 1},    {L, 533, 0, 2},
        {L, 0, 199, 0},   {L, 0, 200, 3},    {L, 0, 399, 3},    {L, 0, 400, 6},
        {L, 532, 399, 4}, {L, 799, 599, 8},  {L, -40, -40, 0},  {L, 2000, 2000, 8},
        {L, 533, 200, 5}, {L, 266, 400, 7},
        {R, 400, 300, -1},        // cancelled
        {L | R, 400, 300, 4},     // left wins
        {0, 400, 300, -1},        // script ends: the window closes
    };
    for (const Case& c : cases) {
        test::Harness harness({{c.buttons, c.x, c.y, 1}});
        EXPECT_EQ(chooseBuildCell(), c.cell)
            << "buttons " << c.buttons << " at " << c.x << "," << c.y;
    }
}

TEST(SetUp, ResetsThePlayThroughButKeepsThePlayersCarryOver) {
    test::Harness harness(std::vector<platform::ScriptEntry>{});
    Player& p = playState.player;
    p = {1.0f, 2.0f, 5, 77, 9, 33, 12, 1, 500, 8, 9, false, {false, false, true, false, true},
         true};
    Tower& tower = playState.towers[3][2];
    tower = {1, 2, 3, 4, 5, 6.0f, 7.0f, true};
    Enemy& enemy = playState.enemies[10];
    enemy = {30.0f, 40.0f, 3, 4, 5, 6, 7, 8, true};
    playState.traps[2][4] = {11.0f, 12.0f, 0, 0, true};

    setUpPlayState(playState);

    // Carried over from the play-through before.
    EXPECT_EQ(p.attack, 5);
    EXPECT_EQ(p.attackCooldown, 9);
    EXPECT_EQ(p.blindTimer, 33);
    EXPECT_TRUE(p.supportFlags[2]);
    EXPECT_TRUE(p.supportFlags[4]);
    EXPECT_FALSE(p.supportFlags[0]);
    // Reset.
    EXPECT_EQ(p.x, 420.0f);
    EXPECT_EQ(p.y, 340.0f);
    EXPECT_EQ(p.money, 5000);
    EXPECT_EQ(p.enemiesSlain, 0);
    EXPECT_EQ(p.facing, 2);
    EXPECT_EQ(p.animTick, 0);
    EXPECT_EQ(p.hitEffectX, 0);
    EXPECT_EQ(p.hitEffectY, 0);
    EXPECT_TRUE(p.sighted);
    EXPECT_FALSE(p.hitEffectVisible);

    // Slots are emptied; positions are left alone.
    EXPECT_FALSE(tower.placed);
    EXPECT_EQ(tower.reloadTimer, 0);
    EXPECT_EQ(tower.animTick, 0);
    EXPECT_EQ(tower.x, 6.0f);
    EXPECT_FALSE(playState.traps[2][4].placed);
    EXPECT_EQ(playState.traps[2][4].x, 11.0f);
    EXPECT_FALSE(enemy.alive);
    EXPECT_EQ(enemy.hp, 100);
    EXPECT_EQ(enemy.reward, 500);
    EXPECT_EQ(enemy.stunTimer + enemy.animTick + enemy.contactTimer + enemy.slowTimer, 0);
    EXPECT_EQ(enemy.x, 30.0f);

    // The catalogue of kinds, in every slot.
    const int towerCost[6] = {500, 1000, 1500, 1000, 1000, 1000};
    const int towerDamage[6] = {15, 30, 45, 10, 10, 10};
    for (int k = 0; k < 6; ++k) {
        for (const Tower& t : playState.towers[k]) {
            EXPECT_EQ(t.kind, k);
            EXPECT_EQ(t.cost, towerCost[k]) << "kind " << k;
            EXPECT_EQ(t.damage, towerDamage[k]) << "kind " << k;
        }
    }
    for (int k = 0; k < 3; ++k) {
        for (const Trap& t : playState.traps[k]) {
            EXPECT_EQ(t.kind, k);
            EXPECT_EQ(t.cost, 100 * (k + 1));
        }
    }
}

TEST(SetUp, MapRerollsEachPlayThroughColumnByColumn) {
    constexpr std::uint32_t kSeed = 20240611U;
    std::vector<int> draws;
    {
        test::Harness fresh(std::vector<platform::ScriptEntry>{}, kSeed);
        for (int i = 0; i < 2 * 130; ++i) draws.push_back(platform::randomInt(2));
    }
    test::Harness harness(std::vector<platform::ScriptEntry>{}, kSeed);
    for (int round = 0; round < 2; ++round) {
        setUpPlayState(playState);
        // Column c, row r is the (10c + r)-th draw of this set-up.
        for (int c = 0; c < kGroundColumns; ++c) {
            for (int r = 0; r < kGroundRows; ++r) {
                ASSERT_EQ(playState.groundMap.cells[10 * c + r],
                          draws[static_cast<std::size_t>(130 * round + 10 * c + r)])
                    << "round " << round << " column " << c << " row " << r;
            }
        }
    }
    // Otherwise the rounds above could not tell a re-roll from a kept map.
    EXPECT_NE(std::vector<int>(draws.begin(), draws.begin() + 130),
              std::vector<int>(draws.begin() + 130, draws.end()));
}

}  // namespace
