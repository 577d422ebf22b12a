// The web page in a real browser: Debian's Chromium, headless, driven over
// the DevTools protocol. Each screen the page shows is checked pixel for
// pixel against the headless machine's dump of the same screen.
//
//   node browser_test.mjs --page DIR --headless EXE --data DIR [--chromium EXE]
//
// --page: the built page (index.html, zelk.js, zelk.wasm, zelk.data);
// --headless: the native zelk-headless, --data: the folder of its data files.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';

import puppeteer from 'puppeteer-core';

import {startServer} from './static_server.mjs';

const {values: opts} = parseArgs({
  options: {
    page: {type: 'string'},
    headless: {type: 'string'},
    data: {type: 'string'},
    chromium: {type: 'string', default: '/usr/bin/chromium'},
    keep: {type: 'string'},  // a folder for the screenshots of the run
  },
});
for (const name of ['page', 'headless', 'data']) {
  if (!opts[name]) {
    console.error(`usage: node browser_test.mjs --page DIR --headless EXE --data DIR [--chromium EXE]`);
    process.exit(2);
  }
}

for (const name of ['page', 'headless', 'data']) opts[name] = path.resolve(opts[name]);

const SEED = 7;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelk-web-'));
const shots = opts.keep || path.join(work, 'shots');
fs.mkdirSync(shots, {recursive: true});
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// ---- the headless machine's screens ----------------------------------------

// Runs the headless game in a folder of its own (it writes its hiscores
// there) and returns the RGB of each dumped frame.
function headlessFrames(name, {frames, input = [], autopilot = false, hiscores = null}) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, {recursive: true});
  for (const file of ['ZELKburn.bin', 'gfx.bin', 'bana1.lev', 'bana2.lev', 'bana3.lev']) {
    fs.copyFileSync(path.join(opts.data, file), path.join(dir, file));
  }
  if (hiscores) fs.writeFileSync(path.join(dir, 'hiscore1.dat'), hiscores);
  fs.writeFileSync(path.join(dir, 'input.txt'), input.join('\n') + '\n');
  const last = Math.max(...frames);
  const args = ['--headless', '--seed', String(SEED), '--input', 'input.txt', '--frames', String(last + 1),
                '--dump-frames', frames.join(','), '--dump-dir', dir];
  if (autopilot) args.push('--autopilot');
  execFileSync(opts.headless, args, {cwd: dir, stdio: ['ignore', 'ignore', 'inherit']});
  const out = {};
  for (const f of frames) {
    const bin = fs.readFileSync(path.join(dir, `frame-${String(f).padStart(6, '0')}.bin`));
    out[f] = rgbOfDump(bin);
  }
  return {frames: out, dir};
}

// A dump is the 64,000 screen bytes and the 6-bit palette; the display
// shows a level v as (v << 2) | (v >> 4).
function rgbOfDump(bin) {
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let i = 0; i < 64000; i++) {
    for (let c = 0; c < 3; c++) {
      const v = bin[64000 + 3 * bin[i] + c];
      rgb[3 * i + c] = (v << 2) | (v >> 4);
    }
  }
  return rgb;
}

// ---- the page ----------------------------------------------------------------

async function canvas(page) {
  const shot = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, 320, 200).data;
    let binary = '';
    for (let i = 0; i < data.length; i++) binary += String.fromCharCode(data[i]);
    return {frame: Module.zelk.shownFrame, rgba: btoa(binary)};
  });
  return {frame: shot.frame, rgba: Buffer.from(shot.rgba, 'base64')};
}

// The column of the times on the results screen.
const TIMES_COLUMN = {x0: 260, x1: 319, y0: 80, y1: 140};

// Pixels of rows first..last (less a `skip` box) that differ between the
// canvas and a dump.
function differences(rgba, rgb, first = 0, last = 199, skip = null) {
  let count = 0;
  for (let i = first * 320; i < (last + 1) * 320; i++) {
    const x = i % 320;
    const y = Math.floor(i / 320);
    if (skip && x >= skip.x0 && x <= skip.x1 && y >= skip.y0 && y <= skip.y1) continue;
    if (rgba[4 * i] !== rgb[3 * i] || rgba[4 * i + 1] !== rgb[3 * i + 1] || rgba[4 * i + 2] !== rgb[3 * i + 2] ||
        rgba[4 * i + 3] !== 255) {
      count++;
    }
  }
  return count;
}

