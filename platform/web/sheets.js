// The game's picture sheets as canvases the canvas draws from.

Object.assign(VantrelleWeb, {
  sheets: [],
  // Sheets whose canvases are still to be made, in load order.
  unmade: [],
  makingSheets: false,

  // Two canvases per sheet, every pixel drawn and the key colour cleared,
  // from the pixels the game split for every backend alike, read where they
  // lie in the game's memory (`opaque` and `keyed` are their addresses):
  // the backend keeps them until sheetsMade(). Making a canvas costs the
  // browser far more than reading its pixels, and the first frame needs few
  // of them: each is made when first drawn from, or once the page has time
  // to spare after its first frame. Either way a sheet can be drawn from as
  // soon as it is loaded, as on the other backends. Its pixels are opaque or
  // wholly clear, so the canvas's premultiplied store keeps them exactly.
  addSheet(opaque, keyed, width, height) {
    if (width <= 0 || height <= 0) {
      this.sheets.push(null);
      return;
    }
    const sheet = {width, height, canvases: [null, null], pixels: [opaque, keyed]};
    this.sheets.push(sheet);
    this.unmade.push(sheet);
    if (this.framesShown >= 2) this.makeSheetsSoon();
  },

  // A window opened again numbers its sheets from the first.
  forgetSheets() {
    this.sheets.length = 0;
    this.unmade.length = 0;
  },

  // Whether every sheet's canvases are made, so that the backend may let go
  // of their pixels.
  sheetsMade() {
    while (this.unmade.length && this.unmade[0].canvases[0] && this.unmade[0].canvases[1]) {
      this.unmade.shift();
    }
    return this.unmade.length === 0 ? 1 : 0;
  },

  // The sheet's opaque or keyed canvas.
  sheetCanvas(sheet, keyed) {
    const index = keyed ? 1 : 0;
    let canvas = sheet.canvases[index];
    if (canvas) return canvas;
    canvas = document.createElement('canvas');
    canvas.width = sheet.width;
    canvas.height = sheet.height;
    // A view made now: the game's memory moves when it grows.
    const bytes = sheet.width * sheet.height * 4;
    canvas.getContext('2d').putImageData(new ImageData(
        new Uint8ClampedArray(HEAPU8.buffer, sheet.pixels[index], bytes), sheet.width, sheet.height), 0, 0);
    sheet.canvases[index] = canvas;
    sheet.pixels[index] = null;
    return canvas;
  },

  // One canvas per idle moment, so frames keep their pace meanwhile.
  makeSheetsSoon() {
    if (this.makingSheets) return;
    this.makingSheets = true;
    const idle = window.requestIdleCallback || ((call) => setTimeout(call, 1));
    const makeOne = () => {
      const sheet = this.sheetsMade() ? null : this.unmade[0];
      if (!sheet) {
        this.makingSheets = false;
        return;
      }
      this.sheetCanvas(sheet, !sheet.canvases[1]);
      idle(makeOne);
    };
    idle(makeOne);
  },

  drawImage(sheet, transparent, sx, sy, sw, sh, dx, dy, dw, dh) {
    const made = this.sheets[sheet];
    if (!made) return;
    this.put(this.sheetCanvas(made, transparent), sx, sy, sw, sh, dx, dy, dw, dh);
  },
});
