// The frame's backdrop kept as one picture. Most frames begin with a clear
// and the same run of opaque tiles (the field); the browser's canvas spends
// far more on many small draws than on one large one, so when a frame
// begins exactly as the last cached one did, the canvas gets that picture in
// one draw instead. Any other call ends the run, and a frame that departs
// from it draws what matched so far the ordinary way: the pixels are those
// the calls themselves would give.
// Better still, when the canvas already shows that picture under the last
// frame's sprites and texts, only the boxes those covered are copied back.

// Runs shorter than this are drawn as they come.
const kBackdropShortest = 16;
// Opaque draws a backdrop may hold, each kept as its nine numbers.
const kBackdropLongest = 1024;
// Boxes drawn over the backdrop that are put back one by one; a frame that
// draws more than this over it has the whole picture drawn again.
const kBoxesKept = 256;

(function keepBackdrop() {
  const web = VantrelleWeb;
  const clear = web.clear;
  const drawImage = web.drawImage;
  const start = web.start;
  // The cached run and the picture it gives; `colour` is -1 until one is made.
  const cached = {colour: -1, length: 0, calls: new Int32Array(kBackdropLongest * 9),
                  canvas: null, context: null};
  // The run this frame is making, for the next one.
  const made = {colour: 0, length: 0, calls: new Int32Array(kBackdropLongest * 9)};
  // 'matching': the frame follows the cached run so far (`matched` draws,
  // none made yet); 'making': drawn as they come and noted; 'off': neither.
  let state = 'off';
  let matched = 0;
  // While `whole`, the canvas shows the cached picture but for `count` boxes
  // drawn over it since (x, y, width, height each).
  const over = {whole: false, count: 0, boxes: new Int32Array(kBoxesKept * 4)};

  function note(args) {
    if (made.length === kBackdropLongest) return false;
    made.calls.set(args, made.length * 9);
    ++made.length;
    return true;
  }

  // The cached picture shown again: only what was drawn over it put back
  // where that is known, else all of it.
  function showCached() {
    const context = web.context;
    if (!over.whole) {
      context.drawImage(cached.canvas, 0, 0);
    } else {
      const boxes = over.boxes;
      for (let i = 0; i < over.count * 4; i += 4) {
        const x = Math.max(0, boxes[i]), y = Math.max(0, boxes[i + 1]);
        const width = Math.min(web.width, boxes[i] + boxes[i + 2]) - x;
        const height = Math.min(web.height, boxes[i + 1] + boxes[i + 3]) - y;
        if (width > 0 && height > 0) {
          context.drawImage(cached.canvas, x, y, width, height, x, y, width, height);
        }
      }
    }
    over.whole = true;
    over.count = 0;
  }

  // What the skipped calls would have drawn, drawn now.
  function catchUp() {
    if (matched === cached.length) {
      showCached();
      state = 'off';
      return;
    }
    over.whole = false;
    clear.call(web, cached.colour);
    made.colour = cached.colour;
    made.length = 0;
    for (let i = 0; i < matched; ++i) {
      const c = cached.calls.subarray(i * 9, i * 9 + 9);
      drawImage.call(web, c[0], 0, c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
      note(c);
    }
    state = 'making';
  }

  // The run is over: a long enough one becomes the cached picture, which the
  // canvas then shows whole.
  function end() {
    if (state === 'matching') catchUp();
    if (state === 'making' && made.length >= kBackdropShortest) {
      if (!cached.canvas) {
        cached.canvas = document.createElement('canvas');
        cached.canvas.width = web.width;
        cached.canvas.height = web.height;
        cached.context = cached.canvas.getContext('2d', {alpha: false});
      }
      cached.context.drawImage(web.canvas, 0, 0);
      cached.colour = made.colour;
      cached.length = made.length;
      cached.calls.set(made.calls.subarray(0, made.length * 9));
      over.whole = true;
      over.count = 0;
    }
    state = 'off';
  }

  const args = new Int32Array(9);
  Object.assign(web, {
    clear(rgb) {
      end();
      if (cached.colour === (rgb & 0xffffff) && cached.length > 0) {
        state = 'matching';
        matched = 0;
        return;
      }
      over.whole = false;
      clear.call(this, rgb);
      state = 'making';
      made.colour = rgb & 0xffffff;
      made.length = 0;
    },

    drawImage(sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh) {
      if (state !== 'off' && !transparent) {
        args[0] = sheet; args[1] = sx; args[2] = sy; args[3] = sw; args[4] = sh;
        args[5] = dx; args[6] = dy; args[7] = dw; args[8] = dh;
        if (state === 'matching') {
          let same = matched < cached.length;
          for (let i = 0; same && i < 9; ++i) same = cached.calls[matched * 9 + i] === args[i];
          if (same) {
            ++matched;
            return;
          }
          catchUp();
        }
        if (state === 'making') {
          drawImage.call(this, sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh);
          if (!note(args)) end();
          return;
        }
      }
      end();
      drawImage.call(this, sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh);
    },

    touched(x, y, width, height) {
      if (!over.whole || state === 'making') return;
      if (over.count === kBoxesKept) {
        over.whole = false;
        return;
      }
      const at = over.count++ * 4;
      over.boxes[at] = x;
      over.boxes[at + 1] = y;
      over.boxes[at + 2] = width;
      over.boxes[at + 3] = height;
    },

    // A canvas opened (again) starts blank, perhaps at another size, and its
    // sheets are numbered afresh: nothing cached holds for it.
    start(width, height) {
      state = 'off';
      over.whole = false;
      cached.colour = -1;
      cached.length = 0;
      cached.canvas = null;
      return start.call(this, width, height);
    },
  });
  for (const name of ['drawRuns', 'drawText', 'readPixel', 'nextFrame']) {
    const call = web[name];
    web[name] = function (...given) {
      end();
      return call.apply(this, given);
    };
  }
})();
