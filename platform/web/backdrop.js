// The frame's backdrop kept as one picture. Most frames begin with a clear
// and the same run of opaque tiles (the field), which the backend hands over
// in one call. The browser's canvas spends far more on many small draws than
// on one large one, so when a run is the same as the last one kept, the
// canvas gets that picture in one draw instead: the pixels are those the
// calls themselves would give. The picture is made when a run comes a second
// time, not the first: the first frame then shows sooner, and a run that
// never repeats costs no copy.
// Better still, when the canvas already shows that picture under the last
// frame's sprites and texts, only the boxes those covered are copied back.
// And best, a frame's draws over the picture are held until it is shown:
// those the same as the last frame's, where nothing changed under or over
// them, are already on the canvas and are left there.

// Runs shorter than this are drawn as they come.
const kBackdropShortest = 16;
// Opaque draws a kept run may hold, each as its nine numbers; the backend
// hands over no more than this.
const kBackdropLongest = 1024;
// Boxes drawn over the backdrop that are put back one by one; a frame that
// draws more than this over it has the whole picture drawn again.
const kBoxesKept = 256;
// How many of the latest boxes a new one may join.
const kBoxesJoined = 16;
// Draws over the picture a frame may hold back; past this it draws them as
// they come.
const kHeldMost = 64;

