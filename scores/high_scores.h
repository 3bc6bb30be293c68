// The five best scores, kept in score.dat.
#pragma once

#include <cstdint>

// Five rows, kept column by column; row 0 is the best. The reserved word is
// never shown: it travels with its row and new rows get 0.
struct ScoreTable {
    std::int32_t enemiesSlain[5];
    std::int32_t money[5];
    std::int32_t reserved[5];
};

// enemies × 100 + money, wide enough that no stored row can overflow it.
std::int64_t scoreOf(std::int32_t enemies, std::int32_t money);

// Puts the new row in front of the first row it strictly beats; rows of
// equal score stay above it. Beats none: the table is unchanged.
void insertScore(ScoreTable& table, std::int32_t enemies, std::int32_t money);

// Merges the play-through's result into score.dat and shows the table until
// a left click. Runs out without waiting once the window is closing, so the
// score is still stored.
void showHighScores(std::int32_t enemies, std::int32_t money);
