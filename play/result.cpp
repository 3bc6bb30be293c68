#include "play/result.h"

#include "scores/high_scores.h"

void runResultScreen(PlayState& state) {
    showHighScores(state.player.enemiesSlain, state.player.money);
}
