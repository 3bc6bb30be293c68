// The five best scores, kept in score.dat.
#pragma once

#include <cstdint>

struct ScoreTable {
    std::int32_t enemiesSlain[5];
    std::int32_t money[5];
    std::int32_t reserved[5];
};

void insertScore(ScoreTable& table, std::int32_t enemies, std::int32_t money);
void showHighScores(std::int32_t enemies, std::int32_t money);
