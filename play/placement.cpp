#include "play/placement.h"

#include "engine/frame.h"
#include "engine/sprites.h"
#include "engine/texts.h"
#include "play/field.h"
#include "platform/platform.h"

namespace {

constexpr int kMarkerRadius = 10;

// The buttons answer inside kYesRect and kNoRect (placement.h) in every
// language; only the texts and where they stand come from the catalogue.
bool inside(const HitRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void drawPrompt(Text which) {
    const TextEntry& entry = textOf(which);
    platform::drawText(entry.x, entry.y, entry.text, platform::colourOf(0, 0, 0),
                       spriteBank.font40);
}

void drawHighlighted(Text which) {
    const TextEntry& entry = textOf(which);
    platform::drawText(entry.x, entry.y, entry.text, platform::colourOf(150, 0, 0),
                       spriteBank.font40);
}

enum class Answer { none, yes, no };

// Draws the question with both buttons, the hovered one over again in the
// highlight colour, and reports a left click on a button.
Answer askYesNo(Text question, int mouseX, int mouseY) {
    drawPrompt(question);
    drawPrompt(Text::yes);
    drawPrompt(Text::no);
    if (inside(kYesRect, mouseX, mouseY)) {
        drawHighlighted(Text::yes);
        if (mouseClicked(platform::kMouseLeft)) return Answer::yes;
    } else if (inside(kNoRect, mouseX, mouseY)) {
        drawHighlighted(Text::no);
        if (mouseClicked(platform::kMouseLeft)) return Answer::no;
    }
    return Answer::none;
}

void drawPlacementField(PlayState& state) { drawField(state, false); }

// Only yes or no leaves this dialog; a right click does nothing here.
void runEndPhaseDialog(PlayState& state, bool& endRequested) {
    while (pumpFrame()) {
        pollInput();
        drawPlacementField(state);
        int mouseX = 0, mouseY = 0;
        platform::mousePosition(&mouseX, &mouseY);
        const Answer answer = askYesNo(Text::endQuestion, mouseX, mouseY);
        if (answer == Answer::yes) {
            endRequested = true;
            return;
        }
        if (answer == Answer::no) {
            endRequested = false;
            return;
        }
    }
}

// The money test comes first: with too little money the player hears about
// the money even when every slot of the kind is taken.
template <typename Slot>
void buy(PlayState& state, Slot (&slots)[kSlotsPerKind], int x, int y) {
    Player& player = state.player;
    if (player.money < slots[0].cost) {
        showNotice(state, Text::moneyNotice);
        return;
    }
    for (Slot& slot : slots) {
        if (slot.placed) continue;
        // Put exactly where the player clicked, not snapped to the ground grid.
        slot.x = static_cast<float>(x);
        slot.y = static_cast<float>(y);
        slot.placed = true;
        player.money -= slot.cost;
        showNotice(state, Text::builtNotice);
        return;
    }
    showNotice(state, Text::fullNotice);
}

void runBuildChoice(PlayState& state, int x, int y) {
    const int cell = chooseBuildCell();
    if (cell < 0) return;
    if (cell < kTowerKinds) {
        buy(state, state.towers[cell], x, y);
    } else {
        buy(state, state.traps[cell - kTowerKinds], x, y);
    }
}

void runPlacementDialog(PlayState& state, int clickX, int clickY) {
    while (pumpFrame()) {
        pollInput();
        drawPlacementField(state);
        int mouseX = 0, mouseY = 0;
        platform::mousePosition(&mouseX, &mouseY);
        platform::drawFilledCircle(clickX, clickY, kMarkerRadius, platform::colourOf(0, 0, 0));
        const Answer answer = askYesNo(Text::placeQuestion, mouseX, mouseY);
        if (answer == Answer::yes) {
            runBuildChoice(state, clickX, clickY);
            return;
        }
        if (answer == Answer::no) return;
        if (mouseClicked(platform::kMouseRight)) return;
    }
}

int buildCellAt(int x, int y) {
    const int column = x < kCellColumnStarts[1] ? 0 : (x < kCellColumnStarts[2] ? 1 : 2);
    const int row = y < kCellRowStarts[1] ? 0 : (y < kCellRowStarts[2] ? 1 : 2);
    return 3 * row + column;
}

}  // namespace

void runPlacementPhase(PlayState& state) {
    bool endRequested = false;
    while (pumpFrame()) {
        pollInput();
        // Right first: with both buttons down only the end-phase dialog opens.
        if (mouseClicked(platform::kMouseRight)) {
            runEndPhaseDialog(state, endRequested);
        } else if (mouseClicked(platform::kMouseLeft)) {
            int clickX = 0, clickY = 0;
            platform::mousePosition(&clickX, &clickY);
            runPlacementDialog(state, clickX, clickY);
        }
        drawPlacementField(state);
        if (endRequested) return;
    }
}

int chooseBuildCell() {
    while (pumpFrame()) {
        pollInput();
        platform::drawImage(0, 0, spriteBank.buildChoicePicture, true);
        // Left first: with both buttons down the cell is taken.
        if (mouseClicked(platform::kMouseLeft)) {
            int x = 0, y = 0;
            platform::mousePosition(&x, &y);
            return buildCellAt(x, y);
        }
        if (mouseClicked(platform::kMouseRight)) return -1;
    }
    return -1;
}

void showNotice(PlayState& state, Text message) {
    while (pumpFrame()) {
        pollInput();
        drawPlacementField(state);
        drawPrompt(message);
        if (mouseClicked(platform::kMouseRight)) return;
    }
}
