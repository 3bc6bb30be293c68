// The result screen through the recording backend: what it draws and in which
// layers, what ends it, and that a closed window still stores the score.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>


#include "app/game.h"
#include "engine/frame.h"
#include "engine/sprites.h"
#include "play/play_state.h"
#include "play/result.h"
#include "tests/support/harness.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/score_bytes.h"

namespace {

using test::ScratchFolder;

using test::L;
using test::M;
using test::R;
using test::Row;
const std::string kCorrupted = "データが破損しています。";

// A battle's end: a tower, a trap, two enemies still alive, a blinded player
// whose strike effect is on.
void setUpBattleEnd() {
    setUpPlayState(playState);
    Tower& tower = playState.towers[1][0];
    tower.placed = true;
    tower.x = 200.7f;
    tower.y = 300.0f;
    Trap& trap = playState.traps[2][0];
    trap.placed = true;
    trap.x = 500.0f;
    trap.y = 400.0f;
    for (int slot : {3, 7}) {
        Enemy& enemy = playState.enemies[slot];
        enemy.alive = true;
        enemy.x = 100.5f + static_cast<float>(slot) * 50.0f;
        enemy.y = 200.0f;
        enemy.hp = 30 + slot;
    }
    Player& player = playState.player;
    player.money = 1234;
    player.enemiesSlain = 7;
    player.sighted = false;
    player.hitEffectVisible = true;
    player.hitEffectX = 430;
    player.hitEffectY = 300;
}

// Which layer a record belongs to.
std::string layerOf(const platform::Record& r) {
    if (r.type == 'T') return r.font == "default" ? "enemies" : "texts " + r.font;
    if (r.file == "Seed.png") return "ground";
    if (r.file == "myTower.png") return "towers";
    if (r.file == "trap.png") return "traps";
    if (r.file == "player.png" || r.file == "blind.png" || r.file == "effect.png") {
        return "player";
    }
    if (r.file == "enemy.png") return "enemies";
    return "other " + r.file;
}

TEST(ResultScreen, DrawsTheFrozenFieldUnderItsTextsUntilAMiddleClick) {
    test::Harness h({{0, 0, 0, 1}, {M, 0, 0, 1}, {0, 0, 0, 3}});
    h.loadResources();
    ASSERT_NE(spriteBank.groundTiles[0], platform::kNoHandle) << "Media/ not found";
    setUpBattleEnd();
    const PlayState before = playState;
    runResultScreen(playState);

    EXPECT_EQ(h.framesShowing("SCORE"), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(h.backend.framesPumped(), 2) << "the middle click ends the screen";

    for (std::int64_t frame : {0, 1}) {
        std::vector<std::string> layers;
        std::vector<std::string> texts;
        int sprites = 0;
        for (const platform::Record& r : h.backend.records()) {
            if (r.frame != frame || r.type == 'F') continue;
            const std::string layer = layerOf(r);
            if (layers.empty() || layers.back() != layer) layers.push_back(layer);
            if (r.type == 'I') ++sprites;
            if (layer == "texts 30") texts.push_back(platform::traceLine(r));
        }
        EXPECT_EQ(layers, (std::vector<std::string>{"ground", "towers", "traps", "player",
                                                    "enemies", "texts 30"}))
            << "frame " << frame;
        // 130 ground tiles, a tower, a trap, player + blind icon + effect, two enemies.
        EXPECT_EQ(sprites, 130 + 1 + 1 + 3 + 2) << "frame " << frame;
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "T 30 370 40 255 255 255 SCORE",
                             "T 30 340 80 255 255 255 Money  1234",
                             "T 30 340 120 255 255 255 EnemySlain   7",
                             "T 30 250 160 255 255 255 マウスの真ん中でスコア画面",
                         }))
            << "frame " << frame;
    }

    // Nothing moves or counts; only the draws advance the animations, the
    // player's once per frame.
    EXPECT_EQ(playState.player.animTick, before.player.animTick + 2);
    EXPECT_EQ(playState.towers[1][0].animTick, before.towers[1][0].animTick + 2);
    for (int slot : {3, 7}) {
        const Enemy& enemy = playState.enemies[slot];
        EXPECT_EQ(enemy.animTick, before.enemies[slot].animTick + 2);
        EXPECT_EQ(enemy.x, before.enemies[slot].x);
        EXPECT_EQ(enemy.hp, before.enemies[slot].hp);
        EXPECT_TRUE(enemy.alive);
    }
    EXPECT_EQ(playState.player.money, 1234);
    EXPECT_EQ(playState.player.enemiesSlain, 7);
}

