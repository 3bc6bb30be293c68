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

(function keepBackdrop() {
  const web = VantrelleWeb;
  const start = web.start;
  // The last long run and, once it came again, the picture it gives;
  // `colour` is -1 while there is no run.
  const kept = {colour: -1, length: 0, calls: new Int32Array(kBackdropLongest * 9),
                made: false, canvas: null, context: null};
  // While `whole`, the canvas shows the kept picture but for `count` boxes
  // drawn over it since (x, y, width, height each).
  const over = {whole: false, count: 0, boxes: new Int32Array(kBoxesKept * 4)};

  function sameAsKept(rgb, calls, length) {
    if (length !== kept.length || (rgb & 0xffffff) !== kept.colour) return false;
    for (let i = 0; i < length * 9; ++i) {
      if (calls[i] !== kept.calls[i]) return false;
    }
    return true;
  }

  // The kept picture shown again: only what was drawn over it put back
  // where that is known, else all of it.
  function showKept() {
    const context = web.context;
    if (!over.whole) {
      context.drawImage(kept.canvas, 0, 0);
    } else {
      const boxes = over.boxes;
      for (let i = 0; i < over.count * 4; i += 4) {
        const x = Math.max(0, boxes[i]), y = Math.max(0, boxes[i + 1]);
        const width = Math.min(web.width, boxes[i] + boxes[i + 2]) - x;
        const height = Math.min(web.height, boxes[i + 1] + boxes[i + 3]) - y;
        if (width > 0 && height > 0) {
          context.drawImage(kept.canvas, x, y, width, height, x, y, width, height);
        }
      }
    }
    over.whole = true;
    over.count = 0;
  }

  Object.assign(web, {
    // A clear and `length` opaque draws after it, each as drawImage's
    // numbers less `transparent`.
    drawBackdrop(rgb, calls, length) {
      const again = length >= kBackdropShortest && sameAsKept(rgb, calls, length);
      if (again && kept.made) {
        showKept();
        return;
      }
      over.whole = false;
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
    },

    touched(x, y, width, height) {
      if (!over.whole) return;
      // Putting back more than was drawn over is harmless: the canvas shows
      // the kept picture there already. So a box that lies over one of the
      // last few (a sprite drawn again where it stood, a text's lines) joins
      // it when the box around both is no larger than the two added
      // together, and the next frame puts them back in one draw.
      const boxes = over.boxes;
      for (let i = Math.max(0, over.count - kBoxesJoined) * 4; i < over.count * 4; i += 4) {
        const left = Math.min(boxes[i], x), top = Math.min(boxes[i + 1], y);
        const right = Math.max(boxes[i] + boxes[i + 2], x + width);
        const bottom = Math.max(boxes[i + 1] + boxes[i + 3], y + height);
        if ((right - left) * (bottom - top) <= boxes[i + 2] * boxes[i + 3] + width * height) {
          boxes[i] = left;
          boxes[i + 1] = top;
          boxes[i + 2] = right - left;
          boxes[i + 3] = bottom - top;
          return;
        }
      }
      if (over.count === kBoxesKept) {
        over.whole = false;
        return;
      }
      const at = over.count++ * 4;
      boxes[at] = x;
      boxes[at + 1] = y;
      boxes[at + 2] = width;
      boxes[at + 3] = height;
    },

    // A canvas opened (again) starts blank, perhaps at another size, and its
    // sheets are numbered afresh: nothing kept holds for it.
    start(width, height) {
      over.whole = false;
      kept.colour = -1;
      kept.length = 0;
      kept.made = false;
      kept.canvas = null;
      return start.call(this, width, height);
    },
  });
})();
