// Field drawing, checked on the recorded draws: layer order, positions,
// animation tiles and the counters each draw advances.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/sprites.h"
#include "play/combat.h"
#include "play/field.h"
#include "tests/support/harness.h"

namespace {

// A harness with the game's sprites and fonts and a set-up play state.
struct FieldTest : ::testing::Test {
    // The script has no entries, so these tests feed in no input and call the drawing functions
    // directly.
    test::Harness harness{std::vector<platform::ScriptEntry>{}};

    void SetUp() override {
        harness.loadResources();
        // Resources must be loaded before this check. A fatal failure in SetUp makes gtest skip
        // the test body, so no test goes on to compare draws made without sprites.
        ASSERT_NE(spriteBank.groundTiles[0], platform::kNoHandle) << "Media/ not found";
        setUpPlayState(playState);
    }

    // Hands over the records and empties them, so each call returns only what was drawn since the
    // last one. The copy has to be taken before the clear.
    std::vector<std::string> drawn() {
        std::vector<std::string> out = harness.lines();
        harness.backend.clearRecords();
        return out;
    }

    // What was drawn over the ground, which must come first: its 130 tiles
    // (GroundIsDrawnColumnByColumn checks where they go).
    std::vector<std::string> drawnOverGround() {
        std::vector<std::string> out = drawn();
        const std::size_t tiles = kGroundColumns * kGroundRows;
        EXPECT_GE(out.size(), tiles);
        for (std::size_t i = 0; i < tiles && i < out.size(); ++i) {
            EXPECT_EQ(out[i].rfind("I Seed.png ", 0), 0U) << "draw " << i << ": " << out[i];
        }
        // EXPECT_GE above does not stop the test, so the count is capped here: erasing past the
        // end of a short list would be undefined behaviour.
        out.erase(out.begin(), out.begin() + static_cast<long>(std::min(tiles, out.size())));
        return out;
    }
};

// Lets a test name a group of lines once and repeat it between other layers, as the battle scene
// does with the player.
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Sets only the placing and the position; the animation counter stays as set-up left it, which the
// tick checks rely on.
void placeTower(int kind, int slot, float x, float y) {
    Tower& tower = playState.towers[kind][slot];
    tower.placed = true;
    tower.x = x;
    tower.y = y;
}

void placeTrap(int kind, int slot, float x, float y) {
    Trap& trap = playState.traps[kind][slot];
    trap.placed = true;
    trap.x = x;
    trap.y = y;
}

// Cells and draws share one order, index = column * 10 + row. Index 129 is column 12, row 9, which
// lands at x = 12 * 64 = 768 and y = 9 * 64 = 576.
TEST_F(FieldTest, GroundIsDrawnColumnByColumn) {
    // Clears the map that set-up made, so just the three cells written below differ from tile 0.
    for (std::int32_t& cell : playState.groundMap.cells) cell = 0;
    playState.groundMap.cells[1] = 1;    // column 0, row 1
    playState.groundMap.cells[10] = 2;   // column 1, row 0
    playState.groundMap.cells[129] = 1;  // the bottom-right corner
    drawField(playState, true);
    const std::vector<std::string> lines = drawn();
    // Fatal, because the checks below index up to 129. The exact count also shows that nothing but
    // ground is drawn when no tower or trap is placed and the money is hidden.
    ASSERT_EQ(lines.size(), 130U);
    // Opaque, top-left corners on the 64-pixel grid.
    EXPECT_EQ(lines[0], "I Seed.png 0 tl 0 0 1 0");
    EXPECT_EQ(lines[1], "I Seed.png 1 tl 0 64 1 0");
    EXPECT_EQ(lines[9], "I Seed.png 0 tl 0 576 1 0");
    EXPECT_EQ(lines[10], "I Seed.png 2 tl 64 0 1 0");
    EXPECT_EQ(lines[64], "I Seed.png 0 tl 384 256 1 0");
    EXPECT_EQ(lines[129], "I Seed.png 1 tl 768 576 1 0");
}

TEST_F(FieldTest, FieldDrawsGroundTowersTrapsThenMoney) {
    // Slots out of order, to show the scan runs kind by kind, slot by slot.
    placeTower(4, 3, 700.0f, 500.0f);
    placeTower(1, 2, 100.9f, 200.2f);
    placeTower(1, 0, -10.5f, 64.0f);  // truncated toward zero, not floored
    placeTrap(2, 1, 300.7f, 50.5f);
    placeTrap(0, 4, 10.0f, 590.0f);
    playState.player.money = 42;

    drawField(playState, false);
    // A tower's first tile is its kind times 4, so kinds 1 and 4 show tiles 4 and 16; a trap's
    // tile is its kind. Slot 0 of kind 1 comes before slot 2 although it was placed later.
    EXPECT_EQ(drawnOverGround(),
              (std::vector<std::string>{"I myTower.png 4 c -10 64 1 1",
                                        "I myTower.png 4 c 100 200 1 1",
                                        "I myTower.png 16 c 700 500 1 1",
                                        "I trap.png 0 c 10 590 1 1", "I trap.png 2 c 300 50 1 1",
                                        "T 30 0 0 255 255 255 Money     42"}));
    // Only placed towers animate, once per draw.
    EXPECT_EQ(playState.towers[1][0].animTick, 1);
    EXPECT_EQ(playState.towers[1][1].animTick, 0);

    drawField(playState, true);
    EXPECT_EQ(drawnOverGround(),
              (std::vector<std::string>{"I myTower.png 4 c -10 64 1 1",
                                        "I myTower.png 4 c 100 200 1 1",
                                        "I myTower.png 16 c 700 500 1 1",
                                        "I trap.png 0 c 10 590 1 1", "I trap.png 2 c 300 50 1 1"}))
        << "the money hidden";
}

TEST_F(FieldTest, BattleSceneLayers) {
    Player& player = playState.player;
    player.x = 400.6f;
    player.y = 300.9f;
    player.facing = 3;
    player.sighted = false;
    player.hitEffectVisible = true;
    player.hitEffectX = 150;
    player.hitEffectY = 160;
    player.money = 1234;
    player.enemiesSlain = 7;
    Enemy& enemy = playState.enemies[3];
    enemy.alive = true;
    enemy.x = -10.5f;  // toward zero: sprite at -10, number at -30
    // The number is drawn 20 left of and 50 below the enemy, and the sum is truncated afterwards:
    // 250.5 + 50 = 300.5 gives 300.
    enemy.y = 250.5f;
    enemy.hp = 85;
    placeTower(5, 0, 500.0f, 100.0f);
    placeTrap(1, 0, 250.0f, 260.0f);
    HitMarkers markers = {};
    // Only the first count entries are drawn; the rest of the arrays stay zero and must leave no
    // line.
    markers.count = 2;
    markers.x[0] = 11;
    markers.y[0] = 12;
    markers.x[1] = 21;
    markers.y[1] = 22;

    drawBattleScene(playState, markers);
    // The blind icon sits 40 above the player; the strike effect stays at
    // the struck point.
    const std::vector<std::string> playerLayer = {"I player.png 12 c 400 300 1 1",
                                                  "I blind.png - c 400 260 1 1",
                                                  "I effect.png 0 c 150 160 1 1"};
    // The player's whole layer, icon and effect included, appears three times: under the enemies,
    // between them and the towers, and again over the markers. The texts come last, so nothing
    // covers them.
    EXPECT_EQ(drawnOverGround(), concat({playerLayer,
                               {"I enemy.png 0 c -10 250 1 1", "T default -30 300 0 0 0 85"},
                               playerLayer,
                               {"I myTower.png 20 c 500 100 1 1", "I trap.png 1 c 250 260 1 1",
                                "I Ballet.png 0 c 11 12 3 1", "I Ballet.png 0 c 21 22 3 1"},
                               playerLayer,
                               {"T 30 0 0 255 255 255 Money   1234",
                                "T 30 0 40 255 255 255 EnemySlain   7"}}));
    // One step for each of the three player draws, while the enemy and the tower are drawn once
    // and step once.
    EXPECT_EQ(player.animTick, 3);
    EXPECT_EQ(enemy.animTick, 1);
    EXPECT_EQ(playState.towers[5][0].animTick, 1);
}

TEST_F(FieldTest, SightedPlayerWithoutEffectIsDrawnAlone) {
    // Set-up leaves the player sighted, so with the effect off neither extra sprite may follow.
    playState.player.hitEffectVisible = false;
    drawPlayer(playState.player);
    // Set-up faces the player up: tiles 8..10.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"I player.png 8 c 420 340 1 1"}));
}

TEST_F(FieldTest, HitPointNumberUsesSinglePrecisionSums) {
    // Far out, where floats are 8 and 2 apart: in double the sums would be
    // 67108876 and 16777265.
    Enemy& enemy = playState.enemies[0];
    enemy.alive = true;
    // Less 20 this is 67108876, midway between the floats 67108872 and 67108880; the tie goes to
    // the even significand, 67108880.
    enemy.x = 67108896.0f;
    // Plus 50 this is 16777265, midway between 16777264 and 16777266, and the tie goes to
    // 16777264.
    enemy.y = 16777215.0f;
    // Being drawn depends on alive, not on hit points, and a negative value is printed with its
    // sign.
    enemy.hp = -3;
    drawEnemies(playState.enemies);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"I enemy.png 0 c 67108896 16777215 1 1",
                                                 "T default 67108880 16777264 0 0 0 -3"}));
}

