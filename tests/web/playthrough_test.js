'use strict';
// A whole play-through in Chromium, checked on screenshots of the canvas:
// placement, yes, build choice, notice, battle, result, the corrupted-data
// message of a first visit and the table; then a reload must show the
// stored table. Prints the page's timings and frame figures as it goes.
// Usage: node playthrough_test.js WEB_BUILD_DIR SOURCE_DIR
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {decodePng, pixelAt} = require('./png.js');
const {Failures, openGame, load, frames, waitFrames, moveTo, click, shot, close, finish} =
    require('./browser.js');

const [folder, sourceDir] = process.argv.slice(2);
const kBattleFrames = 1800;
const kGrey = 0x808080, kBlack = 0x000000, kWhite = 0xffffff, kHighlight = 0x960000;
const kClick = {x: 400, y: 470};
const kYes = {x: 280, y: 285};

// Every ground cell of the field below the read-outs is one of the three
// ground tiles, pixel for pixel: the colours arrive unchanged.
function groundCells(image, seed) {
  let matching = 0, total = 0;
  for (let row = 1; row * 64 < 600; ++row) {
    for (let column = 0; column * 64 < 800; ++column) {
      ++total;
      const tileMatches = (tile) => {
        for (let y = row * 64; y < Math.min(600, row * 64 + 64); ++y) {
          for (let x = column * 64; x < Math.min(800, column * 64 + 64); ++x) {
            if (image.at(x, y) !== pixelAt(seed, tile * 64 + x - column * 64, y - row * 64)) {
              return false;
            }
          }
        }
        return true;
      };
      matching += [0, 1, 2].some(tileMatches);
    }
  }
  return {matching, total};
}

// The filled circle's own pixels are black and the ring just outside it is not.
function circleAt(image, cx, cy, radius) {
  let wrong = 0;
  for (let dy = -radius - 2; dy <= radius + 2; ++dy) {
    for (let dx = -radius - 2; dx <= radius + 2; ++dx) {
      const inside = Math.abs(dy) <= radius &&
                     Math.abs(dx) <= Math.floor(Math.sqrt(radius * radius - dy * dy));
      const farOutside = dx * dx + dy * dy >= (radius + 1) * (radius + 1);
      const black = image.at(cx + dx, cy + dy) === kBlack;
      if ((inside && !black) || (farOutside && black)) ++wrong;
    }
  }
  return wrong;
}

