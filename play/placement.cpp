#include "play/placement.h"

#include "engine/frame.h"
#include "engine/sprites.h"
#include "play/field.h"
#include "platform/platform.h"

namespace {

constexpr const char* kEndQuestion = "設置フェイズを終了しますか？";
constexpr const char* kPlaceQuestion = "ここにオブジェクトを設置しますか？";
constexpr const char* kYes = "はい";
constexpr const char* kNo = "いいえ";
constexpr const char* kBuiltNotice = "オブジェクトが建築されました。";
constexpr const char* kFullNotice = "このオブジェクトはこれ以上設置不可です";
constexpr const char* kMoneyNotice = "お金が足りません。";

constexpr int kQuestionY = 200;
constexpr int kEndQuestionX = 130;
constexpr int kPlaceQuestionX = 80;
constexpr int kYesX = 240, kNoX = 420, kButtonY = 270;
constexpr int kBuiltNoticeX = 90;
constexpr int kFullNoticeX = 10;
constexpr int kMoneyNoticeX = 10;
constexpr int kMarkerRadius = 10;

// Hit rectangles, both ends included.
struct Rect {
    int left, right, top, bottom;
};
constexpr Rect kYesRect = {241, 319, 261, 309};
constexpr Rect kNoRect = {421, 509, 261, 309};

bool inside(const Rect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void drawPrompt(int x, int y, const char* text) {
    platform::drawText(x, y, text, platform::colourOf(0, 0, 0), spriteBank.font40);
}

void drawHighlighted(int x, int y, const char* text) {
    platform::drawText(x, y, text, platform::colourOf(150, 0, 0), spriteBank.font40);
}

enum class Answer { none, yes, no };

// Draws the question with both buttons, the hovered one over again in the
// highlight colour, and reports a left click on a button.
Answer askYesNo(const char* question, int questionX, int mouseX, int mouseY) {
    drawPrompt(questionX, kQuestionY, question);
    drawPrompt(kYesX, kButtonY, kYes);
    drawPrompt(kNoX, kButtonY, kNo);
    if (inside(kYesRect, mouseX, mouseY)) {
        drawHighlighted(kYesX, kButtonY, kYes);
        if (mouseClicked(platform::kMouseLeft)) return Answer::yes;
    } else if (inside(kNoRect, mouseX, mouseY)) {
        drawHighlighted(kNoX, kButtonY, kNo);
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
        const Answer answer = askYesNo(kEndQuestion, kEndQuestionX, mouseX, mouseY);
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
        showNotice(state, kMoneyNotice, kMoneyNoticeX);
        return;
    }
    for (Slot& slot : slots) {
        if (slot.placed) continue;
        // Put exactly where the player clicked, not snapped to the ground grid.
        slot.x = static_cast<float>(x);
        slot.y = static_cast<float>(y);
        slot.placed = true;
        player.money -= slot.cost;
        showNotice(state, kBuiltNotice, kBuiltNoticeX);
        return;
    }
    showNotice(state, kFullNotice, kFullNoticeX);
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
        const Answer answer = askYesNo(kPlaceQuestion, kPlaceQuestionX, mouseX, mouseY);
        if (answer == Answer::yes) {
            runBuildChoice(state, clickX, clickY);
            return;
        }
        if (answer == Answer::no) return;
        if (mouseClicked(platform::kMouseRight)) return;
    }
}

int buildCellAt(int x, int y) {
    const int column = x < 266 ? 0 : (x <= 532 ? 1 : 2);
    const int row = y < 200 ? 0 : (y <= 399 ? 1 : 2);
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

void showNotice(PlayState& state, const char* message, int x) {
    while (pumpFrame()) {
        pollInput();
        drawPlacementField(state);
        drawPrompt(x, kQuestionY, message);
        if (mouseClicked(platform::kMouseRight)) return;
    }
}
