// The page half of the browser backend, run ahead of the module; backend.cpp
// calls in through `VantrelleWeb`. This file holds the canvas and its frames;
// the files joined after it add the rest: fit.js (scaling and layout),
// input.js (mouse, touch, keys and the buttons beside the game), sheets.js,
// glyphs.js (text), backdrop.js (a frame's unchanged start drawn at once)
// and storage.js (score.dat kept in IndexedDB).

var VantrelleWeb = {
  canvas: null,
  context: null,
  width: 0,
  height: 0,
  // Device pixels per game pixel, as fit() chose.
  scale: 1,
  framesShown: 0,
  // A test's pace, from the page's address (?pace=N for N x 60 frames a
  // second, ?pace=max for as fast as they are drawn): 0 is the display's.
  pace: 0,
  paceDue: 0,
  paceChannel: null,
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
    // Opened again on the same canvas, the page already listens.
    const first = this.canvas !== canvas;
    this.canvas = canvas;
    this.context = context;
    this.width = width;
    this.height = height;
    if (first) {
      this.listen(canvas);
      this.showControls();
      this.watchLayout();
    }
    this.fit();
    this.choosePace(new URLSearchParams(window.location.search).get('pace'));
    return 0;
  },

  // Read once, as the window backends read VANTRELLE_PACE; a bad value is
  // said on the console and the display's pace kept.
  choosePace(text) {
    this.pace = 0;
    if (text === null || text === '') return;
    if (text === 'max') {
      this.pace = -1;
    } else if (/^[1-9][0-9]{0,3}$/.test(text) && Number(text) <= 1000) {
      this.pace = Number(text);
    } else {
      console.error(`vantrelle: pace is '${text}': give a multiple of 60 frames a second ` +
                    'from 1 to 1000, or max');
      return;
    }
    // A message comes back at once; a timeout would be held to 4 ms.
    this.paceChannel = new MessageChannel();
  },

  // The next frame on the test's clock: at once, or at the next deadline.
  afterPace(go) {
    this.paceChannel.port1.onmessage = go;
    if (this.pace < 0) {
      this.paceChannel.port2.postMessage(0);
      return;
    }
    const period = 1000 / (60 * this.pace);
    const now = performance.now();
    // More than a frame behind: start afresh rather than rush to catch up.
    this.paceDue = this.paceDue === 0 || now > this.paceDue + period ? now : this.paceDue + period;
    setTimeout(() => this.paceChannel.port2.postMessage(0), Math.max(0, this.paceDue - now));
  },

  // A hidden page gets no animation frames, so the game stands still there
  // and goes on from the same screen when the page is shown again.
  nextFrame() {
    this.flushDraws();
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
      if (this.pace === 0) {
        requestAnimationFrame(shown);
      } else {
        this.afterPace(() => shown(performance.now()));
      }
    });
  },

  // What the game drew last stays; the page's other scripts listen for
  // 'vantrelle-ended' to say what comes next.
  hasEnded: false,
  ended() {
    this.hasEnded = true;
    window.dispatchEvent(new Event('vantrelle-ended'));
  },

  // The second frame is the first with a picture: the first pump has
  // nothing drawn before it.
  firstFrameShown() {
    this.firstFrameAt = performance.now();
    this.makeSheetsSoon();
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

  // Each draw but the clear tells this the box it may have changed, in game
  // pixels; backdrop.js listens.
  touched(x, y, width, height) {},

  // A picture's part onto the canvas; sprites and texts come this way.
  put(source, sx, sy, sw, sh, dx, dy, dw, dh) {
    this.context.drawImage(source, sx, sy, sw, sh, dx, dy, dw, dh);
    this.touched(dx, dy, dw, dh);
  },

  // Puts on the canvas what the frame has drawn so far; backdrop.js may hold
  // draws back until the frame is shown or a pixel is read.
  flushDraws() {},

  drawRuns(runs, count, rgb) {
    this.context.fillStyle = this.colour(rgb);
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    for (let i = 0; i < count; ++i) {
      const x = runs[i * 3], y = runs[i * 3 + 1], width = runs[i * 3 + 2];
      this.context.fillRect(x, y, width, 1);
      left = Math.min(left, x);
      top = Math.min(top, y);
      right = Math.max(right, x + width);
      bottom = Math.max(bottom, y + 1);
    }
    if (count > 0) this.touched(left, top, right - left, bottom - top);
  },

  readPixel(x, y) {
    this.flushDraws();
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return -1;
    const pixel = this.context.getImageData(x, y, 1, 1).data;
    return (pixel[0] << 16) | (pixel[1] << 8) | pixel[2];
  },
};
