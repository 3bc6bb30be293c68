/*
 * Ranks a result against the stored rows by one combined score, relying on the rows being sorted
 * best first. Ask beatsAnyRow before insertScore: afterwards, a result that took the last row no
 * longer beats any.
 */
#include "scores/ranking.h"

std::int64_t scoreOf(std::int32_t enemies, std::int32_t money) {
    // Widened before multiplying, since 21474837 enemies times 100 already exceeds 32 bits.
    return std::int64_t{enemies} * 100 + money;
}

bool beatsAnyRow(const ScoreTable& table, std::int32_t enemies, std::int32_t money) {
    const std::int64_t score = scoreOf(enemies, money);
    for (int i = 0; i < kScoreRows; ++i) {
        if (scoreOf(table.enemiesSlain[i], table.money[i]) < score) return true;
    }
    return false;
}

void insertScore(ScoreTable& table, std::int32_t enemies, std::int32_t money) {
    // The shift below reads from this copy; done in place, it would repeat one row all the way
    // down.
    const ScoreTable before = table;
    const std::int64_t score = scoreOf(enemies, money);
    int row = 0;
    while (row < kScoreRows && scoreOf(before.enemiesSlain[row], before.money[row]) >= score) {
        ++row;
    }
    if (row == kScoreRows) return;
    // With row 2, rows 2 and 3 move to 3 and 4, and the old row 4 drops out.
    for (int j = row; j < kScoreRows - 1; ++j) {
        table.enemiesSlain[j + 1] = before.enemiesSlain[j];
        table.money[j + 1] = before.money[j];
        table.reserved[j + 1] = before.reserved[j];
    }
    table.enemiesSlain[row] = enemies;
    table.money[row] = money;
    table.reserved[row] = 0;
}
