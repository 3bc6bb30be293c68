// Text: the game font, and each character rasterised once per size, colour
// and weight into a small canvas of its own; each text put together once
// from those into one more, since a frame's texts mostly repeat the last
// frame's and the canvas spends far more on many small draws than on one.

const kFontFamily = 'VantrelleGothic';
// Glyph coverage at or above this becomes a pixel, below it none: the texts
// are drawn without smoothing, as on the other platforms.
const kCoverageThreshold = 128;
// Texts kept put together; the one used longest ago goes first.
const kTextsKept = 256;

Object.assign(VantrelleWeb, {
  glyphs: new Map(),
  texts: new Map(),
  glyphCanvas: null,
  glyphContext: null,
  ascents: new Map(),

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

  // A text's characters drawn as drawText would draw them one by one, onto a
  // clear canvas of their own; `left` is where it goes from the pen's start.
  // Every glyph pixel is opaque or clear, so the whole leaves the same pixels.
  putTogether(text, size, bold, rgb) {
    const placed = [];
    let pen = 0, left = Infinity, right = -Infinity, height = 0;
    for (const character of text) {
      const glyph = this.glyph(character.codePointAt(0), size, bold, rgb);
      if (character !== ' ') {
        placed.push({image: glyph.image, at: pen - glyph.margin});
        left = Math.min(left, pen - glyph.margin);
        right = Math.max(right, pen - glyph.margin + glyph.image.width);
        height = Math.max(height, glyph.image.height);
      }
      pen += glyph.advance;
    }
    if (placed.length === 0) return {image: null, left: 0};
    const image = document.createElement('canvas');
    image.width = right - left;
    image.height = height;
    const context = image.getContext('2d');
    // (No destructuring in the loop's head: the build's minifier drops it.)
    for (const glyph of placed) context.drawImage(glyph.image, glyph.at - left, 0);
    return {image, left};
  },

  drawText(x, y, text, rgb, size, bold) {
    const key = size + ':' + bold + ':' + rgb + ':' + text;
    let whole = this.texts.get(key);
    if (whole) {
      this.texts.delete(key);
    } else {
      whole = this.putTogether(text, size, bold, rgb);
      if (this.texts.size === kTextsKept) this.texts.delete(this.texts.keys().next().value);
    }
    this.texts.set(key, whole);
    if (!whole.image) return;
    const width = whole.image.width, height = whole.image.height;
    this.put(whole.image, 0, 0, width, height, x + whole.left, y, width, height);
  },
});

(function loadFont() {
  // Asked for at once, in step with the module's own files; the game starts
  // only once it is there, so its first frame already has the right letters.
  const fontLoaded = typeof FontFace === 'undefined' ? null :
      new FontFace(kFontFamily, 'url(vantrelle-gothic.woff2)').load().then(
          (face) => document.fonts.add(face),
          (error) => console.warn('Vantrelle: the game font did not load', error));
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(() => {
    if (!fontLoaded) return;
    addRunDependency('vantrelle-font');
    fontLoaded.finally(() => removeRunDependency('vantrelle-font'));
  });
})();
