// Writes the page's service worker, sw.js, for the build in OUT_DIR: every file the folder holds
// (its name and SHA-256) goes in its precache list, and the build id is made from that list, so
// any changed, added or renamed file makes a new worker with a cache of its own.
//
//   node web/offline.mjs OUT_DIR
//
// It runs after everything else has written into OUT_DIR (the link step's last command), so the
// list is what the folder really serves, whatever the files are named.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const WORKER = 'sw.js';
const outDir = process.argv[2];
if (!outDir) {
  console.error('usage: node web/offline.mjs OUT_DIR');
  process.exit(2);
}

function* walk(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name.startsWith('.')) continue;
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* walk(path);
    else if (entry.isFile()) yield path;
  }
}

const files = {};
for (const path of [...walk(outDir)].sort()) {
  const name = relative(outDir, path).split(sep).join('/');
  // The .gz and .br beside a file are the same file for a host to send (web/publish.py).
  if (name === WORKER || /\.(gz|br)$/.test(name)) continue;
  files[name] = createHash('sha256').update(readFileSync(path)).digest('hex');
}
if (!files['index.html']) {
  console.error(`${outDir} holds no index.html: nothing to serve offline`);
  process.exit(1);
}
const id = createHash('sha256')
  .update(Object.entries(files).map(([name, hash]) => `${hash}  ${name}\n`).join(''))
  .digest('hex').slice(0, 16);

const template = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'sw.template.js'),
                              'utf8');
const build = JSON.stringify({ id, files }, null, 1);
writeFileSync(join(outDir, WORKER),
              `// Made by web/offline.mjs from the files of build ${id}; do not edit.\n` +
              `const BUILD = ${build};\n\n${template}`);
console.log(`${WORKER}: build ${id}, ${Object.keys(files).length} files to keep offline`);
