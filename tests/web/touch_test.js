'use strict';
// Quick presses and touch. A mouse click whose press and release land in one
// frame counts once; then a whole play-through on a phone held sideways, by
// touch events alone (sent through CDP, no mouse event reaches the page):
// purchases with a cancel, the end of the placement, a battle with walks
// and strikes, the result, the table and the next play-through's field,
// each checked on the game's picture. Last, pinch and double tap over the
// game leave the page unzoomed.
// Usage: node touch_test.js WEB_BUILD_DIR SOURCE_DIR
const fs = require('node:fs');
const path = require('node:path');
const {decodePng, pixelAt} = require('./png.js');
const {Failures, openGame, load, frames, waitFrames, shot, close, finish} = require('./browser.js');

const [folder, sourceDir] = process.argv.slice(2);
const kBlack = 0x000000, kWhite = 0xffffff, kGrey = 0x808080;
const kPhone = {viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true,
                hasTouch: true};
const kPhoneUpright = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true,
                       hasTouch: true};
const kYes = {x: 280, y: 285}, kNo = {x: 465, y: 285};
const kPlayerStart = {x: 400, y: 300};

// The game's picture as it drew it (the canvas's own 800 × 600 pixels,
// whatever size the page shows it at).
async function picture(game) {
  const url = await game.page.evaluate(() => document.getElementById('game').toDataURL('image/png'));
  const image = decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  image.at = (x, y) => pixelAt(image, x, y);
  image.count = (left, top, right, bottom, rgb) => {
    let n = 0;
    for (let y = top; y < bottom; ++y) {
      for (let x = left; x < right; ++x) n += pixelAt(image, x, y) === rgb;
    }
    return n;
  };
  return image;
}

// The filled marker of radius 10 at the point, and no black just outside it.
function markerAt(image, cx, cy) {
  let wrong = 0;
  for (let dy = -12; dy <= 12; ++dy) {
    for (let dx = -12; dx <= 12; ++dx) {
      const inside = Math.abs(dy) <= 10 && Math.abs(dx) <= Math.floor(Math.sqrt(100 - dy * dy));
      const farOutside = dx * dx + dy * dy >= 121;
      const black = image.at(cx + dx, cy + dy) === kBlack;
      if ((inside && !black) || (farOutside && black)) ++wrong;
    }
  }
  return wrong === 0;
}

// Where the player stands: the centre of the 48 × 64 tile of player.png that
// matches the picture best near the point, with the share of its drawn
// pixels that match.
function playerNear(image, sheet, x, y, reach) {
  let best = {share: 0, x: -1, y: -1};
  for (let tile = 0; tile < 16; ++tile) {
    const sx = (tile % 8) * 48, sy = Math.floor(tile / 8) * 64;
    for (let top = y - 32 - reach; top <= y - 32 + reach; ++top) {
      for (let left = x - 24 - reach; left <= x - 24 + reach; ++left) {
        let drawn = 0, same = 0;
        for (let j = 0; j < 64; j += 2) {
          for (let i = 0; i < 48; i += 2) {
            const colour = pixelAt(sheet, sx + i, sy + j);
            if (colour === 0x00fa00) continue;
            ++drawn;
            same += image.at(left + i, top + j) === colour;
          }
        }
        const share = drawn ? same / drawn : 0;
        if (share > best.share) best = {share, x: left + 24, y: top + 32};
      }
    }
  }
  return best;
}

// Touches in CSS pixels of the page, at game pixels of the canvas.
function touchApi(game, cdp) {
  const at = (x, y) => ({x: game.box.x + (x + 0.5) * game.box.width / 800,
                         y: game.box.y + (y + 0.5) * game.box.height / 600});
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  const settle = () => waitFrames(game, 4);
  return {
    async tap(x, y) {
      const p = at(x, y);
      await send('touchStart', [{...p, id: 0}]);
      await send('touchEnd', []);
      await settle();
    },
    async twoFingerTap(x, y) {
      const p = at(x, y);
      await send('touchStart', [{...p, id: 0}]);
      await send('touchStart', [{...p, id: 0}, {x: p.x + 30, y: p.y + 10, id: 1}]);
      await send('touchEnd', [{x: p.x + 30, y: p.y + 10, id: 1}]);
      await send('touchEnd', []);
      await settle();
    },
    async tapElement(selector) {
      const box = await game.page.locator(selector).boundingBox();
      await send('touchStart', [{x: box.x + box.width / 2, y: box.y + box.height / 2, id: 0}]);
      await send('touchEnd', []);
      await settle();
    },
    async pinch(x, y) {
      const p = at(x, y);
      const points = (d) => [{x: p.x - d, y: p.y, id: 0}, {x: p.x + d, y: p.y, id: 1}];
      await send('touchStart', points(10));
      for (let d = 20; d <= 150; d += 10) await send('touchMove', points(d));
      await send('touchEnd', []);
      await settle();
    },
    async doubleTap(x, y) {
      const p = at(x, y);
      for (let i = 0; i < 2; ++i) {
        await send('touchStart', [{...p, id: 0}]);
        await send('touchEnd', []);
      }
      await settle();
    },
  };
}

