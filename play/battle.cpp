#include "play/battle.h"

void runBattlePhase(PlayState&) {}
