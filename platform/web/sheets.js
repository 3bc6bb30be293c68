// The game's picture sheets as canvases the canvas draws from.

Object.assign(VantrelleWeb, {
  sheets: [],

  // Two canvases per sheet, every pixel drawn and the key colour cleared,
  // from the pixels the game split for every backend alike. A canvas filled
  // by putImageData can be drawn from at once, so a sheet is ready as soon as
  // it is loaded, as on the other backends. Its pixels are opaque or wholly
  // clear, so the canvas's premultiplied store keeps them exactly.
  addSheet(opaqueRgba, keyedRgba, width, height) {
    if (width <= 0 || height <= 0) {
      this.sheets.push(null);
      return;
    }
    const made = (rgba) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      // Copied: the view lies in the game's memory, which moves as it grows.
      canvas.getContext('2d').putImageData(
          new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      return canvas;
    };
    this.sheets.push({opaque: made(opaqueRgba), keyed: made(keyedRgba)});
  },

  drawImage(sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh) {
    const sheets = this.sheets[sheet];
    if (!sheets) return;
    this.context.drawImage(transparent ? sheets.keyed : sheets.opaque, sx, sy, sw, sh, dx, dy,
                           dw, dh);
  },
});
