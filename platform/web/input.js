// The mouse, touch, the keys that press middle, and the buttons beside the game.

// A gesture on the game that has heard nothing of its fingers for this long
// is over: an end the page never heard must not hold the next tap.
const kGestureTimeout = 5000;
// The keys that press the middle button, as KeyboardEvent.code names them;
// a keyboard that names no code (some on screen) is read by its key.
const kMiddleKeys = ['Enter', 'NumpadEnter', 'Space'];
function middleKeyOf(event) {
  if (kMiddleKeys.includes(event.code)) return event.code;
  return event.key === 'Enter' ? 'Enter' : event.key === ' ' ? 'Space' : '';
}

Object.assign(VantrelleWeb, {
  mouse: {buttons: 0, x: 0, y: 0, pressed: 0, released: 0},
  // The button a one-finger tap presses, picked beside the game.
  touchButton: 1,
  // The touch buttons beside the game, on touch screens only.
  strip: null,
  // The touch on the game under way: its fingers wherever they are on the
  // page (see listenTouch).
  gesture: null,
  // The keys of kMiddleKeys that are down.
  middleKeys: new Set(),

  // The touch buttons and their help where there is a touch screen, and a
  // full-screen button where the browser can give the page the screen.
  // Middle is on every page: without a touch screen it joins the help line.
  showControls() {
    const touch = navigator.maxTouchPoints > 0;
    document.body.classList.toggle('touch', touch);
    document.body.classList.toggle('mouse', !touch || matchMedia('(any-pointer: fine)').matches);
    const strip = document.getElementById('touch-buttons');
    if (strip) {
      if (touch) {
        strip.hidden = false;
        this.strip = strip;
      } else {
        const help = document.getElementById('how-to-play');
        const middle = strip.querySelector('[data-click]');
        if (help && middle) help.insertBefore(middle, document.getElementById('full-screen'));
      }
      for (const button of document.querySelectorAll('[data-pick], [data-click]')) {
        // A touch on them makes no click or mouse event the game would see;
        // listenTouch presses them.
        for (const type of ['touchstart', 'touchend']) {
          button.addEventListener(type, (event) => event.cancelable && event.preventDefault(),
                                  {passive: false});
        }
        button.addEventListener('pointerdown', (event) => {
          if (event.pointerType === 'touch') return;
          event.preventDefault();
          this.pressStripButton(button);
        });
        // From the keyboard (Tab to it, then Enter or Space).
        button.addEventListener('click', (event) => {
          if (event.detail === 0) this.pressStripButton(button);
        });
        button.addEventListener('contextmenu', (event) => event.preventDefault());
      }
    }
    const full = document.getElementById('full-screen');
    if (full && document.fullscreenEnabled) {
      full.hidden = false;
      // On a phone held sideways every line under the game costs it height.
      if (this.strip) this.strip.appendChild(full);
      full.addEventListener('click', () => {
        if (document.fullscreenElement) {
          document.exitFullscreen().catch(() => {});
          return;
        }
        document.documentElement.requestFullscreen({navigationUI: 'hide'}).then(() => {
          // A phone may then hold the game sideways; where it will not, the
          // line under the game still asks.
          if (screen.orientation && screen.orientation.lock) {
            screen.orientation.lock('landscape').catch(() => {});
          }
        }, () => {});
      });
      document.addEventListener('fullscreenchange', () => {
        full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
      });
    }
  },

  pressStripButton(button) {
    const bit = Number(button.dataset.pick || button.dataset.click);
    if (button.dataset.click) {
      // Leaving the result needs no place: it is a click at once.
      this.press(bit);
      this.release(bit);
      return;
    }
    this.touchButton = bit;
    for (const pick of document.querySelectorAll('[data-pick]')) {
      pick.setAttribute('aria-pressed', pick === button);
    }
  },

  // Positions are in game pixels wherever the pointer is, outside the
  // canvas too; buttons count when pressed on the game.
  listen(canvas) {
    const mouse = this.mouse;
    const bitOf = (button) => (button === 0 ? 1 : button === 1 ? 4 : button === 2 ? 2 : 0);
    canvas.addEventListener('mousedown', (event) => {
      this.place(event);
      this.press(bitOf(event.button));
      // No middle-button scrolling and no text selection over the game.
      event.preventDefault();
      // That also keeps the focus where it was: a button of the page keeps
      // it, and Enter would press that button instead of the game's middle.
      if (document.activeElement && document.activeElement !== document.body) {
        document.activeElement.blur();
      }
    });
    window.addEventListener('mouseup', (event) => {
      this.place(event);
      this.release(bitOf(event.button));
    });
    window.addEventListener('mousemove', (event) => {
      this.place(event);
      // A release the page never saw (over another window) ends the hold.
      this.release(mouse.buttons & ~event.buttons & 7);
    });
    window.addEventListener('blur', () => {
      this.release(7);
      this.middleKeys.clear();
    });
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('auxclick', (event) => event.preventDefault());
    this.listenKeys();
    this.listenTouch();
  },

  // Enter and Space press the middle button, unless the page's own controls
  // have the keyboard (a name being typed, a focused button).
  listenKeys() {
    const forPage = (target) => target instanceof Element &&
        target.closest('input, textarea, select, button, a[href], [contenteditable]') !== null;
    window.addEventListener('keydown', (event) => {
      const key = middleKeyOf(event);
      if (!key || forPage(event.target) || event.altKey || event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      if (this.middleKeys.size === 0) this.press(4);
      this.middleKeys.add(key);
    });
    window.addEventListener('keyup', (event) => {
      if (!this.middleKeys.delete(middleKeyOf(event))) return;
      if (this.middleKeys.size === 0) this.release(4);
    });
  },

  place(point) {
    const box = this.canvas.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    this.mouse.x = Math.floor((point.clientX - box.left) * this.width / box.width);
    this.mouse.y = Math.floor((point.clientY - box.top) * this.height / box.height);
  },

  // The game reads the buttons once a frame; backend.cpp takes the presses
  // and releases heard since, so that one quicker than a frame still counts.
  press(bits) {
    this.mouse.buttons |= bits;
    this.mouse.pressed |= bits;
  },

  release(bits) {
    const held = this.mouse.buttons & bits;
    this.mouse.buttons &= ~bits;
    this.mouse.released |= held;
  },

  takeButtonChanges() {
    const changes = this.mouse.pressed | (this.mouse.released << 8);
    this.mouse.pressed = 0;
    this.mouse.released = 0;
    return changes;
  },

  // By touch: a tap on the game is a click of the button picked beside it
  // (the left one unless another is picked), where the finger was lifted; a
  // second finger makes it a right click where the first one touched, the
  // way touch ports of mouse games do it. The click waits for the lift, or
  // for the second finger, so a two-finger tap never strikes first.
  // A gesture starts with a finger on the game and owns every finger that
  // lands anywhere on the page until all are lifted: those are heard on the
  // window, and none of them presses a button of the page. A touch on the
  // strip with no gesture under way presses its button.
  listenTouch() {
    const stage = this.canvas.parentElement;
    const inList = (list, id) => Array.prototype.some.call(list, (t) => t.identifier === id);
    const stripButton = (touch) => this.strip && touch.target instanceof Element &&
        this.strip.contains(touch.target) && touch.target.closest('[data-pick], [data-click]');
    let timer = 0;
    const end = (lifted) => {
      const gesture = this.gesture;
      this.gesture = null;
      clearTimeout(timer);
      if (gesture.button === 0) {
        // A tap that was cancelled, or whose lift went unheard, clicks nothing.
        if (!lifted) return;
        gesture.button = this.touchButton;
        this.press(gesture.button);
      }
      this.release(gesture.button);
    };
    const handle = (event) => {
      const changed = Array.from(event.changedTouches);
      if (event.type === 'touchstart') {
        // Fingers gone without an end heard are gone all the same.
        if (this.gesture) {
          for (const id of this.gesture.fingers) {
            if (!inList(event.touches, id)) this.gesture.fingers.delete(id);
          }
          if (this.gesture.fingers.size === 0) end(false);
        }
        if (!this.gesture) {
          const first = changed.find((t) => t.target instanceof Node && stage.contains(t.target));
          if (!first) {
            for (const touch of changed) {
              const button = stripButton(touch);
              if (button) this.pressStripButton(button);
            }
            return;
          }
          this.gesture = {id: first.identifier, button: 0, fingers: new Set()};
          this.place(first);
        }
        for (const touch of changed) this.gesture.fingers.add(touch.identifier);
        if (this.gesture.button === 0 && this.gesture.fingers.size >= 2) {
          this.gesture.button = 2;
          this.press(2);
        }
      } else {
        const gesture = this.gesture;
        if (!gesture || !changed.some((t) => gesture.fingers.has(t.identifier))) return;
        const first = changed.find((t) => t.identifier === gesture.id);
        if (first && gesture.button === 0) this.place(first);
        if (event.type !== 'touchmove') {
          for (const touch of changed) gesture.fingers.delete(touch.identifier);
          if (gesture.fingers.size === 0) end(event.type === 'touchend');
        }
      }
      // No zoom, scrolling, selection, callout, click or mouse events made
      // up from a finger of the gesture, wherever it is.
      if (event.cancelable) event.preventDefault();
      clearTimeout(timer);
      if (this.gesture) timer = setTimeout(() => this.gesture && end(false), kGestureTimeout);
    };
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      window.addEventListener(type, handle, {passive: false, capture: true});
    }
  },
});