// One row of the high-score table as a string of its pixels.
function tableRow(image, row) {
  const top = 120 + 80 * row;
  let text = '';
  for (let y = top; y < top + 40; ++y) {
    for (let x = 150; x < 800; ++x) text += image.at(x, y) === kBlack ? '#' : '.';
  }
  return text;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

async function battle(game, failures, measure) {
  await click(game, 600, 500, 'right');
  let image = await shot(game);
  failures.check(image.count(130, 200, 800, 240, kBlack) > 300,
                 'a right click opens the end-of-placement question');
  await click(game, kYes.x, kYes.y);
  const start = await frames(game);
  const cdp = await game.context.newCDPSession(game.page);
  await cdp.send('Performance.enable');
  const before = await cdp.send('Performance.getMetrics');
  const wallBefore = Date.now();
  await waitFrames(game, 60);
  image = await shot(game);
  failures.check(image.count(0, 0, 250, 30, kWhite) > 100 &&
                 image.count(0, 40, 300, 70, kWhite) > 100,
                 'the battle shows its money and kill read-outs');
  await game.page.waitForFunction((n) => VantrelleWeb.framesShown >= n, start + kBattleFrames + 10,
                                  {timeout: 120000});
  if (measure) {
    const after = await cdp.send('Performance.getMetrics');
    const metric = (set, name) => set.metrics.find((m) => m.name === name).value;
    const busy = metric(after, 'TaskDuration') - metric(before, 'TaskDuration');
    const wall = (Date.now() - wallBefore) / 1000;
    const times = await game.page.evaluate((n) => VantrelleWeb.frameTimes.slice(-n), kBattleFrames);
    const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    const mean = intervals.reduce((a, b) => a + b, 0) / intervals.length;
    console.log(`figures: battle frames ${intervals.length + 1}, interval mean ${mean.toFixed(2)} ms, ` +
                `p50 ${percentile(intervals, 0.5).toFixed(2)} ms, p99 ${percentile(intervals, 0.99).toFixed(2)} ms, ` +
                `max ${intervals[intervals.length - 1].toFixed(2)} ms, ${(1000 / mean).toFixed(1)} fps; ` +
                `renderer main thread busy ${(100 * busy / wall).toFixed(1)} % of ${wall.toFixed(1)} s`);
  }
  await cdp.detach();
  image = await shot(game);
  failures.check(image.count(370, 40, 460, 70, kWhite) > 50 &&
                 image.count(340, 80, 500, 110, kWhite) > 100 &&
                 image.count(340, 120, 560, 150, kWhite) > 100,
                 'after 1800 frames the result screen shows SCORE, the money and the kills');
  await click(game, 400, 300, 'middle');
}

async function main() {
  const failures = new Failures('playthrough');
  const seed = decodePng(fs.readFileSync(path.join(sourceDir, 'Media/Graphic/Seed.png')));
  const select = decodePng(fs.readFileSync(path.join(sourceDir, 'Media/Graphic/Select.png')));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-profile-'));
  const game = await openGame(folder, failures, {persistent: profile});
  try {
    const {firstFrame} = await load(game);
    console.log(`figures: first frame ${firstFrame.toFixed(0)} ms after navigation`);
    // The texts come from the page's own subset (renamed from the original
    // font), not from whatever the browser falls back to.
    const loadedFaces = await game.page.evaluate(() => [...document.fonts].filter(
        (face) => face.family.replace(/"/g, '') === 'VantrelleGothic' && face.status === 'loaded').length);
    failures.check(loadedFaces === 1, `the font subset VantrelleGothic is loaded (${loadedFaces} faces)`);
    const size = await game.page.evaluate(() => {
      const canvas = document.getElementById('game');
      return [canvas.width, canvas.height, document.title];
    });
    failures.check(size[0] === 800 && size[1] === 600 && game.box.width === 800 &&
                   game.box.height === 600, `the canvas is 800 × 600 (${size[0]} × ${size[1]})`);
    failures.check(size[2] === 'Vantrelle', 'the page is titled Vantrelle');

    let image = await shot(game);
    const cells = groundCells(image, seed);
    failures.check(cells.matching >= cells.total - 4 && image.count(0, 0, 800, 600, kGrey) === 0,
                   `the placement field is ground tiles, exact (${cells.matching} of ${cells.total} cells)`);

    await click(game, kClick.x, kClick.y);
    image = await shot(game);
    failures.check(circleAt(image, kClick.x, kClick.y, 10) === 0,
                   'a left click opens the question with the circle at the click point');
    failures.check(image.count(240, 270, 330, 310, kBlack) > 100 &&
                   image.count(240, 270, 330, 310, kHighlight) === 0, 'はい is black away from it');
    await moveTo(game, kYes.x, kYes.y);
    image = await shot(game);
    failures.check(image.count(240, 270, 330, 310, kHighlight) > 100 &&
                   image.count(240, 270, 330, 310, kBlack) === 0, 'はい turns red under the mouse');

    await click(game, kYes.x, kYes.y);
    image = await shot(game);
    let differing = 0;
    for (let y = 0; y < 600; ++y) {
      for (let x = 0; x < 800; ++x) differing += image.at(x, y) !== pixelAt(select, x, y);
    }
    failures.check(differing === 0, `yes shows the build-choice picture, exact (${differing} pixels differ)`);

    await click(game, 130, 100);
    image = await shot(game);
    failures.check(image.count(90, 200, 800, 240, kBlack) > 300,
                   'choosing the first tower shows the built notice');
    await click(game, 600, 500, 'right');

    await battle(game, failures, true);
    image = await shot(game);
    failures.check(image.count(200, 300, 600, 320, kBlack) > 100 && image.at(10, 10) === kGrey &&
                   image.count(0, 0, 800, 600, kGrey) > 470000,
                   'a first visit shows the corrupted-data message on grey');
    await click(game, 400, 300);
    image = await shot(game);
    const rows = [0, 1, 2, 3, 4].map((row) => image.count(150, 120 + 80 * row, 800, 160 + 80 * row, kBlack));
    failures.check(rows.every((n) => n > 100) && image.count(80, 530, 800, 570, kBlack) > 300,
                   'then the table of five rows with the new-score message');
    const stored = tableRow(image, 0);
    await click(game, 400, 300);
    // The table is written before it is shown; give IndexedDB a moment.
    await waitFrames(game, 30);

    // Loaded again, now as fast as it draws: the first battle's figures are
    // the display's pace, the second's frames need not be.
    await load(game, {pace: 'max'});
    await battle(game, failures, false);
    image = await shot(game);
    failures.check(tableRow(image, 0) === stored || tableRow(image, 1) === stored,
                   'after a reload the table holds the stored score (no corrupted-data message)');
  } finally {
    finish(game, failures);
    await close(game);
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`playthrough: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
