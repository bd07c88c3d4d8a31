// The browser build as a phone player meets it, in headless Chromium with a 844x390 touch
// viewport: the page loads with its progress bar, a tap on Play starts the level, the
// demonstration sounds, the right notes tapped back win it, the progress survives a reload, the
// canvas follows a turn to portrait and back, a hidden page holds still, and an autoplayed run
// saves the same bytes as the desktop program. Every wait is on the game's own state hook.
//
//   node --test web/test/page_test.mjs (with fingers_test.mjs and install_test.mjs, which it
//   imports)
// ECHOBAND_WEB_DIR (default build/web) and ECHOBAND_BINARY (default build/default/src/app/echoband).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { PHONE, openPhone } from './browser.mjs';
import {
  AUTOPLAY_FRAMES, binary, canvasFillsViewport, centre, gameFrame, playControl, shots, soundProbe,
  state, tapCanvas, toPage, underFullScreenControl, waitFor, webDir,
} from './page_support.mjs';
import { serve } from './serve.mjs';
import './install_test.mjs';  // the page as an installed app: manifest, offline, screen lock
import './fingers_test.mjs';  // fingers, pause and back on a 3x phone in portrait

// The two files a player's progress lives in, as the page holds them.
const savedFiles = (page) => page.evaluate(() => ({
  sav: window.echoband.readFile('/data/sav.sav'),
  prefs: window.echoband.readFile('/data/prefs.json') }));