(function keepBackdrop() {
  const web = VantrelleWeb;
  const start = web.start, put = web.put, drawRuns = web.drawRuns;
  // The last long run and, once it came again, the picture it gives;
  // `colour` is -1 while there is no run.
  const kept = {colour: -1, length: 0, calls: new Int32Array(kBackdropLongest * 9),
                made: false, canvas: null, context: null};
  // While `whole`, the canvas shows the kept picture but for `count` boxes
  // drawn over it since (x, y, width, height each).
  const over = {whole: false, count: 0, boxes: new Int32Array(kBoxesKept * 4)};
  // The boxes a frame puts back; none is left out, so they never run short.
  const back = {count: 0, boxes: new Int32Array(kHeldMost * 2 * 4)};
  // A frame's draws over the picture: each one's source and its eight
  // numbers (drawImage's, the last four its box). `held` is the frame being
  // drawn, while `holding`; `shown` the last one, which the canvas shows over
  // the kept picture, nothing else, while `shownWhole`.
  const draws = () => ({count: 0, sources: new Array(kHeldMost).fill(null),
                        numbers: new Int32Array(kHeldMost * 8), again: new Uint8Array(kHeldMost)});
  let held = draws(), shown = draws();
  let holding = false, shownWhole = false;

  // Notes a box in `list`, joined to one of its last few when the box around
  // both is no larger than the two added together. Putting back more than
  // was drawn over is harmless: the canvas shows the kept picture there
  // already. False when `list` holds `most` boxes already.
  function note(list, most, x, y, width, height) {
    const boxes = list.boxes;
    for (let i = Math.max(0, list.count - kBoxesJoined) * 4; i < list.count * 4; i += 4) {
      const left = Math.min(boxes[i], x), top = Math.min(boxes[i + 1], y);
      const right = Math.max(boxes[i] + boxes[i + 2], x + width);
      const bottom = Math.max(boxes[i + 1] + boxes[i + 3], y + height);
      if ((right - left) * (bottom - top) <= boxes[i + 2] * boxes[i + 3] + width * height) {
        boxes[i] = left;
        boxes[i + 1] = top;
        boxes[i + 2] = right - left;
        boxes[i + 3] = bottom - top;
        return true;
      }
    }
    if (list.count === most) return false;
    const at = list.count++ * 4;
    boxes[at] = x;
    boxes[at + 1] = y;
    boxes[at + 2] = width;
    boxes[at + 3] = height;
    return true;
  }

  function noteOver(x, y, width, height) {
    if (over.whole && !note(over, kBoxesKept, x, y, width, height)) over.whole = false;
  }

  function sameAsKept(rgb, calls, length) {
    if (length !== kept.length || (rgb & 0xffffff) !== kept.colour) return false;
    for (let i = 0; i < length * 9; ++i) {
      if (calls[i] !== kept.calls[i]) return false;
    }
    return true;
  }

  function putBack(boxes, count) {
    const context = web.context;
    for (let i = 0; i < count * 4; i += 4) {
      const x = Math.max(0, boxes[i]), y = Math.max(0, boxes[i + 1]);
      const width = Math.min(web.width, boxes[i] + boxes[i + 2]) - x;
      const height = Math.min(web.height, boxes[i + 1] + boxes[i + 3]) - y;
      if (width > 0 && height > 0) {
        context.drawImage(kept.canvas, x, y, width, height, x, y, width, height);
      }
    }
  }

  // The kept picture shown again: only what was drawn over it put back
  // where that is known, else all of it.
  function showKept() {
    if (!over.whole) {
      web.context.drawImage(kept.canvas, 0, 0);
    } else {
      putBack(over.boxes, over.count);
    }
    over.whole = true;
    over.count = 0;
  }

  function sameDraw(i) {
    if (held.sources[i] !== shown.sources[i]) return false;
    for (let k = i * 8; k < i * 8 + 8; ++k) {
      if (held.numbers[k] !== shown.numbers[k]) return false;
    }
    return true;
  }

  function meetsBack(i) {
    const n = held.numbers, k = i * 8, boxes = back.boxes;
    for (let j = 0; j < back.count * 4; j += 4) {
      if (n[k + 4] < boxes[j] + boxes[j + 2] && boxes[j] < n[k + 4] + n[k + 6] &&
          n[k + 5] < boxes[j + 1] + boxes[j + 3] && boxes[j + 1] < n[k + 5] + n[k + 7]) {
        return true;
      }
    }
    return false;
  }

  // Which held draws go on again, and the boxes put back under them: those
  // not the same as the last frame's at their place, where they were and
  // where they go; then any that meets a box put back, until none does. The
  // rest show on the canvas as they are.
  function findChanged() {
    const count = held.count, again = held.again, n = held.numbers, m = shown.numbers;
    const most = back.boxes.length / 4;
    back.count = 0;
    for (let i = 0; i < count; ++i) {
      again[i] = sameDraw(i) ? 0 : 1;
      if (!again[i]) continue;
      const k = i * 8;
      note(back, most, m[k + 4], m[k + 5], m[k + 6], m[k + 7]);
      note(back, most, n[k + 4], n[k + 5], n[k + 6], n[k + 7]);
    }
    for (let grew = true; grew;) {
      grew = false;
      for (let i = 0; i < count; ++i) {
        if (again[i] || !meetsBack(i)) continue;
        again[i] = 1;
        note(back, most, n[i * 8 + 4], n[i * 8 + 5], n[i * 8 + 6], n[i * 8 + 7]);
        grew = true;
      }
    }
  }

  function putHeld(i) {
    const n = held.numbers, k = i * 8;
    web.context.drawImage(held.sources[i], n[k], n[k + 1], n[k + 2], n[k + 3], n[k + 4], n[k + 5],
                          n[k + 6], n[k + 7]);
  }

  // The held draws onto the canvas; it then shows the kept picture and them.
  function flush() {
    if (!holding) return;
    holding = false;
    const count = held.count, n = held.numbers;
    if (shownWhole && shown.count === count) {
      findChanged();
      putBack(back.boxes, back.count);
      for (let i = 0; i < count; ++i) {
        if (held.again[i]) putHeld(i);
      }
    } else {
      showKept();
      for (let i = 0; i < count; ++i) putHeld(i);
    }
    over.whole = true;
    over.count = 0;
    for (let i = 0; i < count * 8; i += 8) noteOver(n[i + 4], n[i + 5], n[i + 6], n[i + 7]);
    const last = shown;
    shown = held;
    held = last;
    shownWhole = true;
  }

  // The canvas shows the kept picture and `shown`: draws from here on are held.
  function hold() {
    holding = true;
    held.count = 0;
  }

  Object.assign(web, {
    // A clear and `length` opaque draws after it, each as drawImage's
    // numbers less `transparent`.
    drawBackdrop(rgb, calls, length) {
      flush();
      const again = length >= kBackdropShortest && sameAsKept(rgb, calls, length);
      if (again && kept.made) {
        hold();
        return;
      }
      over.whole = false;
      shownWhole = false;
      this.clear(rgb);
      for (let i = 0; i < length * 9; i += 9) {
        this.drawImage(calls[i], 0, calls[i + 1], calls[i + 2], calls[i + 3], calls[i + 4],
                       calls[i + 5], calls[i + 6], calls[i + 7], calls[i + 8]);
      }
      // A long enough run is kept; the second time it comes it becomes the
      // kept picture, which the canvas then shows whole.
      if (length < kBackdropShortest || length > kBackdropLongest) return;
      if (!again) {
        kept.colour = rgb & 0xffffff;
        kept.length = length;
        kept.calls.set(calls.subarray(0, length * 9));
        kept.made = false;
        return;
      }
      if (!kept.canvas) {
        kept.canvas = document.createElement('canvas');
        kept.canvas.width = this.width;
        kept.canvas.height = this.height;
        kept.context = kept.canvas.getContext('2d', {alpha: false});
      }
      kept.context.drawImage(this.canvas, 0, 0);
      kept.made = true;
      over.whole = true;
      over.count = 0;
      shown.count = 0;
      shownWhole = true;
      hold();
    },

    put(source, sx, sy, sw, sh, dx, dy, dw, dh) {
      if (holding && held.count === kHeldMost) flush();
      if (!holding) {
        put.call(this, source, sx, sy, sw, sh, dx, dy, dw, dh);
        return;
      }
      const i = held.count++;
      held.sources[i] = source;
      const n = held.numbers, k = i * 8;
      n[k] = sx;
      n[k + 1] = sy;
      n[k + 2] = sw;
      n[k + 3] = sh;
      n[k + 4] = dx;
      n[k + 5] = dy;
      n[k + 6] = dw;
      n[k + 7] = dh;
    },

    drawRuns(runs, count, rgb) {
      flush();
      drawRuns.call(this, runs, count, rgb);
    },

    flushDraws() {
      flush();
    },

    // A draw straight onto the canvas: it no longer shows only `shown` over
    // the picture.
    touched(x, y, width, height) {
      shownWhole = false;
      noteOver(x, y, width, height);
    },

    // A canvas opened (again) starts blank, perhaps at another size, and its
    // sheets are numbered afresh: nothing kept holds for it.
    start(width, height) {
      over.whole = false;
      holding = false;
      shownWhole = false;
      kept.colour = -1;
      kept.length = 0;
      kept.made = false;
      kept.canvas = null;
      return start.call(this, width, height);
    },
  });
})();
