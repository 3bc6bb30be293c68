#include "scores/high_scores.h"

#include "engine/frame.h"
#include "engine/sprites.h"
#include "engine/texts.h"
#include "platform/platform.h"
#include "scores/ranking.h"
#include "scores/score_file.h"

namespace {

constexpr int kRowX = 150, kFirstRowY = 120, kRowStep = 80;

void showMessage(Text which) {
    const TextEntry& message = textOf(which);
    while (pumpFrame()) {
        pollInput();
        platform::drawTextDefault(message.x, message.y, message.text, platform::colourOf(0, 0, 0));
        if (mouseClicked(platform::kMouseLeft)) return;
    }
}

}  // namespace

void showHighScores(std::int32_t enemies, std::int32_t money) {
    ScoreTable table = {};
    const ScoreFileRead read = readScoreFile(table);
    if (read != ScoreFileRead::read) showMessage(Text::corruptedMessage);

    const bool isNewScore = beatsAnyRow(table, enemies, money);
    insertScore(table, enemies, money);
    // A file that is there but could not be read is left as it is: writing
    // the merged table over it would lose the rows it holds.
    const bool stored = read != ScoreFileRead::unreadable && writeScoreFile(table);
    if (!stored) showMessage(Text::writeErrorMessage);

    while (pumpFrame()) {
        pollInput();
        for (int i = 0; i < kScoreRows; ++i) {
            platform::drawFormattedTextWithFont(kRowX, kFirstRowY + kRowStep * i,
                                                platform::colourOf(0, 0, 0), spriteBank.font40,
                                                "ES %3d,Money%5d", table.enemiesSlain[i],
                                                table.money[i]);
        }
        if (isNewScore) {
            const TextEntry& congratulation = textOf(Text::newScoreMessage);
            platform::drawText(congratulation.x, congratulation.y, congratulation.text,
                               platform::colourOf(0, 0, 0), spriteBank.font40);
        }
        if (mouseClicked(platform::kMouseLeft)) return;
    }
}
