// What the browser tests share: where the build is, the game's state hook and the waits on it, the
// mapping from canvas units to the page, taps, and the checks of a screen's controls.
import assert from 'node:assert/strict';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = resolve(root, process.env.ECHOBAND_WEB_DIR || 'build/web');
export const binary = resolve(root, process.env.ECHOBAND_BINARY || 'build/default/src/app/echoband');
export const shots = resolve(root, process.env.ECHOBAND_WEB_SHOTS || 'build/web-test');
export const AUTOPLAY_FRAMES = 900;  // two levels won by the bot

// Routes everything the game's sound sends to the speakers through an analyser, and keeps the
// loudest sample seen and the number of sounds started. Runs before the page's own script.
// Every audio context starts suspended, as a phone's browser keeps it until a touch: Chromium
// under Playwright counts each evaluation as a gesture, so its own policy never holds it.
export function soundProbe() {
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

export async function state(page) {
  return page.evaluate(() => window.echoband && window.echoband.state());
}

export async function waitFor(page, what, predicate, arg, timeout = 60000) {
  try {
    await page.waitForFunction(predicate, arg, { timeout, polling: 50 });
  } catch (e) {
    const s = await state(page).catch(() => null);
    await page.screenshot({ path: join(shots, 'failed.png') }).catch(() => {});
    throw new Error(`timed out waiting for ${what}; the game's state: ` +
                    JSON.stringify(s && { ...s, ui: undefined }) + '\n' + e.message);
  }
}

export const gameFrame = (page, n = 1) =>
  waitFor(page, `game frame ${n}`, (n) => (window.echoband?.state()?.frame ?? 0) >= n, n);

// Canvas units (origin lower left) to the page's CSS pixels, through the game's own mapping.
export async function toPage(page, point) {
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
export async function underFullScreenControl(page) {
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

export function centre(control) {
  const [x, y, w, h] = control.rect;
  return [x + w / 2, y + h / 2];
}

export async function tapCanvas(page, point) {
  const p = await toPage(page, point);
  assert.ok(p.x >= 0 && p.y >= 0 && p.x <= page.viewportSize().width &&
            p.y <= page.viewportSize().height, `tap at ${JSON.stringify(p)} is off the screen`);
  await page.touchscreen.tap(p.x, p.y);
}

// A case's frame (its border and stitching, or its rim of lights) lies within this many units of
// its edge, at the case's own scale.
export const FRAME_BAND = 28;

// What is wrong with the gadgets (radial pads and their lamp switches, and block sliders where a
// finger takes them) of a screen: each lies inside its case's frame and on none of its notes, and
// at rest is 44 CSS px both ways, and a slider shares no ground with another gadget, so that two
// fingers can each take their own.
export function gadgetFaults(ui, cssPerUnit, atRest) {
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
export function besideSwitch(ui, pad) {
  const sw = ui.find((c) => c.path === pad.path + '/Blib/Switch');
  const [x, y, w, h] = pad.rect;
  const [sx, , sw_] = sw.rect;
  return [sx > x + 1 ? (x + sx) / 2 : (sx + sw_ + x + w) / 2, y + h / 2];
}

// The menu's play control, found by what it says or calls, not where it is.
export function playControl(ui) {
  const candidates = ui.filter((c) => c.interactable &&
    ((c.calls || []).some((k) => /Play/.test(k)) || /Play/.test(c.path)));
  const labelled = candidates.find((c) =>
    ui.some((t) => t.text === 'Play' && t.path.startsWith(c.path + '/')));
  return labelled || candidates[0];
}

export async function canvasFillsViewport(page) {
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