TEST(ResultScreen, OnlyAFreshMiddlePressEndsIt) {
    // Middle held since the battle; left and right clicks on the way.
    test::Harness h({{M, 0, 0, 1},
                     {M | L, 0, 0, 1},
                     {M | R, 0, 0, 1},
                     {0, 0, 0, 1},
                     {M, 0, 0, 1},
                     {0, 0, 0, 2}});
    h.loadResources();
    setUpBattleEnd();
    inputTracker.buttonFrames[1] = 30;
    runResultScreen(playState);
    EXPECT_EQ(h.framesShowing("SCORE"), (std::set<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(h.backend.framesPumped(), 5);
}

TEST(GameClosing, APlayThroughClosedAnywhereStillStoresItsScore) {
    // Buys a 500 tower far from the enemies' way, so no enemy dies, then
    // ends the placement; the battle starts at frame 12.
    const std::vector<platform::ScriptEntry> purchase = {
        {0, 0, 0, 1},     {L, 700, 580, 1}, {0, 280, 285, 1}, {L, 280, 285, 1},
        {0, 100, 100, 1}, {L, 100, 100, 1}, {0, 0, 0, 1},     {R, 0, 0, 1},
        {0, 0, 0, 1},     {R, 0, 0, 1},     {0, 280, 285, 1}, {L, 280, 285, 1}};
    auto then = [&](std::vector<platform::ScriptEntry> more) {
        std::vector<platform::ScriptEntry> script = purchase;
        script.insert(script.end(), more.begin(), more.end());
        return script;
    };
    struct Case {
        const char* phase;
        std::vector<platform::ScriptEntry> script;
        bool storedRow;  // score.dat holds (9, 0) beforehand; else there is none
        std::int32_t money;
        std::string lastShown;  // a text of the screen the window closed on
    };
    const std::vector<Case> cases = {
        {"placement", {{0, 0, 0, 1}}, true, 5000, "Money   5000"},
        {"built notice", {purchase.begin(), purchase.begin() + 7}, true, 4500,
         "オブジェクトが建築されました。"},
        {"battle", then({{0, 0, 0, 10}}), true, 4500, "EnemySlain   0"},
        {"result screen", then({{0, 0, 0, 1802}}), true, 4500, "SCORE"},
        {"corrupted-data message", then({{0, 0, 0, 1801}, {M, 0, 0, 1}, {0, 0, 0, 1}}), false,
         4500, kCorrupted},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        if (c.storedRow) {
            test::writeFile("score.dat", test::bytesOf(test::tableOf({{9, 0, 0}})));
        }
        test::Harness h(c.script);
        platform::shutdown();  // runGame starts the platform itself
        EXPECT_EQ(runGame(), 0) << c.phase;
        std::int64_t frames = 0;
        for (const platform::ScriptEntry& e : c.script) frames += e.count;
        EXPECT_EQ(h.backend.framesPumped(), frames) << c.phase;
        EXPECT_EQ(h.framesShowing(c.lastShown).count(frames - 1), 1U) << c.phase;
        // The old row moves down.
        const std::vector<Row> rows = c.storedRow ? std::vector<Row>{{0, c.money, 0}, {9, 0, 0}}
                                                  : std::vector<Row>{{0, c.money, 0}};
        EXPECT_EQ(test::readFile("score.dat"), test::bytesOf(test::tableOf(rows))) << c.phase;
    }
}

}  // namespace