// Every press the game's frame reads are built from, by button bit.
async function countPresses(page) {
  await page.evaluate(() => {
    window.pressesHeard = {1: 0, 2: 0, 4: 0};
    window.mouseEventsSeen = 0;
    const take = VantrelleWeb.takeButtonChanges.bind(VantrelleWeb);
    VantrelleWeb.takeButtonChanges = () => {
      const changes = take();
      for (const bit of [1, 2, 4]) window.pressesHeard[bit] += (changes & bit) !== 0;
      return changes;
    };
    for (const type of ['mousedown', 'mouseup', 'click']) {
      window.addEventListener(type, () => ++window.mouseEventsSeen, true);
    }
  });
}

const presses = (page) => page.evaluate(() => window.pressesHeard);

async function quickMouseClick(folder, failures) {
  const game = await openGame(folder, failures);
  try {
    await load(game);
    await countPresses(game.page);
    const {page, box} = game;
    const cdp = await game.context.newCDPSession(page);
    await page.evaluate(() => {
      window.buttonFrames = [];
      for (const type of ['mousedown', 'mouseup']) {
        window.addEventListener(type, () => window.buttonFrames.push(VantrelleWeb.framesShown));
      }
    });
    const quick = async (x, y) => {
      await page.mouse.move(box.x + x + 0.5, box.y + y + 0.5);
      await waitFrames(game, 3);
      // The page is kept busy while both arrive, so that they wait and are
      // handled together, within one frame, as a touchpad's tap sends them.
      const point = {x: box.x + x + 0.5, y: box.y + y + 0.5, button: 'left', clickCount: 1};
      const busy = page.evaluate(() => {
        const end = performance.now() + 200;
        while (performance.now() < end) {}
      });
      await page.waitForTimeout(50);
      await Promise.all([
        busy,
        cdp.send('Input.dispatchMouseEvent', {type: 'mousePressed', buttons: 1, ...point}),
        cdp.send('Input.dispatchMouseEvent', {type: 'mouseReleased', buttons: 0, ...point}),
      ]);
      await waitFrames(game, 4);
      const [down, up] = await page.evaluate(() => window.buttonFrames.splice(0));
      return down === up;
    };
    const sameFrame = await quick(400, 470);
    let image = await picture(game);
    failures.check(sameFrame, 'a quick mouse click: press and release handled within one frame');
    failures.check(markerAt(image, 400, 470) && image.count(240, 270, 330, 310, kBlack) > 100,
                   'it opens the question at its point');
    await quick(kNo.x, kNo.y);
    image = await picture(game);
    failures.check(image.count(240, 270, 330, 310, kBlack) === 0 && !markerAt(image, 400, 470),
                   'a quick click on いいえ answers it once: the field is back, no question open');
    const heard = await presses(page);
    failures.check(heard[1] === 2 && heard[2] === 0 && heard[4] === 0,
                   `two quick clicks are read as two left presses (${JSON.stringify(heard)})`);
  } finally {
    finish(game, failures);
    await close(game);
  }
}

