// The battle frame's own steps, and whole battles on the recording backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/frame.h"
#include "play/battle.h"
#include "play/combat.h"
#include "play/play_state.h"
#include "platform/random.h"
#include "tests/support/harness.h"

namespace {

using test::L;
using test::R;

using test::enemyAt;

// --- Player movement and facing ---

struct Walk {
    MoveTarget target;
    // Counts the frames on which the position changed, not the frames until the stop.
    int movingFrames;
    float x, y;  // where the player stops, to the last bit
    // 0 is down, 1 right, 2 up, 3 left, with y growing downwards.
    int facing;
};

TEST(PlayerWalk, StopsWithinTenPixelsAlongASinglePrecisionPath) {
    // Every rounding to float counts: the same walk in double precision ends
    // about 0.001 pixels away.
    const std::vector<Walk> walks = {
        {{520, 340}, 29, 511.70648193359375f, 340.0f, 1},
        {{420, 240}, 29, 420.0f, 248.29356384277344f, 2},
        {{700, 100}, 113, 691.3113403320312f, 107.44747924804688f, 1},
        {{37, 591}, 141, 47.06954574584961f, 584.4007568359375f, 3},
        {{100, 345}, 98, 110.13421630859375f, 344.8417053222656f, 3},
        {{421, 339}, 0, 420.0f, 340.0f, 1},  // already there: only the facing follows
        {{420, 340}, 0, 420.0f, 340.0f, 3},  // exactly on the target
    };
    // The step is the same length in every direction: the walk to (520, 340) covers 91.7 pixels in
    // 29 frames and the slanting one to (37, 591) covers 445.9 in 141, both about 3.16 a frame.
    for (const Walk& w : walks) {
        Player player = {};
        player.x = 420.0f;
        player.y = 340.0f;
        player.facing = 2;
        int moving = 0;
        // 400 frames outlast the longest walk, 141 moving frames, so the final values also prove
        // that the player stays put once stopped.
        for (int f = 0; f < 400; ++f) {
            const float x = player.x, y = player.y;
            // Moving comes first, so the facing is worked out from the new position. It keeps
            // being updated after the stop, which is why the target one pixel away still turns the
            // player.
            movePlayer(player, w.target);
            updateFacing(player, w.target);
            if (player.x != x || player.y != y) ++moving;
        }
        const std::string name =
            "target " + std::to_string(w.target.x) + "," + std::to_string(w.target.y);
        EXPECT_EQ(moving, w.movingFrames) << name;
        EXPECT_EQ(player.x, w.x) << name;
        EXPECT_EQ(player.y, w.y) << name;
        EXPECT_EQ(player.facing, w.facing) << name;
    }
}

TEST(PlayerWalk, FacingFollowsTheLongerAxisOfTheTruncatedDifference) {
    struct Case {
        float x, y;
        MoveTarget target;
        int facing;
    };
    // Coordinates are cut to whole numbers before the difference is taken. From (99.9, 100) to
    // (100, 101) that gives dx 1 and dy 1, a tie, so the player faces right; the raw dx of 0.1
    // would have made it face down.
    const std::vector<Case> cases = {
        {100.0f, 100.0f, {100, 130}, 0},
        {100.0f, 100.0f, {100, 70}, 2},
        {100.0f, 100.0f, {130, 100}, 1},
        {100.0f, 100.0f, {70, 100}, 3},
        {100.0f, 100.0f, {105, 105}, 1},  // ties face sideways
        {100.0f, 100.0f, {95, 105}, 3},
        {100.0f, 100.0f, {95, 95}, 3},
        {100.0f, 100.0f, {105, 95}, 1},
        {99.9f, 100.0f, {100, 101}, 1},   // 99.9 counts as 99: dx 1, dy 1
        {100.0f, 99.9f, {100, 101}, 0},   // dy 2 over dx 0
        {-0.9f, 5.0f, {-1, 5}, 3},        // truncation toward zero: dx -1
    };
    for (const Case& c : cases) {
        Player player = {};
        player.x = c.x;
        player.y = c.y;
        updateFacing(player, c.target);
        EXPECT_EQ(player.facing, c.facing)
            << "(" << c.x << ", " << c.y << ") to " << c.target.x << "," << c.target.y;
    }
}

// One entry per frame. The right button goes down in frame 1 and the target follows; in frame 2 it
// is merely held, so the new mouse position is ignored; frame 3 has only the left button. With the
// right button up in between, frame 4 counts as a fresh click even though the left is down too.
TEST(PlayerWalk, OnlyAFreshRightClickMovesTheTarget) {
    test::Harness h({{0, 10, 10, 1}, {R, 600, 200, 1}, {R, 100, 100, 1}, {L, 50, 60, 1},
                     {R | L, 700, 500, 1}});
    const MoveTarget expected[] = {{420, 340}, {600, 200}, {600, 200}, {600, 200}, {700, 500}};
    MoveTarget target = startBattle().target;
    for (const MoveTarget& e : expected) {
        // The order matters: the pump moves the script on, the poll takes in that frame's buttons,
        // and only then can a press be told from a hold.
        ASSERT_TRUE(pumpFrame());
        pollInput();
        updateMoveTarget(target, readBattleInput());
        EXPECT_EQ(target.x, e.x);
        EXPECT_EQ(target.y, e.y);
    }
}

// --- Spawning ---

TEST(Spawn, DrawsTheRowOnlyWhenASlotIsFree) {
    // A full field for 3000 frames, then two slots free up.
    platform::seedRandom(20240611U);
    PlayState state = {};
    // With every slot taken, the first 3000 frames can produce no spawn.
    for (Enemy& enemy : state.enemies) enemy = enemyAt(300.0f, 300.0f);
    std::vector<std::string> spawns;  // frame:slot:y
    for (int f = 0; f < 6000; ++f) {
        if (f == 3000) {
            // The higher slot is freed first, so the order in which the slots fill again must come
            // from the slot number and not from the time of freeing.
            state.enemies[31].alive = false;
            state.enemies[12].alive = false;
        }
        bool wasAlive[kEnemySlots];
        // The state before the call is kept, because a spawn shows only as a slot turning from
        // dead to alive.
        for (int i = 0; i < kEnemySlots; ++i) wasAlive[i] = state.enemies[i].alive;
        spawnEnemy(state);
        for (int i = 0; i < kEnemySlots; ++i) {
            const Enemy& enemy = state.enemies[i];
            if (wasAlive[i] || !enemy.alive) continue;
            spawns.push_back(std::to_string(f) + ":" + std::to_string(i) + ":" +
                             std::to_string(static_cast<int>(enemy.y)));
            // New enemies start 10 pixels left of the field, and only their row is drawn at
            // random.
            EXPECT_EQ(enemy.x, -10.0f);
            EXPECT_EQ(enemy.hp, 100);
        }
    }
    // The lower slot first; one spawn per chance.
    EXPECT_EQ(spawns, (std::vector<std::string>{"3077:12:186", "3085:31:191"}));
    // The full field's chances drew no row: had they, the generator would
    // stand elsewhere now.
    EXPECT_EQ(platform::randomInt(1000000), 831555);
}

// --- Enemy movement ---

TEST(EnemyWalk, AnUnhinderedEnemyLeavesOnIts421stFrame) {
    PlayState state = {};
    state.enemies[0] = enemyAt(-10.0f, 200.0f);
    int frames = 0;
    // The bound keeps a broken escape rule from hanging the test.
    while (state.enemies[0].alive && frames < 1000) {
        ++frames;
        // The enemy moves 2 pixels a frame from -10, so after 420 moves it stands at exactly 830
        // and is still on the field. The next move takes it to 832, and settling, which runs after
        // the move, drops it in that same frame.
        moveEnemies(state);
        settleEnemies(state);
        if (frames == 420) {
            EXPECT_EQ(state.enemies[0].x, 830.0f);
        }
    }
    EXPECT_EQ(frames, 421);
    EXPECT_EQ(state.player.money, 0) << "an escape pays nothing";
}

TEST(EnemyWalk, SlowsFor119FramesAndAHoldPausesTheSlow) {
    struct Case {
        int stun, slow;
        int stillFrames, slowFrames;
    };
    // Both timers count up from a non-zero start, and zero means off. The hold ends at 180 and the
    // slow at 120: a stun of 170 leaves 10 still frames, a slow of 50 leaves 70 slow ones. All 70
    // are still there after the hold, so the slow did not run during it.
    const std::vector<Case> cases = {
        {0, 1, 0, 119},
        {170, 50, 10, 70},
        {1, 119, 179, 1},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PlayState state = {};
        state.enemies[0] = enemyAt(0.0f, 200.0f);
        state.enemies[0].stunTimer = c.stun;
        state.enemies[0].slowTimer = c.slow;
        // Steps are counted by exact size. Float keys work here because the positions are small
        // whole numbers, so each difference comes out as exactly 0, 1 or 2.
        std::map<float, int> steps;
        for (int f = 0; f < 300; ++f) {
            const float x = state.enemies[0].x;
            moveEnemies(state);
            ++steps[state.enemies[0].x - x];
        }
        EXPECT_EQ(steps[0.0f], c.stillFrames) << "stun " << c.stun << " slow " << c.slow;
        EXPECT_EQ(steps[1.0f], c.slowFrames) << "stun " << c.stun << " slow " << c.slow;
        EXPECT_EQ(steps[2.0f], 300 - c.stillFrames - c.slowFrames);
        EXPECT_EQ(state.enemies[0].y, 200.0f);
    }
}

// --- The phase on the recording backend ---

// A battle after a fresh set-up, on `script`.
struct BattleRun {
    test::Harness harness;
    // The harness is built first, then the global playState is set up. Tests must therefore make
    // their own changes to playState after constructing this, or the set-up overwrites them.
    explicit BattleRun(std::vector<platform::ScriptEntry> script, std::uint32_t seed = 7U)
        : harness(std::move(script), seed) {
        setUpPlayState(playState);
    }
};

TEST(BattlePhase, ClosingTheWindowEndsItAtOnce) {
    BattleRun battle({{0, 0, 0, 100}});
    // Zeroed so that the 5 expected at the end can only have been written by the phase itself.
    playState.player.attack = 0;
    // At 2 pixels a frame, 100 frames bring the enemy to x = 200; one step more after the failed
    // pump would show as 202. Its row is far below the player, so nothing stops it on the way.
    playState.enemies[0] = enemyAt(0.0f, 500.0f);
    runBattlePhase(playState);
    EXPECT_EQ(battle.harness.backend.framesPumped(), 100);
    EXPECT_EQ(playState.enemies[0].x, 200.0f) << "no step after the failed pump";
    EXPECT_EQ(playState.player.attack, 5);
    EXPECT_EQ(playState.player.facing, 3) << "first frame: on the target, facing left";
}

TEST(BattlePhase, SupportEndsOnTheFrameThePlayerWalksOutOfRange) {
    // Walking down from (420, 340) at about 3.16 pixels a frame, the player
    // is 128.5 pixels below the tower after frame 8 and 131.6 after frame 9.
    struct Case {
        int clickFrame;
        int hp;
        bool flag;
    };
    for (const Case& c : std::vector<Case>{{8, 85, true}, {9, 95, false}}) {
        // The right click in frame 0 starts the walk, and the left click falls on frame
        // clickFrame, with the script ending right after it. That makes clickFrame + 1 frames in
        // all.
        BattleRun battle({{R, 420, 600, 1}, {0, 420, 600, c.clickFrame - 1}, {L, 420, 600, 1}});
        // Kind 5 is the support tower, and its slot number picks the flag it sets, here
        // supportFlags[2].
        Tower& support = playState.towers[5][2];
        support.x = 420.0f;
        support.y = 240.0f;
        support.placed = true;
        // By frame 8 or 9 the player is near (420, 370), about 50 pixels away: inside the strike's
        // 80 and outside the contact's 40. Contact would blind the player and the click would do
        // nothing.
        playState.enemies[0] = enemyAt(370.0f, 370.0f);  // in reach, out of contact
        // A stun of 1 holds the enemy for 179 frames, so it stays where the distances were worked
        // out.
        playState.enemies[0].stunTimer = 1;
        runBattlePhase(playState);
        ASSERT_EQ(battle.harness.backend.framesPumped(), c.clickFrame + 1);
        // A strike takes 5, or 15 with support: 85 shows that the flag still counted on frame 8,
        // 95 that it was already gone on frame 9.
        EXPECT_EQ(playState.enemies[0].hp, c.hp) << "click on frame " << c.clickFrame;
        EXPECT_EQ(playState.player.supportFlags[2], c.flag) << "click on frame " << c.clickFrame;
        EXPECT_TRUE(playState.player.sighted);
    }
}

// The read-outs and draws of one battle frame, as the trace shows them.
constexpr int kUnread = -1000000;

// Starts out unread, so a frame that drew no money or kill text can be told from one that drew a
// zero.
struct FrameView {
    int money = kUnread;
    int slain = kUnread;
    int enemies = 0;
    int markers = 0;
};

// Returns true only if the text starts with the prefix and a number follows; otherwise value keeps
// what it had. The caller can thus try one prefix after another on the same record.
bool textValue(const platform::Record& r, const char* prefix, int& value) {
    const std::size_t n = std::strlen(prefix);
    if (r.text.compare(0, n, prefix) != 0) return false;
    return std::sscanf(r.text.c_str() + n, "%d", &value) == 1;
}

TEST(BattlePhase, AWholeBattleKeepsItsBooks) {
    // Walk between points on the enemies' way, clicking left every fourth
    // frame; the script outlasts the battle.
    const MoveTarget stops[] = {{200, 250}, {450, 180}, {650, 330}, {300, 380}};
    std::vector<platform::ScriptEntry> script;
    std::vector<bool> leftClick;
    for (int f = 0; f < 2000; ++f) {
        const MoveTarget& at = stops[(f / 250) % 4];
        int buttons = f % 250 == 0 ? R : 0;
        // The left button is down for one frame and up for three, so each of these is a fresh
        // press and not a hold.
        if (f % 4 == 1) buttons |= L;
        script.push_back({buttons, at.x, at.y, 1});
        // Kept beside the script because the bookkeeping check must know on which frames a strike
        // was possible.
        leftClick.push_back((buttons & L) != 0);
    }

    for (std::uint32_t seed : {11U, 4242U, 90125U}) {
        BattleRun battle(script, seed);
        battle.harness.loadResources();
        // Enemies and markers are counted by their image names in the trace, so without the
        // pictures the checks below would mean nothing.
        ASSERT_NE(spriteBank.enemyTiles[0], platform::kNoHandle) << "Media/ is missing";
        // Towers along the enemies' way and a trap of every kind: 4600 spent.
        const struct { int kind, slot; float x, y; } towers[] = {
            {0, 0, 150.0f, 200.0f}, {0, 3, 500.0f, 250.0f}, {3, 0, 650.0f, 150.0f},
            {4, 0, 300.0f, 320.0f}, {5, 1, 420.0f, 300.0f},
        };
        const struct { int kind, slot; float x, y; } traps[] = {
            {0, 0, 250.0f, 200.0f}, {1, 0, 350.0f, 300.0f}, {2, 0, 600.0f, 350.0f},
        };
        int spent = 0;
        for (const auto& t : towers) {
            Tower& tower = playState.towers[t.kind][t.slot];
            tower.x = t.x;
            tower.y = t.y;
            tower.placed = true;
            spent += tower.cost;
        }
        for (const auto& t : traps) {
            Trap& trap = playState.traps[t.kind][t.slot];
            trap.x = t.x;
            trap.y = t.y;
            trap.placed = true;
            spent += trap.cost;
        }
        // The towers and traps are placed straight into the state, so nothing has charged for them
        // and their cost is taken off by hand.
        playState.player.money = kStartingMoney - spent;
        // Drops what loading and set-up recorded, so the trace begins with the first battle frame,
        // numbered 0.
        battle.harness.backend.clearRecords();

        runBattlePhase(playState);

        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto& records = battle.harness.backend.records();
        std::vector<FrameView> frames;
        for (const platform::Record& r : records) {
            // An 'F' record opens a frame, and what follows belongs to it until the next one. The
            // numbers must run without a break, since a frame's index is later used to look up
            // leftClick.
            if (r.type == 'F') {
                ASSERT_EQ(r.frame, static_cast<std::int64_t>(frames.size()));
                frames.emplace_back();
                continue;
            }
            ASSERT_FALSE(frames.empty());
            FrameView& view = frames.back();
            if (r.type == 'T' && r.font == "30") {
                textValue(r, "Money ", view.money) || textValue(r, "EnemySlain ", view.slain);
            } else if (r.type == 'I' && r.file == "enemy.png") {
                ++view.enemies;
                EXPECT_LE(r.x, 830) << "an escaped enemy drawn on frame " << r.frame;
            } else if (r.type == 'I' && r.file == "Ballet.png") {
                ++view.markers;
                EXPECT_EQ(r.tile, 0);
                EXPECT_EQ(r.scale, 3.0);
                // Centred on an enemy within 130 pixels of one of the plain towers.
                bool near = false;
                // Of the towers listed only the two of kind 0 are plain ones. The limit is 131 and
                // not 130 because marker positions are cut to whole pixels, which can push them
                // slightly outwards.
                for (const auto& t : towers) {
                    const float dx = static_cast<float>(r.x) - t.x;
                    const float dy = static_cast<float>(r.y) - t.y;
                    near = near || (t.kind <= 2 && dx * dx + dy * dy < 131.0f * 131.0f);
                }
                EXPECT_TRUE(near) << "marker at " << r.x << "," << r.y << " frame " << r.frame;
            }
        }
        // The script has 2000 frames, so stopping at 1800 means the battle ended by itself and not
        // because the input ran out.
        ASSERT_EQ(frames.size(), 1800U);
        EXPECT_EQ(battle.harness.backend.framesPumped(), 1800);

        // Every frame's takings: 500 per kill, plus 500 for a kill by a strike,
        // which needs a fresh left click and happens at most once a frame.
        int money = kStartingMoney - spent, slain = 0, strikeKills = 0;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const FrameView& view = frames[f];
            ASSERT_NE(view.money, kUnread) << "no money read-out on frame " << f;
            ASSERT_NE(view.slain, kUnread) << "no kill read-out on frame " << f;
            EXPECT_LE(view.enemies, kEnemySlots);
            EXPECT_LE(view.markers, 2) << "two plain towers hit at most once a frame each";
            // What is left of the frame's takings after 500 for each kill. One kill with money up
            // by 1000 leaves 500, a strike bonus; money up by 500 leaves 0, a tower's kill.
            const int extra = (view.money - money) - 500 * (view.slain - slain);
            EXPECT_TRUE(extra == 0 || (extra == 500 && leftClick[f] && !(f > 0 && leftClick[f - 1])))
                << "frame " << f << " money " << money << " -> " << view.money << ", slain "
                << slain << " -> " << view.slain;
            strikeKills += extra / 500;
            money = view.money;
            slain = view.slain;
        }
        EXPECT_EQ(playState.player.money,
                  kStartingMoney - spent + 500 * playState.player.enemiesSlain + 500 * strikeKills);
        // The last frame's read-outs must match the final state: nothing is earned after the last
        // draw.
        EXPECT_EQ(playState.player.money, money);
        EXPECT_EQ(playState.player.enemiesSlain, slain);
        EXPECT_LE(strikeKills, slain);
        EXPECT_GT(slain, 0) << "the towers never killed: the run shows little";
    }
}

}  // namespace
