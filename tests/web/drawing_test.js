'use strict';
// The window-drawing unit tests, built for the page, run in Chromium: prints
// gtest's output and fails unless every test ran and passed.
// Usage: node drawing_test.js FOLDER   (the page, its module and the font)
const {chromium} = require('playwright-core');
const {serve} = require('./serve.js');

const [folder] = process.argv.slice(2);

async function main() {
  const server = await serve(folder);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox']});
  let ended = null;
  const lines = [];
  try {
    const page = await browser.newPage({viewport: {width: 400, height: 400}});
    page.on('console', (message) => {
      lines.push(message.text());
      console.log(message.text());
    });
    // An error on the page ends the wait at once: the tests will not end.
    const broken = new Promise((resolve) => page.on('pageerror', (error) => {
      lines.push('page error: ' + error.message);
      console.log('page error: ' + error.message);
      resolve();
    }));
    await page.goto(server.url + 'drawing.html');
    await Promise.race([
      page.waitForFunction(() => window.testsEnded !== null, null, {timeout: 120000}), broken]);
    ended = await page.evaluate(() => window.testsEnded);
  } catch (error) {
    console.log('drawing: ' + error.message);
  } finally {
    await browser.close();
    await server.close();
  }
  // The text test means something only in the game's own font.
  const font = server.requests.includes('/vantrelle-gothic.woff2');
  if (!font) console.log('drawing: the page never asked for the game font');
  const passed = lines.some((line) => line.startsWith('[  PASSED  ]'));
  const failed = lines.some((line) => line.startsWith('[  FAILED  ]') || line.startsWith('page error'));
  if (ended && ended.status === 0 && passed && !failed && font) {
    console.log('drawing: ok');
    return;
  }
  console.log(`drawing: FAIL (${ended ? (ended.aborted || 'exit status ' + ended.status) :
                                        'the tests never ended'})`);
  process.exitCode = 1;
}

main();
