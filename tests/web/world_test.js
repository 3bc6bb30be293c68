'use strict';
// The world table's page in Chromium against a running vantrelle-server,
// for a browser that prefers English: today's battle played in English (a
// short scripted one: no placement, the battle run out), submitted with a
// name, seen in the day's top 100 with the score the server's replay gave,
// its recording marked English, watched in the page to its end (the page's
// stored score.dat untouched, and what to do next offered); then a desktop
// recording uploaded through the same page. Last, the panel beside or under
// the game clear of it at a table of window sizes.
// Usage: node world_test.js WEB_BUILD_DIR SERVER SOURCE_DIR
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {chromium} = require('playwright-core');
const {Failures, waitFrames, moveTo, click, shot, overlap, within, englishScreen, finish} =
    require('./browser.js');

const [folder, serverBinary, sourceDir] = process.argv.slice(2);
const kBattleFrames = 1800;
const kWhite = 0xffffff;
const kYes = {x: 280, y: 285};
const kNo = {x: 460, y: 285};

function startServer(work) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, ['--port', '0', '--site', folder, '--sqlite',
                                       path.join(work, 'world.sqlite')],
                        {stdio: ['ignore', 'pipe', 'inherit']});
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = /serving on (http:\/\/[^ ]+)\/ with/.exec(output);
      if (found) resolve({child, url: found[1], log: () => output});
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${output}`)));
  });
}

// The canvas lands where the page's layout puts it once the table has come
// in and the game has fitted itself again.
async function settle(game) {
  await game.page.waitForFunction(() => window.VantrelleWeb && VantrelleWeb.firstFrameAt > 0 &&
                                      /^Top 100 of/.test(document.getElementById('world-title').textContent),
                                  null, {timeout: 20000});
  await waitFrames(game, 10);
  game.box = await game.page.locator('#game').boundingBox();
}

async function openPage(game, query) {
  await game.page.goto(`${game.url}/${query}`);
  await settle(game);
}

// score.dat as the page keeps it in IndexedDB (emscripten's IDBFS: one
// database per mount, one record per path); null when there is none.
function storedScores(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opened = indexedDB.open('/vantrelle');
    opened.onerror = () => reject(opened.error);
    opened.onsuccess = () => {
      const db = opened.result;
      const read = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/vantrelle/score.dat');
      read.onerror = () => reject(read.error);
      read.onsuccess = () => {
        db.close();
        resolve(read.result ? Array.from(read.result.contents) : null);
      };
    };
  }));
}

async function statusText(game, pattern) {
  await game.page.waitForFunction(
      (source) => new RegExp(source).test(document.getElementById('world-status').textContent),
      pattern.source, {timeout: 30000}).catch(() => {});
  return game.page.locator('#world-status').textContent();
}

// [window width, height, device pixel ratio, a phone (touch, mobile viewport)]
const kLayouts = [[1920, 1080, 1, false], [1450, 760, 1, false], [1280, 720, 1, false],
                  [1000, 760, 1.5, false], [700, 500, 1, false], [844, 390, 3, true],
                  [390, 844, 3, true]];

// The table's panel, the canvas, the help line and the touch buttons laid out
// in a window of this size: whether the panel and the game are inside it
// with nothing of the game's under the panel, and the boxes seen.
async function panelClear(browser, url, width, height, ratio, phone) {
  const context = await browser.newContext({viewport: {width, height}, deviceScaleFactor: ratio,
                                            isMobile: phone, hasTouch: phone, locale: 'en-US'});
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.VantrelleWeb && VantrelleWeb.framesShown > 5 &&
                                     /^Top 100 of/.test(document.getElementById('world-title').textContent),
                               null, {timeout: 20000});
    const panel = await page.locator('#world').boundingBox();
    const game = await page.locator('#game').boundingBox();
    const others = [await page.locator('#how-to-play').boundingBox()];
    if (phone) others.push(await page.locator('#touch-buttons').boundingBox());
    const clear = (box) => box !== null && within(box, width, height) && !overlap(box, panel);
    const where = (box) => (box ? `${box.x},${box.y} ${box.width}×${box.height}` : 'none');
    return {ok: panel !== null && within(panel, width, height) && clear(game) && others.every(clear),
            seen: `panel ${where(panel)}, game ${where(game)}, ${others.map(where).join(', ')}`};
  } finally {
    await context.close();
  }
}

async function main() {
  const failures = new Failures('world');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-world-'));
  const server = await startServer(work);
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: ['--no-sandbox']});
  // The game at one pixel per game pixel, and the table's panel beside it.
  const context = await browser.newContext({viewport: {width: 1450, height: 760}, locale: 'en-US'});
  const page = await context.newPage();
  const errors = [];
  // The refused duplicate and the run sent too early show in the console as
  // failed loads: expected.
  page.on('console', (message) => {
    if (message.type() === 'error' && !/status of (409|400)/.test(message.text())) {
      errors.push(message.text());
    }
  });
  page.on('pageerror', (error) => errors.push(error.message));
  const game = {page, url: server.url, errors, foreign: [], failures};
  try {
    // As fast as it draws: the battle's 1800 frames in a few seconds.
    await openPage(game, '?daily&pace=max');
    failures.check(/Today's battle/.test(await statusText(game, /Today/)),
                   "?daily starts today's battle and says so");
    const dailyArguments = await page.evaluate(() => Module.arguments.join(' '));
    failures.check(dailyArguments === '--language en --daily',
                   `today's battle starts in the chosen language (${dailyArguments})`);

    // No placement: the battle at once, run out, the result left.
    await click(game, 600, 500, 'right');
    await moveTo(game, kNo.x, kNo.y);
    const notEnglish = await englishScreen(page, 'end', path.join(work, 'end.png'), sourceDir);
    failures.check(notEnglish === '', `today's battle asks in English${notEnglish ? ': ' + notEnglish : ''}`);
    await click(game, kYes.x, kYes.y);
    const start = await page.evaluate(() => VantrelleWeb.framesShown);
    await page.waitForFunction((n) => VantrelleWeb.framesShown >= n, start + kBattleFrames + 10,
                               {timeout: 120000});
    const result = await shot(game);
    failures.check(result.count(370, 40, 460, 70, kWhite) > 50, 'the battle ends on the result screen');
    // Sent while the result still shows, the run cannot count yet: the page
    // says what to do.
    await page.fill('#world-name', 'Page Player');
    await page.click('#world-submit');
    const early = await statusText(game, /Not yet|Stored|Refused/);
    failures.check(/^Not yet: .*press Middle on the result screen.*then submit again\.$/.test(early),
                   `sent from the result screen, the page says what to do: "${early}"`);
    await click(game, 400, 300, 'middle');
    await waitFrames(game, 10);

    await page.fill('#world-name', 'Page Player');
    await page.click('#world-submit');
    const stored = await statusText(game, /Stored|Refused/);
    const scored = /scored (\d+) on (\S+) \((\d+) enemies slain, (\d+) money\)/.exec(stored);
    failures.check(scored !== null, `the run is stored: "${stored}"`);
    if (scored) {
      failures.check(Number(scored[1]) === Number(scored[3]) * 100 + Number(scored[4]),
                     'the score is kills × 100 + money of the replay');
    }
    await page.waitForSelector('#world-runs a', {timeout: 10000}).catch(() => {});
    const rows = await page.locator('#world-runs tr').allTextContents();
    failures.check(rows.some((row) => row.includes('Page Player') && scored && row.includes(scored[1])),
                   `the day's top 100 shows the run: ${JSON.stringify(rows)}`);
    // Watched elsewhere, the run shows the texts it was played with.
    const watchLink = await page.locator('#world-runs a').first().getAttribute('href');
    const runId = /watch=(\d+)/.exec(watchLink || '');
    const header = runId ? (await (await fetch(`${server.url}/api/runs/${runId[1]}/recording`)).text())
        .split('\n')[0] : '';
    failures.check(/ language en$/.test(header), `the stored run says it was played in English: "${header}"`);

    // Past the damaged-data message the table is stored, under the score
    // lock: today's recording must still be there to send.
    await click(game, 400, 300);
    await waitFrames(game, 30);
    await page.click('#world-submit');
    const again = await statusText(game, /Refused/);
    failures.check(/submitted already/.test(again),
                   `after the table the run can still be sent (the server has it already): "${again}"`);

    // The run's own row, stored as it was played: watching must leave it so.
    const scoresBefore = await storedScores(page);
    failures.check(scoresBefore !== null && scoresBefore.length === 60 &&
                   scoresBefore.some((byte) => byte !== 0),
                   `the page stored the played run's score.dat (${JSON.stringify(scoresBefore)})`);

    // Watch it: the page plays the run again, the real mouse ignored; the
    // recorded right click and yes start the battle by themselves.
    await page.click('#world-runs a');
    await settle(game);
    failures.check(/\?watch=\d+$/.test(page.url()) &&
                   /Watching run/.test(await statusText(game, /Watching/)),
                   'the watch link opens the run in the page');
    const watchArguments = await page.evaluate(() => Module.arguments.join(' '));
    failures.check(watchArguments === '--language en --watch /watch.rec',
                   `the run is watched in the chosen language (${watchArguments})`);
    // The recording reached the battle by frame `start`, counted as fast as
    // the page drew; so it is watched as fast. A fresh page counts its frames
    // from 0.
    await page.goto(`${page.url()}&pace=max`);
    await settle(game);
    await page.waitForFunction((n) => VantrelleWeb.framesShown >= n, start + 60, {timeout: 30000});
    const watched = await shot(game);
    // The kills read-out shows in the battle only, not in the placement.
    failures.check(watched.count(0, 40, 300, 70, kWhite) > 100,
                   'the watched run reaches its battle with no input given');
    // It was sent from the table screen, so it ends there, its score ranked
    // in this player's table as it would stand (it ties the stored row and
    // would enter below it) but not stored.
    const endedShown = await page.waitForSelector('#world-ended', {state: 'visible', timeout: 60000})
        .then(() => true, () => false);
    const ending = await page.locator('#world-status').textContent();
    failures.check(endedShown && /^Run \d+ has ended\. Your high scores were not changed\.$/.test(ending),
                   `the page says the watched run has ended: "${ending}"`);
    const offers = await page.locator('#world-ended a').evaluateAll(
        (links) => links.map((link) => `${link.textContent} ${link.getAttribute('href')}`));
    const small = await page.locator('#world-ended a').evaluateAll((links) => links
        .map((link) => link.getBoundingClientRect()).filter((box) => box.width < 44 || box.height < 44)
        .map((box) => `${box.width}×${box.height}`));
    failures.check(small.length === 0, `the offers are touch targets of 44 × 44 or more (${small})`);
    failures.check(runId !== null &&
                   JSON.stringify(offers) === JSON.stringify([`Watch again ?watch=${runId[1]}`, 'Play ./']),
                   `the end offers to watch again or play: ${JSON.stringify(offers)}`);
    // A store the game made would be on its way to IndexedDB: wait for it.
    await page.evaluate(() => VantrelleWeb.unlockScores());
    const scoresAfter = await storedScores(page);
    failures.check(JSON.stringify(scoresAfter) === JSON.stringify(scoresBefore),
                   `watching left the stored score.dat as it was (${JSON.stringify(scoresAfter)})`);

    // A desktop recording of today's battle, uploaded.
    const today = await (await fetch(`${server.url}/api/today`)).json();
    const recording = `# vantrelle-recording 1 seed ${today.seed}\n` +
        fs.readFileSync(path.join(sourceDir, 'tests/golden/playthrough.script'), 'utf8');
    const file = path.join(work, 'desktop.rec');
    fs.writeFileSync(file, recording);
    await openPage(game, '');
    await page.fill('#world-name', 'Desk Top');
    await page.setInputFiles('#world-file', file);
    await page.click('#world-upload');
    const uploaded = await statusText(game, /Stored|Refused/);
    failures.check(/^Stored: Desk Top scored \d+/.test(uploaded), `the upload is stored: "${uploaded}"`);
    await page.click('#world-upload');
    failures.check(/Refused: this run has been submitted already/.test(
                       await statusText(game, /Refused/)), 'the same file again is refused');
    const top = await (await fetch(`${server.url}/api/top`)).json();
    failures.check(top.runs.length === 2, `the server holds the two runs (${top.runs.length})`);

    for (const [width, height, ratio, phone] of kLayouts) {
      const layout = await panelClear(browser, server.url, width, height, ratio, phone);
      failures.check(layout.ok, `${width} × ${height} at ratio ${ratio}${phone ? ' (a phone)' : ''}: ` +
                     `the game, its help line and its buttons inside the window, none under the ` +
                     `table (${layout.seen})`);
    }
  } finally {
    finish(game, failures);
    await context.close();
    await browser.close();
    server.child.kill();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`world: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
