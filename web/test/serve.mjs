// A static file server for the page, as any host should serve it: the precompressed .br or .gz
// beside a file when the browser takes it (Content-Encoding, Vary), the wasm as application/wasm
// (so the browser compiles it while it downloads), files with a content hash in their name kept
// for a year and index.html and files.json checked again on every visit.
//
//   node web/test/serve.mjs [build/web] [port] [host]     (make serve-web; 127.0.0.1:8000)
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.ogg': 'audio/ogg',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// index.3f2a91c04b.wasm, clips/marimba.0c1d2e3f4a.ogg: the name changes with the content.
const hashedName = /\.[0-9a-f]{10}\.[a-z]+$/;

async function readFirst(paths) {
  for (const [path, encoding] of paths) {
    try { return { body: await readFile(path), encoding }; } catch { /* the next one */ }
  }
  return null;
}

// Serves dir on host at port (0: a free one); resolves to { url, close, requests }.
export function serve(dir, { port = 0, host = '127.0.0.1' } = {}) {
  const requests = [];  // [path, content-encoding] of each answered request, for tests
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (path.includes('..')) { res.writeHead(403).end(); return; }
    const file = join(dir, path === '/' ? 'index.html' : path);
    const accepts = String(req.headers['accept-encoding'] || '');
    const candidates = [];
    if (/\bbr\b/.test(accepts)) candidates.push([file + '.br', 'br']);
    if (/\bgzip\b/.test(accepts)) candidates.push([file + '.gz', 'gzip']);
    candidates.push([file, null]);
    const found = await readFirst(candidates);
    if (!found) { res.writeHead(404).end(); return; }
    const headers = {
      'content-type': types[extname(file)] || 'application/octet-stream',
      'cache-control': hashedName.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'vary': 'Accept-Encoding',
    };
    if (found.encoding) headers['content-encoding'] = found.encoding;
    requests.push([path, found.encoding]);
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : found.body);
  });
  return new Promise((resolveUrl) => {
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      resolveUrl({ url: `http://${host}:${bound}/`, requests,
                   close: () => new Promise((r) => server.close(r)) });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir = 'build/web', port = '8000', host = '127.0.0.1'] = process.argv.slice(2);
  const { url } = await serve(resolve(dir), { port: Number(port), host });
  console.log(`Serving ${dir} at ${url} (Ctrl-C stops)`);
}
