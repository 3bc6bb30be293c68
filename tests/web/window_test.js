'use strict';
// The page around the game: whole-number scaling at several device pixel
// ratios, the mouse outside the canvas, no context menu or middle-button
// scrolling over the game, and a page out of sight that stops the frames.
// Usage: node window_test.js WEB_BUILD_DIR
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('./serve.js');
const {decodePng, pixelAt} = require('./png.js');
const {Failures, openGame, load, frames, waitFrames, click, shot, close, finish} =
    require('./browser.js');

const [folder] = process.argv.slice(2);

// Device pixels per game pixel for a window of this size and ratio, and how
// many game pixels of the shown canvas are not whole blocks of one colour.
async function scaleAt(browser, url, width, height, ratio) {
  const context = await browser.newContext({viewport: {width, height}, deviceScaleFactor: ratio});
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.VantrelleWeb && VantrelleWeb.framesShown > 5);
    const box = await page.locator('#game').boundingBox();
    const scale = Math.round(box.width * ratio / 800 * 100) / 100;
    let blurred = 0;
    if (Number.isInteger(scale)) {
      const image = decodePng(await page.screenshot({clip: box, scale: 'device'}));
      // The outermost game pixels are left out: the screenshot's clip is
      // rounded to device pixels and may cut them.
      for (let y = 1; y < 599; ++y) {
        for (let x = 1; x < 799; ++x) {
          const colour = pixelAt(image, x * scale, y * scale);
          let same = true;
          for (let j = 0; j < scale; ++j) {
            for (let i = 0; i < scale; ++i) same &&= pixelAt(image, x * scale + i, y * scale + j) === colour;
          }
          blurred += !same;
        }
      }
    }
    return {across: scale, down: Math.round(box.height * ratio / 600 * 100) / 100, blurred};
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
    // [window width, height, device pixel ratio, expected scale]
    const cases = [[1000, 760, 1, 1], [1800, 1400, 1, 2], [1000, 760, 2, 2], [1400, 1000, 1.5, 2],
                   [700, 500, 1, 1]];
    for (const [width, height, ratio, expected] of cases) {
      const scale = await scaleAt(browser, server.url, width, height, ratio);
      failures.check(scale.across === expected && scale.down === expected && scale.blurred === 0,
                     `${width} × ${height} at ratio ${ratio}: ${expected} device pixels per game ` +
                     `pixel (got ${scale.across} × ${scale.down}, ${scale.blurred} pixels blurred)`);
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

    // The browser stops animation frames for a page in a background tab.
    const cdp = await game.context.newCDPSession(page);
    const [background] = await Promise.all([
      game.context.waitForEvent('page'),
      cdp.send('Target.createTarget', {url: 'about:blank', newWindow: false, background: false}),
    ]);
    await page.waitForTimeout(300);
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
