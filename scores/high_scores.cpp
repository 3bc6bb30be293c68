#include "scores/high_scores.h"

void insertScore(ScoreTable&, std::int32_t, std::int32_t) {}
void showHighScores(std::int32_t, std::int32_t) {}
