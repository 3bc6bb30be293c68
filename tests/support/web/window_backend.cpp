// The page's canvas backend, on a page with the game's canvas (the drawing
// tests' own page, tests/web/drawing.html).
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/web/backend.h"
#include "tests/support/window_backend.h"

// clang-format off
// The browser hands the page a quick click as a press and a release in one
// go, both before the next frame; dispatched events reach the page's
// listeners before this returns.
EM_JS(void, dispatchQuickClick, (int domButton), {
    const canvas = document.getElementById('game');
    const box = canvas.getBoundingClientRect();
    const at = {clientX: box.left + 10, clientY: box.top + 10, button: domButton, bubbles: true,
                cancelable: true, view: window};
    canvas.dispatchEvent(new MouseEvent('mousedown', at));
    canvas.dispatchEvent(new MouseEvent('mouseup', at));
});
// As the browser sends a key pressed with nothing on the page focused.
EM_JS(void, dispatchKey, (int key, int down), {
    const names = [['Enter', 'Enter'], ['Enter', 'NumpadEnter'], [' ', 'Space'], ['Escape', 'Escape']];
    document.body.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', {
        key: names[key][0], code: names[key][1], bubbles: true, cancelable: true}));
});
// clang-format on

namespace test {

std::unique_ptr<platform::Backend> makeWindowBackend() { return platform::makeWebBackend(); }

void windowBackendDone() {}

void sendQuickClick(int button) {
    // The DOM numbers its buttons left 0, middle 1, right 2.
    const int domButton = button == platform::kMouseLeft    ? 0
                          : button == platform::kMouseRight ? 2
                                                            : 1;
    dispatchQuickClick(domButton);
}

void sendKey(Key key, bool down) { dispatchKey(static_cast<int>(key), down ? 1 : 0); }

}  // namespace test