TEST_F(FieldTest, AnimationsStepByDrawsNotFrames) {
    placeTower(kPlainTowerHeavy, 0, 100.0f, 100.0f);
    playState.enemies[49].alive = true;
    playState.player.facing = kFacingRight;
    struct Case {
        const char* owner;
        std::function<std::string()> drawOnce;  // returns the owner's sprite
        std::string sprite;                     // its line with the tile as %
        // Draw numbers must rise strictly, because the counter runs on from one pair to the next
        // and is not reset.
        std::vector<std::pair<int, int>> tileAtDraw;  // (n-th draw from 1, tile)
        std::set<int> tilesEverShown;
    };
    // Each case counts from a fresh counter, which holds because no case draws another's owner:
    // drawField touches neither enemies nor player. Hiding the money keeps the tower's line last,
    // where back() finds it; the enemy's sprite comes before its number, so front() finds that.
    const std::vector<Case> cases = {
        {"heavy tower: advances after its draw, tiles 8..11 for 45 draws each",
         [&] { drawField(playState, true); return drawn().back(); }, "I myTower.png % c 100 100 1 1",
         {{1, 8}, {45, 8}, {46, 9}, {90, 9}, {91, 10}, {136, 11}, {180, 11}, {181, 8}},
         {8, 9, 10, 11}},
        {"enemy: advances before its draw, so frame 0 lasts only 34 draws",
         [&] { drawEnemies(playState.enemies); return drawn().front(); }, "I enemy.png % c 0 0 1 1",
         {{1, 0}, {34, 0}, {35, 1}, {69, 1}, {70, 2}, {105, 3}, {139, 3}, {140, 0}},
         {0, 1, 2, 3}},
        {"player facing right: advances before its draw; tile 7 never shows",
         [&] { drawPlayer(playState.player); return drawn().front(); },
         "I player.png % c 420 340 1 1",
         {{1, 4}, {39, 4}, {40, 5}, {79, 5}, {80, 6}, {119, 6}, {120, 4}, {160, 5}}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        // The text before the % is the same in the real line, so the tile number starts at this
        // same offset there.
        const std::size_t hole = c.sprite.find('%');
        std::set<int> shown;
        int draw = 0;
        for (const auto& [n, tile] : c.tileAtDraw) {
            std::string line;
            while (draw < n) {
                line = c.drawOnce();
                // stoi stops at the space after the tile, so one-digit and two-digit tiles both
                // read correctly.
                shown.insert(std::stoi(line.substr(hole)));
                ++draw;
            }
            EXPECT_EQ(line, c.sprite.substr(0, hole) + std::to_string(tile) +
                                c.sprite.substr(hole + 1))
                << c.owner << ", draw " << n;
        }
        // Every draw up to the last listed one was recorded, so a tile flashing up between the
        // listed draws would fail here.
        EXPECT_EQ(shown, c.tilesEverShown) << c.owner;
    }
    EXPECT_EQ(playState.enemies[0].animTick, 0) << "dead enemies do not animate";
}

TEST_F(FieldTest, BattleSceneStepsThePlayerThreeTimesPerFrame) {
    playState.player.facing = 0;
    playState.player.animTick = 38;
    // Empty markers have a count of 0 and add no sprites to the scene.
    drawBattleScene(playState, HitMarkers{});
    std::vector<std::string> sprites;
    for (const std::string& line : drawn()) {
        // Keeps the player's own sprites only, dropping the ground and the texts around them.
        if (line.rfind("I player.png", 0) == 0) sprites.push_back(line);
    }
    // Counters 39, 40 and 41: the step falls between the first and second draw.
    EXPECT_EQ(sprites, (std::vector<std::string>{"I player.png 0 c 420 340 1 1",
                                                 "I player.png 1 c 420 340 1 1",
                                                 "I player.png 1 c 420 340 1 1"}));
}

}  // namespace
