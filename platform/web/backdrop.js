// The frame's backdrop kept as one picture. Most frames begin with a clear
// and the same run of opaque tiles (the field); the browser's canvas spends
// far more on many small draws than on one large one, so when a frame
// begins exactly as the last cached one did, the canvas gets that picture in
// one draw instead. Any other call ends the run, and a frame that departs
// from it draws what matched so far the ordinary way: the pixels are those
// the calls themselves would give.

// Runs shorter than this are drawn as they come.
const kBackdropShortest = 16;
// Opaque draws a backdrop may hold, each kept as its nine numbers.
const kBackdropLongest = 1024;

(function keepBackdrop() {
  const web = VantrelleWeb;
  const clear = web.clear;
  const drawImage = web.drawImage;
  // The cached run and the picture it gives; `colour` is -1 until one is made.
  const cached = {colour: -1, length: 0, calls: new Int32Array(kBackdropLongest * 9),
                  canvas: null, context: null};
  // The run this frame is making, for the next one.
  const made = {colour: 0, length: 0, calls: new Int32Array(kBackdropLongest * 9)};
  // 'matching': the frame follows the cached run so far (`matched` draws,
  // none made yet); 'making': drawn as they come and noted; 'off': neither.
  let state = 'off';
  let matched = 0;

  function note(args) {
    if (made.length === kBackdropLongest) return false;
    made.calls.set(args, made.length * 9);
    ++made.length;
    return true;
  }

  // What the skipped calls would have drawn, drawn now.
  function catchUp() {
    if (matched === cached.length) {
      web.context.drawImage(cached.canvas, 0, 0);
      state = 'off';
      return;
    }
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

  // The run is over: a long enough one becomes the cached picture.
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
  });
  for (const name of ['drawRuns', 'drawText', 'readPixel', 'nextFrame']) {
    const call = web[name];
    web[name] = function (...given) {
      end();
      return call.apply(this, given);
    };
  }
})();
