// Fingers on a 3x phone held upright, in headless Chromium (390x844 CSS px): two fingers landing
// together, a level won from the keyboard alone, reduced motion, the corner control and the
// browser's back pausing a level, every control and gadget sized for a fingertip upright and
// turned, two fingers on the flute's sliders, and a two-finger chord in free play.
//
//   node --test web/test/fingers_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openPhone } from './browser.mjs';
import {
  besideSwitch, binary, centre, gadgetFaults, gameFrame, shots, soundProbe, state, tapCanvas,
  toPage, waitFor, webDir,
} from './page_support.mjs';
import { serve } from './serve.mjs';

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
    execFileSync('mkdir', ['-p', shots]);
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
