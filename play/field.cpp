#include "play/field.h"

// Placeholders until field drawing lands.
void drawField(Tower (&)[kTowerKinds][kSlotsPerKind], const Trap (&)[kTrapKinds][kSlotsPerKind],
               bool, const Player&) {}
void drawPlayer(Player&) {}
void drawEnemies(Enemy (&)[kEnemySlots]) {}
void drawBattleScene(PlayState&) {}