async function touchPlaythrough(folder, failures, player) {
  const game = await openGame(folder, failures, {contextOptions: kPhone});
  try {
    await load(game);
    const {page} = game;
    await countPresses(page);
    const cdp = await game.context.newCDPSession(page);
    const touch = touchApi(game, cdp);
    const seen = await page.evaluate(() => [getComputedStyle(document.getElementById('touch-buttons')).display,
                                            getComputedStyle(document.querySelector('.touch-help')).display]);
    failures.check(seen[0] !== 'none' && seen[1] !== 'none',
                   `a touch screen shows the touch buttons and their help (${seen})`);

    // A purchase started and cancelled with a two-finger tap.
    await touch.tap(400, 470);
    let image = await picture(game);
    failures.check(markerAt(image, 400, 470) && image.count(240, 270, 330, 310, kBlack) > 100,
                   'a tap opens the question with the marker at the tapped point');
    await touch.twoFingerTap(600, 500);
    image = await picture(game);
    failures.check(!markerAt(image, 400, 470) && image.count(130, 200, 800, 240, kBlack) < 50,
                   'a two-finger tap cancels it');

    // A purchase made: yes, the first tower, the notice gone with a right
    // tap from the buttons beside the game.
    await touch.tap(200, 470);
    await touch.tap(kYes.x, kYes.y);
    const select = decodePng(fs.readFileSync(path.join(sourceDir, 'Media/Graphic/Select.png')));
    image = await picture(game);
    let differing = 0;
    for (let y = 0; y < 600; ++y) {
      for (let x = 0; x < 800; ++x) differing += image.at(x, y) !== pixelAt(select, x, y);
    }
    failures.check(differing === 0, `a tap on はい shows the build choice (${differing} pixels differ)`);
    await touch.tap(130, 100);
    image = await picture(game);
    failures.check(image.count(90, 200, 800, 240, kBlack) > 300, 'a tap on the first tower builds it');
    await touch.tapElement('#touch-buttons [data-pick="2"]');
    await touch.tap(600, 500);
    await touch.tapElement('#touch-buttons [data-pick="1"]');
    image = await picture(game);
    failures.check(image.count(90, 200, 800, 240, kBlack) < 50 &&
                   image.count(130, 200, 800, 240, kBlack) < 50,
                   'with Right picked beside the game, a tap closes the notice');

    // The end of the placement.
    await touch.twoFingerTap(600, 500);
    image = await picture(game);
    failures.check(image.count(130, 200, 800, 240, kBlack) > 300,
                   'a two-finger tap opens the end-of-placement question');
    await touch.tap(kYes.x, kYes.y);
    await waitFrames(game, 30);
    image = await picture(game);
    failures.check(image.count(0, 0, 250, 30, kWhite) > 100 && image.count(0, 40, 300, 70, kWhite) > 100,
                   'はい starts the battle');

    // Walks and strikes, one after another as a player does them.
    const before = await presses(page);
    const targets = [[200, 200], [600, 250], [300, 450], [650, 480], [150, 350], [500, 150]];
    let arrived = 0;
    const where = [];
    for (const [x, y] of targets) {
      await touch.twoFingerTap(x, y);
      await touch.tap(x, y);
      // It stops within 10 pixels of the point on either axis, a few
      // seconds later at most.
      let found = {share: 0};
      for (let wait = 0; wait < 12 && found.share < 0.9; ++wait) {
        await waitFrames(game, 20);
        image = await picture(game);
        found = playerNear(image, player, x, y, 11);
      }
      where.push(`(${found.x}, ${found.y}) ${(100 * found.share).toFixed(0)} %`);
      arrived += found.share > 0.6;
    }
    const after = await presses(page);
    const walks = after[2] - before[2], strikes = after[1] - before[1];
    failures.check(walks === targets.length && strikes === targets.length,
                   `${targets.length} two-finger taps and ${targets.length} taps are read as ` +
                   `${walks} right and ${strikes} left presses`);
    failures.check(arrived >= targets.length - 1,
                   `the player walks to the tapped points (${arrived} of ${targets.length}: ${where.join('; ')})`);
    const start = playerNear(image, player, kPlayerStart.x, kPlayerStart.y, 2);
    failures.check(start.share < 0.6, 'and is no longer where the battle started');

    // To the end of the battle, the result, then Middle beside the game.
    await page.waitForFunction(() => {
      const canvas = document.getElementById('game');
      const data = canvas.getContext('2d').getImageData(340, 80, 160, 30).data;
      let white = 0;
      for (let i = 0; i < data.length; i += 4) white += data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
      return white > 100;
    }, null, {timeout: 120000, polling: 500});
    await waitFrames(game, 10);
    image = await picture(game);
    failures.check(image.count(370, 40, 460, 70, kWhite) > 50 && image.count(340, 120, 560, 150, kWhite) > 100,
                   'the battle ends on the result screen');
    await touch.tap(400, 300);
    image = await picture(game);
    failures.check(image.count(370, 40, 460, 70, kWhite) > 50, 'a tap leaves the result screen up');
    await touch.tapElement('#touch-buttons [data-click="4"]');
    image = await picture(game);
    failures.check(image.at(10, 10) === kGrey && image.count(200, 300, 600, 320, kBlack) > 100,
                   'Middle beside the game leaves it: the corrupted-data message of a first visit');
    await touch.tap(400, 300);
    image = await picture(game);
    const rows = [0, 1, 2, 3, 4].map((row) => image.count(150, 120 + 80 * row, 800, 160 + 80 * row, kBlack));
    failures.check(rows.every((n) => n > 100), 'a tap shows the table of five rows');
    await touch.tap(400, 300);
    await waitFrames(game, 10);
    image = await picture(game);
    failures.check(image.count(0, 0, 250, 30, kWhite) > 100 && image.count(0, 0, 800, 600, kGrey) === 0,
                   'and a tap on the table starts the next play-through on its field');

    const mouseEvents = await page.evaluate(() => window.mouseEventsSeen);
    failures.check(mouseEvents === 0, `no mouse event reached the page (${mouseEvents})`);

    // Pinch and double tap over the game zoom nothing; over the help line
    // the same pinch zooms, so the gesture itself works.
    await touch.pinch(400, 300);
    await touch.doubleTap(400, 300);
    await page.waitForTimeout(300);
    const overGame = await page.evaluate(() => visualViewport.scale);
    failures.check(overGame === 1, `pinch and double tap over the game leave the zoom at 1 (${overGame})`);
    const help = await page.locator('.touch-help').boundingBox();
    const line = {x: help.x + help.width / 2, y: help.y + help.height / 2};
    const apart = (d) => [{x: line.x - d, y: line.y, id: 0}, {x: line.x + d, y: line.y, id: 1}];
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: apart(10)});
    for (let d = 20; d <= 150; d += 10) {
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: apart(d)});
    }
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await page.waitForTimeout(300);
    const overHelp = await page.evaluate(() => visualViewport.scale);
    failures.check(overHelp > 1.2, `the same pinch over the help line zooms the page (${overHelp})`);
    await cdp.detach();
    const full = await page.evaluate(() => !document.getElementById('full-screen').hidden);
    failures.check(full, 'the page offers full screen');
  } finally {
    finish(game, failures);
    await close(game);
  }
}