describe('the page on a phone', () => {
  let server, browser, page;
  const pageErrors = [];

  before(async () => {
    execFileSync('mkdir', ['-p', shots]);
    server = await serve(webDir);
    browser = await openPhone();
    page = browser.context.pages()[0] || await browser.context.newPage();
    await browser.context.addInitScript(soundProbe);
    page.on('pageerror', (e) => { pageErrors.push(e.message); console.log('page error:', e.message); });
    page.on('console', (m) => { if (/echoband|error/i.test(m.text())) console.log('page:', m.text()); });
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('loads with a progress bar into a menu that fills the screen and offers no Quit', async () => {
    await page.goto(server.url + 'index.html?--seed=1');
    await gameFrame(page, 10);
    const progress = await page.evaluate(() => window.echoband.progress);
    assert.ok(progress.length > 0, 'the loading bar moved');
    assert.equal(progress.at(-1), 1, 'the loading bar reached the end');
    for (let i = 1; i < progress.length; i++) assert.ok(progress[i] >= progress[i - 1]);
    assert.equal(await page.isVisible('#loading'), false, 'the loading screen is gone');
    assert.equal(await page.isVisible('#fullscreen'), true, 'the full-screen control is there');
    await canvasFillsViewport(page);
    const s = await state(page);
    assert.equal(s.scene, 0);
    assert.ok(playControl(s.ui), 'the menu shows a Play control');
    const quits = s.ui.filter((c) => c.interactable &&
      ((c.calls || []).some((k) => /Quit/.test(k)) ||
       s.ui.some((t) => t.text === 'Quit' && t.path.startsWith(c.path + '/'))));
    assert.deepEqual(quits, [], 'no Quit control in a browser tab');
    assert.deepEqual(await underFullScreenControl(page), [], 'the page covers no game control');
    await page.screenshot({ path: join(shots, 'menu.png') });
  });

  test('Play starts the level, its demonstration sounds, and the right notes win it', async () => {
    const s = await state(page);
    const before = await page.evaluate(() => window.echoband.contexts.map((c) => c.state));
    assert.ok(before.length > 0 && !before.includes('running'),
              `the sound waits for a touch: ${before}`);
    await tapCanvas(page, centre(playControl(s.ui)));
    await waitFor(page, 'the level', () => window.echoband.state().scene === 1);
    await page.waitForTimeout(100);
    assert.deepEqual(await underFullScreenControl(page), [], 'the page covers no level control');
    await waitFor(page, 'the demonstration to end',
                  () => window.echoband.state().level?.phase === 'play', undefined, 30000);
    const sound = await page.evaluate(() => ({ ...window.__sound,
      contexts: window.echoband.contexts.map((c) => c.state) }));
    assert.ok(sound.contexts.includes('running'), `the first touch started the sound: ${JSON.stringify(sound)}`);
    // The sound asks for the browser's shortest output and says what it got.
    const audio = await page.evaluate(() => window.echoband.audio());
    assert.ok(audio.some((a) => a.state === 'running' && a.latencyHint === 'interactive' &&
                         typeof a.baseLatency === 'number'), `audio latencies: ${JSON.stringify(audio)}`);
    assert.ok(sound.starts > 0, 'the demonstration started its notes');
    assert.ok(sound.peak > 0.01, `the demonstration is heard (peak ${sound.peak})`);
    await page.screenshot({ path: join(shots, 'level.png') });

    const level = (await state(page)).level;
    let first = true;
    for (const pad of level.pads.filter((p) => !p.done)) {
      for (const [i, tap] of pad.taps.entries()) {
        const starts = await page.evaluate(() => window.__sound.starts);
        await tapCanvas(page, tap);
        // Each tap sounds its note at its pitch (a semitone a button), and the first counts
        // once: one touch, one press.
        await waitFor(page, 'the note to sound', (n) => window.__sound.starts > n, starts, 5000);
        const rates = await page.evaluate((n) => window.__sound.rates.slice(n), starts);
        const pitch = 2 ** (pad.notes[i] / 12);
        assert.ok(rates.some((r) => Math.abs(r - pitch) < 1e-3),
                  `note ${pad.notes[i]} sounds at rate ${pitch}: ${rates}`);
        if (first) {
          await page.waitForTimeout(100);
          const pads = (await state(page)).level.pads;
          assert.equal(pads.find((p) => p.pad === pad.pad).matched, 1, 'one tap is one press');
          first = false;
        }
        await page.waitForTimeout(250);  // a player's pace between notes
      }
    }
    await waitFor(page, 'the win', () => window.echoband.state().level?.phase === 'won');
    const won = await state(page);
    assert.ok(won.level.rank >= 1, 'the win earned a rank');
    await waitFor(page, 'the save to reach IndexedDB', () => window.echoband.syncs > 0);
    await page.screenshot({ path: join(shots, 'won.png') });
  });

  test('the progress survives a reload', async () => {
    const before = await savedFiles(page);
    assert.ok(before.sav && before.sav.length > 0, 'a save was written');
    await waitFor(page, 'the last write to reach IndexedDB', () => !window.echoband.syncing());
    await page.reload();
    await gameFrame(page, 10);
    const afterReload = await savedFiles(page);
    assert.deepEqual(afterReload.sav, before.sav, 'sav.sav came back from IndexedDB');
    assert.deepEqual(afterReload.prefs, before.prefs, 'prefs.json came back too');
    // The desktop program reads the record: level 1 holds the rank the win earned.
    const file = join(shots, 'after-reload.sav');
    writeFileSync(file, Buffer.from(afterReload.sav));
    const record = JSON.parse(execFileSync(binary, ['--print-save', file]).toString());
    assert.ok(record.LevelsStars[0] >= 1, `the won level keeps its rank: ${JSON.stringify(record)}`);
    await page.screenshot({ path: join(shots, 'menu-after-reload.png') });

    // A phone may read IndexedDB before it has compiled the wasm: the saves come back all the same.
    await browser.context.addInitScript(() => {
      if (!sessionStorage.getItem('holdWasm')) return;
      sessionStorage.removeItem('holdWasm');
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = (...args) =>
        new Promise((ready) => setTimeout(ready, 1500)).then(() => instantiate.apply(WebAssembly, args));
    });
    await page.evaluate(() => sessionStorage.setItem('holdWasm', '1'));
    await page.reload();
    await gameFrame(page, 10);
    const afterLateWasm = await savedFiles(page);
    assert.deepEqual(afterLateWasm.sav, before.sav, 'sav.sav came back with the wasm held back');
    assert.deepEqual(afterLateWasm.prefs, before.prefs, 'prefs.json came back too');
  });

  test('the canvas follows a turn to portrait and back', async () => {
    await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
    await canvasFillsViewport(page);
    const s = await state(page);
    const play = playControl(s.ui);
    assert.ok(play, 'Play is still there in portrait');
    const p = await toPage(page, centre(play));
    assert.ok(p.x > 0 && p.x < PHONE.height && p.y > 0 && p.y < PHONE.width, 'and on screen');
    assert.deepEqual(await underFullScreenControl(page), [], 'the page covers no game control');
    await page.screenshot({ path: join(shots, 'portrait.png') });
    await page.setViewportSize(PHONE);
    await canvasFillsViewport(page);
  });

  test('a hidden page holds the game and its sound still', async () => {
    const hide = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                          get: () => hidden ? 'hidden' : 'visible' });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await hide(true);
    const t0 = (await state(page)).time;
    await page.waitForTimeout(500);
    const t1 = (await state(page)).time;
    assert.ok(t1 - t0 < 0.05, `game time stood still while hidden (${t0} to ${t1})`);
    const contexts = await page.evaluate(() => window.echoband.contexts.map((c) => c.state));
    assert.ok(!contexts.includes('running'), `the sound is held: ${contexts}`);
    await hide(false);
    await waitFor(page, 'the game to go on', (t) => window.echoband.state().time > t + 0.2, t1);
  });

  test('a mouse plays too, one click one press', async () => {
    const click = async (point) => {
      const p = await toPage(page, point);
      await page.mouse.click(p.x, p.y);
    };
    await click(centre(playControl((await state(page)).ui)));
    await waitFor(page, 'the level', () => window.echoband.state().scene === 1);
    await waitFor(page, 'the demonstration to end',
                  () => window.echoband.state().level?.phase === 'play', undefined, 30000);
    const pad = (await state(page)).level.pads.find((p) => !p.done);
    await click(pad.taps[0]);
    await waitFor(page, 'the press', (i) =>
      window.echoband.state().level.pads.find((p) => p.pad === i).matched > 0, pad.pad, 5000);
    await page.waitForTimeout(100);
    const after = (await state(page)).level.pads.find((p) => p.pad === pad.pad);
    assert.equal(after.matched, 1, 'one click is one press');
  });

  test('the page raised no error', () => {
    assert.deepEqual(pageErrors, []);
  });
});

