'use strict';
// What the browser tests share: Chromium with the page served from
// 127.0.0.1, a watch on the console and on every request, the mouse in game
// pixels, frame counts and screenshots of the canvas read as pixels.
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {chromium} = require('playwright-core');
const {serve} = require('./serve.js');
const {decodePng, pixelAt} = require('./png.js');

// Big enough for the canvas at one device pixel per game pixel.
const kViewport = {width: 1000, height: 760};
// Frames a button is held and then left up: a per-frame poll must see both.
const kHoldFrames = 3;

class Failures {
  constructor(name) {
    this.name = name;
    this.list = [];
  }
  check(ok, what) {
    if (!ok) this.list.push(what);
    console.log(`${this.name}: ${ok ? 'ok  ' : 'FAIL'} ${what}`);
    return ok;
  }
}

// contextOptions: Playwright's, for another screen (a phone's size, ratio
// and touch); the default is the desktop viewport above. The page follows
// the browser's languages on a first visit: unless asked otherwise, the
// tests see the Japanese game.
async function openGame(folder, failures,
                        {persistent = null, contextOptions = null, locale = 'ja-JP'} = {}) {
  const server = await serve(folder);
  const options = {executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                   args: ['--no-sandbox']};
  let browser = null, context;
  if (persistent) {
    context = await chromium.launchPersistentContext(
        persistent, {...options, locale, ...(contextOptions || {viewport: kViewport})});
  } else {
    browser = await chromium.launch(options);
    context = await browser.newContext({locale, ...(contextOptions || {viewport: kViewport})});
  }
  const errors = [];
  const foreign = [];
  const watch = (page) => {
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.protocol !== 'data:' && url.protocol !== 'about:' && url.origin !== new URL(server.url).origin) {
        foreign.push(request.url());
      }
    });
  };
  // A persistent context comes with its first page already open.
  context.pages().forEach(watch);
  context.on('page', watch);
  // Nothing may leave the machine even if the page tried.
  await context.route((url) => !url.href.startsWith(server.url) && !url.href.startsWith('data:'),
                      (route) => route.abort());
  const page = context.pages()[0] || await context.newPage();
  return {server, browser, context, page, errors, foreign, failures};
}

// pace: the page's test clock (?pace=max: frames as fast as they are drawn);
// unset, the display's.
async function load(game, {pace = null} = {}) {
  const {page} = game;
  const started = Date.now();
  await page.goto(pace ? new URL(`?pace=${pace}`, game.server.url).href : game.server.url);
  await page.waitForFunction(() => window.VantrelleWeb && VantrelleWeb.firstFrameAt > 0, null,
                             {timeout: 20000});
  const firstFrame = await page.evaluate(() => VantrelleWeb.firstFrameAt);
  game.box = await page.locator('#game').boundingBox();
  return {firstFrame, wall: Date.now() - started};
}

async function frames(game) {
  return game.page.evaluate(() => VantrelleWeb.framesShown);
}

async function waitFrames(game, count) {
  const until = (await frames(game)) + count;
  await game.page.waitForFunction((n) => VantrelleWeb.framesShown >= n, until, {timeout: 60000});
}

async function moveTo(game, x, y) {
  await game.page.mouse.move(game.box.x + x + 0.5, game.box.y + y + 0.5);
  await waitFrames(game, kHoldFrames);
}

// A press the game's once-a-frame poll sees as one click.
async function click(game, x, y, button = 'left') {
  await moveTo(game, x, y);
  await game.page.mouse.down({button});
  await waitFrames(game, kHoldFrames);
  await game.page.mouse.up({button});
  await waitFrames(game, kHoldFrames);
}

async function shot(game) {
  const bytes = await game.page.locator('#game').screenshot();
  const image = decodePng(bytes);
  image.at = (x, y) => pixelAt(image, x, y);
  // Pixels of the box [left, right) × [top, bottom) with exactly this colour.
  image.count = (left, top, right, bottom, rgb) => {
    let n = 0;
    for (let y = top; y < bottom; ++y) {
      for (let x = left; x < right; ++x) n += pixelAt(image, x, y) === rgb;
    }
    return n;
  };
  return image;
}

// Whether two boxes (Playwright's, in CSS pixels) share any area.
function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether a box lies wholly inside a viewport of this size.
function within(box, width, height) {
  return box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height;
}

// Saves the canvas to `file` and asks the checker the real window's tests
// use whether it shows the English `screen`: '' if it does, else why not.
async function englishScreen(page, screen, file, sourceDir) {
  fs.writeFileSync(file, await page.locator('#game').screenshot());
  try {
    execFileSync('/usr/bin/python3', [path.join(sourceDir, 'tests/e2e/english_screens.py'), 'check',
                                      screen, file, sourceDir], {stdio: ['ignore', 'ignore', 'pipe']});
    return '';
  } catch (error) {
    return String(error.stderr).trim();
  }
}

async function close(game) {
  await game.context.close();
  if (game.browser) await game.browser.close();
  await game.server.close();
}

// Ends the run: the console and the network are checked last.
function finish(game, failures) {
  failures.check(game.errors.length === 0,
                 `the console shows no error${game.errors.length ? ': ' + game.errors.join(' | ') : ''}`);
  failures.check(game.foreign.length === 0,
                 `no request to any other host${game.foreign.length ? ': ' + game.foreign.join(' ') : ''}`);
  if (failures.list.length) {
    console.log(`${failures.name}: FAIL (${failures.list.length} failed)`);
    process.exitCode = 1;
  } else {
    console.log(`${failures.name}: ok`);
  }
}

module.exports = {Failures, openGame, load, frames, waitFrames, moveTo, click, shot, overlap, within,
                  englishScreen, close, finish};