// Where each finger lands and lifts, and what the game must read: the
// presses, each with the point it is read at. A finger's place is a game
// pixel {game: [x, y]}, an element of the page {on: selector}, or a CSS
// pixel of the page off the canvas {page: [x, y]}, negative from the right
// or bottom edge. Steps are CDP touch events: [type, [id, place]...], the
// touch points down after the event. CDP sends each new finger in an event
// of its own, so fingers that land together are an event made in the page:
// ['inPage', type, [changed fingers], [other fingers down]].
const kLeftPicked = ['#touch-buttons [data-pick="1"]', 'true'];
const kGestures = [
  {name: 'a tap', steps: [['touchStart', [0, {game: [400, 300]}]], ['touchEnd']],
   reads: [[1, 400, 300]]},
  {name: 'a two-finger tap on the game', steps: [
    ['touchStart', [0, {game: [200, 150]}]],
    ['touchStart', [0, {game: [200, 150]}], [1, {game: [260, 170]}]],
    ['touchEnd', [0, {game: [200, 150]}]], ['touchEnd']],
   reads: [[2, 200, 150]]},
  // A walk to the right or bottom edge: the second finger lands off the
  // canvas, and either finger lifts first.
  {name: 'the second finger off the canvas, lifted last', steps: [
    ['touchStart', [0, {game: [780, 580]}]],
    ['touchStart', [0, {game: [780, 580]}], [1, {page: [-4, -4]}]],
    ['touchEnd', [1, {page: [-4, -4]}]], ['touchEnd'],
    ['touchStart', [2, {game: [100, 80]}]], ['touchEnd']],
   reads: [[2, 780, 580], [1, 100, 80]]},
  {name: 'the second finger off the canvas, lifted first', steps: [
    ['touchStart', [0, {game: [790, 300]}]],
    ['touchStart', [0, {game: [790, 300]}], [1, {page: [-4, -4]}]],
    ['touchEnd', [0, {game: [790, 300]}]], ['touchEnd'],
    ['touchStart', [2, {game: [120, 500]}]], ['touchEnd']],
   reads: [[2, 790, 300], [1, 120, 500]]},
  // A finger of the game's gesture on the buttons beside it presses none.
  {name: 'the second finger on Right', steps: [
    ['touchStart', [0, {game: [300, 400]}]],
    ['touchStart', [0, {game: [300, 400]}], [1, {on: '#touch-buttons [data-pick="2"]'}]],
    ['touchEnd', [0, {game: [300, 400]}]], ['touchEnd'],
    ['touchStart', [2, {game: [500, 200]}]], ['touchEnd']],
   reads: [[2, 300, 400], [1, 500, 200]], after: kLeftPicked},
  {name: 'the second finger on Middle', steps: [
    ['touchStart', [0, {game: [650, 450]}]],
    ['touchStart', [0, {game: [650, 450]}], [1, {on: '#touch-buttons [data-click="4"]'}]],
    ['touchEnd']],
   reads: [[2, 650, 450]]},
  // Fingers that land together, in one event.
  {name: 'two fingers in one touchstart', steps: [
    ['inPage', 'touchstart', [[0, {game: [350, 250]}], [1, {game: [420, 260]}]], []],
    ['inPage', 'touchend', [[0, {game: [350, 250]}], [1, {game: [420, 260]}]], []]],
   reads: [[2, 350, 250]]},
  {name: 'two fingers in one touchstart, one on Right', steps: [
    ['inPage', 'touchstart', [[0, {game: [450, 350]}], [1, {on: '#touch-buttons [data-pick="2"]'}]], []],
    ['inPage', 'touchend', [[1, {on: '#touch-buttons [data-pick="2"]'}]], [[0, {game: [450, 350]}]]],
    ['inPage', 'touchend', [[0, {game: [450, 350]}]], []],
    ['touchStart', [2, {game: [50, 550]}]], ['touchEnd']],
   reads: [[2, 450, 350], [1, 50, 550]], after: kLeftPicked},
  {name: 'a third finger lands while two are down, one lifts', steps: [
    ['inPage', 'touchstart', [[0, {game: [560, 140]}]], []],
    ['inPage', 'touchstart', [[1, {game: [600, 160]}], [2, {page: [-4, -4]}]], [[0, {game: [560, 140]}]]],
    ['inPage', 'touchend', [[0, {game: [560, 140]}], [2, {page: [-4, -4]}]], [[1, {game: [600, 160]}]]],
    ['inPage', 'touchend', [[1, {game: [600, 160]}]], []],
    ['touchStart', [3, {game: [60, 60]}]], ['touchEnd']],
   reads: [[2, 560, 140], [1, 60, 60]]},
  {name: 'a cancelled tap, then a tap', steps: [
    ['touchStart', [0, {game: [600, 100]}]], ['touchCancel'],
    ['touchStart', [1, {game: [250, 450]}]], ['touchEnd']],
   reads: [[1, 250, 450]]},
  // Not part of any gesture: a tap on Right picks it, and a tap on the
  // game is then a right click there.
  {name: 'Right tapped, then a tap', steps: [
    ['touchStart', [0, {on: '#touch-buttons [data-pick="2"]'}]], ['touchEnd'],
    ['touchStart', [1, {game: [333, 222]}]], ['touchEnd'],
    ['touchStart', [2, {on: '#touch-buttons [data-pick="1"]'}]], ['touchEnd']],
   reads: [[2, 333, 222]], after: kLeftPicked},
];

