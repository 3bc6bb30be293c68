/*
 * Redraws the field as the battle left it, with the money and kill count on top, until a middle
 * click or until pumpFrame() returns false. The field is drawn first, since whatever is drawn
 * later covers it.
 */
#include "play/result.h"

#include "engine/frame.h"
#include "engine/sprites.h"
#include "engine/texts.h"
#include "play/field.h"
#include "platform/platform.h"

void runResultScreen(PlayState& state) {
    // Nothing moves here: only the draws advance the animation counters.
    while (pumpFrame()) {
        pollInput();
        // The field's own money display is hidden because the amount is printed among the score
        // lines below.
        drawField(state, true);
        drawPlayer(state.player);
        drawEnemies(state.enemies);
        platform::drawFormattedTextWithFont(370, 40, platform::colourOf(255, 255, 255),
                                            spriteBank.font30, "SCORE");
        platform::drawFormattedTextWithFont(340, 80, platform::colourOf(255, 255, 255),
                                            spriteBank.font30, "Money %5d", state.player.money);
        platform::drawFormattedTextWithFont(340, 120, platform::colourOf(255, 255, 255),
                                            spriteBank.font30, "EnemySlain %3d",
                                            state.player.enemiesSlain);
        const TextEntry& hint = textOf(Text::resultHint);
        platform::drawText(hint.x, hint.y, hint.text, platform::colourOf(255, 255, 255),
                           spriteBank.font30);
        // Tested after the drawing, so a click that ends the screen still leaves one complete
        // frame drawn.
        if (mouseClicked(platform::kMouseMiddle)) return;
    }
}
