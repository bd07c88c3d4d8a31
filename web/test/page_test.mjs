// The browser build as a phone player meets it, in headless Chromium with a 844x390 touch
// viewport: the page loads with its progress bar, a tap on Play starts the level, the
// demonstration sounds, the right notes tapped back win it, the progress survives a reload, the
// canvas follows a turn to portrait and back, a hidden page holds still, and an autoplayed run
// saves the same bytes as the desktop program. Every wait is on the game's own state hook.
//
//   node --test web/test/page_test.mjs
// ECHOBAND_WEB_DIR (default build/web) and ECHOBAND_BINARY (default build/default/src/app/echoband).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { PHONE, openPhone } from './browser.mjs';
import { serve } from './serve.mjs';
import './install_test.mjs';  // the page as an installed app: manifest, offline, screen lock

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = resolve(root, process.env.ECHOBAND_WEB_DIR || 'build/web');
const binary = resolve(root, process.env.ECHOBAND_BINARY || 'build/default/src/app/echoband');
const shots = resolve(root, process.env.ECHOBAND_WEB_SHOTS || 'build/web-test');
const AUTOPLAY_FRAMES = 900;  // two levels won by the bot

// Routes everything the game's sound sends to the speakers through an analyser, and keeps the
// loudest sample seen and the number of sounds started. Runs before the page's own script.
// Every audio context starts suspended, as a phone's browser keeps it until a touch: Chromium
// under Playwright counts each evaluation as a gesture, so its own policy never holds it.
function soundProbe() {
  const Base = window.AudioContext;
  window.AudioContext = class extends Base {
    constructor(...args) { super(...args); this.suspend(); }
  };
  window.__sound = { peak: 0, starts: 0, rates: [] };
  const probes = new Map();
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      let probe = probes.get(target.context);
      if (!probe) {
        probe = target.context.createAnalyser();
        probe.fftSize = 2048;
        connect.call(probe, target);
        probes.set(target.context, probe);
      }
      return connect.call(this, probe, ...rest);
    }
    return connect.call(this, target, ...rest);
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.__sound.starts++;
    window.__sound.rates.push(this.playbackRate.value);
    return start.apply(this, args);
  };
  const samples = new Float32Array(2048);
  const listen = () => {
    for (const probe of probes.values()) {
      probe.getFloatTimeDomainData(samples);
      for (const v of samples) window.__sound.peak = Math.max(window.__sound.peak, Math.abs(v));
    }
    setTimeout(listen, 10);
  };
  listen();
}

async function state(page) {
  return page.evaluate(() => window.echoband && window.echoband.state());
}

async function waitFor(page, what, predicate, arg, timeout = 60000) {
  try {
    await page.waitForFunction(predicate, arg, { timeout, polling: 50 });
  } catch (e) {
    const s = await state(page).catch(() => null);
    await page.screenshot({ path: join(shots, 'failed.png') }).catch(() => {});
    throw new Error(`timed out waiting for ${what}; the game's state: ` +
                    JSON.stringify(s && { ...s, ui: undefined }) + '\n' + e.message);
  }
}

const gameFrame = (page, n = 1) =>
  waitFor(page, `game frame ${n}`, (n) => (window.echoband?.state()?.frame ?? 0) >= n, n);

// Canvas units (origin lower left) to the page's CSS pixels, through the game's own mapping.
async function toPage(page, point) {
  return page.evaluate(([x, y]) => {
    const s = window.echoband.state();
    const m = s.canvasToPixels;
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { x: box.left + (m.ax * x + m.bx) * box.width / canvas.width,
             y: box.top + (m.ay * y + m.by) * box.height / canvas.height };
  }, point);
}

// The paths of the game's controls that lie under the page's full-screen control while it shows:
// a tap there would reach the page, not the game.
async function underFullScreenControl(page) {
  return page.evaluate(() => {
    const button = document.getElementById('fullscreen');
    if (getComputedStyle(button).display === 'none') return [];
    const b = button.getBoundingClientRect();
    const s = window.echoband.state();
    const m = s.canvasToPixels;
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const px = (x) => box.left + (m.ax * x + m.bx) * box.width / canvas.width;
    const py = (y) => box.top + (m.ay * y + m.by) * box.height / canvas.height;
    return s.ui.filter((c) => {
      if (!c.interactable) return false;
      const [x, y, w, h] = c.rect;
      const xs = [px(x), px(x + w)], ys = [py(y), py(y + h)];
      return Math.min(...xs) < b.right && Math.max(...xs) > b.left &&
             Math.min(...ys) < b.bottom && Math.max(...ys) > b.top;
    }).map((c) => c.path);
  });
}

