// Measures the browser build: what a phone downloads (each file raw, gzip and brotli), the time
// from navigation to the end of the game's first frame on the loopback and under a phone's network
// (Chromium's own emulation), and game frames per second in a level at 1x, 2x and 3x on 844x390
// and 390x844, in headless Chromium (SwiftShader). Prints Markdown tables.
//
//   node web/test/measure.mjs [build/web] [--runs N]      (make measure-web)
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

import { PHONE, openPhone } from './browser.mjs';
import { serve } from './serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 5;
const webDir = resolve(root, args[0] || 'build/web');
const MB = (n) => (n / 1e6).toFixed(3);

// The published files (files.json), else whatever the folder holds (an older build).
const manifest = join(webDir, 'files.json');
const names = existsSync(manifest)
  ? JSON.parse(readFileSync(manifest, 'utf8')).files.map((f) => f.name)
  : readdirSync(webDir).filter((n) => !/\.(gz|br)$/.test(n));
const sizeOf = (name, body, ext, make) =>
  existsSync(join(webDir, name + ext)) ? statSync(join(webDir, name + ext)).size : make(body).length;
const files = [];
for (const name of names) {
  const body = readFileSync(join(webDir, name));
  const stored = /\.(ogg|png)$/.test(name);  // compressed already: sent as they are
  files.push({
    name, raw: body.length,
    gzip: stored ? body.length : sizeOf(name, body, '.gz', (b) => gzipSync(b, { level: 9 })),
    brotli: stored ? body.length : sizeOf(name, body, '.br', (b) => brotliCompressSync(b, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11 } })),
  });
}
const sum = (list, key) => list.reduce((n, f) => n + f[key], 0);

console.log('| file | raw MB | gzip MB | brotli MB |\n| --- | ---: | ---: | ---: |');
const clips = files.filter((f) => f.name.startsWith('clips/'));
const rest = files.filter((f) => !f.name.startsWith('clips/') && f.name !== 'files.json');
for (const f of rest) console.log(`| ${f.name} | ${MB(f.raw)} | ${MB(f.gzip)} | ${MB(f.brotli)} |`);
if (clips.length)
  console.log(`| clips/ (${clips.length} Ogg files, fetched after the first frame) | ` +
              `${MB(sum(clips, 'raw'))} | ${MB(sum(clips, 'gzip'))} | ${MB(sum(clips, 'brotli'))} |`);
const all = [...rest, ...clips];
console.log(`| all | ${MB(sum(all, 'raw'))} | ${MB(sum(all, 'gzip'))} | ${MB(sum(all, 'brotli'))} |`);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const networks = [
  { name: 'loopback', conditions: null },
  { name: '10 Mbps, 40 ms', conditions: { latency: 40, mbps: 10 } },
  { name: '1.6 Mbps, 150 ms', conditions: { latency: 150, mbps: 1.6 } },
];
const PORTRAIT = { width: PHONE.height, height: PHONE.width };

const rows = [];
const server = await serve(webDir);
try {
  // A fresh profile each time, so nothing comes from a cache.
  for (const { name, conditions } of networks) {
    const firsts = [], clipsIn = [];
    let stalled = 0;
    while (firsts.length < runs) {
      const browser = await openPhone({ deviceScaleFactor: 3, viewport: PORTRAIT });
      try {
        const page = browser.context.pages()[0] || await browser.context.newPage();
        if (conditions) {
          const cdp = await browser.context.newCDPSession(page);
          await cdp.send('Network.enable');
          const bytesPerSecond = (conditions.mbps * 1e6) / 8;
          await cdp.send('Network.emulateNetworkConditions', {
            offline: false, latency: conditions.latency,
            downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
          });
        }
        await page.goto(server.url + 'index.html?--seed=1', { waitUntil: 'commit' });
        await page.waitForFunction(() => Number.isFinite(window.echoband?.firstFrameMs), null,
                                   { timeout: 90000, polling: 20 });
        const first = await page.evaluate(() => window.echoband.firstFrameMs);
        const clipsMs = !clips.length ? null : await page.waitForFunction(
          () => window.echoband?.clipsMs ?? null, null, { timeout: 90000, polling: 20 })
          .then((h) => h.jsonValue());
        firsts.push(first);
        if (clipsMs !== null) clipsIn.push(clipsMs);
      } catch (e) {
        // Chromium's emulated network now and then stalls a load for good on this busy machine;
        // the load is made again, and the count is printed.
        if (++stalled > 3) throw e;
      } finally {
        await browser.close();
      }
    }
    if (stalled) rows.push([`loads that stalled and were made again, ${name}`, String(stalled)]);
    rows.push([`first frame, ${name} (median of ${runs})`,
               `${Math.round(median(firsts))} ms (${firsts.map(Math.round).join(', ')})`]);
    if (clipsIn.length === runs)
      rows.push([`every clip loaded, ${name} (median of ${runs})`, `${Math.round(median(clipsIn))} ms`]);
  }

  // Frames per second in level 1 as it plays its demonstration and waits for the player, on a
  // landscape and a portrait phone at each density; pixel-ratio=3 lifts the page's cap to show
  // what drawing at the full 3x costs. The cases take turns over the rounds, so a busy machine's
  // load falls on all of them alike; the median of the rounds is shown.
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

console.log(`\nFirst frames at ${PORTRAIT.width}x${PORTRAIT.height} at 3x, fresh profile each.\n`);
console.log('| what | measured |\n| --- | --- |');
for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
