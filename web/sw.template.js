// The page's service worker: it keeps one build's files (BUILD, above) in a cache of that build's
// own and serves them from there, so the game starts and plays with no network. A new build is a
// new worker with a new cache; it is filled whole and each file checked against the build's hash
// before the worker may take over, and only then are older builds' caches deleted. A page is
// always served by one worker from one cache: never a new page with an old wasm.
'use strict';

const PREFIX = 'echoband-';
const CACHE = PREFIX + BUILD.id;

const urlOf = (name) => new URL(name, self.registration.scope).href;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of this build into the cache. 'no-cache' asks the server again (a 304 costs nothing)
// rather than trusting the HTTP cache.
async function keep(cache, name, hash) {
  const url = urlOf(name);
  const response = await fetch(url, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const bytes = await response.arrayBuffer();
  if (await sha256(bytes) !== hash)
    throw new Error(`${name} is not this build's file (a newer or older one was served)`);
  await cache.put(url, new Response(bytes, { status: 200, headers: response.headers }));
}

// A build that cannot be kept whole is dropped with what it kept: the phone's storage holds no
// half build, and the build in charge goes on.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(Object.entries(BUILD.files).map(([name, hash]) => keep(cache, name, hash)));
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The page asks a waiting new build to take over once it is at a point where reloading is safe.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The address's options (?--seed=1) choose how the game runs, not which page it is.
  let name = decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (name === '') name = 'index.html';
  if (!Object.hasOwn(BUILD.files, name)) return;  // not this build's: the network answers
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(urlOf(name))) || fetch(request);
  })());
});