// Waits until the canvas shows `rgb` in rows first..last.
async function waitForScreen(page, rgb, what, {first = 0, last = 199, skip = null, timeoutMs = 20000} = {}) {
  const until = Date.now() + timeoutMs;
  let best = Infinity;
  for (;;) {
    const diff = differences((await canvas(page)).rgba, rgb, first, last, skip);
    if (diff === 0) return;
    best = Math.min(best, diff);
    if (Date.now() > until) {
      await page.screenshot({path: path.join(shots, 'failed.png')});
      throw new Error(`${what}: the canvas never showed it (at best ${best} pixels differ)`);
    }
    await sleep(100);
  }
}

async function press(page, code, holdMs = 100) {
  await page.keyboard.down(code);
  await sleep(holdMs);
  await page.keyboard.up(code);
}

async function openPage(browser, query) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') console.log(`  page console: ${m.text()}`);
  });
  await page.setViewport({width: 1024, height: 768});
  await page.goto(`${base}/${query}`);
  return page;
}

async function waitForTitle(page) {
  // The title picture has faded in by frame 100.
  await page.waitForFunction(() => Module.zelk && Module.zelk.shownFrame >= 120, {timeout: 30000});
}

// A file of the game's user data folder as the page left it in IndexedDB.
async function savedFile(page, name) {
  const bytes = await page.evaluate((name) => new Promise((done, fail) => {
    const open = indexedDB.open('/zelk');
    open.onerror = () => fail(new Error('no IndexedDB database /zelk'));
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/zelk/data/zelk-racing/' + name);
      get.onsuccess = () => done(get.result ? Array.from(get.result.contents) : null);
      get.onerror = () => fail(get.error);
    };
  }), name);
  return bytes && Buffer.from(bytes);
}

// ---- the tests -------------------------------------------------------------------

const tests = [];
const test = (name, fn) => tests.push({name, fn});

test('the title screen is the headless machine\'s, pixel for pixel', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}`);
  await waitForTitle(page);
  const shot = await canvas(page);
  const reference = headlessFrames('title', {frames: [shot.frame]});
  const diff = differences(shot.rgba, reference.frames[shot.frame]);
  await page.screenshot({path: path.join(shots, 'title.png')});
  if (diff !== 0) throw new Error(`frame ${shot.frame}: ${diff} pixels differ from the headless dump`);
  const timing = await page.evaluate(() => Module.zelk.firstFrameMs);
  console.log(`  frame ${shot.frame} matches; first frame at ${timing.toFixed(0)} ms`);
  await page.close();
});

test('Space starts a race, the car moves on the accelerator, Esc gives it up', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}`);
  await waitForTitle(page);
  const title = await canvas(page);
  await press(page, 'Space');
  // The race: the track's picture in place of the title's.
  await page.waitForFunction((f) => Module.zelk.shownFrame > f + 70, {}, title.frame);
  const start = await canvas(page);
  if (differences(start.rgba, rgbOfRgba(title.rgba)) < 32000) throw new Error('no race screen after Space');
  // The lights go green after the countdown; then the accelerator moves the car.
  await page.keyboard.down('KeyA');
  await sleep(8000);
  const moving = await canvas(page);
  await page.keyboard.up('KeyA');
  await page.screenshot({path: path.join(shots, 'race.png')});
  // Away from the lights (left) and the race display (bottom), only the car changes the track.
  const moved = changedBox(start.rgba, moving.rgba, 40, 0, 319, 185);
  if (!moved || moved.count < 40) throw new Error('the car did not move');
  console.log(`  the track changed in ${moved.count} pixels, x ${moved.x0}..${moved.x1}, y ${moved.y0}..${moved.y1}`);
  // Held Esc gives the race up: the title picture with "RACE SKIPPED...",
  // as the headless machine shows it.
  await press(page, 'Escape', 600);
  const skipped = headlessFrames('skipped', {
    frames: [900],
    input: ['100 down SPACE', '102 up SPACE', '600 down ESC', '640 up ESC'],
  }).frames[900];
  await waitForScreen(page, skipped, 'the skipped race screen');
  await page.screenshot({path: path.join(shots, 'skipped.png')});
  await page.close();
});

