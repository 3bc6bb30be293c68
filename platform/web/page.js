// The page half of the browser backend, run ahead of the module: the canvas
// and its scaling, the mouse, frames, sheets, text, and score.dat kept in
// IndexedDB. backend.cpp calls in through `VantrelleWeb`.

// The game's working folder; score.dat lives here, kept in IndexedDB.
const kWorkFolder = '/vantrelle';
const kScorePath = kWorkFolder + '/score.dat';
// The pictures are packed under here and reached from the working folder
// through a link, so they are never copied into IndexedDB.
const kPackedMedia = '/pack/Media';
const kFontFamily = 'VantrelleGothic';
// Glyph coverage at or above this becomes a pixel, below it none: the texts
// are drawn without smoothing, as on the other platforms.
const kCoverageThreshold = 128;
// CSS pixels kept free around the game and between it and the help line.
const kPageMargin = 8;
// A whole scale is kept while it fills this share of the room's area.
const kWholeScaleShare = 2 / 3;
// CSS pixels the touch buttons take beside the game (a column) or under it
// (a row), with the gap; index.html sizes them to match.
const kStripAside = 72 + kPageMargin;
const kStripUnder = 56 + kPageMargin;

// The smallest number of CSS pixels that is also a whole number of device
// pixels (1 at ratio 1 or 2, 2 at 1.5, 8 at 2.625): positions on multiples of
// it are whole in both, whichever of the two a browser build snaps to.
function wholeStep(ratio) {
  for (let step = 1; step <= 16; ++step) {
    if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-6) return step;
  }
  return 1;
}

