// A fresh program start on the recording backend, for tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/frame.h"
#include "app/game.h"
#include "engine/sprites.h"
#include "play/play_state.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/recording/backend.h"

namespace test {

// Script buttons, as the platform names them.
inline constexpr int L = platform::kMouseLeft;
inline constexpr int R = platform::kMouseRight;
inline constexpr int M = platform::kMouseMiddle;

// An alive enemy fresh from its spawn, at (x, y).
inline Enemy enemyAt(float x, float y) {
    Enemy enemy = {};
    emptyEnemySlot(enemy);
    enemy.alive = true;
    enemy.x = x;
    enemy.y = y;
    return enemy;
}

struct Harness {
    platform::RecordingBackend backend;

    explicit Harness(std::vector<platform::ScriptEntry> script, std::uint32_t seed = 1U)
        : backend(std::move(script), seed) {
        platform::useBackend(&backend);
        platform::resetPlatform();
        inputTracker = {};
        spriteBank = {};
        playState = {};
        platform::initialise();
    }
    // Only the harness whose backend is in use shuts it down, so replacing
    // one harness by another (new built before old destroyed) stays safe.
    ~Harness() {
        if (platform::activeBackend() != &backend) return;
        platform::shutdown();
        platform::useBackend(nullptr);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The game's fonts and sprites, loaded from the source tree's Media/.
    void loadResources() {
        char previous[4096];
        if (getcwd(previous, sizeof previous) == nullptr) return;
        if (chdir(VANTRELLE_SOURCE_DIR) != 0) return;
        setUpResources();
        if (chdir(previous) != 0) return;
    }

    // The frames in which `text` was drawn.
    std::set<std::int64_t> framesShowing(const std::string& text) const {
        std::set<std::int64_t> frames;
        for (const platform::Record& r : backend.records()) {
            if (r.type == 'T' && r.text == text) frames.insert(r.frame);
        }
        return frames;
    }

    // Every record as its trace line.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const platform::Record& r : backend.records()) out.push_back(platform::traceLine(r));
        return out;
    }
};

}  // namespace test
