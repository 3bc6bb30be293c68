// Drawing the field. Each draw of a tower, an enemy or the player advances
// its animation counter, so animation is counted in draws.
#pragma once

#include "play/combat.h"
#include "play/play_state.h"

// The ground, the towers and the traps, and the money unless hidden.
void drawField(PlayState& state, bool hideMoney);
void drawPlayer(Player& player);
void drawEnemies(Enemy (&enemies)[kEnemySlots]);
// Everything a battle frame shows, this frame's hit markers included.
void drawBattleScene(PlayState& state, const HitMarkers& markers);
