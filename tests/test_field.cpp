// Field drawing, checked on the recorded draws: layer order, positions,
// animation tiles and the counters each draw advances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites.h"
#include "play/combat.h"
#include "play/field.h"
#include "tests/harness.h"

namespace {

// A harness with the game's sprites and fonts and a set-up play state.
struct FieldTest : ::testing::Test {
    test::Harness harness{std::vector<platform::ScriptEntry>{}};

    void SetUp() override {
        harness.loadResources();
        ASSERT_NE(spriteBank.groundTiles[0], platform::kNoHandle) << "Media/ not found";
        setUpPlayState(playState);
    }

    std::vector<std::string> drawn() {
        std::vector<std::string> out = harness.lines();
        harness.backend.clearRecords();
        return out;
    }

    // The ground as drawField's first layer must draw it: column by column,
    // opaque, top-left corners on the 64-pixel grid.
    std::vector<std::string> ground() const {
        std::vector<std::string> out;
        for (int c = 0; c < kGroundColumns; ++c) {
            for (int r = 0; r < kGroundRows; ++r) {
                const int tile = playState.groundMap.cells[10 * c + r];
                out.push_back("I Seed.png " + std::to_string(tile) + " tl " +
                              std::to_string(64 * c) + " " + std::to_string(64 * r) + " 1 0");
            }
        }
        return out;
    }
};

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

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

TEST_F(FieldTest, FieldDrawsGroundTowersTrapsThenMoney) {
    // Slots out of order, to show the scan runs kind by kind, slot by slot.
    placeTower(4, 3, 700.0f, 500.0f);
    placeTower(1, 2, 100.9f, 200.2f);
    placeTower(1, 0, -10.5f, 64.0f);  // truncated toward zero, not floored
    placeTrap(2, 1, 300.7f, 50.5f);
    placeTrap(0, 4, 10.0f, 590.0f);
    playState.player.money = 42;

    drawField(playState, false);
    EXPECT_EQ(drawn(), concat({ground(),
                               {"I myTower.png 4 c -10 64 1 1", "I myTower.png 4 c 100 200 1 1",
                                "I myTower.png 16 c 700 500 1 1", "I trap.png 0 c 10 590 1 1",
                                "I trap.png 2 c 300 50 1 1",
                                "T 30 0 0 255 255 255 Money     42"}}));
    // Only placed towers animate, once per draw.
    EXPECT_EQ(playState.towers[1][0].animTick, 1);
    EXPECT_EQ(playState.towers[1][1].animTick, 0);

    drawField(playState, true);
    EXPECT_EQ(drawn(), concat({ground(),
                               {"I myTower.png 4 c -10 64 1 1", "I myTower.png 4 c 100 200 1 1",
                                "I myTower.png 16 c 700 500 1 1", "I trap.png 0 c 10 590 1 1",
                                "I trap.png 2 c 300 50 1 1"}}));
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
    enemy.y = 250.5f;
    enemy.hp = 85;
    placeTower(5, 0, 500.0f, 100.0f);
    placeTrap(1, 0, 250.0f, 260.0f);
    HitMarkers markers = {};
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
    EXPECT_EQ(drawn(), concat({ground(), playerLayer,
                               {"I enemy.png 0 c -10 250 1 1", "T default -30 300 0 0 0 85"},
                               playerLayer,
                               {"I myTower.png 20 c 500 100 1 1", "I trap.png 1 c 250 260 1 1",
                                "I Ballet.png 0 c 11 12 3 1", "I Ballet.png 0 c 21 22 3 1"},
                               playerLayer,
                               {"T 30 0 0 255 255 255 Money   1234",
                                "T 30 0 40 255 255 255 EnemySlain   7"}}));
    EXPECT_EQ(player.animTick, 3);
    EXPECT_EQ(enemy.animTick, 1);
    EXPECT_EQ(playState.towers[5][0].animTick, 1);
}

TEST_F(FieldTest, SightedPlayerWithoutEffectIsDrawnAlone) {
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
    enemy.x = 67108896.0f;
    enemy.y = 16777215.0f;
    enemy.hp = -3;
    drawEnemies(playState.enemies);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"I enemy.png 0 c 67108896 16777215 1 1",
                                                 "T default 67108880 16777264 0 0 0 -3"}));
}

// Which tile the n-th draw (from 1) of a fresh owner shows.
struct FrameCase {
    int draw;
    int tile;
};

TEST_F(FieldTest, TowerAdvancesAfterItsDraw) {
    placeTower(2, 0, 100.0f, 100.0f);
    // Kind 2 owns tiles 8..11; each shows for 45 draws, the first from draw 1.
    const std::vector<FrameCase> cases = {{1, 8},   {45, 8},  {46, 9},  {90, 9}, {91, 10},
                                          {136, 11}, {180, 11}, {181, 8}};
    int draw = 0;
    for (const FrameCase& c : cases) {
        std::string last;
        while (draw < c.draw) {
            drawField(playState, true);
            last = drawn().back();
            ++draw;
        }
        EXPECT_EQ(last, "I myTower.png " + std::to_string(c.tile) + " c 100 100 1 1")
            << "draw " << c.draw;
    }
}

TEST_F(FieldTest, EnemyAdvancesBeforeItsDraw) {
    playState.enemies[49].alive = true;
    // The counter is 1 at the first draw, so frame 0 lasts only 34 draws.
    const std::vector<FrameCase> cases = {{1, 0},  {34, 0},  {35, 1}, {69, 1},
                                          {70, 2}, {105, 3}, {139, 3}, {140, 0}};
    int draw = 0;
    for (const FrameCase& c : cases) {
        std::string sprite;
        while (draw < c.draw) {
            drawEnemies(playState.enemies);
            sprite = drawn().front();
            ++draw;
        }
        EXPECT_EQ(sprite, "I enemy.png " + std::to_string(c.tile) + " c 0 0 1 1")
            << "draw " << c.draw;
    }
    EXPECT_EQ(playState.enemies[0].animTick, 0) << "dead enemies do not animate";
}

TEST_F(FieldTest, PlayerAdvancesBeforeItsDrawAndSkipsTheFourthTile) {
    playState.player.facing = 1;
    // Facing right owns tiles 4..7; tile 7 never shows.
    const std::vector<FrameCase> cases = {{1, 4}, {39, 4}, {40, 5}, {79, 5},
                                          {80, 6}, {119, 6}, {120, 4}, {160, 5}};
    int draw = 0;
    for (const FrameCase& c : cases) {
        std::string sprite;
        while (draw < c.draw) {
            drawPlayer(playState.player);
            sprite = drawn().front();
            ASSERT_NE(sprite, "I player.png 7 c 420 340 1 1") << "draw " << draw + 1;
            ++draw;
        }
        EXPECT_EQ(sprite, "I player.png " + std::to_string(c.tile) + " c 420 340 1 1")
            << "draw " << c.draw;
    }
}

TEST_F(FieldTest, BattleSceneStepsThePlayerThreeTimesPerFrame) {
    playState.player.facing = 0;
    playState.player.animTick = 38;
    drawBattleScene(playState, HitMarkers{});
    std::vector<std::string> sprites;
    for (const std::string& line : drawn()) {
        if (line.rfind("I player.png", 0) == 0) sprites.push_back(line);
    }
    // Counters 39, 40 and 41: the step falls between the first and second draw.
    EXPECT_EQ(sprites, (std::vector<std::string>{"I player.png 0 c 420 340 1 1",
                                                 "I player.png 1 c 420 340 1 1",
                                                 "I player.png 1 c 420 340 1 1"}));
}

}  // namespace