var VantrelleWeb = {
  canvas: null,
  context: null,
  width: 0,
  height: 0,
  mouse: {buttons: 0, x: 0, y: 0, pressed: 0, released: 0},
  // The button a one-finger tap presses, picked beside the game.
  touchButton: 1,
  sheets: [],
  pending: [],
  glyphs: new Map(),
  glyphCanvas: null,
  glyphContext: null,
  ascents: new Map(),
  // The touch buttons beside the game, on touch screens only.
  strip: null,
  // Device pixels per game pixel, as fit() chose.
  scale: 1,
  framesShown: 0,
  // Timestamps of the animation frames the game drew in, for measurements.
  frameTimes: [],
  firstFrameAt: -1,

  start(width, height) {
    const canvas = document.getElementById('game');
    if (!canvas) return -1;
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', {alpha: false});
    if (!context) return -1;
    context.imageSmoothingEnabled = false;
    this.canvas = canvas;
    this.context = context;
    this.width = width;
    this.height = height;
    this.listen(canvas);
    this.showControls();
    this.fit();
    this.watchLayout();
    return 0;
  },

  // Device pixels per game pixel for this much room: the largest whole
  // number while that still fills about two thirds of the room, so the game
  // stays crisp; on small screens the largest size that fits, unsmoothed.
  scaleFor(roomWidth, roomHeight) {
    const most = Math.min(roomWidth / this.width, roomHeight / this.height);
    const whole = Math.floor(most);
    if (whole >= 1 && whole * whole >= most * most * kWholeScaleShare) return whole;
    // A width of a multiple of 4 device pixels keeps the height whole too.
    return Math.max(4, 4 * Math.floor(most * this.width / 4)) / this.width;
  },

  // Lays the page out in device pixels and places the canvas on whole ones,
  // then checks where it landed: a canvas between device pixels smears every
  // game pixel over two, and layout rounding differs between browser builds.
  fit() {
    const ratio = window.devicePixelRatio || 1;
    const help = document.getElementById('how-to-play');
    const strip = this.strip;
    const stage = this.canvas.parentElement;
    const viewWidth = document.documentElement.clientWidth;
    const viewHeight = document.documentElement.clientHeight;
    // The line asking to turn the phone shows before the help is measured.
    document.body.classList.toggle('portrait', viewHeight > viewWidth);
    const below = help ? help.offsetHeight + kPageMargin : 0;
    const roomWidth = Math.max(0, viewWidth - 2 * kPageMargin);
    const roomHeight = Math.max(0, viewHeight - below - 2 * kPageMargin);
    // The touch buttons go beside the game, or under it where that leaves
    // the game larger (a phone held upright).
    let aside = 0, under = 0;
    if (strip) {
      const sideScale = this.scaleFor(Math.max(0, roomWidth - kStripAside) * ratio,
                                      roomHeight * ratio);
      const underScale = this.scaleFor(roomWidth * ratio,
                                       Math.max(0, roomHeight - kStripUnder) * ratio);
      if (sideScale >= underScale) aside = kStripAside; else under = kStripUnder;
      strip.classList.toggle('row', under > 0);
    }
    const scale = this.scaleFor(Math.max(0, roomWidth - aside) * ratio,
                                Math.max(0, roomHeight - under) * ratio);
    const deviceWidth = Math.round(this.width * scale);
    const deviceHeight = Math.round(this.height * scale);
    // Centred, the help line under the game, on positions whole in CSS and
    // in device pixels alike.
    const step = wholeStep(ratio);
    const snap = (devicePixels) => Math.floor(Math.max(0, devicePixels) / ratio / step) * step;
    const groupLeft = snap(((viewWidth - aside) * ratio - deviceWidth) / 2);
    const left = groupLeft + aside;
    const top = snap(((viewHeight - below - under) * ratio - deviceHeight) / 2);
    this.canvas.style.width = deviceWidth / ratio + 'px';
    this.canvas.style.height = deviceHeight / ratio + 'px';
    stage.style.left = left + 'px';
    stage.style.top = top + 'px';
    // Whatever the layout made of those numbers, move the stage by what is
    // left over so that the canvas starts on a device pixel.
    const box = this.canvas.getBoundingClientRect();
    const offBy = (value) => (Math.round(value * ratio) - value * ratio) / ratio;
    if (Math.abs(offBy(box.left)) > 1e-3) stage.style.left = left + offBy(box.left) + 'px';
    if (Math.abs(offBy(box.top)) > 1e-3) stage.style.top = top + offBy(box.top) + 'px';
    const bottom = top + deviceHeight / ratio + under;
    if (strip) {
      strip.style.left = (aside ? groupLeft : left + (deviceWidth / ratio - strip.offsetWidth) / 2) +
                         'px';
      strip.style.top = (aside ? top : top + deviceHeight / ratio + kPageMargin) + 'px';
    }
    if (help) help.style.top = bottom + kPageMargin + 'px';
    this.scale = scale;
  },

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

  // Every change of the room or of the ratio fits the game again: a resize,
  // a turned phone, a window moved to another screen or a zoom.
  watchLayout() {
    const refit = () => this.fit();
    window.addEventListener('resize', refit);
    window.addEventListener('orientationchange', refit);
    if (typeof ResizeObserver !== 'undefined') {
      new ResizeObserver(refit).observe(document.documentElement);
      const help = document.getElementById('how-to-play');
      if (help) new ResizeObserver(refit).observe(help);
    }
    this.watchPixelRatio();
  },

  watchPixelRatio() {
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => {
      this.fit();
      this.watchPixelRatio();
    }, {once: true});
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

  // A hidden page gets no animation frames, so the game stands still there
  // and goes on from the same screen when the page is shown again.
  async nextFrame() {
    if (this.pending.length) {
      await Promise.all(this.pending);
      this.pending.length = 0;
    }
    return new Promise((resolve) => {
      const shown = (time) => {
        if (document.hidden) {
          document.addEventListener('visibilitychange', () => requestAnimationFrame(shown),
                                    {once: true});
          return;
        }
        this.frameTimes.push(time);
        if (this.frameTimes.length > 100000) this.frameTimes.length = 0;
        if (++this.framesShown === 2) this.firstFrameShown();
        resolve();
      };
      requestAnimationFrame(shown);
    });
  },

  // The second frame is the first with a picture: the first pump has
  // nothing drawn before it.
  firstFrameShown() {
    this.firstFrameAt = performance.now();
    const loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
  },

  colour(rgb) {
    return '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
  },

  clear(rgb) {
    this.context.fillStyle = this.colour(rgb);
    this.context.fillRect(0, 0, this.width, this.height);
  },

  // Two bitmaps per sheet, every pixel drawn and the key colour cleared,
  // made without colour conversion or premultiplying so that the stored
  // values reach the canvas unchanged. They are made while the game goes on
  // loading; the first frame waits for them.
  addSheet(rgba, width, height, keyRed, keyGreen, keyBlue) {
    const index = this.sheets.length;
    this.sheets.push(null);
    if (width <= 0 || height <= 0) return;
    const opaque = new Uint8ClampedArray(rgba);
    const keyed = new Uint8ClampedArray(rgba);
    for (let i = 0; i < opaque.length; i += 4) {
      opaque[i + 3] = 255;
      if (keyed[i] === keyRed && keyed[i + 1] === keyGreen && keyed[i + 2] === keyBlue) {
        keyed[i] = keyed[i + 1] = keyed[i + 2] = keyed[i + 3] = 0;
      }
    }
    const options = {premultiplyAlpha: 'none', colorSpaceConversion: 'none'};
    this.pending.push(Promise.all([
      createImageBitmap(new ImageData(opaque, width, height), options),
      createImageBitmap(new ImageData(keyed, width, height), options),
    ]).then(([opaqueBitmap, keyedBitmap]) => {
      this.sheets[index] = {opaque: opaqueBitmap, keyed: keyedBitmap};
    }, (error) => console.warn('Vantrelle: a picture could not be prepared', error)));
  },

  drawImage(sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh) {
    const bitmaps = this.sheets[sheet];
    if (!bitmaps) return;
    this.context.drawImage(transparent ? bitmaps.keyed : bitmaps.opaque, sx, sy, sw, sh, dx, dy,
                           dw, dh);
  },

  drawRuns(runs, count, rgb) {
    this.context.fillStyle = this.colour(rgb);
    for (let i = 0; i < count; ++i) {
      this.context.fillRect(runs[i * 3], runs[i * 3 + 1], runs[i * 3 + 2], 1);
    }
  },

  fontOf(size) {
    return size + 'px ' + kFontFamily + ', monospace';
  },

  // From the top of the text's box to its baseline, rounded up as the other
  // platforms' font rasteriser does. The browser rounds the metric itself, so
  // it is read once at a size where it is exact and scaled down.
  ascent(size) {
    let ascent = this.ascents.get(size);
    if (ascent === undefined) {
      const kExactSize = 2048;
      this.glyphContext.font = this.fontOf(kExactSize);
      const exact = this.glyphContext.measureText('A').fontBoundingBoxAscent;
      ascent = Math.ceil(size * exact / kExactSize - 1e-6);
      this.ascents.set(size, ascent);
    }
    return ascent;
  },

  // One character in one colour at one size, its smoothing thresholded away.
  // Bold is the regular glyph drawn twice a pixel apart, advances unchanged.
  glyph(code, size, bold, rgb) {
    const key = code + ':' + size + ':' + bold + ':' + rgb;
    let glyph = this.glyphs.get(key);
    if (glyph) return glyph;
    if (!this.glyphCanvas) {
      this.glyphCanvas = document.createElement('canvas');
      this.glyphContext = this.glyphCanvas.getContext('2d', {willReadFrequently: true});
    }
    const text = String.fromCodePoint(code);
    const context = this.glyphContext;
    context.font = this.fontOf(size);
    const advance = Math.round(context.measureText(text).width);
    // Room for strokes reaching left of the pen or past the advance.
    const margin = Math.ceil(size / 4);
    const width = advance + 2 * margin + 1;
    const height = size * 2;
    if (this.glyphCanvas.width < width || this.glyphCanvas.height < height) {
      this.glyphCanvas.width = Math.max(this.glyphCanvas.width, width);
      this.glyphCanvas.height = Math.max(this.glyphCanvas.height, height);
    }
    const ascent = this.ascent(size);
    context.clearRect(0, 0, width, height);
    context.font = this.fontOf(size);
    context.fillStyle = '#ffffff';
    context.textBaseline = 'alphabetic';
    context.fillText(text, margin, ascent);
    const pixels = context.getImageData(0, 0, width, height);
    const data = pixels.data;
    const red = (rgb >> 16) & 255, green = (rgb >> 8) & 255, blue = rgb & 255;
    const solid = new Uint8Array(width * height);
    for (let i = 0; i < solid.length; ++i) solid[i] = data[i * 4 + 3] >= kCoverageThreshold;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = y * width + x;
        const on = solid[i] || (bold && x > 0 && solid[i - 1]);
        data[i * 4] = red;
        data[i * 4 + 1] = green;
        data[i * 4 + 2] = blue;
        data[i * 4 + 3] = on ? 255 : 0;
      }
    }
    const image = document.createElement('canvas');
    image.width = width;
    image.height = height;
    image.getContext('2d').putImageData(pixels, 0, 0);
    glyph = {image, margin, advance};
    this.glyphs.set(key, glyph);
    return glyph;
  },

  drawText(x, y, text, rgb, size, bold) {
    let pen = x;
    for (const character of text) {
      const glyph = this.glyph(character.codePointAt(0), size, bold, rgb);
      if (character !== ' ') this.context.drawImage(glyph.image, pen - glyph.margin, y);
      pen += glyph.advance;
    }
  },

  readPixel(x, y) {
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return -1;
    const pixel = this.context.getImageData(x, y, 1, 1).data;
    return (pixel[0] << 16) | (pixel[1] << 8) | pixel[2];
  },
};

