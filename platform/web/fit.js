// Fitting the game to the window: the scale, whole device pixels, and the
// touch buttons and help line around the canvas.

// CSS pixels kept free around the game and between it and the help line.
const kPageMargin = 8;
// A whole scale is kept while it fills this share of the room's area.
const kWholeScaleShare = 2 / 3;
// CSS pixels the touch buttons take beside the game (a column) or under it
// (a row), with the gap; index.html sizes them to match.
const kStripAside = 72 + kPageMargin;
const kStripUnder = 56 + kPageMargin;
// CSS pixels a panel under the game keeps at the least.
const kPanelUnder = 240;

// The smallest number of CSS pixels that is also a whole number of device
// pixels (1 at ratio 1 or 2, 2 at 1.5, 8 at 2.625): positions on multiples of
// it are whole in both, whichever of the two a browser build snaps to.
function wholeStep(ratio) {
  for (let step = 1; step <= 16; ++step) {
    if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-6) return step;
  }
  return 1;
}

Object.assign(VantrelleWeb, {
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
    const panel = document.querySelector('.side-panel');
    const strip = this.strip;
    const stage = this.canvas.parentElement;
    const viewWidth = document.documentElement.clientWidth;
    const viewHeight = document.documentElement.clientHeight;
    // The line asking to turn the phone shows before the help is measured.
    document.body.classList.toggle('portrait', viewHeight > viewWidth);
    // The game's scale with this much width kept for a panel along the
    // right edge and this much height under the help line; the help line is
    // measured at its width there, as it may wrap.
    const arrange = (panelWidth, panelHeight) => {
      if (help) help.style.right = panelWidth + 'px';
      const below = (help ? help.offsetHeight + kPageMargin : 0) + panelHeight;
      const roomWidth = Math.max(0, viewWidth - panelWidth - 2 * kPageMargin);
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
      return {panelWidth, panelHeight, below, aside, under, scale};
    };
    let layout;
    if (panel) {
      // A panel the page adds (the world table) goes along the right edge,
      // or under the help line where that leaves the game larger.
      panel.classList.remove('under');
      const beside = arrange(panel.offsetWidth, 0);
      const underneath = arrange(0, kPanelUnder);
      layout = beside.scale >= underneath.scale ? arrange(beside.panelWidth, 0) : underneath;
      panel.classList.toggle('under', layout.panelHeight > 0);
    } else {
      layout = arrange(0, 0);
    }
    // Named one by one: emscripten's optimiser drops a destructuring
    // declaration in the scripts it joins.
    const panelWidth = layout.panelWidth, panelHeight = layout.panelHeight;
    const below = layout.below, aside = layout.aside, under = layout.under, scale = layout.scale;
    const deviceWidth = Math.round(this.width * scale);
    const deviceHeight = Math.round(this.height * scale);
    // Centred, the help line under the game, on positions whole in CSS and
    // in device pixels alike.
    const step = wholeStep(ratio);
    const snap = (devicePixels) => Math.floor(Math.max(0, devicePixels) / ratio / step) * step;
    const groupLeft = snap(((viewWidth - panelWidth - aside) * ratio - deviceWidth) / 2);
    const left = groupLeft + aside;
    // With the panel under it, the game goes to the top to leave the panel
    // all the rest.
    const top = panelHeight ? snap(kPageMargin * ratio) :
        snap(((viewHeight - below - under) * ratio - deviceHeight) / 2);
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
    if (panel) {
      panel.style.top = panelHeight ? bottom + below - panelHeight + kPageMargin + 'px' : '';
    }
    this.scale = scale;
  },

  // Every change of the room or of the ratio fits the game again: a resize,
  // a turned phone, a window moved to another screen or a zoom.
  watchLayout() {
    const refit = () => this.fit();
    window.addEventListener('resize', refit);
    window.addEventListener('orientationchange', refit);
    const watched = new Set();
    const watch = () => {
      if (typeof ResizeObserver === 'undefined') return;
      const help = document.getElementById('how-to-play');
      const panel = document.querySelector('.side-panel');
      for (const element of [document.documentElement, help, panel]) {
        if (element && !watched.has(element)) {
          watched.add(element);
          new ResizeObserver(refit).observe(element);
        }
      }
    };
    watch();
    // The game may start before the page has finished building itself: a
    // panel added then (the world table's) must be made room for too.
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', () => {
        watch();
        refit();
      });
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
});
