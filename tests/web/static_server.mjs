// A small static web server for the page's tests and figures: the built page
// from one folder, on 127.0.0.1 and a port the system picks.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

export function startServer(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname).replace(/^\/+/, '');
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'content-type': TYPES[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    });
  });
  return new Promise((ready) => server.listen(port, '127.0.0.1', () => ready(server)));
}