test('a hiscore made in a race is still in the table after a reload', async (browser) => {
  // The autopilot drives the red car: the race and its results are those of
  // the headless machine with the same inputs, but for the times, which
  // depend on where in the timer's tick the race began, that is, on when
  // Space went down.
  const name = 'WEB';
  const results = headlessFrames('race', {frames: [3990], input: ['100 down SPACE', '102 up SPACE'], autopilot: true})
                      .frames[3990];
  let page = await openPage(browser, `?seed=${SEED}&autopilot`);
  await waitForTitle(page);
  await press(page, 'Space');
  await waitForScreen(page, results, 'the race results', {timeoutMs: 60000, skip: TIMES_COLUMN});
  await page.screenshot({path: path.join(shots, 'results.png')});
  await press(page, 'Space');
  await sleep(1500);
  await page.keyboard.type(name, {delay: 50});
  await press(page, 'Enter');
  // The page keeps the file in IndexedDB as soon as it is written.
  await page.waitForFunction(() => Module.zelk.saves.syncs > 0 && !Module.zelk.saves.busy && !Module.zelk.saves.pending);
  const saved = await savedFile(page, 'hiscore1.dat');
  if (!saved || saved.length !== 2620 || !saved.includes(Buffer.from(name))) {
    throw new Error('IndexedDB holds no hiscore file with the new entry');
  }
  // The table after the race is the headless machine's table of that file.
  const table = headlessFrames('table', {frames: [400], input: ['300 down H', '302 up H'], hiscores: saved})
                    .frames[400];
  await waitForScreen(page, table, 'the hiscore table after the race', {first: 50});
  await page.screenshot({path: path.join(shots, 'table.png')});
  await press(page, 'Space');
  await page.close();

  // A new page: H shows the same table.
  page = await openPage(browser, `?seed=${SEED}`);
  await waitForTitle(page);
  await press(page, 'KeyH');
  await waitForScreen(page, table, 'the hiscore table after the reload', {first: 50});
  await page.screenshot({path: path.join(shots, 'reloaded-table.png')});
  await page.close();
});

test('Esc on the title ends the game with the closing screen as the page\'s text', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}`);
  await waitForTitle(page);
  await press(page, 'Escape');
  await page.waitForFunction(() => Module.zelk.state === 'ended', {timeout: 10000});
  const view = await page.evaluate(() => {
    const pre = document.getElementById('console');
    const title = [...pre.querySelectorAll('span')].find((s) => s.textContent.includes('ZELK Racing Version 1.01'));
    return {
      text: pre.textContent,
      titleColours: title && [getComputedStyle(title).color, getComputedStyle(title).backgroundColor],
      again: !document.getElementById('again').hidden,
    };
  });
  await page.screenshot({path: path.join(shots, 'closing.png')});
  const lines = view.text.split('\n');
  if (lines.length < 24 || lines.some((l) => [...l].length > 80)) throw new Error('the closing screen is not 80 x 25');
  // White on red, as on the text console.
  if (!view.titleColours || view.titleColours[0] !== 'rgb(255, 255, 255)' ||
      view.titleColours[1] !== 'rgb(170, 0, 0)') {
    throw new Error(`the title line's colours are ${view.titleColours}`);
  }
  if (!view.again) throw new Error('no button to play again');
  await page.click('#again');
  await waitForTitle(page);
  await page.close();
});

// Canvas RGBA to RGB, to compare two canvas shots.
function rgbOfRgba(rgba) {
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let i = 0; i < 64000; i++) rgb.set(rgba.subarray(4 * i, 4 * i + 3), 3 * i);
  return rgb;
}

// The box of pixels that differ between two canvas shots inside a rectangle.
function changedBox(a, b, x0, y0, x1, y1) {
  let box = null;
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      const i = 4 * (y * 320 + x);
      if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
      if (!box) box = {x0: x, x1: x, y0: y, y1: y, count: 0};
      box.x0 = Math.min(box.x0, x);
      box.x1 = Math.max(box.x1, x);
      box.y0 = Math.min(box.y0, y);
      box.y1 = Math.max(box.y1, y);
      box.count++;
    }
  }
  return box;
}

// ---- the run -----------------------------------------------------------------------

const server = await startServer(opts.page);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: opts.chromium,
  headless: true,
  userDataDir: path.join(work, 'profile'),
  // A root user's Chromium runs only without its sandbox.
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
});
let passed = 0;
let failed = 0;
for (const t of tests) {
  const started = Date.now();
  try {
    await t.fn(browser);
    passed++;
    console.log(`ok - ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`not ok - ${t.name}: ${e.message}`);
  }
}
await browser.close();
server.close();
if (!opts.keep) fs.rmSync(work, {recursive: true, force: true});
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
