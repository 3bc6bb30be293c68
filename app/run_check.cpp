#include "app/run_check.h"

#include "engine/frame.h"
#include "engine/sprites.h"
#include "play/battle.h"
#include "play/placement.h"
#include "play/play_state.h"
#include "play/result.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "scores/ranking.h"

FirstPlaythrough replayFirstPlaythrough(std::vector<platform::ScriptEntry> script,
                                        std::uint32_t seed) {
    platform::RecordingBackend backend(std::move(script), seed, nullptr, false);
    platform::useBackend(&backend);
    platform::resetPlatform();
    inputTracker = {};
    spriteBank = {};
    playState = {};
    FirstPlaythrough result;
    if (platform::initialise() != 0) {
        platform::useBackend(nullptr);
        return result;
    }
    // The steps of runPlaythrough() up to the table. No picture is loaded:
    // the rules never look at one, and the score is all that is wanted.
    setUpPlayState(playState);
    runPlacementPhase(playState);
    runBattlePhase(playState);
    const std::int64_t resultStart = backend.framesPumped();
    runResultScreen(playState);
    // Left by the middle click: the screen polled at least one frame, and its
    // last poll saw the click. Closed instead, the last poll saw none.
    result.completed = backend.framesPumped() > resultStart && mouseClicked(platform::kMouseMiddle);
    result.enemiesSlain = playState.player.enemiesSlain;
    result.money = playState.player.money;
    result.score = scoreOf(result.enemiesSlain, result.money);
    result.framesPlayed = backend.framesPumped();
    platform::shutdown();
    platform::useBackend(nullptr);
    return result;
}
