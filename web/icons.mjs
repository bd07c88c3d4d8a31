// Makes the page's icons from the game's own art: the menu's sky behind the listening signal's
// golden disc, composed as SVG and rasterised with rsvg-convert (Debian's librsvg2-bin).
//
//   node web/icons.mjs ART_DIR OUT_DIR [WORK_DIR]
//   node web/icons.mjs --hicolor NAME ART_DIR OUT_DIR [WORK_DIR]
//
// Writes into OUT_DIR: icon-192.png and icon-512.png (rounded, for launchers that show the icon as
// it is), icon-maskable-192.png and icon-maskable-512.png (full bleed, the disc inside the middle
// 80% that every launcher's mask keeps), apple-touch-icon.png (180 px, full bleed: the phone rounds
// it) and favicon.png (48 px, the disc alone, for a browser tab).
//
// With --hicolor, the desktop's icon theme instead: OUT_DIR/hicolor/NxN/apps/NAME.png at the usual
// sizes and OUT_DIR/hicolor/scalable/apps/NAME.svg, all rounded like icon-512.png but for the
// smallest, where the sky would only blur the disc.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const args = process.argv.slice(2);
const hicolor = args[0] === '--hicolor' ? args.splice(0, 2)[1] : null;
const [artDir, outDir, workDir = outDir] = args;
if (!artDir || !outDir || hicolor === undefined) {
  console.error('usage: node web/icons.mjs ART_DIR OUT_DIR [WORK_DIR]\n' +
                '       node web/icons.mjs --hicolor NAME ART_DIR OUT_DIR [WORK_DIR]');
  process.exit(2);
}

// One art file as a nested <svg> placed at x, y, w x h, showing the part `view` of it (its own
// view box when not given). Its ids get a prefix, so two files' gradients never share a name.
function place(file, prefix, { x, y, w, h, view }) {
  const text = readFileSync(join(artDir, file), 'utf8').replace(/<\?xml[^>]*\?>/, '');
  const open = /<svg\b([^>]*)>/.exec(text);
  const close = text.lastIndexOf('</svg>');
  if (!open || close < 0) throw new Error(`${file}: no <svg> element`);
  const viewBox = view || /viewBox="([^"]*)"/.exec(open[1])?.[1];
  if (!viewBox) throw new Error(`${file}: no viewBox`);
  const body = text.slice(open.index + open[0].length, close)
    .replace(/\bid="([^"]+)"/g, `id="${prefix}-$1"`)
    .replace(/url\(#([^)]+)\)/g, `url(#${prefix}-$1)`)
    .replace(/href="#([^"]+)"/g, `href="#${prefix}-$1"`);
  return `<svg x="${x}" y="${y}" width="${w}" height="${h}" viewBox="${viewBox}" ` +
         `preserveAspectRatio="xMidYMid slice">${body}</svg>`;
}

// The sky's square around the centre its rays spread from (960, 500 of 1920 x 1080).
const SKY = 'bg_menu.svg';
const SKY_VIEW = '460 0 1000 1000';
const DISC = 'signal_ear.svg';

function icon({ size = 512, disc, rounded = false, sky = true }) {
  const d = size * disc;
  const parts = [];
  if (sky) parts.push(place(SKY, 'sky', { x: 0, y: 0, w: size, h: size, view: SKY_VIEW }));
  parts.push(place(DISC, 'disc', { x: (size - d) / 2, y: (size - d) / 2, w: d, h: d }));
  let content = parts.join('\n');
  if (rounded) {
    const r = size * 0.22;
    content = `<clipPath id="corner"><rect width="${size}" height="${size}" rx="${r}"/></clipPath>` +
              `<g clip-path="url(#corner)">${content}</g>`;
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" ` +
         `viewBox="0 0 ${size} ${size}">\n${content}\n</svg>\n`;
}

const pageIcons = [
  // The disc is round: at 0.72 of the width (radius 0.36) it lies inside the maskable safe circle
  // (radius 0.4) with room for its shadow.
  ['icon-192.png', 192, icon({ disc: 0.78, rounded: true })],
  ['icon-512.png', 512, icon({ disc: 0.78, rounded: true })],
  ['icon-maskable-192.png', 192, icon({ disc: 0.72 })],
  ['icon-maskable-512.png', 512, icon({ disc: 0.72 })],
  ['apple-touch-icon.png', 180, icon({ disc: 0.76 })],
  ['favicon.png', 48, icon({ disc: 1, sky: false })],
];

const themeIcon = (size) => size <= 32 ? icon({ disc: 1, sky: false }) : icon({ disc: 0.78, rounded: true });
const themeIcons = [16, 22, 24, 32, 48, 64, 128, 256, 512].map(
  (size) => [join('hicolor', `${size}x${size}`, 'apps', `${hicolor}.png`), size, themeIcon(size)]);

const icons = hicolor ? themeIcons : pageIcons;
if (hicolor) {
  const scalable = join(outDir, 'hicolor', 'scalable', 'apps');
  mkdirSync(scalable, { recursive: true });
  writeFileSync(join(scalable, `${hicolor}.svg`), themeIcon(512));
}
mkdirSync(workDir, { recursive: true });
for (const [name, size, svg] of icons) {
  const source = join(workDir, name.replace(/\.png$/, '.svg').replaceAll('/', '-'));
  mkdirSync(dirname(join(outDir, name)), { recursive: true });
  writeFileSync(source, svg);
  execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', join(outDir, name),
                                source], { stdio: 'inherit' });
}
