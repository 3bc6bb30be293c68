// Drawing the field. Each draw of a tower, an enemy or the player advances
// its animation counter, so animation is counted in draws.
#pragma once

#include "play/play_state.h"

void drawField(Tower (&towers)[kTowerKinds][kSlotsPerKind],
               const Trap (&traps)[kTrapKinds][kSlotsPerKind], bool hideMoney,
               const Player& player);
void drawPlayer(Player& player);
void drawEnemies(Enemy (&enemies)[kEnemySlots]);
// Everything a battle frame shows, this frame's hit markers included.
void drawBattleScene(PlayState& state);
