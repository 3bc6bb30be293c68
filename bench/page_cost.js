'use strict';
// What the page costs against the Linux game, measured in the same run: the
// first frame after navigation, then 10 s of battle in both at once, the
// page's main thread busy share (CDP TaskDuration) and frame intervals, and
// the Linux game's CPU share (from /proc) watching a recording into battle on
// a private X server; then the floors: what the same browser spends on a
// canvas of the game's size that merely changes every frame, or takes as
// many small draws as a frame of the battle, and two floors
// for the first frame: a bare page's, and the page's with the module loaded
// but the game not started. Prints figures; asserts nothing.
// A page is loaded from a tab that has settled: a new headless window spends
// its first half second or so loading the browser's own pages (the address
// bar's popup and its scripts, some hundred files), which on two cores holds
// back any page loaded meanwhile. A player's tab is long past that when the
// address is entered. The first frame of a window opened and loaded at once
// is printed as well.
// Usage: NODE_PATH=build-web/test-node/node_modules \
//        node bench/page_cost.js build-web/site LINUX_GAME [ROUNDS]
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('../tests/web/serve.js');

const args = process.argv.slice(2);
// --profile: also where the page's main thread spends the battle, by function.
const profile = args.includes('--profile');
const [folder, game, roundsArg] = args.filter((a) => a !== '--profile');
const kSeconds = 10;
const rounds = Number(roundsArg || 3);
const root = path.resolve(__dirname, '..');

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

function ticks(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Measured here: after 2 s a new window loads nothing more of its own.
const kSettleMs = 2000;

// A new window of the size every figure here is taken at.
async function newWindow(browser) {
  const context = await browser.newContext({viewport: {width: 1000, height: 760}});
  return {context, page: await context.newPage()};
}

// A new window whose page has settled on a blank document.
async function settledPage(browser) {
  const {context, page} = await newWindow(browser);
  await page.goto('about:blank');
  await sleep(kSettleMs);
  return {context, page};
}

async function firstFrameOf(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.VantrelleWeb && VantrelleWeb.firstFrameAt > 0, null,
                             {timeout: 30000});
  return page.evaluate(() => VantrelleWeb.firstFrameAt);
}

// The first frame of a window opened and loaded at once, as the figures
// before the settling were taken.
async function unsettledFirstFrame(browser, url) {
  const {context, page} = await newWindow(browser);
  const firstFrame = await firstFrameOf(page, url);
  await context.close();
  return firstFrame;
}

// A private X server for the Linux game.
async function startXvfb() {
  const display = ':' + (90 + Math.floor(Math.random() * 100));
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1024x768x24', '-noreset', '-nolisten', 'tcp'],
                     {stdio: 'ignore'});
  await sleep(1000);
  return {xvfb, display};
}

// The Linux game watching a recording that goes into the battle at once.
function startLinuxGame(work, display) {
  const recording = path.join(work, 'battle.rec');
  if (!fs.existsSync(recording)) {
    fs.symlinkSync(path.join(root, 'Media'), path.join(work, 'Media'));
    fs.writeFileSync(recording, ['# vantrelle-recording 1 seed 7', '0 600 500 20', '2 600 500 3',
                                 '0 280 285 10', '1 280 285 3', '0 280 285 3000', ''].join('\n'));
  }
  return spawn(path.resolve(game), ['--watch', recording],
               {cwd: work, env: {...process.env, DISPLAY: display}, stdio: 'ignore'});
}

