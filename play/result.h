#pragma once

#include "play/play_state.h"

// The frozen field with the money and kills, until a middle click.
void runResultScreen(PlayState& state);
