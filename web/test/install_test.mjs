// The page as an app on a phone's home screen, in headless Chromium: its manifest parses and its
// icons load, its service worker keeps the build for a start with no network (a level played and
// won offline, the save kept), a new build replaces the old one whole while a half-served one
// never mixes with it, the screen stays on in a running level and free play only (not paused), no
// pixels are read back from the canvas while no screenshot is asked for, and a 3x phone is drawn at
// 2x.
//
// It serves a copy of the build (ECHOBAND_WEB_DIR, default build/web), so that it can make new
// builds of it; page_test.mjs runs it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { openPhone } from './browser.mjs';
import { serve } from './serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = resolve(root, process.env.ECHOBAND_WEB_DIR || 'build/web');
const binary = resolve(root, process.env.ECHOBAND_BINARY || 'build/default/src/app/echoband');
const makeWorker = resolve(root, 'web/offline.mjs');

const state = (page) => page.evaluate(() => window.echoband && window.echoband.state());

async function waitFor(page, what, predicate, arg, timeout = 60000) {
  try {
    await page.waitForFunction(predicate, arg, { timeout, polling: 50 });
  } catch (e) {
    const s = await state(page).catch(() => null);
    throw new Error(`timed out waiting for ${what}; the game's state: ` +
                    JSON.stringify(s && { ...s, ui: undefined }) + '\n' + e.message);
  }
}

const started = (page) =>
  waitFor(page, 'the game to run', () => (window.echoband?.state()?.frame ?? 0) >= 10);

// The page's script, by the name index.html gives it (its content's hash, web/publish.py).
const scriptOf = (dir) =>
  join(dir, /src="(index\.[0-9a-f]+\.js)"/.exec(readFileSync(join(dir, 'index.html'), 'utf8'))[1]);

// A file changed in the served copy: its precompressed copies would still hold the old bytes.
function rewrite(path, body) {
  writeFileSync(path, body);
  rmSync(path + '.gz', { force: true });
  rmSync(path + '.br', { force: true });
}

// A new build of the served copy: its page and script changed as a rebuild would change them,
// and the service worker made for them by the build's own step.
function rebuild(dir, mark) {
  const html = join(dir, 'index.html');
  const script = scriptOf(dir);
  rewrite(html, readFileSync(html, 'utf8').replace(/<!-- build \w+ -->|(?=<title>)/,
                                                   `<!-- build ${mark} -->`));
  rewrite(script, readFileSync(script, 'utf8') + `\n// build ${mark}\n`);
  execFileSync(process.execPath, [makeWorker, dir], { stdio: 'pipe' });
}

// The build the served copy's service worker describes: its id and its files' hashes.
function builtList(dir) {
  const text = readFileSync(join(dir, 'sw.js'), 'utf8');
  return JSON.parse(/const BUILD = (\{[\s\S]*?\});/.exec(text)[1]);
}

// The build mark of the page shown, the caches its origin holds, and the files of build's cache
// that are not the ones its list names, or missing from it.
function looksAt(page, build) {
  return page.evaluate(async (build) => {
    const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('');
    const mark = /<!-- build (\w+) -->/.exec(document.documentElement.outerHTML)?.[1] || 'first';
    const keys = await caches.keys();
    const cache = await caches.open('echoband-' + build.id);
    const wrong = [];
    for (const [name, hash] of Object.entries(build.files)) {
      const response = await cache.match(new URL(name, location.href).href);
      const got = response && hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
      if (got !== hash) wrong.push(name);
    }
    if ((await cache.keys()).length !== Object.keys(build.files).length) wrong.push('(extra files)');
    return { mark, keys, wrong };
  }, build);
}