async function pageRound(browser, url, work, display) {
  const {context, page} = await settledPage(browser);
  const firstFrame = await firstFrameOf(page, url);
  const box = await page.locator('#game').boundingBox();
  const frames = () => page.evaluate(() => VantrelleWeb.framesShown);
  const waitFrames = async (n) => {
    const until = (await frames()) + n;
    await page.waitForFunction((m) => VantrelleWeb.framesShown >= m, until, {timeout: 60000});
  };
  const click = async (x, y, button) => {
    await page.mouse.move(box.x + x, box.y + y);
    await waitFrames(3);
    await page.mouse.down({button});
    await waitFrames(3);
    await page.mouse.up({button});
    await waitFrames(3);
  };
  await click(600, 500, 'right');
  await click(280, 285, 'left');
  // The Linux game starts its battle meanwhile (start-up and 36 frames).
  const linux = startLinuxGame(work, display);
  await sleep(3000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = (set, name) => set.metrics.find((m) => m.name === name).value;
  const before = await cdp.send('Performance.getMetrics');
  if (profile) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
  }
  const linuxBefore = ticks(linux.pid);
  const started = Date.now();
  const firstIndex = await page.evaluate(() => VantrelleWeb.frameTimes.length);
  await sleep(kSeconds * 1000);
  const after = await cdp.send('Performance.getMetrics');
  const linuxAfter = ticks(linux.pid);
  let top = [];
  if (profile) {
    const {profile: p} = await cdp.send('Profiler.stop');
    const self = new Map();
    const dt = new Map();
    p.samples.forEach((id, i) => dt.set(id, (dt.get(id) || 0) + (p.timeDeltas[i] || 0)));
    let total = 0;
    for (const node of p.nodes) {
      const name = `${node.callFrame.functionName || '(anonymous)'} ${path.basename(node.callFrame.url)}`;
      const time = dt.get(node.id) || 0;
      total += time;
      self.set(name, (self.get(name) || 0) + time);
    }
    top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 15)
        .map(([name, time]) => `${(100 * time / total).toFixed(1)} % ${name}`);
  }
  const wall = (Date.now() - started) / 1000;
  const times = await page.evaluate((i) => VantrelleWeb.frameTimes.slice(i), firstIndex);
  const intervals = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  await context.close();
  linux.kill();
  const hz = 100;  // the kernel's clock ticks per second in /proc (USER_HZ)
  return {
    firstFrame,
    page: 100 * (metric(after, 'TaskDuration') - metric(before, 'TaskDuration')) / wall,
    thread: 100 * (metric(after, 'ThreadTime') - metric(before, 'ThreadTime')) / wall,
    top,
    linux: 100 * (linuxAfter - linuxBefore) / hz / wall,
    p50: percentile(intervals, 0.5),
    p99: percentile(intervals, 0.99),
    frames: times.length,
  };
}

// What this browser spends on any page that changes a canvas of the game's
// size every frame: one fill per frame and nothing else, as a floor for the
// page's figure, measured over the same seconds and on the same machine.
const kFloorPage = 'data:text/html,' + encodeURIComponent(
    '<!doctype html><body style="margin:0"><canvas width="800" height="600"></canvas><script>' +
    'const c = document.querySelector("canvas").getContext("2d", {alpha: false}); let n = 0;' +
    'function f() { c.fillStyle = n++ % 2 ? "#202020" : "#303030"; c.fillRect(0, 0, 800, 600);' +
    ' requestAnimationFrame(f); } requestAnimationFrame(f);</script>');

// The same with as many small draws from another canvas per frame as a
// frame of the battle makes (some 22: the field put back where sprites were,
// then the sprites and the read-outs).
const kDrawsFloorPage = 'data:text/html,' + encodeURIComponent(
    '<!doctype html><body style="margin:0"><canvas width="800" height="600"></canvas><script>' +
    'const c = document.querySelector("canvas").getContext("2d", {alpha: false}); let n = 0;' +
    'const s = document.createElement("canvas"); s.width = 48; s.height = 64;' +
    'const sc = s.getContext("2d"); sc.fillStyle = "#884422"; sc.fillRect(0, 0, 48, 64);' +
    'function f() { ++n; for (let i = 0; i < 22; ++i) c.drawImage(s, 50 + i * 30 + n % 7,' +
    ' 200 + (i % 3) * 70); requestAnimationFrame(f); } requestAnimationFrame(f);</script>');

