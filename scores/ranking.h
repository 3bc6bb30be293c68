// The ranking rule of the five best scores, apart from any screen or file.
#pragma once

#include <cstdint>

inline constexpr int kScoreRows = 5;

// Kept column by column; row 0 is the best. The reserved word is never
// shown: it travels with its row and new rows get 0.
struct ScoreTable {
    std::int32_t enemiesSlain[kScoreRows];
    std::int32_t money[kScoreRows];
    std::int32_t reserved[kScoreRows];
};

// enemies × 100 + money, wide enough that no stored row can overflow it.
std::int64_t scoreOf(std::int32_t enemies, std::int32_t money);

// True when the score beats at least one row: it will be shown as new.
bool beatsAnyRow(const ScoreTable& table, std::int32_t enemies, std::int32_t money);

// Puts the new row in front of the first row it strictly beats; rows of
// equal score stay above it. Beats none: the table is unchanged.
void insertScore(ScoreTable& table, std::int32_t enemies, std::int32_t money);