// score.dat in IndexedDB: the working folder is loaded from it before the
// game starts and written back after every rewrite of the file.
(function keepScores() {
  // Each write to IndexedDB starts after the one before has finished.
  let stored = Promise.resolve();
  function persist() {
    stored = stored.then(() => new Promise((resolve) => FS.syncfs(false, (error) => {
      if (error) console.warn('Vantrelle: the high scores could not be stored', error);
      resolve();
    })));
    return stored;
  }

  // Another tab may have stored its rows since this one loaded the folder:
  // under the lock the folder is loaded afresh, and the lock is let go once
  // the new file is stored. Without Web Locks there is nothing to share it
  // with but tabs of the same browser, and the game goes on as before.
  let letGo = null;
  VantrelleWeb.lockScores = (waitMilliseconds) => new Promise((resolve) => {
    if (!navigator.locks) {
      resolve(1);
      return;
    }
    const giveUp = new AbortController();
    const timer = setTimeout(() => giveUp.abort(), waitMilliseconds);
    navigator.locks.request('vantrelle-score.dat', {signal: giveUp.signal}, () => {
      clearTimeout(timer);
      return new Promise((release) => {
        letGo = release;
        FS.syncfs(true, (error) => {
          if (error) console.warn('Vantrelle: the stored high scores could not be read', error);
          resolve(1);
        });
      });
    }).catch(() => resolve(0));
  });
  VantrelleWeb.unlockScores = async () => {
    await stored;
    if (letGo) letGo();
    letGo = null;
  };

  function isScoreFile(path) {
    return typeof path === 'string' && PATH.normalize(path) === kScorePath;
  }

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(() => {
    FS.mkdir(kWorkFolder);
    FS.mount(IDBFS, {}, kWorkFolder);
    FS.chdir(kWorkFolder);

    // Only the folder's own files go to IndexedDB, not the linked pictures.
    const localSet = IDBFS.getLocalSet;
    IDBFS.getLocalSet = (mount, callback) => localSet(mount, (error, set) => {
      if (set) {
        const media = PATH.join2(mount.mountpoint, 'Media');
        for (const path of Object.keys(set.entries)) {
          if (path === media || path.startsWith(media + '/')) delete set.entries[path];
        }
      }
      callback(error, set);
    });

    // The game replaces score.dat by renaming a finished copy over it.
    const rename = FS.rename;
    FS.rename = (from, to) => {
      rename(from, to);
      if (isScoreFile(to)) persist();
    };
    const close = FS.close;
    FS.close = (stream) => {
      const written = (stream.flags & 3) !== 0;
      close(stream);
      if (written && isScoreFile(stream.path)) persist();
    };

    addRunDependency('vantrelle-scores');
    FS.syncfs(true, (error) => {
      if (error) console.warn('Vantrelle: the stored high scores could not be read', error);
      FS.symlink(kPackedMedia, PATH.join2(kWorkFolder, 'Media'));
      removeRunDependency('vantrelle-scores');
    });
  });

  // Asked for at once, in step with the module's own files; the game starts
  // only once it is there, so its first frame already has the right letters.
  const fontLoaded = typeof FontFace === 'undefined' ? null :
      new FontFace(kFontFamily, 'url(vantrelle-gothic.woff2)').load().then(
          (face) => document.fonts.add(face),
          (error) => console.warn('Vantrelle: the game font did not load', error));
  Module['preRun'].push(() => {
    if (!fontLoaded) return;
    addRunDependency('vantrelle-font');
    fontLoaded.finally(() => removeRunDependency('vantrelle-font'));
  });
})();
