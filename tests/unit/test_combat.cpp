// The combat rules, driven directly on small states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "play/battle.h"
#include "play/combat.h"
#include "play/play_state.h"
#include "tests/support/harness.h"

namespace {

// Damage per hit of each tower kind.
constexpr int kDamage[kTowerKinds] = {15, 30, 45, 10, 10, 10};

// A play state as the set-up leaves it, with nothing placed or alive.
PlayState freshState() {
    // Zero-filling leaves the timers at 0 and all towers and traps unplaced. What must not be zero
    // is then set: kinds and damage, the empty enemy slots, and the player's position, attack and
    // sight. Without sighted the player would start blind and no strike would land.
    PlayState state = {};
    for (int k = 0; k < kTowerKinds; ++k) {
        for (Tower& tower : state.towers[k]) {
            tower.kind = k;
            tower.damage = kDamage[k];
        }
    }
    for (int t = 0; t < kTrapKinds; ++t) {
        for (Trap& trap : state.traps[t]) trap.kind = t;
    }
    for (Enemy& enemy : state.enemies) emptyEnemySlot(enemy);
    state.player.x = 420.0f;
    state.player.y = 340.0f;
    state.player.attack = 5;
    state.player.sighted = true;
    return state;
}

using test::enemyAt;

// The reload timer stays 0, which means ready, so a tower made here hits at its first evaluation
// with an enemy in range.
Tower towerAt(int kind, float x, float y) {
    Tower tower = {};
    tower.kind = kind;
    tower.damage = kDamage[kind];
    tower.x = x;
    tower.y = y;
    tower.placed = true;
    return tower;
}

// One tower against one enemy, its hit markers thrown away.
void hitWith(Tower& tower, Enemy& enemy) {
    HitMarkers markers = {};
    updateTowerAgainstEnemy(tower, enemy, markers);
}

// Gives the bare true in the strike calls a name.
constexpr bool kClicked = true;

// The frames of a run on which `hit` reports a hit.
template <typename Frame>
std::vector<int> hitFrames(int frames, Frame frame) {
    std::vector<int> out;
    // Frames count from 0, so a hit on the very first call is reported as 0.
    for (int f = 0; f < frames; ++f) {
        if (frame()) out.push_back(f);
    }
    return out;
}

// --- Range bounds: exactly on the radius is out, a hair inside is in. ---

enum class Reach { Tower, Trap, Strike, Contact };

// An enemy at (dx, dy) from the source, exactly on the radius; `nudged`
// moves it one float step towards the source, just inside.
struct RangeCase {
    Reach reach;
    float dx, dy;
    bool nudged;
};

// The smallest possible move towards the source on one axis. An axis without an offset stays where
// it is, so the point never overshoots.
float towards(float from, float to) { return from == to ? from : std::nextafter(from, to); }

// Does the rule reach the case's enemy from its source at (400, 300)?
bool reaches(const RangeCase& c) {
    // Each rule is recognised by the mark it leaves: lost hit points for a tower or a strike, a
    // running stun timer for a trap, lost sight for contact. Tower and strike are called on the
    // one enemy, trap and contact on the whole state.
    const float x = 400.0f, y = 300.0f;
    const Reach reach = c.reach;
    PlayState state = freshState();
    Enemy& enemy = state.enemies[0];
    enemy = enemyAt(x + c.dx, y + c.dy);
    if (c.nudged) {
        enemy.x = towards(enemy.x, x);
        enemy.y = towards(enemy.y, y);
    }
    switch (reach) {
    case Reach::Tower: {
        Tower tower = towerAt(kPlainTowerLight, x, y);
        hitWith(tower, enemy);
        return enemy.hp != 100;
    }
    case Reach::Trap:
        state.traps[0][0].x = x;
        state.traps[0][0].y = y;
        state.traps[0][0].placed = true;
        updateTraps(state);
        return enemy.stunTimer != 0;
    case Reach::Strike:
        state.player.x = x;
        state.player.y = y;
        updatePlayerStrike(state.player, enemy, kClicked);
        return enemy.hp != 100;
    case Reach::Contact:
        state.player.x = x;
        state.player.y = y;
        updateContact(state);
        return !state.player.sighted;
    }
    return false;
}

TEST(Combat, RangesAreStrictlyInsideTheirRadius) {
    // The slanting offsets are whole-number right triangles (50-120-130, 48-64-80, 24-32-40), so
    // their squared distances equal the squared radius exactly. No rounding can blur whether the
    // bound itself counts as inside.
    const std::vector<RangeCase> cases = {
        {Reach::Tower, 130.0f, 0.0f, false},
        {Reach::Tower, -50.0f, 120.0f, false},  // 2500 + 14400
        {Reach::Tower, 130.0f, 0.0f, true},
        {Reach::Tower, 0.0f, -130.0f, true},
        {Reach::Tower, -50.0f, 120.0f, true},
        {Reach::Trap, 0.0f, 32.0f, false},
        {Reach::Trap, -32.0f, 0.0f, true},
        {Reach::Strike, 48.0f, 64.0f, false},  // 2304 + 4096
        {Reach::Strike, -80.0f, 0.0f, false},
        {Reach::Strike, 80.0f, 0.0f, true},
        {Reach::Strike, 48.0f, 64.0f, true},
        {Reach::Contact, 24.0f, -32.0f, false},  // 576 + 1024
        {Reach::Contact, 0.0f, 40.0f, false},
        {Reach::Contact, 0.0f, 40.0f, true},
    };
    for (const RangeCase& c : cases) {
        // One comparison states the whole rule: on the radius is out, one float step inside is in.
        EXPECT_EQ(reaches(c), c.nudged) << "reach " << static_cast<int>(c.reach) << " at ("
                                         << c.dx << ", " << c.dy << ") nudged " << c.nudged;
    }
}

// --- Towers ---

TEST(Combat, TowerCadencesAgainstOneAndTwoEnemies) {
    struct Case {
        const char* name;
        int kind;
        float secondX;  // the second enemy's x, or 0 for one enemy only
        int frames;
        std::vector<std::string> hits;  // frame:enemy
    };
    // Timers advance once per enemy evaluated, not once per frame. With two enemies, enemy i in
    // frame f is evaluation 2f + i. A plain tower hits every 151 evaluations: 0, 151, 302 and 453
    // are 0:0, 75:1, 151:0 and 226:1, alternating because 151 is odd. The cycling tower's 120 is
    // even, so its turn falls on enemy 0 each time; if that one is out of range the turn passes
    // unused and the near enemy is never hit.
    const std::vector<Case> cases = {
        {"plain, one enemy: every 151 frames", kPlainTowerMedium, 0.0f, 500,
         {"0:0", "151:0", "302:0", "453:0"}},
        {"plain, two enemies: alternating, 75 or 76 frames apart", kPlainTowerLight, 280.0f, 300,
         {"0:0", "75:1", "151:0", "226:1"}},
        {"cycling, one enemy: every 120th evaluation", kCyclingTower, 0.0f, 400,
         {"0:0", "120:0", "240:0", "360:0"}},
        {"cycling, two enemies: twice as often, always the first", kCyclingTower, 310.0f, 200,
         {"0:0", "60:0", "120:0", "180:0"}},
        {"cycling, first out of range: its chances are lost", kCyclingTower, -1.0f, 600, {}},
    };
    for (const Case& c : cases) {
        Tower tower = towerAt(c.kind, 300.0f, 300.0f);
        std::vector<Enemy> enemies = {enemyAt(320.0f, 300.0f)};
        if (c.secondX > 0.0f) enemies.push_back(enemyAt(c.secondX, 300.0f));
        // A negative secondX means something else: the first enemy is moved out of range and the
        // second stands close by.
        if (c.secondX < 0.0f) enemies = {enemyAt(600.0f, 300.0f), enemyAt(310.0f, 300.0f)};
        // Enough hit points to stay well above zero through every run.
        for (Enemy& e : enemies) e.hp = 1000;
        std::vector<std::string> hits;
        for (int f = 0; f < c.frames; ++f) {
            for (std::size_t i = 0; i < enemies.size(); ++i) {
                const int before = enemies[i].hp;
                hitWith(tower, enemies[i]);
                if (enemies[i].hp != before) {
                    hits.push_back(std::to_string(f) + ":" + std::to_string(i));
                    // Checks the size of each hit as well as its frame, so two hits landing at
                    // once would not pass for one.
                    EXPECT_EQ(before - enemies[i].hp, kDamage[c.kind])
                        << c.name;
                }
            }
        }
        EXPECT_EQ(hits, c.hits) << c.name;
    }
}

TEST(Combat, ReloadWaitsForAnEnemyInRangeAndStandsStillWithoutEvaluations) {
    Tower tower = towerAt(kPlainTowerHeavy, 300.0f, 300.0f);
    Enemy far = enemyAt(600.0f, 300.0f);
    // If the timer also ran without a target, it would not be back at 0 here and the next hit
    // could be late.
    for (int i = 0; i < 1000; ++i) hitWith(tower, far);
    EXPECT_EQ(tower.reloadTimer, 0) << "a ready tower stays ready";
    Enemy near = enemyAt(300.0f, 300.0f);
    hitWith(tower, near);
    EXPECT_EQ(near.hp, 55);
    // The hit itself starts the reload at 1, because 0 is kept for ready.
    EXPECT_EQ(tower.reloadTimer, 1);
    // An enemy already beaten is still a target.
    tower.reloadTimer = 0;
    near.hp = -5;
    hitWith(tower, near);
    // The tower looks only at range, so hit points go further below zero: -5 - 45 = -50.
    EXPECT_EQ(near.hp, -50);
}

TEST(Combat, SlowingTowerSlowsAndOnlyPlainTowersMarkTheirHits) {
    PlayState state = freshState();
    state.enemies[0] = enemyAt(123.9f, 200.7f);
    // This enemy is also about 120 pixels from the towers at (100, 200) and so within their 130.
    // They still leave it alone, because enemy 0 comes first and each of them hits once.
    state.enemies[1] = enemyAt(-9.5f, 150.2f);
    auto place = [&](int kind, int slot, float x, float y) {
        state.towers[kind][slot] = towerAt(kind, x, y);
    };
    place(kSlowingTower, 0, 100.0f, 200.0f);     // slows enemy 0, no marker
    place(kCyclingTower, 0, 100.0f, 200.0f);     // no marker
    // Enemy 0 is about 134 pixels from this tower, just out of range, which leaves it enemy 1.
    place(kPlainTowerHeavy, 1, 0.0f, 150.0f);    // hits enemy 1 (first in range)
    place(kPlainTowerLight, 3, 100.0f, 200.0f);  // hits enemy 0
    HitMarkers markers = {};
    // A stale count that must be cleared at the start of the step; otherwise the new markers would
    // be added behind seven old ones.
    markers.count = 7;  // last frame's
    updateTowers(state, markers);
    EXPECT_EQ(state.enemies[0].slowTimer, 1);
    EXPECT_EQ(state.enemies[1].slowTimer, 0);
    // Kind order, then slot order: the light tower before the heavy one.
    ASSERT_EQ(markers.count, 2);
    EXPECT_EQ(markers.x[0], 123);
    EXPECT_EQ(markers.y[0], 200);
    EXPECT_EQ(markers.x[1], -9);  // truncated toward zero
    EXPECT_EQ(markers.y[1], 150);
    // Three towers hit enemy 0: 100 - 15 - 10 - 10 = 65, for the light, the slowing and the
    // cycling one.
    EXPECT_EQ(state.enemies[0].hp, 65);
    EXPECT_EQ(state.enemies[1].hp, 55);
    // The next frame starts with no markers.
    updateTowers(state, markers);
    // The towers are still reloading, so no new hit hides a count that was not reset.
    EXPECT_EQ(markers.count, 0);
}

TEST(Combat, SupportTowerTracksThePlayerInItsOwnSlot) {
    Player player = {};
    player.supportFlags[1] = true;
    Tower tower = towerAt(kSupportTower, 400.0f, 300.0f);
    player.x = 400.0f;
    // 129 pixels below the tower is in range; 430 below makes exactly 130, which is out. The same
    // call that sets the flag also clears it.
    player.y = 429.0f;
    updateSupportTower(tower, player, 3);
    EXPECT_TRUE(player.supportFlags[3]);
    EXPECT_TRUE(player.supportFlags[1]) << "other slots keep their flags";
    player.y = 430.0f;
    updateSupportTower(tower, player, 3);
    EXPECT_FALSE(player.supportFlags[3]);
}

// --- Traps ---

TEST(Combat, TrapsHoldFor90120And179Frames) {
    // Traps differ only in where they start the stun timer, which runs up to 180: 180 - 90 = 90,
    // 180 - 60 = 120, 180 - 1 = 179.
    const int heldFrames[kTrapKinds] = {90, 120, 179};
    for (int kind = 0; kind < kTrapKinds; ++kind) {
        PlayState state = freshState();
        state.traps[kind][2].x = 200.0f;
        state.traps[kind][2].y = 300.0f;
        state.traps[kind][2].placed = true;
        state.enemies[4] = enemyAt(150.0f, 310.0f);
        int caughtAt = -1, stillFrames = 0;
        for (int f = 0; f < 400; ++f) {
            const float before = state.enemies[4].x;
            // Moving before the traps, as the expected frame assumes: the enemy takes its tenth
            // step to x = 170 and is caught there, so the still frames begin with the next one. At
            // 168 it was 32 across and 10 down, still outside the radius of 32.
            moveEnemies(state);
            updateTraps(state);
            if (state.enemies[4].x == before) ++stillFrames;
            // Keeps only the first frame with a running timer.
            if (caughtAt < 0 && state.enemies[4].stunTimer != 0) caughtAt = f;
        }
        EXPECT_EQ(stillFrames, heldFrames[kind]) << "kind " << kind;
        // Caught at x = 170 (30 across, 10 down), on its tenth frame.
        EXPECT_EQ(caughtAt, 9) << "kind " << kind;
        EXPECT_FALSE(state.traps[kind][2].placed);
    }
}

TEST(Combat, OneTrapCatchesEveryEnemyOnItThenIsGone) {
    PlayState state = freshState();
    Trap& trap = state.traps[1][0];
    trap.x = 300.0f;
    trap.y = 300.0f;
    trap.placed = true;
    state.enemies[0] = enemyAt(300.0f, 331.0f);
    state.enemies[1] = enemyAt(200.0f, 300.0f);  // too far
    state.enemies[2] = enemyAt(280.0f, 290.0f);
    updateTraps(state);
    EXPECT_EQ(state.enemies[0].stunTimer, 60);
    EXPECT_EQ(state.enemies[1].stunTimer, 0);
    EXPECT_EQ(state.enemies[2].stunTimer, 60);
    // The trap is removed after it has looked at all enemies. Removing it at the first catch would
    // have let enemy 2 walk on.
    EXPECT_FALSE(trap.placed);
    state.enemies[1].x = 300.0f;
    updateTraps(state);
    EXPECT_EQ(state.enemies[1].stunTimer, 0) << "a sprung trap catches nothing more";
}

TEST(Combat, ASecondTrapRestartsTheHoldAtItsOwnValue) {
    PlayState state = freshState();
    state.enemies[0] = enemyAt(300.0f, 300.0f);
    state.enemies[0].stunTimer = 150;
    state.traps[0][0] = {300.0f, 300.0f, 100, 0, true};
    updateTraps(state);
    // The timer is set, not raised or added to. At 150 the enemy had 30 frames of hold left; back
    // at 90 it has 90 again.
    EXPECT_EQ(state.enemies[0].stunTimer, 90);
    // Later kinds run after earlier ones in the same step.
    state.traps[0][1] = {300.0f, 300.0f, 100, 0, true};
    state.traps[2][0] = {300.0f, 300.0f, 300, 2, true};
    updateTraps(state);
    // The trap of kind 0 sets 90 first and the one of kind 2 then overwrites it with 1, the
    // longest hold.
    EXPECT_EQ(state.enemies[0].stunTimer, 1);
}

// --- Player strikes ---

TEST(Combat, StrikeKillPaysTwiceAndCountsOnce) {
    PlayState state = freshState();
    state.player.money = 1200;
    // About 48 pixels from the player, within the strike's reach of 80. The fractions show that
    // the effect's position is cut to whole pixels.
    state.enemies[0] = enemyAt(460.7f, 365.2f);
    state.enemies[0].hp = 5;
    updatePlayerStrikes(state, kClicked);
    EXPECT_EQ(state.enemies[0].hp, 0);
    // The strike pays its 500 at once but neither counts the kill nor frees the slot.
    // settleEnemies does both and pays the ordinary 500: 1200, 1700, 2200.
    EXPECT_EQ(state.player.money, 1700);
    EXPECT_TRUE(state.player.hitEffectVisible);
    EXPECT_EQ(state.player.hitEffectX, 460);
    EXPECT_EQ(state.player.hitEffectY, 365);
    EXPECT_EQ(state.player.attackCooldown, 1);
    settleEnemies(state);
    EXPECT_EQ(state.player.money, 2200);
    EXPECT_EQ(state.player.enemiesSlain, 1);
    EXPECT_FALSE(state.enemies[0].alive);
}

TEST(Combat, StrikeBonusIsPaidAlsoForAnEnemyATowerAlreadyBeat) {
    PlayState state = freshState();
    state.enemies[0] = enemyAt(430.0f, 340.0f);
    state.enemies[0].hp = -10;
    updatePlayerStrikes(state, kClicked);
    EXPECT_EQ(state.enemies[0].hp, -15);
    // The bonus depends on the hit points being at or below zero after the strike, not on this
    // strike having taken them there.
    EXPECT_EQ(state.player.money, 500);
}

TEST(Combat, OneClickStrikesOnlyTheLowestSlotInReach) {
    PlayState state = freshState();
    // Exactly 80 pixels away, on the radius, which is out.
    state.enemies[3] = enemyAt(500.0f, 340.0f);  // out of reach
    state.enemies[7] = enemyAt(450.0f, 340.0f);
    state.enemies[9] = enemyAt(430.0f, 340.0f);
    updatePlayerStrikes(state, kClicked);
    EXPECT_EQ(state.enemies[3].hp, 100);
    // Slot order decides, not distance: slot 9 is nearer but comes later, and by then the strike
    // on slot 7 has started the cooldown.
    EXPECT_EQ(state.enemies[7].hp, 95);
    EXPECT_EQ(state.enemies[9].hp, 100);
}

TEST(Combat, SupportFlagAddsTenToEveryStrike) {
    for (int slot = 0; slot < kSlotsPerKind; ++slot) {
        // A new player for every slot, so only one flag is set and no cooldown carries over. 100 -
        // 5 - 10 = 85.
        Player player = freshState().player;
        player.supportFlags[slot] = true;
        Enemy enemy = enemyAt(420.0f, 340.0f);
        updatePlayerStrike(player, enemy, kClicked);
        EXPECT_EQ(enemy.hp, 85) << "slot " << slot;
    }
}

TEST(Combat, CooldownAllowsAStrikeEvery61FramesAndShowsTheEffectFor30) {
    Player player = freshState().player;
    Enemy enemy = enemyAt(420.0f, 340.0f);
    // Enough to survive all four strikes by far.
    enemy.hp = 10000;
    std::vector<int> strikes;
    int visibleFrames = 0;
    for (int f = 0; f < 200; ++f) {
        const int before = enemy.hp;
        updatePlayerStrike(player, enemy, kClicked);  // a fresh click on every frame
        if (enemy.hp != before) strikes.push_back(f);
        // Only the first strike's stretch is counted, frames 0 to 60, because the second strike at
        // 61 shows the effect again.
        if (f < 61 && player.hitEffectVisible) ++visibleFrames;
    }
    EXPECT_EQ(strikes, (std::vector<int>{0, 61, 122, 183}));
    EXPECT_EQ(visibleFrames, 30);
    // The cooldown runs out also without clicks or reach.
    Enemy far = enemyAt(0.0f, 0.0f);
    // The last strike was at frame 183, so the cooldown is already part way. 60 more evaluations
    // see it out, and at 0 it stays.
    for (int i = 0; i < 60; ++i) updatePlayerStrike(player, far, false);
    EXPECT_EQ(player.attackCooldown, 0);
    EXPECT_FALSE(player.hitEffectVisible);
}

TEST(Combat, BlindnessLasts120EvaluationsAndFreezesTheCooldown) {
    Player player = freshState().player;
    player.sighted = false;
    // Cooldown and effect are both caught in mid-run, so it shows if either moves on while the
    // player is blind.
    player.attackCooldown = 10;
    player.hitEffectVisible = true;
    Enemy enemy = enemyAt(420.0f, 340.0f);
    for (int i = 0; i < 119; ++i) updatePlayerStrike(player, enemy, kClicked);
    EXPECT_FALSE(player.sighted);
    EXPECT_EQ(player.blindTimer, 119);
    EXPECT_EQ(player.attackCooldown, 10);
    EXPECT_TRUE(player.hitEffectVisible);
    EXPECT_EQ(enemy.hp, 100);
    // The 120th evaluation restores sight and ends there, so even a click on an enemy in reach is
    // lost on it.
    updatePlayerStrike(player, enemy, kClicked);
    EXPECT_TRUE(player.sighted);
    EXPECT_EQ(player.blindTimer, 0);
    EXPECT_EQ(enemy.hp, 100) << "the evaluation that ends blindness does not strike";
}

TEST(Combat, RecoveryLetsTheSameFramesClickStrikeALaterEnemy) {
    PlayState state = freshState();
    state.player.sighted = false;
    // One evaluation short of recovery. Enemy 0 uses it up, and enemy 1, evaluated next in the
    // same step, is struck with the same click.
    state.player.blindTimer = 119;
    state.enemies[0] = enemyAt(420.0f, 340.0f);
    state.enemies[1] = enemyAt(425.0f, 340.0f);
    updatePlayerStrikes(state, kClicked);
    EXPECT_TRUE(state.player.sighted);
    EXPECT_EQ(state.enemies[0].hp, 100);
    EXPECT_EQ(state.enemies[1].hp, 95);
}

TEST(Combat, WithNoEnemyAliveBlindnessNeverEnds) {
    PlayState state = freshState();
    state.player.sighted = false;
    state.player.blindTimer = 5;
    // The recovery count advances only when a living enemy is evaluated. With the field empty it
    // stands at 5 however many frames pass.
    for (int f = 0; f < 5000; ++f) updatePlayerStrikes(state, kClicked);
    EXPECT_FALSE(state.player.sighted);
    EXPECT_EQ(state.player.blindTimer, 5);
}

// --- Contact and accounting ---

TEST(Combat, AnEnemyBlindsThePlayerAtMostOnceIn300Frames) {
    PlayState state = freshState();
    state.enemies[5] = enemyAt(430.0f, 350.0f);
    state.player.blindTimer = 37;
    const auto blindings = hitFrames(700, [&] {
        // Sight is given back before every step, so each blinding shows up as a change and not
        // just the first.
        state.player.sighted = true;
        updateContact(state);
        return !state.player.sighted;
    });
    EXPECT_EQ(blindings, (std::vector<int>{0, 300, 600}));
    EXPECT_EQ(state.player.blindTimer, 37) << "contact leaves the recovery count alone";
}

TEST(Combat, AccountingPaysSlainEnemiesAndDropsEscapedOnes) {
    PlayState state = freshState();
    state.player.money = 100;
    state.enemies[0] = enemyAt(830.0f, 200.0f);                      // still on the field
    // The smallest float above 830, which pins the escape line to strictly greater than 830.
    state.enemies[1] = enemyAt(std::nextafter(830.0f, 900.0f), 200.0f);  // escaped
    state.enemies[2] = enemyAt(832.0f, 210.0f);                      // escaped
    // Unlike slot 3 this enemy still has its hit points, so it leaves without paying.
    state.enemies[3] = enemyAt(840.0f, 220.0f);                      // slain past the line
    // Both slain and beyond the line: being slain decides, so it is paid for and counted.
    state.enemies[3].hp = 0;
    state.enemies[4] = enemyAt(300.0f, 230.0f);  // slain
    state.enemies[4].hp = -40;
    // Left running on purpose, to show that freeing the slot clears them. A new enemy put in this
    // slot would otherwise start out held or slowed.
    state.enemies[4].stunTimer = 17;
    state.enemies[4].slowTimer = 3;
    state.enemies[4].contactTimer = 9;
    state.enemies[4].animTick = 77;
    state.enemies[5] = enemyAt(300.0f, 240.0f);
    // The lowest value that still counts as alive; at 0 the enemy would be paid for.
    state.enemies[5].hp = 1;
    settleEnemies(state);
    const bool aliveAfter[6] = {true, false, false, false, false, true};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(state.enemies[i].alive, aliveAfter[i]) << "slot " << i;
    EXPECT_EQ(state.player.enemiesSlain, 2);
    // Slots 3 and 4 pay 500 each on top of the 100, and the two that escaped add nothing.
    EXPECT_EQ(state.player.money, 1100);
    const Enemy& freed = state.enemies[4];
    EXPECT_EQ(freed.hp, 100);
    EXPECT_EQ(freed.reward, 500);
    EXPECT_EQ(freed.stunTimer + freed.slowTimer + freed.contactTimer + freed.animTick, 0);
    EXPECT_EQ(freed.x, 300.0f) << "the position stays";
}

}  // namespace
