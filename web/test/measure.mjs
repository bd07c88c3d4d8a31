// Measures the browser build: what a phone downloads (raw and gzipped), the time from navigation
// to the end of the game's first frame, and game frames per second in a level at 1x, 2x and 3x,
// in headless Chromium (SwiftShader) with 844x390 and 390x844 viewports. Prints a Markdown table.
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

  // Frames per second in level 1 as it plays its demonstration and waits for the player, on a
  // landscape and a portrait phone at each density; pixel-ratio=3 lifts the page's cap to show
  // what drawing at the full 3x costs. The cases take turns over the rounds, so a busy machine's
  // load falls on all of them alike; the median of the rounds is shown.
  const PORTRAIT = { width: 390, height: 844 };
  const cases = [[PHONE, 1], [PHONE, 3], [PORTRAIT, 1], [PORTRAIT, 2], [PORTRAIT, 3],
                 [PORTRAIT, 3, 3]];
  const fps = cases.map(() => []);
  const stalls = cases.map(() => 0);
  for (let round = 0; round < 3; round++) {
    for (const [i, [viewport, scale, cap]] of cases.entries()) {
      const browser = await openPhone({ deviceScaleFactor: scale, viewport });
      const page = browser.context.pages()[0] || await browser.context.newPage();
      page.on('console', (m) => { if (/ReadPixels/.test(m.text())) stalls[i]++; });
      await page.goto(server.url + 'index.html?--scene=1&--seed=1' + (cap ? `&pixel-ratio=${cap}` : ''));
      await page.waitForFunction(() => (window.echoband?.state()?.frame ?? 0) > 60, null,
                                 { timeout: 60000 });
      fps[i].push(await page.evaluate(async () => {
        const f0 = window.echoband.state().frame, t0 = performance.now();
        await new Promise((r) => setTimeout(r, 6000));
        return (window.echoband.state().frame - f0) / ((performance.now() - t0) / 1000);
      }));
      await browser.close();
    }
  }
  for (const [i, [viewport, scale, cap]] of cases.entries()) {
    const drawn = Math.min(scale, cap || 2);
    const px = `${viewport.width * drawn}x${viewport.height * drawn}`;
    rows.push([`game frames per second, ${viewport.width}x${viewport.height} at ${scale}x ` +
               `(drawn at ${drawn}x, ${px} pixels; rounds ${fps[i].map((f) => f.toFixed(1)).join(', ')})`,
               median(fps[i]).toFixed(1)]);
  }
  rows.push(['"GPU stall due to ReadPixels" warnings, all loads', String(stalls.reduce((a, b) => a + b))]);
} finally {
  await server.close();
}

console.log('| what | measured |\n| --- | --- |');
for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
