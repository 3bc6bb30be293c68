'use strict';
// The world table's page in Chromium against a running vantrelle-server:
// today's battle played (a short scripted one: no placement, the battle run
// out), submitted with a name, seen in the day's top 100 with the score the
// server's replay gave, watched in the page; then a desktop recording
// uploaded through the same page.
// Usage: node world_test.js WEB_BUILD_DIR SERVER SOURCE_DIR
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {chromium} = require('playwright-core');
const {Failures, waitFrames, click, shot, finish} = require('./browser.js');

const [folder, serverBinary, sourceDir] = process.argv.slice(2);
const kBattleFrames = 1800;
const kWhite = 0xffffff;
const kYes = {x: 280, y: 285};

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

async function statusText(game, pattern) {
  await game.page.waitForFunction(
      (source) => new RegExp(source).test(document.getElementById('world-status').textContent),
      pattern.source, {timeout: 30000}).catch(() => {});
  return game.page.locator('#world-status').textContent();
}

async function main() {
  const failures = new Failures('world');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-world-'));
  const server = await startServer(work);
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: ['--no-sandbox']});
  // The game at one pixel per game pixel, and the table's panel beside it.
  const context = await browser.newContext({viewport: {width: 1450, height: 760}});
  const page = await context.newPage();
  const errors = [];
  // The refused duplicate shows in the console as a failed load: expected.
  page.on('console', (message) => {
    if (message.type() === 'error' && !/status of 409/.test(message.text())) {
      errors.push(message.text());
    }
  });
  page.on('pageerror', (error) => errors.push(error.message));
  const game = {page, url: server.url, errors, foreign: [], failures};
  try {
    await openPage(game, '?daily');
    failures.check(/Today's battle/.test(await statusText(game, /Today/)),
                   "?daily starts today's battle and says so");

    // No placement: the battle at once, run out, the result left.
    await click(game, 600, 500, 'right');
    await click(game, kYes.x, kYes.y);
    const start = await page.evaluate(() => VantrelleWeb.framesShown);
    await page.waitForFunction((n) => VantrelleWeb.framesShown >= n, start + kBattleFrames + 10,
                               {timeout: 120000});
    const result = await shot(game);
    failures.check(result.count(370, 40, 460, 70, kWhite) > 50, 'the battle ends on the result screen');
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

    // Watch it: the page plays the run again, the real mouse ignored; the
    // recorded right click and yes start the battle by themselves.
    await page.click('#world-runs a');
    await settle(game);
    failures.check(/\?watch=\d+$/.test(page.url()) &&
                   /Watching run/.test(await statusText(game, /Watching/)),
                   'the watch link opens the run in the page');
    // The recording reached the battle by frame `start`; a fresh page counts
    // its frames from 0.
    await page.waitForFunction((n) => VantrelleWeb.framesShown >= n, start + 60, {timeout: 30000});
    const watched = await shot(game);
    // The kills read-out shows in the battle only, not in the placement.
    failures.check(watched.count(0, 40, 300, 70, kWhite) > 100,
                   'the watched run reaches its battle with no input given');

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
