// The page's service worker: it keeps the page's files, so that the game
// plays offline once it has been opened, and installs as an app. Each file
// comes from the network while there is one (the newest game, kept for
// later), else from what was kept.
const CACHE = 'zelk-racing';
const FILES = ['./', 'index.html', 'zelk-page.js', 'zelk.js', 'zelk.wasm', 'zelk.data', 'zelk-speaker.mjs', 'manifest.webmanifest',
               'icon-32.png', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

async function answer(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (offline) {
    // The page's address carries its options (?seed=...): the page is the same.
    const kept = await cache.match(request, {ignoreSearch: request.mode === 'navigate'});
    if (kept) return kept;
    throw offline;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(answer(event.request));
});