// The presses the game reads, each with the point the mouse is at when it
// reads them.
async function logPresses(page) {
  await page.evaluate(() => {
    window.pressLog = [];
    const take = VantrelleWeb.takeButtonChanges.bind(VantrelleWeb);
    VantrelleWeb.takeButtonChanges = () => {
      const changes = take();
      if (changes & 0xff) window.pressLog.push([changes & 0xff, VantrelleWeb.mouse.x, VantrelleWeb.mouse.y]);
      return changes;
    };
  });
}

// A touch event the page makes itself, each finger on the element under its
// CSS pixel, sent to the first changed finger's element.
function touchEventInPage([type, changed, others]) {
  const touch = ({x, y, id}) => new Touch({identifier: 100 + id, target: document.elementFromPoint(x, y),
                                          clientX: x, clientY: y});
  const changedTouches = changed.map(touch);
  const touches = others.map(touch).concat(type === 'touchstart' ? changedTouches : []);
  changedTouches[0].target.dispatchEvent(new TouchEvent(type, {
      touches, changedTouches, targetTouches: touches, bubbles: true, cancelable: true}));
}

async function gestureTable(folder, failures, screen, label) {
  const game = await openGame(folder, failures, {contextOptions: screen});
  try {
    await load(game);
    const {page} = game;
    await logPresses(page);
    const cdp = await game.context.newCDPSession(page);
    const {width, height} = screen.viewport;
    const pointOf = async ([id, place]) => {
      let x, y;
      if (place.game) {
        x = game.box.x + (place.game[0] + 0.5) * game.box.width / 800;
        y = game.box.y + (place.game[1] + 0.5) * game.box.height / 600;
      } else if (place.on) {
        const box = await page.locator(place.on).boundingBox();
        x = box.x + box.width / 2;
        y = box.y + box.height / 2;
      } else {
        x = place.page[0] < 0 ? width + place.page[0] : place.page[0];
        y = place.page[1] < 0 ? height + place.page[1] : place.page[1];
      }
      return {x, y, id};
    };
    // The page's corners must be off the canvas for the cases to mean anything.
    failures.check(game.box.x + game.box.width < width - 4 || game.box.y + game.box.height < height - 4,
                   `${label}: the page's bottom-right corner is off the canvas`);
    for (const {name, steps, reads, after} of kGestures) {
      await page.evaluate(() => window.pressLog.splice(0));
      for (const [type, ...fingers] of steps) {
        if (type === 'inPage') {
          const [domType, changed, others] = fingers;
          const points = async (list) => Promise.all(list.map(pointOf));
          await page.evaluate(touchEventInPage, [domType, await points(changed), await points(others)]);
          continue;
        }
        const touchPoints = [];
        for (const finger of fingers) touchPoints.push(await pointOf(finger));
        await cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
      }
      await waitFrames(game, 4);
      const got = await page.evaluate(() => window.pressLog.splice(0));
      let ok = JSON.stringify(got) === JSON.stringify(reads);
      let state = '';
      if (after) {
        state = await page.locator(after[0]).getAttribute('aria-pressed');
        ok &&= state === after[1];
        state = `, Left picked: ${state}`;
      }
      const held = await page.evaluate(() => VantrelleWeb.mouse.buttons);
      failures.check(ok && held === 0, `${label}, ${name}: reads ${JSON.stringify(reads)} ` +
                     `(got ${JSON.stringify(got)}${state}, ${held} held after)`);
    }

    // An end the page never hears (a touch made in the page, its end never
    // sent) holds nothing for long, and the next tap is read where it is.
    const lost = (count) => page.evaluate((count) => {
      const canvas = document.getElementById('game');
      const box = canvas.getBoundingClientRect();
      const touches = [];
      for (let i = 0; i < count; ++i) {
        touches.push(new Touch({identifier: 100 + i, target: canvas, clientX: box.left + 10 + 20 * i,
                                clientY: box.top + 10}));
      }
      canvas.dispatchEvent(new TouchEvent('touchstart', {touches, changedTouches: touches,
                                                          targetTouches: touches, bubbles: true,
                                                          cancelable: true}));
    }, count);
    await lost(2);
    await waitFrames(game, 4);
    const heldAtOnce = await page.evaluate(() => VantrelleWeb.mouse.buttons);
    await page.waitForTimeout(5500);
    const heldLater = await page.evaluate(() => VantrelleWeb.mouse.buttons);
    failures.check(heldAtOnce === 2 && heldLater === 0,
                   `${label}: two fingers whose ends are never heard hold right, for at most 5 s ` +
                   `(${heldAtOnce} held at once, ${heldLater} 5.5 s later)`);
    await lost(1);
    await page.evaluate(() => window.pressLog.splice(0));
    const p = await pointOf([0, {game: [640, 320]}]);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [p]});
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await waitFrames(game, 4);
    const got = await page.evaluate(() => window.pressLog.splice(0));
    failures.check(JSON.stringify(got) === '[[1,640,320]]',
                   `${label}: after a tap whose end was never heard, the next tap reads [[1,640,320]] ` +
                   `(got ${JSON.stringify(got)})`);
    await cdp.detach();
  } finally {
    finish(game, failures);
    await close(game);
  }
}

async function main() {
  const failures = new Failures('touch');
  const player = decodePng(fs.readFileSync(path.join(sourceDir, 'Media/Graphic/player.png')));
  await quickMouseClick(folder, failures);
  await gestureTable(folder, failures, kPhone, 'sideways');
  await gestureTable(folder, failures, kPhoneUpright, 'upright');
  await touchPlaythrough(folder, failures, player);
  if (failures.list.length) process.exitCode = 1;
}

main().catch((error) => {
  console.error(`touch: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
