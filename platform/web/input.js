// The mouse, touch, and the buttons beside the game.

Object.assign(VantrelleWeb, {
  mouse: {buttons: 0, x: 0, y: 0, pressed: 0, released: 0},
  // The button a one-finger tap presses, picked beside the game.
  touchButton: 1,
  // The touch buttons beside the game, on touch screens only.
  strip: null,

  // The touch buttons and their help where there is a touch screen, and a
  // full-screen button where the browser can give the page the screen.
  showControls() {
    const touch = navigator.maxTouchPoints > 0;
    document.body.classList.toggle('touch', touch);
    document.body.classList.toggle('mouse', !touch || matchMedia('(any-pointer: fine)').matches);
    const strip = document.getElementById('touch-buttons');
    if (touch && strip) {
      strip.hidden = false;
      this.strip = strip;
      const picks = strip.querySelectorAll('[data-pick]');
      for (const button of strip.querySelectorAll('[data-pick], [data-click]')) {
        // A touch on them makes no click or mouse event the game would see.
        for (const type of ['touchstart', 'touchend']) {
          button.addEventListener(type, (event) => event.cancelable && event.preventDefault(),
                                  {passive: false});
        }
        button.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          const bit = Number(button.dataset.pick || button.dataset.click);
          if (button.dataset.click) {
            // Leaving the result needs no place: it is a click at once.
            this.press(bit);
            this.release(bit);
            return;
          }
          this.touchButton = bit;
          for (const pick of picks) pick.setAttribute('aria-pressed', pick === button);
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
    window.addEventListener('blur', () => this.release(7));
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('auxclick', (event) => event.preventDefault());
    this.listenTouch(canvas);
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

  // By touch: a tap is a click of the button picked beside the game (the
  // left one unless another is picked), where the finger was lifted; a
  // second finger makes it a right click where the first one touched, the
  // way touch ports of mouse games do it. The click waits for the lift, or
  // for the second finger, so a two-finger tap never strikes first.
  listenTouch(canvas) {
    let gesture = null;
    const finger = (list, id) => Array.prototype.find.call(list, (t) => t.identifier === id);
    const handle = (event) => {
      // No zoom, scrolling, selection, callout or mouse events made up
      // from the touch.
      if (event.cancelable) event.preventDefault();
      if (event.type === 'touchstart') {
        if (!gesture) {
          const first = event.changedTouches[0];
          gesture = {id: first.identifier, button: 0};
          this.place(first);
        } else if (gesture.button === 0 && event.touches.length >= 2) {
          gesture.button = 2;
          this.press(2);
        }
        return;
      }
      if (!gesture) return;
      const first = finger(event.touches, gesture.id) || finger(event.changedTouches, gesture.id);
      if (first && gesture.button === 0) this.place(first);
      if (event.type === 'touchmove' || event.touches.length > 0) return;
      if (gesture.button === 0 && event.type === 'touchend') {
        gesture.button = this.touchButton;
        this.press(gesture.button);
      }
      this.release(gesture.button);
      gesture = null;
    };
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      canvas.addEventListener(type, handle, {passive: false});
    }
  },
});