async function floorRound(browser, url) {
  const {context, page} = await newWindow(browser);
  await page.goto(url);
  await sleep(2000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = (set, name) => set.metrics.find((m) => m.name === name).value;
  const before = await cdp.send('Performance.getMetrics');
  const started = Date.now();
  await sleep(kSeconds * 1000);
  const after = await cdp.send('Performance.getMetrics');
  const wall = (Date.now() - started) / 1000;
  await context.close();
  return {
    page: 100 * (metric(after, 'TaskDuration') - metric(before, 'TaskDuration')) / wall,
    thread: 100 * (metric(after, 'ThreadTime') - metric(before, 'ThreadTime')) / wall,
  };
}

// The first frame of a page that draws at once, and of the game's page with
// everything loaded and compiled but the game not started: what the browser
// and the module cost before the game does anything.
const kBarePage = 'data:text/html,' + encodeURIComponent(
    '<!doctype html><body style="margin:0"><canvas width="800" height="600"></canvas><script>' +
    'const c = document.querySelector("canvas").getContext("2d", {alpha: false}); let n = 0;' +
    'function f() { c.fillRect(n, 0, 10, 10); if (++n === 2) window.firstFrameAt = performance.now();' +
    ' else requestAnimationFrame(f); } requestAnimationFrame(f);</script>');

async function firstFrameFloors(browser, url) {
  const {context, page: bare} = await settledPage(browser);
  await bare.goto(kBarePage);
  await bare.waitForFunction(() => window.firstFrameAt > 0);
  const barePage = await bare.evaluate(() => window.firstFrameAt);
  await context.close();
  const {context: moduleContext, page} = await settledPage(browser);
  // The second animation frame after the runtime is up, as the game counts.
  await page.addInitScript(() => {
    window.Module = {noInitialRun: true, onRuntimeInitialized() {
      let n = 0;
      const shown = () => {
        if (++n === 2) window.firstFrameAt = performance.now(); else requestAnimationFrame(shown);
      };
      requestAnimationFrame(shown);
    }};
  });
  await page.goto(url);
  await page.waitForFunction(() => window.firstFrameAt > 0, null, {timeout: 30000});
  const moduleOnly = await page.evaluate(() => window.firstFrameAt);
  await moduleContext.close();
  return {barePage, moduleOnly};
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-cost-'));
  const server = await serve(folder);
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                         args: ['--no-sandbox']});
  const {xvfb, display} = await startXvfb();
  try {
    console.log(`load average before: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    const bare = [], moduleOnly = [], firstFrames = [], unsettled = [], linuxShares = [];
    for (let round = 1; round <= rounds; ++round) {
      const floors = await firstFrameFloors(browser, server.url);
      bare.push(floors.barePage);
      moduleOnly.push(floors.moduleOnly);
      unsettled.push(await unsettledFirstFrame(browser, server.url));
      const r = await pageRound(browser, server.url, work, display);
      firstFrames.push(r.firstFrame);
      linuxShares.push(r.linux);
      console.log(`round ${round}: first frame ${r.firstFrame.toFixed(0)} ms; over ${kSeconds} s of ` +
                  `battle: page main thread tasks ${r.page.toFixed(1)} % (CPU ${r.thread.toFixed(1)} %), ` +
                  `Linux game ${r.linux.toFixed(1)} % (${(r.page / r.linux).toFixed(2)}x, CPU ` +
                  `${(r.thread / r.linux).toFixed(2)}x); page frames ${r.frames}, interval p50 ` +
                  `${r.p50.toFixed(2)} ms, p99 ${r.p99.toFixed(2)} ms`);
      if (r.top.length) console.log('  ' + r.top.join('\n  '));
    }
    const middle = (values) => percentile([...values].sort((a, b) => a - b), 0.5);
    const median = (values) => middle(values).toFixed(0);
    console.log(`first frame (medians of ${rounds}): the game ${median(firstFrames)} ms; floors: a ` +
                `bare page ${median(bare)} ms, the game's page with the game not started ` +
                `${median(moduleOnly)} ms; the game in a window opened and loaded at once ` +
                `${median(unsettled)} ms`);
    const linux = middle(linuxShares);
    const floors = [['filled anew', kFloorPage], ['drawn over 22 times', kDrawsFloorPage]];
    for (let i = 0; i < floors.length; ++i) {
      const floor = await floorRound(browser, floors[i][1]);
      console.log(`floor: a canvas of the game's size ${floors[i][0]} each frame costs this ` +
                  `browser's main thread tasks ${floor.page.toFixed(1)} % (CPU ` +
                  `${floor.thread.toFixed(1)} %) over ${kSeconds} s, ` +
                  `${(floor.thread / linux).toFixed(2)}x the Linux game's median share`);
    }
    console.log(`load average after: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  } finally {
    xvfb.kill();
    await browser.close();
    await server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`page_cost: ${error.stack || error}`);
  process.exitCode = 1;
});