describe('the page as an installed app', () => {
  let dir, server, browser, page;
  const readPixelWarnings = [];

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'echoband-page-'));
    cpSync(webDir, dir, { recursive: true });
    server = await serve(dir);
    browser = await openPhone();
    // Counts the page's own reads of the canvas's pixels, beside the browser's warnings.
    await browser.context.addInitScript(() => {
      window.__readPixels = 0;
      const read = WebGLRenderingContext.prototype.readPixels;
      WebGLRenderingContext.prototype.readPixels = function (...args) {
        window.__readPixels++;
        return read.apply(this, args);
      };
    });
    page = browser.context.pages()[0] || await browser.context.newPage();
    page.on('console', (m) => { if (/ReadPixels/.test(m.text())) readPixelWarnings.push(m.text()); });
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('the manifest parses, the app is installable and every icon loads at its size', async () => {
    await page.goto(server.url + 'index.html?--seed=1');
    await started(page);
    const cdp = await browser.context.newCDPSession(page);
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    assert.ok(url.endsWith('/manifest.webmanifest'), `the page links its manifest: "${url}"`);
    assert.deepEqual(errors, [], 'Chromium parsed the manifest without complaint');
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'Echo Band');
    assert.ok(manifest.short_name && manifest.short_name.length <= 12, 'a short name fits a launcher');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'any');
    for (const key of ['theme_color', 'background_color'])
      assert.match(manifest[key], /^#[0-9a-f]{6}$/i, key);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium would install it');

    const icons = manifest.icons.map((i) => ({ ...i, src: new URL(i.src, url).href }));
    for (const size of ['192x192', '512x512']) {
      assert.ok(icons.some((i) => i.sizes === size && (i.purpose || 'any').includes('any')), size);
      assert.ok(icons.some((i) => i.sizes === size && i.purpose?.includes('maskable')),
                `${size} maskable`);
    }
    const links = await page.evaluate(() => ['icon', 'apple-touch-icon'].map((rel) =>
      document.querySelector(`link[rel="${rel}"]`)?.href));
    assert.ok(links.every((l) => l && !l.startsWith('data:')), `real page icons: ${links}`);
    const wanted = [...icons, { src: links[0], sizes: '48x48' }, { src: links[1], sizes: '180x180' }];
    const loaded = await page.evaluate(async (wanted) => Promise.all(wanted.map(async (icon) => {
      const response = await fetch(icon.src);
      const image = await createImageBitmap(await response.blob());
      // A maskable icon fills its corners; an icon shown as it is leaves them clear.
      const canvas = new OffscreenCanvas(image.width, image.height);
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      return { ...icon, status: response.status, type: response.headers.get('content-type'),
               got: `${image.width}x${image.height}`, corner: g.getImageData(1, 1, 1, 1).data[3] };
    })), wanted);
    for (const icon of loaded) {
      assert.equal(icon.status, 200, icon.src);
      assert.equal(icon.type, 'image/png', icon.src);
      assert.equal(icon.got, icon.sizes, icon.src);
      if (icon.purpose === 'maskable') assert.equal(icon.corner, 255, `${icon.src} is full bleed`);
    }
  });

  test('with the service worker installed, a level plays and is won offline and the save stays',
       async () => {
    await waitFor(page, 'the offline copy', () => window.echoband.offline.ready);
    await browser.context.setOffline(true);
    try {
      await page.goto(server.url + 'index.html?--autoplay&--scene=1&--level=1&--seed=1');
      await waitFor(page, 'the win', () =>
        window.echoband.logs.some((l) => /autoplay: won level 1/.test(l)), undefined, 90000);
      await waitFor(page, 'the save to reach IndexedDB', () =>
        window.echoband.syncs > 0 && !window.echoband.syncing());
      const sav = await page.evaluate(() => window.echoband.readFile('/data/sav.sav'));
      assert.ok(sav && sav.length > 0, 'the win was saved');

      await page.goto(server.url + 'index.html');
      await started(page);
      assert.equal((await state(page)).scene, 0, 'the menu, from the offline copy');
      const kept = await page.evaluate(() => window.echoband.readFile('/data/sav.sav'));
      assert.deepEqual(kept, sav, 'sav.sav came back after an offline start');
      const file = join(dir, 'offline.sav');
      writeFileSync(file, Buffer.from(kept));
      const record = JSON.parse(execFileSync(binary, ['--print-save', file]).toString());
      assert.ok(record.LevelsStars[0] >= 1, `level 1 keeps its rank: ${JSON.stringify(record)}`);
    } finally {
      await browser.context.setOffline(false);
    }
  });

  test('a new build replaces the old one whole, and a half-served one is never used', async () => {
    const firstBuild = builtList(dir);
    const first = await looksAt(page, firstBuild);
    assert.equal(first.mark, 'first');
    assert.deepEqual(first.keys, ['echoband-' + firstBuild.id], 'one build kept');
    assert.deepEqual(first.wrong, []);

    // A new build on the server: the page already open keeps its own build until the new one is
    // kept whole; in the menu the new one takes over and the page reloads into it.
    rebuild(dir, 'two');
    await page.reload();
    // On two busy cores the browser has taken over a minute to settle the service worker's
    // registration: the new build is given longer to take over than other waits.
    await waitFor(page, 'the new build to take over', () =>
      /<!-- build two -->/.test(document.documentElement.outerHTML) &&
      window.echoband?.offline.ready && (window.echoband.state()?.frame ?? 0) >= 10,
    undefined, 180000);
    const secondBuild = builtList(dir);
    const second = await looksAt(page, secondBuild);
    assert.deepEqual(second.keys, ['echoband-' + secondBuild.id], 'the old build\'s cache is gone');
    assert.deepEqual(second.wrong, [], 'every kept file is the new build\'s');

    // The server then lists a third build but still serves the second one's script (a half-done
    // upload): the third never installs and the second goes on, offline too.
    const script = readFileSync(scriptOf(dir));
    rebuild(dir, 'three');
    rewrite(scriptOf(dir), script);
    const outcome = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      const worker = registration.installing;
      if (!worker) return 'nothing installed';
      if (worker.state === 'redundant') return 'redundant';
      return new Promise((done) => worker.addEventListener('statechange', () => {
        if (worker.state === 'redundant' || worker.state === 'installed') done(worker.state);
      }));
    });
    assert.equal(outcome, 'redundant', 'the half-served build was refused');
    await browser.context.setOffline(true);
    try {
      await page.reload();
      await started(page);
      // A retry of the third build may still be under way (the page looks for builds as it
      // starts); failing, it drops what it kept.
      await waitFor(page, 'no cache but the second build\'s', async (keys) =>
        JSON.stringify(await caches.keys()) === keys, JSON.stringify(second.keys), 20000);
      const third = await looksAt(page, secondBuild);
      assert.equal(third.mark, 'two', 'the page is still the whole second build');
      assert.deepEqual(third.wrong, []);
    } finally {
      await browser.context.setOffline(false);
    }
  });

  test('the screen stays on in a running level and in free play only', async () => {
    const hide = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                          get: () => hidden ? 'hidden' : 'visible' });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const locked = (want, what) => waitFor(page, what, (want) =>
      window.echoband.screenLocked() === want, want, 10000);
    for (const [query, scene] of [['--scene=1&--seed=1', 1], ['--scene=NoGame&--seed=1', 2]]) {
      await page.goto(server.url + 'index.html?' + query);
      await started(page);
      assert.equal((await state(page)).scene, scene);
      await locked(true, `the screen lock in scene ${scene}`);
      await hide(true);
      await locked(false, 'the lock let go while hidden');
      await hide(false);
      await locked(true, 'the lock again once shown');
      if (scene !== 1) continue;
      // A paused level lets the screen sleep; resumed, it keeps it on again.
      await page.keyboard.press('Escape');
      await waitFor(page, 'the pause panel', () => window.echoband.paused === true);
      await locked(false, 'the lock let go while paused');
      await page.keyboard.press('Escape');
      await waitFor(page, 'the level resumed', () => window.echoband.paused === false);
      await locked(true, 'the lock again once resumed');
    }
    // Free play's back key leads to the menu, where the screen may sleep again.
    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu', () => window.echoband.state().scene === 0);
    await locked(false, 'the lock let go in the menu');
  });

  test('no pixels are read back from the canvas while no screenshot is asked for', async () => {
    assert.equal(await page.evaluate(() => window.__readPixels), 0, 'the page read none');
    assert.deepEqual(readPixelWarnings, [], 'the browser stalled on none');
  });
});

