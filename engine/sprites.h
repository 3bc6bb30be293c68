// Every image and font handle, created once at start-up.
#pragma once

#include "platform/platform.h"

struct SpriteBank {
    platform::Handle enemyTiles[4];
    platform::Handle playerTiles[16];
    platform::Handle towerTiles[24];
    platform::Handle trapTiles[3];
    platform::Handle groundTiles[3];
    platform::Handle hitMarkerTiles[4];
    platform::Handle strikeEffectTiles[1];
    platform::Handle blindIcon;
    platform::Handle buildChoicePicture;
    platform::Handle font40;
    platform::Handle font30;
};

extern SpriteBank spriteBank;

// Where loadSprites looks: "Media/Graphic/" in the working folder unless
// another folder (ending in '/') is named first.
void setSpriteFolder(const char* folder);

// What to do when none of the pictures is found, added to the line that says
// so (a copy is kept).
void setMissingPicturesAdvice(const char* advice);

// Fills the image handles, the build-choice picture of the current
// language among them; a picture that fails to load stays -1 and is
// simply not drawn. Missing files and files that cannot be read are named
// once, in one line to the player (platform::tellPlayer).
void loadSprites();
