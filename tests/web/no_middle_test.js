'use strict';
// A mouse with no middle button, on a page with no touch screen, finishes
// whole games: the result is left by Enter, by Space and by the page's
// Middle button clicked with the left button; other keys, and Enter while a
// page control has the keyboard, leave it up. No middle button event ever
// reaches the page.
// Usage: node no_middle_test.js WEB_BUILD_DIR
const {Failures, openGame, load, waitFrames, click, shot, overlap, within, close, finish} =
    require('./browser.js');

const [folder] = process.argv.slice(2);
const kBlack = 0x000000, kWhite = 0xffffff, kGrey = 0x808080;
const kYes = {x: 280, y: 285};

const showsResult = (image) => image.count(370, 40, 460, 70, kWhite) > 50;
const showsTable = (image) => [0, 1, 2, 3, 4].every(
    (row) => image.count(150, 120 + 80 * row, 800, 160 + 80 * row, kBlack) > 100);
const showsCorrupted = (image) => image.at(10, 10) === kGrey &&
    image.count(200, 300, 600, 320, kBlack) > 100;

// From the field of a new play-through to its result screen.
async function toResult(game, failures, label) {
  await click(game, 600, 500, 'right');
  await click(game, kYes.x, kYes.y);
  await game.page.waitForFunction(() => {
    const data = document.getElementById('game').getContext('2d').getImageData(370, 40, 90, 30).data;
    let white = 0;
    for (let i = 0; i < data.length; i += 4) white += data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
    return white > 50;
  }, null, {timeout: 120000, polling: 500});
  await waitFrames(game, 10);
  failures.check(showsResult(await shot(game)), `${label}: the battle ends on the result screen`);
}

async function main() {
  const failures = new Failures('no-middle');
  const game = await openGame(folder, failures);
  try {
    await load(game);
    const {page} = game;
    await page.evaluate(() => {
      window.middleEvents = 0;
      for (const type of ['mousedown', 'mouseup', 'auxclick']) {
        window.addEventListener(type, (event) => (window.middleEvents += event.button === 1), true);
      }
      window.middlePresses = 0;
      const take = VantrelleWeb.takeButtonChanges.bind(VantrelleWeb);
      VantrelleWeb.takeButtonChanges = () => {
        const changes = take();
        window.middlePresses += (changes & 4) !== 0;
        return changes;
      };
    });
    const middle = page.locator('#how-to-play [data-click="4"]');
    const box = await middle.boundingBox();
    const stripShown = await page.evaluate(() => !document.getElementById('touch-buttons').hidden);
    failures.check(box !== null && within(box, 1000, 760) && !overlap(box, game.box) && !stripShown,
                   `without a touch screen Middle is in the help line, inside the window and clear of ` +
                   `the game (${box && JSON.stringify(box)}, touch buttons ${stripShown ? 'shown' : 'hidden'})`);

    // Enter, with a button of the page focused first (the language already
    // chosen, which does nothing): it keeps the keyboard until the game is
    // clicked.
    await toResult(game, failures, 'game 1');
    await page.keyboard.press('Escape');
    await page.keyboard.press('KeyA');
    await waitFrames(game, 6);
    failures.check(showsResult(await shot(game)), 'Escape and A leave the result up');
    await page.focus('#language-help [aria-pressed="true"]');
    await page.keyboard.press('Enter');
    await waitFrames(game, 6);
    failures.check(showsResult(await shot(game)),
                   'Enter while a button of the page has the keyboard leaves the result up');
    await click(game, 400, 300);
    await page.keyboard.press('Enter');
    await waitFrames(game, 6);
    failures.check(showsCorrupted(await shot(game)),
                   'after a click on the game, Enter leaves it: the corrupted-data message of a first visit');
    await click(game, 400, 300);
    failures.check(showsTable(await shot(game)), 'then the table');
    await click(game, 400, 300);

    await toResult(game, failures, 'game 2');
    await page.keyboard.press('Space');
    await waitFrames(game, 6);
    failures.check(showsTable(await shot(game)), 'Space leaves the result: the table');
    await click(game, 400, 300);

    await toResult(game, failures, 'game 3');
    await middle.click();
    await waitFrames(game, 6);
    failures.check(showsTable(await shot(game)), 'Middle, clicked with the left button, leaves it: the table');
    const counts = await page.evaluate(() => [window.middleEvents, window.middlePresses]);
    failures.check(counts[0] === 0 && counts[1] === 3,
                   `three middle presses, no middle button event (${counts[1]} presses, ${counts[0]} events)`);
  } finally {
    finish(game, failures);
    await close(game);
  }
}

main().catch((error) => {
  console.error(`no-middle: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
