#include "play/combat.h"

HitMarkers hitMarkers = {};

// Placeholders until the combat rules land.
void updateTower(Tower&, Enemy&, Player&, int) {}
void updateTraps(PlayState&) {}
void updatePlayerStrike(Player&, Enemy&) {}
void updateContact(PlayState&) {}
void settleEnemies(PlayState&) {}
