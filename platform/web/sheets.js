// The game's picture sheets as bitmaps the canvas draws from.

Object.assign(VantrelleWeb, {
  sheets: [],

  // Two bitmaps per sheet, every pixel drawn and the key colour cleared, from
  // the pixels the game split for every backend alike; made without colour
  // conversion or premultiplying so that the stored values reach the canvas
  // unchanged. They are made while the game goes on loading; the first frame
  // waits for them.
  addSheet(opaqueRgba, keyedRgba, width, height) {
    const index = this.sheets.length;
    this.sheets.push(null);
    if (width <= 0 || height <= 0) return;
    // Copies: the views lie in the game's memory, which moves as it grows.
    const opaque = new Uint8ClampedArray(opaqueRgba);
    const keyed = new Uint8ClampedArray(keyedRgba);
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
});