test('an autoplayed run saves the same sav.sav bytes as the desktop program', async () => {
  const data = mkdtempSync(join(tmpdir(), 'echoband-native-'));
  try {
    const args = ['--headless', '--autoplay', '--scene', '1', '--level', '1', '--seed', '1',
                  '--size', '844x390', '--frames', String(AUTOPLAY_FRAMES), '--data-dir', data];
    execFileSync(binary, args, { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen',
                                        ALSOFT_DRIVERS: 'null' }, stdio: 'pipe' });
    const native = readFileSync(join(data, 'sav.sav'));

    const server = await serve(webDir);
    const browser = await openPhone();
    try {
      const page = browser.context.pages()[0] || await browser.context.newPage();
      await page.goto(server.url + 'index.html?--autoplay&--scene=1&--level=1&--seed=1' +
                      `&--size=844x390&--frames=${AUTOPLAY_FRAMES}`);
      await waitFor(page, 'the autoplayed run to end', () => window.echoband.finished !== null,
                    undefined, 120000);
      assert.equal(await page.evaluate(() => window.echoband.finished), 0);
      const web = Buffer.from(await page.evaluate(() => window.echoband.readFile('/data/sav.sav')));
      writeFileSync(join(shots, 'autoplay-web.sav'), web);
      assert.ok(native.length > 0);
      assert.ok(web.equals(native), `the browser's save (${web.length} bytes) matches the ` +
                `desktop's (${native.length} bytes)`);
    } finally {
      await browser.close();
      await server.close();
    }
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
});

// Counts the sounds the page starts and notes whether the wasm was compiled as it downloaded.
function downloadProbe() {
  window.__sound = { starts: 0, rates: [] };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.__sound.starts++;
    window.__sound.rates.push(this.playbackRate.value);
    return start.apply(this, args);
  };
  // The page compiles the wasm itself as it arrives (compileStreaming), or leaves it to
  // emscripten's own instantiateStreaming.
  window.__streamed = false;
  for (const name of ['compileStreaming', 'instantiateStreaming']) {
    const streaming = WebAssembly[name];
    WebAssembly[name] = async (...args) => {
      const result = await streaming.apply(WebAssembly, args);
      window.__streamed = true;
      return result;
    };
  }
}

