'use strict';
// The page around the game: whole-number scaling at several device pixel
// ratios with the language switch clear of the game, the mouse outside the
// canvas, no context menu or middle-button scrolling over the game, and a
// page out of sight that stops the frames.
// Usage: node window_test.js WEB_BUILD_DIR
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('./serve.js');
const {decodePng, pixelAt} = require('./png.js');
const {Failures, openGame, load, frames, waitFrames, click, shot, overlap, within, close, finish} =
    require('./browser.js');

const [folder] = process.argv.slice(2);

// The page's own colour around the game.
const kPageColour = 0x202020;

// Where the canvas landed in device pixels, read off a screenshot rather
// than taken from the layout: the layout's box and the painted pixels can
// disagree by a device pixel, and that is exactly the fault to catch.
function landing(image, box, ratio) {
  const near = {left: Math.floor(box.x * ratio), top: Math.floor(box.y * ratio),
                right: Math.ceil((box.x + box.width) * ratio) - 1,
                bottom: Math.ceil((box.y + box.height) * ratio) - 1};
  const edge = (from, to, at) => {
    const step = from < to ? 1 : -1;
    for (let i = from; i !== to + step; i += step) if (at(i) !== kPageColour) return i;
    return to;
  };
  const clampX = (x) => Math.max(0, Math.min(image.width - 1, x));
  const clampY = (y) => Math.max(0, Math.min(image.height - 1, y));
  let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
  for (let k = 1; k < 40; ++k) {
    const y = Math.round(near.top + (near.bottom - near.top) * k / 40);
    const x = Math.round(near.left + (near.right - near.left) * k / 40);
    left = Math.min(left, edge(clampX(near.left - 4), clampX(near.right), (i) => pixelAt(image, i, y)));
    right = Math.max(right, edge(clampX(near.right + 4), clampX(near.left), (i) => pixelAt(image, i, y)));
    top = Math.min(top, edge(clampY(near.top - 4), clampY(near.bottom), (j) => pixelAt(image, x, j)));
    bottom = Math.max(bottom, edge(clampY(near.bottom + 4), clampY(near.top), (j) => pixelAt(image, x, j)));
  }
  return {left, top, width: right - left + 1, height: bottom - top + 1};
}

// How the game shows in a window of this size and ratio: device pixels per
// game pixel across and down, whether it lies wholly inside the window, and
// at a whole scale how many game pixels are not one block of one colour;
// whether the language switch is in the window, clear of the game.
async function showingAt(browser, url, width, height, ratio, phone) {
  const context = await browser.newContext({viewport: {width, height}, deviceScaleFactor: ratio,
                                            isMobile: phone, hasTouch: phone});
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.VantrelleWeb && VantrelleWeb.framesShown > 5);
    const box = await page.locator('#game').boundingBox();
    const language = await page.locator('#language-switch').boundingBox();
    const switchClear = language !== null && language.width > 0 && within(language, width, height) &&
                        !overlap(language, box);
    const image = decodePng(await page.screenshot({scale: 'device'}));
    const shown = landing(image, box, ratio);
    // At a ratio that is not whole, the browser may paint the box one device
    // pixel wider or taller than the picture; the game pixels must still be
    // whole blocks from the first to the last.
    const slack = Number.isInteger(ratio) ? 0 : 1;
    const blocks = (size, game) => {
      const whole = Math.round(size / game);
      return whole >= 1 && size - whole * game >= 0 && size - whole * game <= slack ? whole : size / game;
    };
    const across = blocks(shown.width, 800);
    const down = blocks(shown.height, 600);
    const inside = shown.left >= 0 && shown.top >= 0 && shown.left + shown.width <= image.width &&
                   shown.top + shown.height <= image.height;
    let blurred = 0;
    if (Number.isInteger(across) && across === down) {
      for (let y = 0; y < 600; ++y) {
        for (let x = 0; x < 800; ++x) {
          const left = shown.left + x * across, top = shown.top + y * across;
          const colour = pixelAt(image, left, top);
          let same = true;
          for (let j = 0; j < across; ++j) {
            for (let i = 0; i < across; ++i) same &&= pixelAt(image, left + i, top + j) === colour;
          }
          blurred += !same;
        }
      }
    }
    return {across, down, inside, blurred, switchClear};
  } finally {
    await context.close();
  }
}

