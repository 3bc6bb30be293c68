/*
 * Runs one play-through on the shared playState; set-up comes first because placement reads the
 * costs it writes.
 */
#include "play/playthrough.h"

#include "play/battle.h"
#include "play/placement.h"
#include "play/play_state.h"
#include "play/result.h"

void runPlaythrough() {
    setUpPlayState(playState);
    runPlacementPhase(playState);
    runBattlePhase(playState);
    runResultScreen(playState);
}