test('the first frame comes before any clip, and the notes asked for early wait for theirs', async () => {
  const server = await serve(webDir);
  const browser = await openPhone();
  try {
    const page = browser.context.pages()[0] || await browser.context.newPage();
    await browser.context.addInitScript(downloadProbe);
    // The clips are held back, as a slow network would, until the level has asked for notes.
    const held = [];
    let holding = true;
    await page.route('**/clips/*.ogg', (route) => (holding ? held.push(route) : route.continue()));
    await page.goto(server.url + 'index.html?--scene=1&--level=1&--seed=1');
    await gameFrame(page, 1);
    assert.equal(await page.evaluate(() => window.__streamed), true,
                 'the wasm was compiled while it downloaded');
    const first = await page.evaluate(() => window.echoband.firstFrameMs);
    const clipStarts = await page.evaluate(() => performance.getEntriesByType('resource')
      .filter((e) => e.name.includes('/clips/')).map((e) => e.startTime));
    assert.ok(clipStarts.every((t) => t >= first), 'no clip was asked for before the first frame');

    // The whole demonstration passes with its clips held: nothing sounds, and the last note it
    // asked for waits on its voice.
    await waitFor(page, 'the demonstration to end',
                  () => window.echoband.state().level?.phase === 'play', undefined, 30000);
    const s = await state(page);
    assert.ok(s.clipsPending > 0, 'the clips are still to come');
    assert.equal(await page.evaluate(() => window.__sound.starts), 0, 'a note sounded without its clip');
    assert.ok(held.length > 0, 'the page asked for the clips');
    holding = false;
    for (const route of held.splice(0)) await route.continue();
    await waitFor(page, 'the waiting note to sound', () => window.__sound.starts > 0, undefined, 10000);
    const rates = await page.evaluate(() => window.__sound.rates);
    const lastNotes = s.level.pads.map((p) => 2 ** (p.notes.at(-1) / 12));
    assert.ok(lastNotes.some((r) => Math.abs(r - rates[0]) < 1e-3),
              `the demonstration's last note sounded (${rates[0]}, one of ${lastNotes})`);
    await waitFor(page, 'every clip read', () => window.echoband.state().clipsPending === 0);

    // What a host must send: the precompressed files, the wasm's type, and a long cache for the
    // hashed names only.
    const byPath = new Map(server.requests);
    const wasm = [...byPath.keys()].find((p) => p.endsWith('.wasm'));
    assert.match(wasm, /^\/index\.[0-9a-f]{10}\.wasm$/);
    assert.ok(byPath.get(wasm), 'the wasm came precompressed');
    for (const [path, cache] of [[wasm, /immutable/], ['/index.html', /no-cache/]]) {
      const r = await fetch(server.url + path.slice(1), { method: 'HEAD',
                                                           headers: { 'accept-encoding': 'br' } });
      assert.match(r.headers.get('cache-control'), cache, path);
      if (path === wasm) {
        assert.equal(r.headers.get('content-type'), 'application/wasm');
        assert.equal(r.headers.get('content-encoding'), 'br');
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
});

describe("the page in the browser's language", () => {
  let server, browser, page;

  before(async () => {
    server = await serve(webDir);
    browser = await openPhone({ locale: 'ru-RU' });
    page = browser.context.pages()[0] || await browser.context.newPage();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('a Russian browser gets the Russian menu; the language control switches and is kept', async () => {
    await page.goto(server.url + 'index.html?--seed=1');
    await gameFrame(page, 10);
    let s = await state(page);
    assert.equal(s.language, 'ru');
    assert.ok(s.ui.some((t) => t.text === 'Играть'), 'the menu says Play in Russian');
    await page.screenshot({ path: join(shots, 'menu-ru.png') });
    const control = s.ui.find((c) => c.interactable &&
      (c.calls || []).includes('LanguageSwitch.Next'));
    assert.ok(control, 'the menu has a language control');
    // Russian is the last language: the control steps on to English.
    await tapCanvas(page, centre(control));
    await waitFor(page, 'English', () => window.echoband.state().language === 'en');
    s = await state(page);
    assert.ok(s.ui.some((t) => t.text === 'Play'), 'the menu says Play');
    const frame = s.frame;
    await gameFrame(page, frame + 30);  // the preference is written through to IndexedDB
    await page.reload();
    await gameFrame(page, 10);
    assert.equal((await state(page)).language, 'en', 'the choice outlives a reload');
  });
});