function centre(control) {
  const [x, y, w, h] = control.rect;
  return [x + w / 2, y + h / 2];
}

async function tapCanvas(page, point) {
  const p = await toPage(page, point);
  assert.ok(p.x >= 0 && p.y >= 0 && p.x <= page.viewportSize().width &&
            p.y <= page.viewportSize().height, `tap at ${JSON.stringify(p)} is off the screen`);
  await page.touchscreen.tap(p.x, p.y);
}

// A case's frame (its border and stitching, or its rim of lights) lies within this many units of
// its edge, at the case's own scale.
const FRAME_BAND = 28;

// What is wrong with the gadgets (radial pads and their lamp switches, and block sliders where a
// finger takes them) of a screen: each lies inside its case's frame and on none of its notes, and
// at rest is 44 CSS px both ways, and a slider shares no ground with another gadget, so that two
// fingers can each take their own.
function gadgetFaults(ui, cssPerUnit, atRest) {
  const overlap = (a, b) =>
    a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
  const gadget = (c) => /\/Gadgets\//.test(c.path) && !c.case && (c.slider || (c.calls || []).length);
  const faults = [];
  let measured = 0, sliders = 0;
  for (const g of ui) {
    if (!gadget(g)) continue;
    measured++;
    if (g.slider) sliders++;
    const box = ui.filter((c) => c.case && g.path.startsWith(c.path + '/')).pop();
    if (!box) {
      faults.push(`${g.path} has no case`);
      continue;
    }
    const [x, y, w, h] = g.rect;
    if (atRest) {
      if (w * cssPerUnit < 44 || h * cssPerUnit < 44)
        faults.push(`${g.path} ${(w * cssPerUnit).toFixed(1)}x${(h * cssPerUnit).toFixed(1)}`);
      const band = FRAME_BAND * box.scale;
      const [bx, by, bw, bh] = box.rect;
      if (x < bx + band || y < by + band || x + w > bx + bw - band || y + h > by + bh - band)
        faults.push(`${g.path} on the frame of ${box.path}`);
      if (g.slider)
        for (const o of ui)
          if (o !== g && gadget(o) && o.path.startsWith(box.path + '/') && overlap(g.rect, o.rect))
            faults.push(`${g.path} covers ${o.path}`);
    }
    for (const n of ui)
      if (/\/Note[0-9]+$/.test(n.path) && n.path.startsWith(box.path + '/') && overlap(g.rect, n.rect))
        faults.push(`${g.path} covers ${n.path}`);
  }
  return { faults, measured, sliders };
}

// The middle of the part of a radial pad beside its switch, where a tap enlarges it.
function besideSwitch(ui, pad) {
  const sw = ui.find((c) => c.path === pad.path + '/Blib/Switch');
  const [x, y, w, h] = pad.rect;
  const [sx, , sw_] = sw.rect;
  return [sx > x + 1 ? (x + sx) / 2 : (sx + sw_ + x + w) / 2, y + h / 2];
}

// The menu's play control, found by what it says or calls, not where it is.
function playControl(ui) {
  const candidates = ui.filter((c) => c.interactable &&
    ((c.calls || []).some((k) => /Play/.test(k)) || /Play/.test(c.path)));
  const labelled = candidates.find((c) =>
    ui.some((t) => t.text === 'Play' && t.path.startsWith(c.path + '/')));
  return labelled || candidates[0];
}

async function canvasFillsViewport(page) {
  const [box, view] = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return [{ w: b.width, h: b.height }, { w: innerWidth, h: innerHeight }];
  });
  assert.deepEqual(box, view, 'the canvas fills the page');
  const dpr = await page.evaluate(() => window.echoband.pixelRatio());
  await waitFor(page, 'the game to see the new screen size',
                ([w, h]) => { const s = window.echoband.state().screen;
                              return Math.abs(s[0] - w) < 2 && Math.abs(s[1] - h) < 2; },
                [view.w * dpr, view.h * dpr]);
}

