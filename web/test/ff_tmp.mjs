import { openPhone } from './browser.mjs';
import { serve } from './serve.mjs';
const dirs = process.argv.slice(2);
const out = Object.fromEntries(dirs.map((d) => [d, []]));
const servers = {};
for (const d of dirs) servers[d] = await serve(d);
for (let round = 0; round < 5; round++)
  for (const d of dirs) {
    const browser = await openPhone({ deviceScaleFactor: 3, viewport: { width: 390, height: 844 } });
    const page = browser.context.pages()[0] || await browser.context.newPage();
    await page.goto(servers[d].url + 'index.html?--seed=1&--stats', { waitUntil: 'commit' });
    await page.waitForFunction(() => Number.isFinite(window.echoband?.firstFrameMs), null, { timeout: 60000, polling: 20 });
    await page.waitForTimeout(300);
    const [ff, logs] = await page.evaluate(() => [window.echoband.firstFrameMs, window.echoband.logs.filter((l) => /ms/.test(l)).slice(0, 12)]);
    out[d].push(Math.round(ff));
    if (round === 0) console.log(d, logs.join(' | '));
    await browser.close();
  }
for (const d of dirs) await servers[d].close();
console.log(JSON.stringify(out));
