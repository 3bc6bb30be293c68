'use strict';
// The page in English, in Chromium. The language a first visit takes from
// the browser's preferred languages (a table of cases); then an English game
// checked on screenshots of the canvas by tests/e2e/english_screens.py, the
// same checks as the real window's: the placement question with yes and no,
// the build-choice picture, a notice, the end-of-placement question, the
// result line, the corrupted-data message and the new-score line. Last, the
// switch: choosing 日本語 restarts the game in Japanese, and the choice
// outlasts a reload although the browser prefers English. The game runs as
// fast as it draws (?pace=max); each screen waits for its click.
// Usage: node english_test.js WEB_BUILD_DIR SOURCE_DIR
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {Failures, openGame, load, waitFrames, moveTo, click, englishScreen, close, finish} =
    require('./browser.js');

const [folder, sourceDir] = process.argv.slice(2);
const kBattleFrames = 1800;
const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-english-'));

// The language a first visit picks, for the browser's preferred languages;
// `stored` is what an earlier visit left in localStorage.
const kFirstVisits = [
  {languages: ['ja-JP', 'en-US'], expected: 'ja'},
  {languages: ['en-GB', 'ja'], expected: 'en'},
  {languages: ['fr-FR', 'ja', 'en'], expected: 'ja'},
  {languages: ['fr-FR', 'de'], expected: 'en'},
  {languages: ['JA'], expected: 'ja'},
  {languages: [], expected: 'en'},
  {languages: ['en-US'], stored: 'ja', expected: 'ja'},
  {languages: ['ja'], stored: 'en', expected: 'en'},
  {languages: ['ja'], stored: 'xx', expected: 'ja'},
];

async function firstVisits(failures) {
  const game = await openGame(folder, failures, {locale: 'en-US'});
  try {
    for (const c of kFirstVisits) {
      const page = await game.context.newPage();
      await page.addInitScript(({languages, stored}) => {
        Object.defineProperty(navigator, 'languages', {get: () => languages});
        if (stored) localStorage.setItem('vantrelle-language', stored);
      }, c);
      await page.goto(game.server.url);
      const got = await page.evaluate(() => [window.vantrelleLanguage, Module.arguments.join(' '),
        document.querySelector('#language-switch [aria-pressed="true"]').dataset.language]);
      failures.check(got[0] === c.expected && got[1] === `--language ${c.expected}` && got[2] === c.expected,
                     `browser languages [${c.languages}]${c.stored ? `, stored ${c.stored}` : ''}: ` +
                     `${c.expected} (got ${got.join(', ')})`);
      await page.close();
    }
  } finally {
    await close(game);
  }
}

// Saves the canvas and asks the shared checker whether it shows `screen`.
async function expectScreen(game, failures, screen) {
  const why = await englishScreen(game.page, screen, path.join(shots, `${screen}.png`), sourceDir);
  return failures.check(why === '', `the ${screen} screen in English${why ? ': ' + why : ''}`);
}

async function englishGame(failures, profile) {
  const game = await openGame(folder, failures, {persistent: profile, locale: 'en-US'});
  try {
    await load(game, {pace: 'max'});
    failures.check(await game.page.evaluate(() => window.vantrelleLanguage) === 'en',
                   'a browser that prefers English gets the game in English');
    await click(game, 600, 500);
    await moveTo(game, 280, 285);
    await expectScreen(game, failures, 'placement');
    await click(game, 280, 285);
    await expectScreen(game, failures, 'choice');
    await click(game, 100, 100);
    await expectScreen(game, failures, 'notice');
    await click(game, 100, 100, 'right');
    await click(game, 100, 100, 'right');
    await moveTo(game, 460, 285);
    await expectScreen(game, failures, 'end');
    await click(game, 280, 285);
    await waitFrames(game, kBattleFrames + 10);
    await expectScreen(game, failures, 'result');
    await click(game, 700, 560, 'middle');
    await expectScreen(game, failures, 'corrupted');
    await click(game, 700, 560);
    await expectScreen(game, failures, 'table');

    // The switch: Japanese, kept across a reload.
    const buttons = await game.page.locator('#language-switch button').allTextContents();
    failures.check(buttons.join('|') === '日本語|English', `the switch offers 日本語 and English (${buttons})`);
    await Promise.all([game.page.waitForNavigation(),
                       game.page.locator('#language-switch button[data-language="ja"]').click()]);
    for (const when of ['after choosing 日本語', 'after a reload']) {
      await load(game);
      const state = await game.page.evaluate(() => [window.vantrelleLanguage, document.documentElement.lang]);
      await click(game, 600, 500);
      const why = await englishScreen(game.page, 'placement', path.join(shots, 'japanese.png'),
                                      sourceDir);
      failures.check(state[0] === 'ja' && state[1] === 'ja' && why.includes('words shown'),
                     `${when}: the game is in Japanese (${state}; the English check says: ${why})`);
      if (when === 'after choosing 日本語') await game.page.reload();
    }
  } finally {
    finish(game, failures);
    await close(game);
  }
}

async function main() {
  const failures = new Failures('english');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrelle-profile-'));
  try {
    await firstVisits(failures);
    await englishGame(failures, profile);
  } finally {
    fs.rmSync(profile, {recursive: true, force: true});
    if (!process.exitCode) fs.rmSync(shots, {recursive: true, force: true});
    else console.log(`english: screenshots kept in ${shots}`);
  }
}

main().catch((error) => {
  console.error(`english: FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