async function main() {
  const failures = new Failures('window');
  const server = await serve(folder);
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: ['--no-sandbox']});
  try {
    // [window width, height, device pixel ratio, a phone (touch, mobile
    // viewport), device pixels per game pixel: a whole number, or the
    // fractional size that fills the room where a whole one would leave
    // more than a third of it empty, within a hundredth]
    const cases = [[1000, 760, 1, false, 1], [1800, 1400, 1, false, 2], [1000, 760, 2, false, 2],
                   [1400, 1000, 1.5, false, 2], [1000, 760, 3, false, 3], [1280, 720, 1, false, 1],
                   // the width less the margins, 374 CSS pixels, over 800 (on the
                   // phone the touch buttons go under the game)
                   [390, 760, 1, false, 0.465], [390, 844, 3, true, 1.4],
                   // the height less the help under the game and the margins, over
                   // 600 (on the phone held sideways the buttons go beside it; at
                   // 1000 × 760 and 1.5 the help with Middle in it takes two lines)
                   [700, 500, 1, false, 0.72], [1000, 760, 1.5, false, 1.73],
                   [844, 390, 3, true, 1.755]];
    for (const [width, height, ratio, phone, expected] of cases) {
      const got = await showingAt(browser, server.url, width, height, ratio, phone);
      const scaled = Number.isInteger(expected)
          ? got.across === expected && got.down === expected
          : Math.abs(got.across - expected) < 0.01 && Math.abs(got.down - expected) < 0.01;
      failures.check(scaled && got.inside && got.blurred === 0 && got.switchClear,
                     `${width} × ${height} at ratio ${ratio}${phone ? ' (a phone)' : ''}: ${expected} ` +
                     `device pixels per game pixel, wholly inside the window, the language switch ` +
                     `in the window clear of the game (got ` +
                     `${got.across.toFixed(3)} × ${got.down.toFixed(3)}, ` +
                     `${got.inside ? 'inside' : 'cut off'}, ${got.blurred} pixels blurred, the switch ` +
                     `${got.switchClear ? 'clear' : 'over the game or out of the window'})`);
    }
  } finally {
    await browser.close();
    await server.close();
  }

  // A persistent context opens new pages as tabs of the same window.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-profile-'));
  const game = await openGame(folder, failures, {persistent: profile});
  try {
    await load(game);
    const {page, box} = game;

    // Left of and below the canvas: positions go on past its edges.
    await page.mouse.move(box.x - 40, box.y + 610);
    await waitFrames(game, 2);
    const outside = await page.evaluate(() => [VantrelleWeb.mouse.x, VantrelleWeb.mouse.y]);
    failures.check(outside[0] === -40 && outside[1] === 610,
                   `the mouse outside the canvas reads (-40, 610) (got ${outside})`);

    const prevented = await page.evaluate(() => {
      const canvas = document.getElementById('game');
      const fire = (type, button) => !canvas.dispatchEvent(new MouseEvent(type, {
        button, bubbles: true, cancelable: true, clientX: 10, clientY: 10}));
      const result = [fire('contextmenu', 2), fire('mousedown', 1)];
      window.dispatchEvent(new MouseEvent('mouseup', {button: 1}));
      return result;
    });
    failures.check(prevented[0] && prevented[1],
                   'the context menu and middle-button scrolling are suppressed over the game');

    // Into the battle, then out of sight.
    await click(game, 600, 500, 'right');
    await click(game, 280, 285);
    await waitFrames(game, 30);
    const before = await shot(game);
    failures.check(before.count(0, 40, 300, 70, 0xffffff) > 100, 'the battle is under way');

    // Frames of the battle as the page drew them, against the same calls
    // drawn one by one straight from the sheets and glyphs onto a canvas of
    // their own: the backdrop kept as one picture changes no pixel.
    const backdrop = await page.evaluate(async () => {
      const web = VantrelleWeb;
      const names = ['drawBackdrop', 'clear', 'drawImage', 'drawRuns', 'drawText', 'nextFrame'];
      const inner = Object.fromEntries(names.map((name) => [name, web[name]]));
      const frames = [];
      let calls = [];
      // The backdrop's own clear and draws are its call's, not the game's.
      let inBackdrop = false;
      for (const name of names.slice(0, 5)) {
        web[name] = function (...given) {
          if (!inBackdrop) {
            const copied = name === 'drawRuns' ? [Int32Array.from(given[0]), ...given.slice(1)]
                : name === 'drawBackdrop' ? [given[0], Int32Array.from(given[1]), given[2]] : given;
            calls.push([name, copied]);
          }
          if (name === 'drawBackdrop') inBackdrop = true;
          try {
            return inner[name].apply(this, given);
          } finally {
            if (name === 'drawBackdrop') inBackdrop = false;
          }
        };
      }
      await new Promise((done) => {
        web.nextFrame = function () {
          const waiting = inner.nextFrame.call(this);
          frames.push({calls, picture: this.context.getImageData(0, 0, this.width, this.height).data});
          calls = [];
          if (frames.length === 6) {
            Object.assign(web, inner);
            done();
          }
          return waiting;
        };
      });
      const canvas = document.createElement('canvas');
      canvas.width = web.width;
      canvas.height = web.height;
      const context = canvas.getContext('2d', {alpha: false});
      context.imageSmoothingEnabled = false;
      const differing = [];
      // The first frame began before the calls were noted.
      for (const frame of frames.slice(1)) {
        for (const [name, given] of frame.calls) {
          if (name === 'drawBackdrop') {
            const [rgb, tiles, length] = given;
            context.fillStyle = web.colour(rgb);
            context.fillRect(0, 0, web.width, web.height);
            for (let i = 0; i < length * 9; i += 9) {
              const made = web.sheets[tiles[i]];
              if (made) context.drawImage(web.sheetCanvas(made, false), ...tiles.subarray(i + 1, i + 9));
            }
          } else if (name === 'clear') {
            context.fillStyle = web.colour(given[0]);
            context.fillRect(0, 0, web.width, web.height);
          } else if (name === 'drawImage') {
            const [sheet, transparent, ...rect] = given;
            const made = web.sheets[sheet];
            if (made) context.drawImage(web.sheetCanvas(made, transparent), ...rect);
          } else if (name === 'drawRuns') {
            const [runs, count, rgb] = given;
            context.fillStyle = web.colour(rgb);
            for (let i = 0; i < count; ++i) context.fillRect(runs[i * 3], runs[i * 3 + 1], runs[i * 3 + 2], 1);
          } else {
            const [x, y, text, rgb, size, bold] = given;
            let pen = x;
            for (const character of text) {
              const glyph = web.glyph(character.codePointAt(0), size, bold, rgb);
              if (character !== ' ') context.drawImage(glyph.image, pen - glyph.margin, y);
              pen += glyph.advance;
            }
          }
        }
        const expected = context.getImageData(0, 0, web.width, web.height).data;
        let count = 0;
        for (let i = 0; i < expected.length; ++i) count += expected[i] !== frame.picture[i];
        differing.push(count);
      }
      // The field must have come as one handed-over run, or nothing above
      // tried the kept picture.
      const longestRun = Math.max(0, ...frames.slice(1).flatMap((frame) =>
          frame.calls.filter(([name]) => name === 'drawBackdrop').map(([, given]) => given[2])));
      return {differing, longestRun};
    });
    const {differing, longestRun} = backdrop;
    failures.check(differing.length === 5 && differing.every((count) => count === 0),
                   `five frames of the battle have the pixels their calls draw one by one ` +
                   `(values differing: ${differing})`);
    failures.check(longestRun >= 16, `the battle's field is handed over as one run (longest ${longestRun})`);

    // Runs in any order, first seen, repeated or back again, with a sprite
    // drawn over the picture between them: each leaves the pixels of its run
    // drawn anew. (Between two of the game's frames; its next frame draws
    // its own field again.)
    const runs = await page.evaluate(() => {
      const web = VantrelleWeb;
      const sheet = web.sheets.findIndex((made) => made && made.width >= 48 && made.height >= 48);
      const run = (shift) => {
        const calls = new Int32Array(20 * 9);
        for (let i = 0; i < 20; ++i) {
          calls.set([sheet, (i % 3) * 16, 0, 16, 16, (i * 37 + shift) % 780, 40 + i * 25, 16, 16], i * 9);
        }
        return calls;
      };
      const a = run(0), b = run(11);
      const scratch = document.createElement('canvas');
      scratch.width = web.width;
      scratch.height = web.height;
      const context = scratch.getContext('2d', {alpha: false});
      const differing = [];
      for (const [calls, rgb, sprite] of [[a, 0x203040, false], [a, 0x203040, true],
                                          [a, 0x203040, true], [a, 0x203040, false],
                                          [b, 0x203040, false], [a, 0x203040, false],
                                          [a, 0x506070, false], [a, 0x506070, false],
                                          [b, 0x203040, false], [b, 0x203040, false]]) {
        web.drawBackdrop(rgb, calls, 20);
        web.flushDraws();
        context.fillStyle = web.colour(rgb);
        context.fillRect(0, 0, web.width, web.height);
        for (let i = 0; i < 20 * 9; i += 9) {
          context.drawImage(web.sheetCanvas(web.sheets[sheet], false), ...calls.subarray(i + 1, i + 9));
        }
        const expected = context.getImageData(0, 0, web.width, web.height).data;
        const shown = web.context.getImageData(0, 0, web.width, web.height).data;
        let count = 0;
        for (let i = 0; i < expected.length; ++i) count += expected[i] !== shown[i];
        differing.push(count);
        // Over the picture, for the next run to put back.
        if (sprite) web.drawImage(sheet, 1, 0, 0, 48, 48, 300, 200, 48, 48);
      }
      return differing;
    });
    failures.check(runs.every((count) => count === 0),
                   `runs new, repeated and back again each show their own pixels ` +
                   `(values differing: ${runs})`);

    // Frames over the kept picture, each against its calls drawn anew: a
    // sprite moved under one that stays, one gone, a text changed, two
    // swapped, nothing changed, a circle between them, more draws than the
    // page notes boxes for, a pixel read between draws, one changed under
    // one that stays, and a small one that stays beside a moved sprite, where
    // the box put back for the move reaches it.
    const overKept = await page.evaluate(() => {
      const web = VantrelleWeb;
      const sheet = web.sheets.findIndex((made) => made && made.width >= 96 && made.height >= 48);
      const field = new Int32Array(20 * 9);
      for (let i = 0; i < 20; ++i) field.set([sheet, 0, 0, 40, 30, (i % 5) * 160, (i >> 2) * 120, 160, 120], i * 9);
      const sprite = (left, x, y) => ['image', [sheet, 1, left ? 0 : 48, 0, 48, 48, x, y, 48, 48]];
      const piece = (x, y) => ['image', [sheet, 0, 68, 20, 4, 4, x, y, 4, 4]];
      const text = (words) => ['text', [300, 20, words, 0xffffff, 30, 0]];
      const circle = ['runs', [Int32Array.from([110, 120, 30, 105, 121, 40, 110, 122, 30]), 3, 0x000000]];
      const many = Array.from({length: 300}, (_, i) => sprite(i % 2, (i * 53) % 760, (i * 31) % 560));
      const first = [sprite(true, 100, 100), sprite(false, 120, 110), text('Money 10')];
      const frames = [
        first,
        [sprite(true, 104, 100), sprite(false, 120, 110), text('Money 10')],
        [sprite(true, 104, 100), text('Money 9')],
        [sprite(false, 120, 110), sprite(true, 104, 100), text('Money 9')],
        [sprite(false, 120, 110), sprite(true, 104, 100), text('Money 9')],
        [sprite(true, 100, 100), circle, sprite(false, 120, 110)],
        first,
        many,
        first,
        [sprite(true, 100, 100), ['read', [110, 110]], sprite(false, 120, 110)],
        first,
        [sprite(false, 130, 100), sprite(false, 120, 110), text('Money 10')],
        [sprite(true, 100, 100), piece(149, 100), text('Money 10')],
        [sprite(true, 104, 104), piece(149, 100), text('Money 10')],
        [sprite(true, 104, 104), piece(149, 100), text('Money 10')],
      ];
      const scratch = document.createElement('canvas');
      scratch.width = web.width;
      scratch.height = web.height;
      const context = scratch.getContext('2d', {alpha: false});
      context.imageSmoothingEnabled = false;
      const rgb = 0x304050;
      // Twice, so that the second makes the kept picture.
      web.drawBackdrop(rgb, field, 20);
      web.drawBackdrop(rgb, field, 20);
      const differing = [];
      for (const draws of frames) {
        web.drawBackdrop(rgb, field, 20);
        context.fillStyle = web.colour(rgb);
        context.fillRect(0, 0, web.width, web.height);
        for (let i = 0; i < 20 * 9; i += 9) {
          context.drawImage(web.sheetCanvas(web.sheets[sheet], false), ...field.subarray(i + 1, i + 9));
        }
        for (const draw of draws) {
          const kind = draw[0], given = draw[1];
          if (kind === 'image') {
            web.drawImage(...given);
            context.drawImage(web.sheetCanvas(web.sheets[sheet], true), ...given.slice(2));
          } else if (kind === 'text') {
            web.drawText(...given);
            let pen = given[0];
            for (const character of given[2]) {
              const glyph = web.glyph(character.codePointAt(0), given[4], given[5], given[3]);
              if (character !== ' ') context.drawImage(glyph.image, pen - glyph.margin, given[1]);
              pen += glyph.advance;
            }
          } else if (kind === 'runs') {
            web.drawRuns(...given);
            context.fillStyle = web.colour(given[2]);
            for (let i = 0; i < given[1]; ++i) {
              context.fillRect(given[0][i * 3], given[0][i * 3 + 1], given[0][i * 3 + 2], 1);
            }
          } else {
            web.readPixel(...given);
          }
        }
        web.flushDraws();
        const expected = context.getImageData(0, 0, web.width, web.height).data;
        const shown = web.context.getImageData(0, 0, web.width, web.height).data;
        let count = 0;
        for (let i = 0; i < expected.length; ++i) count += expected[i] !== shown[i];
        differing.push(count);
      }
      return differing;
    });
    failures.check(overKept.every((count) => count === 0),
                   `draws over the kept picture, changed, gone, swapped or too many, each ` +
                   `frame shows its own pixels (values differing: ${overKept})`);

    // The browser stops animation frames for a page in a background tab.
    const cdp = await game.context.newCDPSession(page);
    const [background] = await Promise.all([
      game.context.waitForEvent('page'),
      cdp.send('Target.createTarget', {url: 'about:blank', newWindow: false, background: false}),
    ]);
    // The browser takes a few hundred milliseconds, longer under load, to
    // treat the page as behind: wait (at most 5 s) until its frames pause.
    for (let last = -1, waited = 0; waited < 5000; waited += 150) {
      const now = await frames(game);
      if (now === last) break;
      last = now;
      await page.waitForTimeout(150);
    }
    const tabStart = await frames(game);
    await page.waitForTimeout(2000);
    const tabFrames = (await frames(game)) - tabStart;
    // Headless Chromium still lets about one frame a second through.
    failures.check(tabFrames <= 3, `behind another tab the game gets ${tabFrames} frames in 2 s`);
    await background.close();
    await page.bringToFront();

    // A page the browser reports hidden gets no frame at all, whatever
    // animation frames still arrive, and goes on once shown again.
    await waitFrames(game, 10);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(100);
    const hiddenStart = await frames(game);
    const hiddenShot = await shot(game);
    await page.waitForTimeout(1500);
    const hiddenFrames = (await frames(game)) - hiddenStart;
    const stillShot = await shot(game);
    let changed = 0;
    for (let i = 0; i < hiddenShot.rgba.length; i += 4) {
      changed += hiddenShot.rgba.readUInt32BE(i) !== stillShot.rgba.readUInt32BE(i);
    }
    failures.check(hiddenFrames === 0 && changed === 0,
                   `hidden, the battle stands still (${hiddenFrames} frames, ${changed} pixels changed)`);
    await page.evaluate(() => {
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await waitFrames(game, 20);
    const after = await shot(game);
    failures.check(after.count(0, 40, 300, 70, 0xffffff) > 100,
                   'shown again, the same battle goes on');
  } finally {
    finish(game, failures);
    await close(game);
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`window: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