describe('a 3x phone', () => {
  let server, browser, page;

  before(async () => {
    server = await serve(webDir);
    browser = await openPhone({ deviceScaleFactor: 3, viewport: { width: 390, height: 844 } });
    page = browser.context.pages()[0] || await browser.context.newPage();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('is drawn at 2 pixels per CSS pixel, scaled to fill it, and a tap still lands', async () => {
    await page.goto(server.url + 'index.html?--seed=1');
    await started(page);
    const drawn = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { buffer: [canvas.width, canvas.height], box: [box.width, box.height],
               game: window.echoband.state().screen };
    });
    assert.deepEqual(drawn.box, [390, 844], 'the canvas fills the screen');
    assert.deepEqual(drawn.buffer, [780, 1688], 'drawn at 2x, not the screen\'s 3x');
    assert.deepEqual(drawn.game, drawn.buffer, 'the game knows the size it draws at');
    // Play, found by its label, tapped where the game's own mapping puts it.
    const at = await page.evaluate(() => {
      const s = window.echoband.state();
      const label = s.ui.find((c) => c.text === 'Play');
      const control = s.ui.filter((c) => c.interactable && label.path.startsWith(c.path + '/'))
        .sort((a, b) => b.path.length - a.path.length)[0];
      const [x, y, w, h] = control.rect;
      const m = s.canvasToPixels;
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { x: box.left + (m.ax * (x + w / 2) + m.bx) * box.width / canvas.width,
               y: box.top + (m.ay * (y + h / 2) + m.by) * box.height / canvas.height };
    });
    await page.touchscreen.tap(at.x, at.y);
    await waitFor(page, 'the level', () => window.echoband.state().scene === 1, undefined, 10000);
  });
});
