// What the tests of the high-score screens and of score.dat on disk share:
// the game's texts they look for, the click scripts that close each screen,
// and ways to read what a run drew and left in its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/sprites.h"
#include "platform/file_store.h"
#include "platform/posix/file_store.h"
#include "scores/score_file.h"
#include "tests/support/harness.h"

namespace test {

inline const std::string kCorrupted = "データが破損しています。";
inline const std::string kWriteError = "エラーです。左クリックで戻ります。";
inline const std::string kNewScore = "新スコアです！おめでとうございます！";

inline std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.insert(e.path().filename());
    }
    return names;
}

// Puts the real system calls back after a test has swapped some out.
struct CallsGuard {
    platform::FileStoreCalls saved = platform::fileStoreCalls;
    ~CallsGuard() { platform::fileStoreCalls = saved; }
};

inline void makeFonts() {
    spriteBank.font40 = platform::createFont(kGameFontFace, 40, 1);
    spriteBank.font30 = platform::createFont(kGameFontFace, 30, 1);
}

inline std::vector<std::string> textLinesIn(const test::Harness& h, std::int64_t frame) {
    std::vector<std::string> lines;
    for (const platform::Record& r : h.backend.records()) {
        if (r.type == 'T' && r.frame == frame) lines.push_back(platform::traceLine(r));
    }
    return lines;
}

// The table screen after storing a first score of one kill and no money.
inline const std::vector<std::string> kOneKillTable = {
    "T 40 150 120 0 0 0 ES   1,Money    0", "T 40 150 200 0 0 0 ES   0,Money    0",
    "T 40 150 280 0 0 0 ES   0,Money    0", "T 40 150 360 0 0 0 ES   0,Money    0",
    "T 40 150 440 0 0 0 ES   0,Money    0", "T 40 80 530 0 0 0 " + kNewScore,
};


// A left click closes each screen in turn: frames 0-1 the first, 2-3 the next...
inline std::vector<platform::ScriptEntry> clickThrough(int screens) {
    std::vector<platform::ScriptEntry> script;
    for (int i = 0; i < screens; ++i) {
        script.push_back({0, 10, 10, 1});
        script.push_back({L, 10, 10, 1});
    }
    return script;
}

}  // namespace test
