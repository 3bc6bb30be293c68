#include "app/playthrough.h"

#include "play/battle.h"
#include "play/placement.h"
#include "play/play_state.h"
#include "play/result.h"
#include "scores/high_scores.h"

// Nothing is checked between the steps: once the window closes, each later
// screen ends at its first frame, and the score is still stored.
void runPlaythrough(PlayedBy playedBy) {
    setUpPlayState(playState);
    runPlacementPhase(playState);
    runBattlePhase(playState);
    runResultScreen(playState);
    showHighScores(playState.player.enemiesSlain, playState.player.money, playedBy);
}
