// Measures the browser build: what a phone downloads (raw and gzipped), the time from navigation
// to the end of the game's first frame, and game frames per second in a level, in headless
// Chromium (software GL) with a 844x390 viewport. Prints a Markdown table.
//
//   node web/test/measure.mjs [build/web]      (make measure-web)
import { readFileSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { PHONE, openPhone } from './browser.mjs';
import { serve } from './serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = resolve(root, process.argv[2] || 'build/web');
const MB = (n) => (n / 1e6).toFixed(2) + ' MB';

const rows = [];
let total = 0, totalGz = 0;
for (const file of ['index.wasm', 'index.data', 'index.js', 'index.html']) {
  const bytes = readFileSync(join(webDir, file));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += statSync(join(webDir, file)).size;
  totalGz += gz;
  rows.push([`download: ${file}`, `${MB(bytes.length)} (${MB(gz)} gzipped)`]);
}
rows.push(['download: all', `${MB(total)} (${MB(totalGz)} gzipped)`]);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(webDir);
try {
  // Time to first frame: a fresh profile each time, so nothing comes from a cache.
  for (const scale of [1, 3]) {
    const firsts = [];
    for (let i = 0; i < 3; i++) {
      const browser = await openPhone({ deviceScaleFactor: scale });
      const page = browser.context.pages()[0] || await browser.context.newPage();
      await page.goto(server.url + 'index.html?--seed=1');
      await page.waitForFunction(() => window.echoband?.firstFrameMs !== null &&
                                       window.echoband?.firstFrameMs !== undefined,
                                 null, { timeout: 60000, polling: 20 });
      firsts.push(await page.evaluate(() => window.echoband.firstFrameMs));
      await browser.close();
    }
    rows.push([`first frame, ${PHONE.width}x${PHONE.height} at ${scale}x (median of 3)`,
               `${Math.round(median(firsts))} ms`]);
  }

  // Frames per second in level 1 as it plays its demonstration and waits for the player.
  for (const scale of [1, 3]) {
    const browser = await openPhone({ deviceScaleFactor: scale });
    const page = browser.context.pages()[0] || await browser.context.newPage();
    await page.goto(server.url + 'index.html?--scene=1&--seed=1');
    await page.waitForFunction(() => (window.echoband?.state()?.frame ?? 0) > 60, null,
                               { timeout: 60000 });
    const fps = await page.evaluate(async () => {
      const f0 = window.echoband.state().frame, t0 = performance.now();
      await new Promise((r) => setTimeout(r, 8000));
      return (window.echoband.state().frame - f0) / ((performance.now() - t0) / 1000);
    });
    const px = `${PHONE.width * scale}x${PHONE.height * scale}`;
    rows.push([`game frames per second, ${PHONE.width}x${PHONE.height} at ${scale}x (${px} pixels)`,
               fps.toFixed(1)]);
    await browser.close();
  }
} finally {
  await server.close();
}

console.log('| what | measured |\n| --- | --- |');
for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