describe('the page on a phone', () => {
  let server, browser, page;
  const pageErrors = [];

  before(async () => {
    rmSync(shots, { recursive: true, force: true });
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
    const before = await page.evaluate(() => ({
      sav: window.echoband.readFile('/data/sav.sav'),
      prefs: window.echoband.readFile('/data/prefs.json') }));
    assert.ok(before.sav && before.sav.length > 0, 'a save was written');
    await waitFor(page, 'the last write to reach IndexedDB', () => !window.echoband.syncing());
    await page.reload();
    await gameFrame(page, 10);
    const afterReload = await page.evaluate(() => ({
      sav: window.echoband.readFile('/data/sav.sav'),
      prefs: window.echoband.readFile('/data/prefs.json') }));
    assert.deepEqual(afterReload.sav, before.sav, 'sav.sav came back from IndexedDB');
    assert.deepEqual(afterReload.prefs, before.prefs, 'prefs.json came back too');
    // The desktop program reads the record: level 1 holds the rank the win earned.
    const file = join(shots, 'after-reload.sav');
    writeFileSync(file, Buffer.from(afterReload.sav));
    const record = JSON.parse(execFileSync(binary, ['--print-save', file]).toString());
    assert.ok(record.LevelsStars[0] >= 1, `the won level keeps its rank: ${JSON.stringify(record)}`);
    await page.screenshot({ path: join(shots, 'menu-after-reload.png') });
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

// Several fingers at once, through the browser's own touch events: each point of touchPoints is a
// finger, all landing in one event, in the order given.
async function touchChord(page, cdp, points) {
  const touchPoints = [];
  for (const [i, point] of points.entries()) touchPoints.push({ ...(await toPage(page, point)), id: i });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
  await page.waitForTimeout(120);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const withCall = (ui, call) => ui.find((c) => c.interactable && (c.calls || []).includes(call));

describe('fingers, pause and back on a 3x phone in portrait', () => {
  let server, browser, page, cdp;

  before(async () => {
    server = await serve(webDir);
    browser = await openPhone({ deviceScaleFactor: 3, viewport: { width: 390, height: 844 } });
    page = browser.context.pages()[0] || await browser.context.newPage();
    await browser.context.addInitScript(soundProbe);
    cdp = await browser.context.newCDPSession(page);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('two fingers landing together in a level count both notes', async () => {
    await page.goto(server.url + 'index.html?--seed=1&--scene=1&--level=3');
    await waitFor(page, 'the demonstration to end',
                  () => window.echoband.state()?.level?.phase === 'play', undefined, 30000);
    const pad = (await state(page)).level.pads[0];
    assert.equal(pad.taps.length, 2, 'level 3 asks for two notes');
    await touchChord(page, cdp, pad.taps);
    await waitFor(page, 'both notes to count and win the level',
                  () => window.echoband.state().level.phase === 'won', undefined, 5000);
  });

  test('a level is won from the keyboard alone: the letter rows, Tab, and a held key plays once', async () => {
    // Keys by their place on the keyboard (KeyboardEvent.code): Q is note 0, ] note 11, A 12.
    const codes = ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP',
                   'BracketLeft', 'BracketRight', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH',
                   'KeyJ', 'KeyK', 'KeyL', 'Semicolon', 'Quote', 'Backslash'];
    await page.goto(server.url + 'index.html?--seed=1&--scene=1&--level=40');
    await waitFor(page, 'the demonstration to end',
                  () => window.echoband.state()?.level?.phase === 'play', undefined, 30000);
    const pads = (await state(page)).level.pads;
    assert.equal(pads.length, 2, 'level 40 has two instruments, so Tab has somewhere to go');
    for (const [k, pad] of pads.entries()) {
      if (k > 0) await page.keyboard.press('Tab');
      for (const [i, note] of pad.notes.entries()) {
        if (k === 0 && i === 0) {
          // Held down: the browser's repeats play nothing more.
          await page.keyboard.down(codes[note]);
          await page.keyboard.down(codes[note]);
          await page.keyboard.up(codes[note]);
          await page.waitForTimeout(150);
          const matched = (await state(page)).level.pads.find((p) => p.pad === pad.pad).matched;
          assert.equal(matched, 1, 'a held key is one press');
        } else {
          await page.keyboard.press(codes[note]);
        }
        await page.waitForTimeout(150);
      }
    }
    await waitFor(page, 'the keys to win the level',
                  () => window.echoband.state().level.phase === 'won', undefined, 5000);
    await page.screenshot({ path: join(shots, 'keyboard-won.png') });
  });

  test("motion is reduced when the system asks for it and the player has not chosen", async () => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto(server.url + 'index.html?--seed=1');
    await waitFor(page, 'the menu', () => window.echoband.state()?.scene === 0);
    assert.equal((await state(page)).reducedMotion, true);
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await page.goto(server.url + 'index.html?--seed=1');
    await waitFor(page, 'the menu', () => window.echoband.state()?.scene === 0);
    assert.equal((await state(page)).reducedMotion, false);
  });

  test("the level's corner control and the browser's back pause mid-level; the page stays", async () => {
    await page.goto(server.url + 'index.html?--seed=1&--scene=1&--level=5');
    await gameFrame(page, 30);  // the demonstration is on its way
    await page.evaluate(() => { window.__samePage = true; });
    const paused = (want) => want === window.echoband.state().ui.some(
      (c) => c.interactable && (c.calls || []).includes('PausePanel.Resume'));
    const corner = withCall((await state(page)).ui, 'PausePanel.OpenOrLeave');
    assert.ok(corner, 'the level has its corner control');
    await tapCanvas(page, centre(corner));
    await waitFor(page, 'the pause panel', paused, true, 5000);
    const t0 = (await state(page)).time;
    await page.waitForTimeout(300);
    assert.equal((await state(page)).time, t0, 'the level stands still behind the panel');
    assert.equal((await state(page)).level.phase, 'demonstration');
    await tapCanvas(page, centre(withCall((await state(page)).ui, 'PausePanel.Resume')));
    await waitFor(page, 'the panel to close', paused, false, 5000);

    await page.goBack({ timeout: 5000 }).catch(() => {});
    await waitFor(page, 'the back gesture to pause', paused, true, 5000);
    assert.equal(await page.evaluate(() => window.__samePage), true, 'the page is still there');
    assert.equal((await state(page)).scene, 1, 'still in the level');
    await page.goBack({ timeout: 5000 }).catch(() => {});
    await waitFor(page, 'back again to resume', paused, false, 5000);
    assert.equal(await page.evaluate(() => window.__samePage), true, 'and the page stays');
    await page.screenshot({ path: join(shots, 'back-portrait.png') });
  });

  // Each control at least 44 CSS px both ways, each text 12 px tall, every note of a level's row
  // (fixed, stacked, scrolling) and of free play (one instrument, a band that scrolls) 32 px wide,
  // each instrument's lamp switch 44 px, and each gadget 44 px inside its case's frame and off
  // its notes (still off them once tapped large), upright and turned; and the page lays the
  // canvas out as the desktop program does at that size.
  test('controls, notes and texts are sized for a finger at 390x844 and 844x390', async () => {
    const part = /\/(Note[0-9]+|Gadgets|Blib)(\/|$)|\/(FixedRow|Row|Row2|ContentOut)\//;
    for (const view of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
      await page.setViewportSize(view);
      let gadgets = 0, sliders = 0, fluteSliders = 0;
      for (const [name, query] of [['menu', ''], ['level 1', '&--scene=1&--level=1'],
                                   ['level 40', '&--scene=1&--level=40'],
                                   ['level 70', '&--scene=1&--level=70'],
                                   ['free play', '&--scene=NoGame&--instruments=0'],
                                   ['free play of four', '&--scene=NoGame&--instruments=0,5,2,7'],
                                   ['level 5', '&--scene=1&--level=5'],
                                   ['level 6', '&--scene=1&--level=6'],
                                   ['free play of flute and celesta',
                                    '&--scene=NoGame&--instruments=6,7'],
                                   ['free play of vibraphone and guitar',
                                    '&--scene=NoGame&--instruments=3,4']]) {
        await page.goto(server.url + `index.html?--seed=1${query}`);
        await gameFrame(page, name === 'menu' ? 150 : 20);  // past the menu's entrance
        const s = await state(page);
        const cssPerUnit = await page.evaluate(() => {
          const m = window.echoband.state().canvasToPixels;
          const canvas = document.getElementById('canvas');
          return m.ax * canvas.getBoundingClientRect().width / canvas.width;
        });
        const small = [];
        let notes = 0;
        for (const c of s.ui) {
          const [w, h] = [c.rect[2] * cssPerUnit, c.rect[3] * cssPerUnit];
          if (part.test(c.path)) {
            if (/\/Note[0-9]+$/.test(c.path) && name !== 'menu') {
              notes++;
              if (w < 32) small.push(`${c.path} ${w.toFixed(1)} wide`);
            }
            if (c.interactable && /\/Blib\/Switch$/.test(c.path) && !/\/Gadgets\//.test(c.path) &&
                (w < 44 || h < 44))
              small.push(`${c.path} ${w.toFixed(1)}x${h.toFixed(1)}`);
            if (c.text && name !== 'menu' && c.fontSize * cssPerUnit < 12)
              small.push(`${c.path} text ${(c.fontSize * cssPerUnit).toFixed(1)}`);
            continue;
          }
          if (c.interactable && (w < 44 || h < 44))
            small.push(`${c.path} ${w.toFixed(1)}x${h.toFixed(1)}`);
          if (c.text && c.fontSize * cssPerUnit < 12)
            small.push(`${c.path} text ${(c.fontSize * cssPerUnit).toFixed(1)}`);
        }
        const found = gadgetFaults(s.ui, cssPerUnit, true);
        small.push(...found.faults);
        gadgets += found.measured;
        sliders += found.sliders;
        fluteSliders += s.ui.filter((c) => c.slider && /\/Flute\/Gadgets\//.test(c.path)).length;
        if (name === 'free play of flute and celesta') {
          // Each pad tapped large: it has grown away from the notes.
          const pads = s.ui.filter((c) => (c.calls || []).includes('RadialSetter.Enlarge'));
          assert.equal(pads.length, 3, 'the flute has two pads and the celesta one');
          for (const pad of pads) await tapCanvas(page, besideSwitch(s.ui, pad));
          const tapped = (await state(page)).frame;
          await gameFrame(page, tapped + 120);
          const large = (await state(page)).ui;
          for (const pad of pads) {
            const now = large.find((c) => c.path === pad.path);
            if (Math.abs(now.rect[2] - pad.rect[2] / 0.7) > 1)
              small.push(`${pad.path} did not grow: ${pad.rect[2]} then ${now.rect[2]} wide`);
          }
          small.push(...gadgetFaults(large, cssPerUnit, false).faults);
        }
        const full = await page.evaluate(() => {
          const b = document.getElementById('fullscreen');
          if (getComputedStyle(b).display === 'none') return null;
          const r = b.getBoundingClientRect();
          return [r.width, r.height];
        });
        if (full && (full[0] < 44 || full[1] < 44)) small.push(`the page's full-screen control ${full}`);
        assert.deepEqual(small, [], `${name} at ${view.width}x${view.height}`);
        if (name !== 'menu') assert.ok(notes > 4, `${name}: notes measured`);
        if (name !== 'menu') continue;
        // The desktop program at the same size in pixels lays the menu out the same way.
        const data = mkdtempSync(join(tmpdir(), 'echoband-size-'));
        try {
          execFileSync(binary, ['--no-draw', '--seed', '1', '--frames', '150', '--size',
                                `${view.width}x${view.height}`, '--data-dir', data, '--dump-ui',
                                join(data, 'ui.json')], { stdio: 'pipe' });
          const native = JSON.parse(readFileSync(join(data, 'ui.json')));
          const onPage = new Map(s.ui.map((c) => [c.path, c.rect]));
          // The level tiles of the page grow in and breathe, in time with each clock, and a
          // browser tab has no Quit: left out.
          const compared = native.filter((c) => c.interactable && !/\/Levels\/Page\//.test(c.path) &&
                                                 !native.some((t) => t.text === 'Quit' &&
                                                                     t.path.startsWith(c.path + '/')));
          assert.ok(compared.length >= 4, 'the menu has its controls');
          for (const c of compared) {
            const r = onPage.get(c.path);
            assert.ok(r, `${c.path} is on the page too`);
            for (let i = 0; i < 4; i++)
              assert.ok(Math.abs(r[i] - c.rect[i]) * cssPerUnit < 1,
                        `${c.path}: ${r} on the page, ${c.rect} native`);
          }
        } finally {
          rmSync(data, { recursive: true, force: true });
        }
      }
      // A pad and its switch for each of the flute's two pads and the celesta's one: in the
      // menu's hidden picker, in levels 5 and 6 and in the two free plays that have them.
      assert.ok(gadgets >= 6 + 4 + 2 + 2 + 6, `${gadgets} gadgets measured`);
      // The flute's two sliders in the menu's hidden picker, in level 5 and in its free play with
      // the celesta; the guitar's and the vibraphone's in the picker too.
      assert.ok(fluteSliders >= 2 + 2 + 2, `${fluteSliders} of the flute's sliders measured`);
      assert.ok(sliders >= fluteSliders + 2, `${sliders} sliders measured`);
    }
    await page.setViewportSize({ width: 390, height: 844 });
  });

  // Two fingers land together on the margins of the flute's two sliders' reach (above one bar,
  // below the other), slide along and lift: each slider fills up to its own finger as on the bar.
  test("two fingers fill the flute's two sliders at once from the margins of their reach", async () => {
    for (const view of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
      await page.setViewportSize(view);
      await page.goto(server.url + 'index.html?--seed=1&--scene=NoGame&--instruments=6');
      await gameFrame(page, 20);
      const sliders = (await state(page)).ui.filter((c) => c.slider);
      assert.equal(sliders.length, 2, 'the flute has two sliders');
      const [a, b] = sliders;
      const along = (s, f) => s.bar[0] + f * s.bar[2];
      const aAbove = (a.bar[1] + a.bar[3] + a.rect[1] + a.rect[3]) / 2;
      const bBelow = (b.bar[1] + b.rect[1]) / 2;
      const lit = async () => Object.fromEntries(
        (await state(page)).ui.filter((c) => c.slider).map((c) => [c.path, c.lit]));
      const points = async (pa, pb) => [{ ...(await toPage(page, pa)), id: 0 },
                                        { ...(await toPage(page, pb)), id: 1 }];
      await cdp.send('Input.dispatchTouchEvent', {
        type: 'touchStart',
        touchPoints: await points([along(a, 0.5), aAbove], [along(b, 0.1), bBelow]) });
      const landed = (await state(page)).frame;
      await gameFrame(page, landed + 3);
      let now = await lit();
      assert.equal(now[a.path], 3, `halfway along ${a.path}: ${JSON.stringify(now)}`);
      assert.equal(now[b.path], 1, `near the start of ${b.path}: ${JSON.stringify(now)}`);
      await cdp.send('Input.dispatchTouchEvent', {
        type: 'touchMove',
        touchPoints: await points([along(a, 1.4), aAbove], [along(b, 0.7), bBelow]) });
      const moved = (await state(page)).frame;
      await gameFrame(page, moved + 3);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await gameFrame(page, moved + 6);
      now = await lit();
      assert.equal(now[a.path], 5, `beyond the end of ${a.path}: ${JSON.stringify(now)}`);
      assert.equal(now[b.path], 4, `0.7 along ${b.path}: ${JSON.stringify(now)}`);
      await page.screenshot({ path: join(shots, `sliders-${view.width}x${view.height}.png`) });
    }
    await page.setViewportSize({ width: 390, height: 844 });
  });

  test('a two-finger chord in free play sounds both notes', async () => {
    await page.goto(server.url + 'index.html?--scene=NoGame&--instruments=0');
    await gameFrame(page, 20);
    const ui = (await state(page)).ui;
    const key = (k) => ui.find((c) => new RegExp(`/Note${k}$`).test(c.path));
    assert.ok(key(0) && key(4), 'free play shows its keys');
    const starts = await page.evaluate(() => window.__sound.starts);
    await touchChord(page, cdp, [centre(key(0)), centre(key(4))]);
    await waitFor(page, 'two notes', (n) => window.__sound.starts >= n + 2, starts, 5000);
    const rates = await page.evaluate((n) => window.__sound.rates.slice(n), starts);
    assert.equal(rates.length, 2, `one note a finger: ${rates}`);
    assert.ok(Math.abs(rates[0] - 1) < 1e-3 && Math.abs(rates[1] - 2 ** (4 / 12)) < 1e-3,
              `key 0 then key 4: ${rates}`);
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
