'use strict';
// Two tabs of the game, both opened on an empty table: the first plays to
// its table and stores its row; the second, whose copy of score.dat is still
// the empty one it loaded, plays to its table after. It must keep the first
// tab's row, on its screen and in what a reload shows.
// Usage: node two_tabs_test.js WEB_BUILD_DIR
const {Failures, openGame, load, frames, waitFrames, click, shot, close, finish} =
    require('./browser.js');

const [folder] = process.argv.slice(2);
const kBattleFrames = 1800;
const kBlack = 0x000000;
const kYes = {x: 280, y: 285};

// One row of the high-score table as a string of its pixels.
function tableRow(image, row) {
  const top = 120 + 80 * row;
  let text = '';
  for (let y = top; y < top + 40; ++y) {
    for (let x = 150; x < 800; ++x) text += image.at(x, y) === kBlack ? '#' : '.';
  }
  return text;
}

// Buys nothing: the row is 0 kills and 5000 money, the same in both tabs.
async function playToTheTable(tab, firstVisit) {
  await tab.page.bringToFront();
  await click(tab, 600, 500, 'right');
  await click(tab, kYes.x, kYes.y);
  const start = await frames(tab);
  await tab.page.waitForFunction((n) => VantrelleWeb.framesShown >= n, start + kBattleFrames + 10,
                                 {timeout: 120000});
  await click(tab, 400, 300, 'middle');  // the result screen
  if (firstVisit) await click(tab, 400, 300);  // the corrupted-data message
  return shot(tab);
}

async function main() {
  const failures = new Failures('two tabs');
  const first = await openGame(folder, failures);
  const second = {...first, page: await first.context.newPage()};
  try {
    // As fast as they draw: the battles' 1800 frames in a few seconds.
    await load(first, {pace: 'max'});
    await load(second, {pace: 'max'});
    const firstTable = await playToTheTable(first, true);
    const row = tableRow(firstTable, 0);
    failures.check(tableRow(firstTable, 1) !== row, 'the first tab stores one row');
    await waitFrames(first, 30);
    const secondTable = await playToTheTable(second, true);
    failures.check(tableRow(secondTable, 0) === row && tableRow(secondTable, 1) === row &&
                   tableRow(secondTable, 2) !== row,
                   'the second tab shows both rows: the first tab\'s was kept');
    await waitFrames(second, 30);
    await first.page.reload();
    await first.page.waitForFunction(() => VantrelleWeb.firstFrameAt > 0, null, {timeout: 20000});
    const reloaded = await playToTheTable(first, false);
    failures.check(tableRow(reloaded, 0) === row && tableRow(reloaded, 1) === row &&
                   tableRow(reloaded, 2) === row,
                   'a reload finds both rows stored and adds a third');
  } finally {
    finish(first, failures);
    await close(first);
  }
}

main().catch((error) => {
  console.error(`two tabs: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
