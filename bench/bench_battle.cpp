// The logic of the battle frame, without pump, input or drawing.
#include <benchmark/benchmark.h>

#include "play/battle.h"
#include "play/combat.h"
#include "play/play_state.h"
#include "platform/random.h"

namespace {

// Every slot in use: 50 enemies in range of 25 towers of kinds 0..4, five
// support towers and 15 traps that test every enemy but catch none.
PlayState worstCase() {
    PlayState state = {};
    setUpPlayState(state);
    for (int k = 0; k < kTowerKinds; ++k) {
        for (int s = 0; s < kSlotsPerKind; ++s) {
            Tower& tower = state.towers[k][s];
            tower.x = 300.0f + 20.0f * static_cast<float>(s);
            tower.y = 200.0f + 20.0f * static_cast<float>(k);
            tower.placed = true;
        }
    }
    for (int t = 0; t < kTrapKinds; ++t) {
        for (int s = 0; s < kSlotsPerKind; ++s) {
            Trap& trap = state.traps[t][s];
            trap.x = 100.0f + 40.0f * static_cast<float>(s);
            trap.y = 520.0f + 30.0f * static_cast<float>(t);
            trap.placed = true;
        }
    }
    for (int i = 0; i < kEnemySlots; ++i) {
        Enemy& enemy = state.enemies[i];
        enemy.alive = true;
        enemy.x = 320.0f + static_cast<float>(i % 10) * 8.0f;
        const int row = i / 10;
        enemy.y = 230.0f + static_cast<float>(row) * 10.0f;
        enemy.hp = 1000000;
    }
    return state;
}

void BM_WorstCaseFrame(benchmark::State& bench) {
    platform::seedRandom(1U);
    const PlayState start = worstCase();
    PlayState state = start;
    Battle battle = startBattle();
    for (auto _ : bench) {
        // From the same full field every time, so nothing springs or dies away.
        state = start;
        advanceBattleFrame(state, battle, BattleInput{});
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_WorstCaseFrame);

void BM_CopyFieldOnly(benchmark::State& bench) {
    const PlayState start = worstCase();
    PlayState state = start;
    for (auto _ : bench) {
        state = start;
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_CopyFieldOnly);

// A whole battle from a fresh set-up with a dozen towers and a few traps;
// no input, so the player stands still.
void BM_WholeBattle(benchmark::State& bench) {
    int slain = 0;
    for (auto _ : bench) {
        platform::seedRandom(12345U);
        PlayState state = {};
        setUpPlayState(state);
        for (int k = 0; k < kTowerKinds; ++k) {
            for (int s = 0; s < 2; ++s) {
                Tower& tower = state.towers[k][s];
                tower.x = 100.0f + 120.0f * static_cast<float>(k);
                tower.y = 150.0f + 200.0f * static_cast<float>(s);
                tower.placed = true;
            }
        }
        for (int t = 0; t < kTrapKinds; ++t) {
            state.traps[t][0].x = 200.0f + 150.0f * static_cast<float>(t);
            state.traps[t][0].y = 250.0f;
            state.traps[t][0].placed = true;
        }
        state.player.attack = 5;
        Battle battle = startBattle();
        for (int f = 0; f < kBattleFrames; ++f) advanceBattleFrame(state, battle, BattleInput{});
        slain = state.player.enemiesSlain;
        benchmark::DoNotOptimize(state);
    }
    bench.counters["slain"] = slain;
}
BENCHMARK(BM_WholeBattle)->Unit(benchmark::kMicrosecond);

}  // namespace
