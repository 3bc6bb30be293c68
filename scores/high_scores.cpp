#include "scores/high_scores.h"

#include <string>

#include "engine/frame.h"
#include "engine/sprites.h"
#include "engine/texts.h"
#include "platform/platform.h"
#include "scores/ranking.h"
#include "scores/score_file.h"

namespace {

constexpr int kRowX = 150, kFirstRowY = 120, kRowStep = 80;

std::string lostScore;

// False when the window had closed already, so the player never saw it.
bool showMessage(Text which) {
    const TextEntry& message = textOf(which);
    while (pumpFrame()) {
        pollInput();
        platform::drawTextDefault(message.x, message.y, message.text, platform::colourOf(0, 0, 0));
        if (mouseClicked(platform::kMouseLeft)) return true;
    }
    return false;
}

}  // namespace

const std::string& scoreLostOnClosing() { return lostScore; }

void showHighScores(std::int32_t enemies, std::int32_t money, PlayedBy playedBy) {
    ScoreTable table = {};
    if (readScoreFile(table) != ScoreFileRead::read) showMessage(Text::corruptedMessage);

    // Another game may have stored its rows while the message showed: the
    // merge is made and stored under the file's lock from score.dat as it is
    // then, with no frame shown meanwhile, and the table shown is the one
    // stored.
    bool isNewScore = false;
    std::string why;
    if (playedBy == PlayedBy::recording) {
        rankScore(enemies, money, table, isNewScore);
    } else if (!storeScore(enemies, money, table, isNewScore, why)) {
        // The in-game line names no file: the player is told which, and why
        // (a session that keeps no scores was told so as it started).
        const std::string told =
            why.empty() ? "" : "cannot store the score in " + scoreFileFullPath() + ": " + why;
        if (!told.empty()) platform::tellPlayer(told.c_str());
        if (!showMessage(Text::writeErrorMessage)) lostScore = told;
    }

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
