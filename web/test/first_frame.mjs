// Where the page's time goes before its first frame, and two builds compared under the same load.
// The loads take turns between the builds (a busy machine's load falls on both alike), each in a
// fresh profile at 390x844 at 3x under Chromium's emulated network. For each build it prints the
// median of each moment from navigation start (the files' arrival, from the browser's resource
// timing; the wasm ready, main() called and the game set up, from the page's hooks; the first
// frame) and of each step of the game's start (`--stats`).
//
//   node web/test/first_frame.mjs BUILD [OTHER_BUILD] [--runs 5] [--mbps 10] [--latency 40]
//   (--mbps 0: no emulation, the loopback)
import { resolve } from 'node:path';

import { PHONE, openPhone } from './browser.mjs';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args.splice(at, 2)[1]) : fallback;
};
const runs = option('--runs', 5);
const mbps = option('--mbps', 10);
const latency = option('--latency', 40);
const builds = args.map((dir) => resolve(dir));
if (!builds.length) {
  console.error('usage: first_frame.mjs BUILD [OTHER_BUILD] [--runs N] [--mbps M] [--latency MS]');
  process.exit(2);
}

// Runs in the page before its own script: notes when emscripten's hooks are called.
function hooks() {
  window.__moments = {};
  const note = (name) => { window.__moments[name] ??= performance.now(); };
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(m) {
      module = m;
      if (m.__noted) return;
      m.__noted = true;
      const dependencies = m.monitorRunDependencies;
      // What main() waits for (the wasm, the data, the saves read from IndexedDB) is all in at
      // the last time no run dependency is left before it is called.
      m.monitorRunDependencies = (left) => {
        if (left === 0 && !window.__moments['main() called'])
          window.__moments['wasm, data and saves in'] = performance.now();
        if (dependencies) dependencies(left);
      };
      for (const [hook, name] of [['onRuntimeInitialized', 'main() called'],
                                  ['onGameStarted', 'game set up']]) {
        const f = m[hook];
        m[hook] = function (...a) { note(name); return f && f.apply(this, a); };
      }
    },
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const servers = await Promise.all(builds.map((dir) => serve(dir)));
const loads = builds.map(() => []);
try {
  for (let run = 0; run < runs; run++) {
    for (const [i, server] of servers.entries()) {
      const browser = await openPhone({ deviceScaleFactor: 3,
                                        viewport: { width: PHONE.height, height: PHONE.width } });
      try {
        const page = browser.context.pages()[0] || await browser.context.newPage();
        await page.addInitScript(hooks);
        if (mbps > 0) {
          const cdp = await browser.context.newCDPSession(page);
          await cdp.send('Network.enable');
          const bytesPerSecond = (mbps * 1e6) / 8;
          await cdp.send('Network.emulateNetworkConditions', {
            offline: false, latency, downloadThroughput: bytesPerSecond,
            uploadThroughput: bytesPerSecond,
          });
        }
        await page.goto(server.url + 'index.html?--seed=1&--stats&--frames=3', { waitUntil: 'commit' });
        await page.waitForFunction(() => window.echoband?.finished !== null &&
                                   window.echoband?.finished !== undefined, null,
                                   { timeout: 90000, polling: 20 });
        const load = await page.evaluate(() => {
          const moments = {};
          const nav = performance.getEntriesByType('navigation')[0];
          moments['page arrived'] = nav.responseEnd;
          for (const e of performance.getEntriesByType('resource')) {
            const kind = /index\.[0-9a-f]+\.(js|data|wasm)$/.exec(e.name)?.[1];
            if (kind) moments[`${kind} arrived`] = e.responseEnd;
          }
          Object.assign(moments, window.__moments);
          moments['first frame'] = window.echoband.firstFrameMs;
          const steps = {};
          for (const line of window.echoband.logs) {
            const m = /^start: (.*) in ([0-9.]+) ms$/.exec(line);
            if (m) steps[m[1]] = Number(m[2]);
          }
          return { moments, steps };
        });
        loads[i].push(load);
        console.error(`load ${run + 1} of ${builds[i]}: first frame ${Math.round(load.moments['first frame'])} ms`);
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  for (const server of servers) await server.close();
}

const net = mbps > 0 ? `${mbps} Mbps, ${latency} ms` : 'loopback';
console.log(`Medians of ${runs} fresh-profile loads each, taking turns, 390x844 at 3x, ${net}.\n`);
console.log(`| ms | ${builds.join(' | ')} |\n| --- |${builds.map(() => ' ---: |').join('')}`);
for (const part of ['moments', 'steps']) {
  const names = [...new Set(loads.flatMap((ls) => ls.flatMap((l) => Object.keys(l[part]))))];
  if (part === 'moments') names.sort((a, b) => median(loads[0].map((l) => l.moments[a] ?? 0)) -
                                               median(loads[0].map((l) => l.moments[b] ?? 0)));
  for (const name of names) {
    const cells = loads.map((ls) => {
      const xs = ls.map((l) => l[part][name]).filter((x) => x !== undefined);
      return xs.length ? String(Math.round(median(xs))) : '';
    });
    console.log(`| ${part === 'steps' ? 'step: ' : ''}${name} | ${cells.join(' | ')} |`);
  }
}
const firsts = loads.map((ls) => ls.map((l) => Math.round(l.moments['first frame'])).join(', '));
console.log(`| each first frame | ${firsts.join(' | ')} |`);
