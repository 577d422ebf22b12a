// Plays replays in the page (its ?replay hook: the race in the browser's
// WebAssembly on the game's headless machine) and compares the results
// line each gives with the one kept beside it (NAME.results):
//   node replay_page.mjs --page DIR [--chromium EXE] REPLAY...
// Each replay that stops matching, or ends with other results, is named
// with the build "web"; the status is 1 if any did.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';

import puppeteer from 'puppeteer-core';

import {startServer} from './static_server.mjs';

const {values: opts, positionals: replays} = parseArgs({
  options: {
    page: {type: 'string'},
    chromium: {type: 'string', default: '/usr/bin/chromium'},
  },
  allowPositionals: true,
});
if (!opts.page || replays.length === 0) {
  console.error('usage: node replay_page.mjs --page DIR [--chromium EXE] REPLAY...');
  process.exit(2);
}

// The page and the replays served from one folder.
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zelk-replays-'));
for (const name of fs.readdirSync(opts.page)) fs.copyFileSync(path.join(opts.page, name), path.join(root, name));
fs.mkdirSync(path.join(root, 'replays'));
const server = await startServer(root);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: opts.chromium,
  headless: true,
  userDataDir: path.join(root, 'profile'),
  args: ['--no-sandbox', '--mute-audio'],
});
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
let bad = 0;
for (const [i, file] of replays.entries()) {
  const name = path.basename(file, '.zrp');
  const served = `replays/${i}.zrp`;
  fs.copyFileSync(file, path.join(root, served));
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`web: ${name}: page error: ${e.message}`));
  await page.goto(`${base}/?replay=${served}`);
  let got = null;
  for (let waited = 0; waited < 120000; waited += 100) {
    got = await page.evaluate(() => {
      const r = typeof Module !== 'undefined' && Module.zelk && Module.zelk.replay;
      if (!r) return {missing: true};
      const results = r.results();
      const refused = r.said.find((line) => line.startsWith('zelk:') || line.startsWith('the page'));
      return r.done || results || refused ? {results, said: r.said, refused} : null;
    }).catch(() => null);
    // A page without the hook (an old build) is not waited for.
    if (got && got.missing && waited > 15000) break;
    if (got && !got.missing && (got.results || got.refused || waited > 2000)) break;
    await sleep(100);
  }
  await page.close();
  const expectedFile = file.replace(/\.zrp$/, '.results');
  const expected = fs.existsSync(expectedFile) ? fs.readFileSync(expectedFile, 'utf8').trim() : null;
  if (!got || got.missing) {
    console.error(`web: ${name}: the page never played the replay${got ? ' (it has no ?replay hook)' : ''}`);
    bad++;
  } else if (got.refused) {
    console.error(`web: ${name}: ${got.refused}`);
    bad++;
  } else if (expected !== null && got.results !== expected) {
    console.error(`web: ${name}: played to its end with other results:\n  expected ${expected}\n  got      ${got.results}`);
    bad++;
  }
}
await browser.close();
server.close();
fs.rmSync(root, {recursive: true, force: true});
if (bad === 0) console.log(`web: ${replays.length} replays play alike`);
process.exit(bad === 0 ? 0 : 1);
