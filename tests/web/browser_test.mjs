// The web page in a real browser: Debian's Chromium, headless, driven over
// the DevTools protocol. Each screen the page shows is checked pixel for
// pixel against the headless machine's dump of the same screen; a page run
// with ?record is played again by the headless machine from the page's own
// record of its keys, so its frames and its sound are compared with those
// of the very same run.
//
//   node browser_test.mjs --page DIR --headless EXE --data DIR [--chromium EXE] [--keep DIR] [--only WORD]
//
// --page: the built page (index.html, zelk.js, zelk.wasm, zelk.data);
// --headless: the native zelk-headless, --data: the folder of its data files;
// --keep: a folder for the screenshots and files of the run; --only: run
// only the tests whose name has WORD in it.
import {execFileSync, spawn} from 'node:child_process';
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
    keep: {type: 'string'},
    only: {type: 'string'},
  },
});
for (const name of ['page', 'headless', 'data']) {
  if (!opts[name]) {
    console.error('usage: node browser_test.mjs --page DIR --headless EXE --data DIR [--chromium EXE] ' +
                  '[--keep DIR] [--only WORD]');
    process.exit(2);
  }
}

for (const name of ['page', 'headless', 'data']) opts[name] = path.resolve(opts[name]);

const SEED = 7;
const work = opts.keep ? path.resolve(opts.keep) : fs.mkdtempSync(path.join(os.tmpdir(), 'zelk-web-'));
const shots = path.join(work, 'shots');
fs.mkdirSync(shots, {recursive: true});
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// How long a wait for the page's game to get somewhere (a frame, a screen,
// a file kept) may take. A busy machine gives the browser less time and the
// game then gives up the time it cannot make up, so these waits are long;
// each ends as soon as the game gets there. A wait for a frame is bounded
// by the game's progress instead: it fails only when the game has shown
// no frame in PROGRESS_FRAMES for this long, however many it waits for.
const WAIT_MS = 180000;
const PROGRESS_FRAMES = 700;

// The display's rate (a retrace every 1796/125875 s) and the sound's, as
// the game's machines have them.
const FRAMES_PER_SECOND = 125875 / 1796;
const SAMPLE_RATE = 48000;
// A race reaches its first driven frame this long after Space: the track
// fades in (64 frames), then the countdown takes 4.6 s.
const RACE_FRAMES_AFTER_SPACE = 420;
// The countdown's first light, a second before its first beep.
const FIRST_LIGHT_AFTER_SPACE = RACE_FRAMES_AFTER_SPACE - Math.round(4.6 * FRAMES_PER_SECOND);

// ---- the headless machine's runs -------------------------------------------

// Runs the headless game in a folder of its own (it writes its hiscores
// there) with an input file (lines, or a page's record) and other files of
// its user folder, and returns the RGB of each dumped frame and, with
// `wav`, its sound as samples in -1..1.
function headlessRun(name, {frames, input = [], autopilot = false, hiscores = null, wav = false, files = {}}) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, {recursive: true});
  for (const file of ['ZELKburn.bin', 'gfx.bin', 'bana1.lev', 'bana2.lev', 'bana3.lev']) {
    fs.copyFileSync(path.join(opts.data, file), path.join(dir, file));
  }
  if (hiscores) fs.writeFileSync(path.join(dir, 'hiscore1.dat'), hiscores);
  for (const [file, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, file)), {recursive: true});
    fs.writeFileSync(path.join(dir, file), bytes);
  }
  fs.writeFileSync(path.join(dir, 'input.txt'), typeof input === 'string' ? input : input.join('\n') + '\n');
  const last = Math.max(...frames);
  const args = ['--headless', '--seed', String(SEED), '--input', 'input.txt', '--frames', String(last + 1),
                '--dump-frames', frames.join(','), '--dump-dir', dir];
  if (autopilot) args.push('--autopilot');
  if (wav) args.push('--wav', 'sound.wav');
  execFileSync(opts.headless, args, {cwd: dir, stdio: ['ignore', 'ignore', 'inherit']});
  const out = {};
  for (const f of frames) {
    const bin = fs.readFileSync(path.join(dir, `frame-${String(f).padStart(6, '0')}.bin`));
    out[f] = rgbOfDump(bin);
  }
  return {frames: out, dir, sound: wav ? samplesOfWav(fs.readFileSync(path.join(dir, 'sound.wav'))) : null};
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

// The headless machine's WAV: 16-bit mono PCM after a 44-byte header.
function samplesOfWav(bytes) {
  const pcm = new Int16Array(bytes.buffer, bytes.byteOffset + 44, (bytes.length - 44) >> 1);
  return Float32Array.from(pcm, (v) => v / 32768);
}

// ---- the page ----------------------------------------------------------------

async function canvas(page) {
  // (The picture and the frame it is, read at one moment where the game runs.)
  const shot = await page.evaluate(async () => {
    const {frame, rgba} = await Module.zelk.readCanvas();
    let binary = '';
    for (let i = 0; i < rgba.length; i++) binary += String.fromCharCode(rgba[i]);
    return {frame, rgba: btoa(binary)};
  });
  return {frame: shot.frame, rgba: Buffer.from(shot.rgba, 'base64')};
}

const frameOf = (page) => page.evaluate(() => Module.zelk.shownFrame);

async function waitForFrame(page, frame) {
  for (let at = await frameOf(page); at < frame; at = await frameOf(page)) {
    await page.waitForFunction((f) => Module.zelk.shownFrame >= f, {timeout: WAIT_MS},
                               Math.min(frame, at + PROGRESS_FRAMES));
  }
}

// Lets the game run `frames` frames: a pause between two of a player's
// actions, as long for the game however busy the browser is.
async function waitFrames(page, frames) {
  await waitForFrame(page, (await frameOf(page)) + frames);
}

// The frame shown, the page's clock and the time the game gave up so far,
// read at one moment.
const clockOf = (page) =>
  page.evaluate(() => ({frame: Module.zelk.shownFrame, ms: performance.now(), lostMs: Module.zelk.lostMs}));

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

// Waits until the canvas shows `rgb` in rows first..last, within
// `withinFrames` of the game's frames; returns that shot. The canvas is
// read every READ_EVERY_FRAMES frames, not by the clock: a read takes the
// game's thread for a while, and read too often it would make a busy
// game give up time and run slower still.
const READ_EVERY_FRAMES = 35;
async function waitForScreen(page, rgb, what, {first = 0, last = 199, skip = null, withinFrames = 700} = {}) {
  const until = (await frameOf(page)) + withinFrames;
  let best = Infinity;
  for (;;) {
    const shot = await canvas(page);
    const diff = differences(shot.rgba, rgb, first, last, skip);
    if (diff === 0) return shot;
    best = Math.min(best, diff);
    if (shot.frame >= until) {
      await page.screenshot({path: path.join(shots, 'failed.png')});
      throw new Error(`${what}: the canvas did not show it in ${withinFrames} frames (at best ${best} pixels differ)`);
    }
    await waitForFrame(page, shot.frame + READ_EVERY_FRAMES);
  }
}

async function press(page, code, holdMs = 100) {
  await page.keyboard.down(code);
  await sleep(holdMs);
  await page.keyboard.up(code);
}

async function openPage(browser, query, {pads = false} = {}) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') console.log(`  page console: ${m.text()}`);
  });
  if (pads) await page.evaluateOnNewDocument(installTestPads);
  page.setDefaultTimeout(WAIT_MS);
  await page.setViewport({width: 1024, height: 768});
  await page.goto(`${base}/${query}`);
  return page;
}

// Closes a page once its game has kept in IndexedDB every file it wrote: a
// write still on its way as the page went would land after the next page's
// game has read the folder, and that game and its test's replay would
// start from different files.
async function closePage(page) {
  await page.waitForFunction(async () => {
    const {saves} = await Module.zelk.ask();
    return !saves.busy && !saves.pending;
  }, {polling: 50});
  await page.close();
}

async function waitForTitle(page) {
  // The title picture has faded in by frame 100. (A predicate that throws
  // stops puppeteer's polling for good: the page's script may not be in yet.)
  await page.waitForFunction(() => window.Module && Module.zelk && Module.zelk.shownFrame >= 120);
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

// Every file the page keeps whose name in the user folder begins with
// `prefix`, as {name: bytes}.
async function savedFiles(page, prefix) {
  const found = await page.evaluate((prefix) => new Promise((done, fail) => {
    const open = indexedDB.open('/zelk');
    open.onerror = () => fail(new Error('no IndexedDB database /zelk'));
    open.onsuccess = () => {
      const files = {};
      const folder = '/zelk/data/zelk-racing/';
      const cursor = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return done(files);
        const key = String(c.key);
        if (key.startsWith(folder + prefix) && c.value && c.value.contents) {
          files[key.slice(folder.length)] = Array.from(c.value.contents);
        }
        c.continue();
      };
      cursor.onerror = () => fail(cursor.error);
    };
  }), prefix);
  const out = {};
  for (const [name, bytes] of Object.entries(found)) out[name] = Buffer.from(bytes);
  return out;
}

const statusLine = (page) => page.evaluate(() => document.getElementById('status').textContent);

// ---- the page's record -------------------------------------------------------

// The key events of a ?record page so far: {frame, what, key} for each down
// and up (the typed text left out).
async function recordOf(page) {
  const text = await page.evaluate(() => Module.zelk.recording());
  const events = [];
  for (const line of text.split('\n')) {
    const m = /^(\d+) (down|up) (\S+)$/.exec(line);
    if (m) events.push({frame: Number(m[1]), what: m[2], key: m[3]});
  }
  return {text, events};
}

// The files of the game's user data folder that a replay of the page's run
// starts from: the hiscores (an earlier test may have made some) and the
// races kept (one of them may drive a ghost), as the page's game found them.
// Read on the title, before the run writes any of its own: a race it
// finishes is kept, and would drive a ghost in a replay that started from
// the files as the run left them.
async function keptFiles(page) {
  return {
    hiscores: await savedFile(page, 'hiscore1.dat'),
    files: {...(await savedFiles(page, 'replays/')), ...(await savedFiles(page, 'hiscore-replays.txt'))},
  };
}

// The headless machine plays the page's record from the files `kept` on
// its title and must show each of the page's `shots` in the same frame,
// pixel for pixel.
async function expectReplayed(page, name, pageShots, kept, {autopilot = false} = {}) {
  const {text} = await recordOf(page);
  fs.writeFileSync(path.join(work, `${name}.record.txt`), text);
  const replay = headlessRun(name, {frames: pageShots.map((s) => s.frame), input: text, autopilot, ...kept});
  for (const shot of pageShots) {
    const diff = differences(shot.rgba, replay.frames[shot.frame]);
    if (diff !== 0) {
      const box = changedBox(shot.rgba, rgbaOfRgb(replay.frames[shot.frame]), 0, 0, 319, 199);
      throw new Error(`frame ${shot.frame}: ${diff} pixels differ from the headless replay of the page's record ` +
                      `(x ${box.x0}..${box.x1}, y ${box.y0}..${box.y1})`);
    }
  }
  return text;
}

// ---- test gamepads -------------------------------------------------------------

// Runs in the page before its scripts: the Gamepad API's navigator.getGamepads
// answers with test pads of the standard layout, which window.testPads
// plugs in, presses and pulls out. Each call gives a new snapshot, as
// browsers do.
function installTestPads() {
  const pads = [null, null, null, null];
  const snapshot = (p) => p && {...p, axes: [...p.axes], buttons: p.buttons.map((b) => ({...b}))};
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: function() { return pads.map(snapshot); },
  });
  const announce = (type, pad) => {
    const event = new Event(type);
    Object.defineProperty(event, 'gamepad', {value: snapshot(pad)});
    window.dispatchEvent(event);
  };
  window.testPads = {
    plug(index, id) {
      pads[index] = {
        id, index, connected: true, mapping: 'standard', timestamp: performance.now(), axes: [0, 0, 0, 0],
        buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
      };
      announce('gamepadconnected', pads[index]);
    },
    pull(index) {
      const pad = pads[index];
      pads[index] = null;
      announce('gamepaddisconnected', {...pad, connected: false});
    },
    button(index, button, value) {
      pads[index].buttons[button] = {pressed: value >= 0.5, touched: value > 0, value};
      pads[index].timestamp = performance.now();
    },
    axis(index, axis, value) {
      pads[index].axes[axis] = value;
      pads[index].timestamp = performance.now();
    },
  };
}

// The standard layout's numbers.
const PAD = {A: 0, B: 1, X: 2, Y: 3, LT: 6, RT: 7, BACK: 8, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15};
const STICK_X = 0;

// The page reads its pads once a frame: a press and the pause after it
// last this many of the game's frames, however busy the browser is.
const PAD_HOLD_FRAMES = 14;

// Sets a pad's control, and puts it back after `frames` of the game's
// frames. Both happen in the page: a round trip to this script between
// them, long on a busy machine, would hold the control longer than asked
// (and a D-pad arrow held half a second repeats on the screens).
async function padHold(page, index, control, number, value, frames) {
  await page.evaluate((i, c, n, v, f) => new Promise((done) => {
    testPads[c](i, n, v);
    const until = Module.zelk.shownFrame + f;
    const wait = () => {
      if (Module.zelk.shownFrame < until) return requestAnimationFrame(wait);
      testPads[c](i, n, 0);
      done();
    };
    requestAnimationFrame(wait);
  }), index, control, number, value, frames);
  await waitFrames(page, PAD_HOLD_FRAMES);
}

const padButton = (page, index, button, holdFrames = PAD_HOLD_FRAMES, value = 1) =>
  padHold(page, index, 'button', button, value, holdFrames);
const padStick = (page, index, value, holdFrames = PAD_HOLD_FRAMES) =>
  padHold(page, index, 'axis', STICK_X, value, holdFrames);

// The downs and ups of a record from `frame` on, as "down A up A ...".
const keysFrom = (record, frame) =>
  record.events.filter((e) => e.frame >= frame).map((e) => `${e.what} ${e.key}`).join(' ');

// ---- a phone ---------------------------------------------------------------------

// The labels of the page's touch controls, as screen readers and these tests
// find them.
const TOUCH_LABELS = ['Steer left', 'Steer right', 'Accelerate', 'Brake', 'Reverse', 'Space', 'Esc', 'Enter', 'Up',
                      'Down', 'F1', 'F2', 'H'];

// A phone of 390 x 844 CSS pixels (three device pixels each), its touch
// screen emulated over the DevTools protocol.
function phoneViewport(landscape) {
  return {width: landscape ? 844 : 390, height: landscape ? 390 : 844, deviceScaleFactor: 3, isMobile: true,
          hasTouch: true, isLandscape: landscape};
}

async function openPhone(browser, query) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') console.log(`  page console: ${m.text()}`);
  });
  page.setDefaultTimeout(WAIT_MS);
  const agent = (await browser.userAgent()).replace('HeadlessChrome', 'Chrome');
  await page.emulate({userAgent: `${agent} Mobile`, viewport: phoneViewport(false)});
  await page.goto(`${base}/${query}`);
  return page;
}

const control = (page, label) => page.$(`button[aria-label="${label}"]`);

// A finger on a control until the returned touch's end().
async function touchDown(page, label) {
  return (await control(page, label)).touchStart();
}

// A tap: a finger on the control for `frames` of the game's frames.
async function tap(page, label, frames = 7) {
  const finger = await touchDown(page, label);
  await waitFrames(page, frames);
  await finger.end();
  await waitFrames(page, 7);
}

// The boxes of the canvas and of the controls (all of player 1's by
// default), in CSS pixels.
const layoutOf = (page, labels = TOUCH_LABELS) => page.evaluate((labels) => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return {x0: r.left, y0: r.top, x1: r.right, y1: r.bottom, shown: e.offsetParent !== null};
  };
  const controls = {};
  for (const label of labels) controls[label] = box(document.querySelector(`button[aria-label="${label}"]`));
  return {canvas: box(document.getElementById('screen')), controls, width: innerWidth, height: innerHeight};
}, labels);

// Every control shown, thumb-sized, on the screen and off the picture, and
// the picture whole on the screen.
function checkTouchLayout(layout, what) {
  const inside = (b) => b.x0 >= 0 && b.y0 >= 0 && b.x1 <= layout.width + 0.5 && b.y1 <= layout.height + 0.5;
  const overlap = (a, b) => a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  const c = layout.canvas;
  if (!inside(c) || c.x1 - c.x0 < 300) {
    throw new Error(`${what}: the picture is ${(c.x1 - c.x0).toFixed(0)} x ${(c.y1 - c.y0).toFixed(0)} at ` +
                    `${c.x0.toFixed(0)},${c.y0.toFixed(0)} on a screen of ${layout.width} x ${layout.height}`);
  }
  for (const [label, b] of Object.entries(layout.controls)) {
    if (!b.shown || !inside(b)) throw new Error(`${what}: "${label}" is not on the screen`);
    if (b.x1 - b.x0 < 40 || b.y1 - b.y0 < 40) {
      throw new Error(`${what}: "${label}" is ${(b.x1 - b.x0).toFixed(0)} x ${(b.y1 - b.y0).toFixed(0)}, small for a thumb`);
    }
    if (overlap(b, c)) throw new Error(`${what}: "${label}" covers the picture`);
  }
}

// ---- the page's sound -----------------------------------------------------------

// Taps the page's sound: a recorder on the game's own audio graph keeps
// every sample the game's square wave gives the speakers. It runs on the
// browser's audio thread and hands the samples over in blocks, so a busy
// page gets them late but never loses one; a moment the game's own sound
// was not ready in time is silence in them.
const TAP_BLOCK = 4096;
const TAP_WORKLET = `
class Tap extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Float32Array(${TAP_BLOCK});
    this.filled = 0;
  }
  process(inputs) {
    const input = inputs[0][0];
    for (let i = 0; i < (input ? input.length : 128); i++) {
      this.block[this.filled++] = input ? input[i] : 0;
      if (this.filled === this.block.length) {
        this.port.postMessage(this.block);
        this.block = new Float32Array(${TAP_BLOCK});
        this.filled = 0;
      }
    }
    return true;
  }
}
registerProcessor('zelk-tap', Tap);
`;

async function tapSound(page) {
  await page.evaluate(async (code) => {
    const z = Module.zelk;
    await z.audio.ready;
    const context = z.audio.context;
    await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
    const recorder = new AudioWorkletNode(context, 'zelk-tap', {channelCount: 1, channelCountMode: 'explicit'});
    z.tapped = [];
    z.tapBlocks = 0;
    recorder.port.onmessage = (e) => {
      z.tapped.push(e.data);
      z.tapBlocks++;
    };
    z.audio.node.connect(recorder);
    recorder.connect(context.destination);
  }, TAP_WORKLET);
}

// Waits until the tap has had a few more blocks: then what the page has
// played up to now has come through the graph's buffers. Polled by the clock, not by the
// display's frames, which stop while the page is hidden.
async function soundArrives(page, blocks = 4) {
  const from = await page.evaluate(() => Module.zelk.tapBlocks);
  await page.waitForFunction((n) => Module.zelk.tapBlocks >= n, {polling: 50}, from + blocks);
}

// The samples tapped since the last call, in -1..1.
async function tappedSound(page) {
  const base64 = await page.evaluate(() => {
    const chunks = Module.zelk.tapped.splice(0);
    let binary = '';
    for (const chunk of chunks) {
      const bytes = new Uint8Array(chunk.buffer);
      for (let i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
    }
    return btoa(binary);
  });
  const bytes = Buffer.from(base64, 'base64');
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
}

// The rising edges of the square wave (past +0.05 after being below -0.05),
// in seconds.
function risingEdges(samples) {
  const edges = [];
  let low = true;
  for (let i = 0; i < samples.length; i++) {
    if (low && samples[i] > 0.05) {
      edges.push(i / SAMPLE_RATE);
      low = false;
    } else if (!low && samples[i] < -0.05) {
      low = true;
    }
  }
  return edges;
}

// The steady tones of a stretch of sound: runs of periods within 2 % of one
// another, each as its start, length and pitch. Silence or another pitch
// ends a tone. A tone broken for a moment (a block of sound the busy page
// rendered late) is still one: pieces of the same pitch less than 50 ms
// apart are joined, scraps of one or two periods between them left out.
function tonesOf(samples) {
  const joined = [];
  for (const tone of stretchesOf(samples)) {
    if (tone.seconds * tone.hz < 2.5) continue;
    const last = joined[joined.length - 1];
    if (last && Math.abs(tone.hz - last.hz) <= 0.02 * last.hz && tone.start - (last.start + last.seconds) < 0.05) {
      // The pitch of the sounding parts, the length from end to end.
      last.cycles += tone.seconds * tone.hz;
      last.sounding += tone.seconds;
      last.hz = last.cycles / last.sounding;
      last.seconds = tone.start + tone.seconds - last.start;
      continue;
    }
    joined.push({...tone, cycles: tone.seconds * tone.hz, sounding: tone.seconds});
  }
  return joined;
}

function stretchesOf(samples) {
  const edges = risingEdges(samples);
  const tones = [];
  let first = 0;
  for (let i = 1; i <= edges.length; i++) {
    const period = i < edges.length ? edges[i] - edges[i - 1] : Infinity;
    const reference = first + 1 < edges.length ? edges[first + 1] - edges[first] : period;
    if (i > first + 1 && Math.abs(period - reference) <= 0.02 * reference) continue;
    if (i - 1 > first) {
      const periods = i - 1 - first;
      const seconds = edges[i - 1] - edges[first];
      tones.push({start: edges[first], seconds: seconds + seconds / periods, hz: periods / seconds});
    }
    first = period < 0.06 ? i - 1 : i;
  }
  return tones;
}

// A browser back late makes up to a tenth of a second with frames run at
// once (more it gives up, see Module.zelk.lostMs): until they run, the
// speaker sounds as it did.
const CATCH_UP_SECONDS = 0.1;
const CATCH_UP_FRAMES = Math.ceil(CATCH_UP_SECONDS * FRAMES_PER_SECOND) + 1;

// The stretches of at least 2 ms of silence, as {from, to} in seconds.
function silences(samples) {
  const gaps = [];
  let from = -1;
  for (let i = 0; i <= samples.length; i++) {
    const quiet = i < samples.length && Math.abs(samples[i]) < 0.05;
    if (quiet && from < 0) from = i;
    if (!quiet && from >= 0) {
      if (i - from >= SAMPLE_RATE / 500) gaps.push({from: from / SAMPLE_RATE, to: i / SAMPLE_RATE});
      from = -1;
    }
  }
  return gaps;
}

const peak = (samples) => samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
const hz = (divisor) => 1193181 / divisor;
const describe = (tones) => tones.map((t) => `${t.hz.toFixed(1)} Hz ${t.seconds.toFixed(2)} s`).join(', ');

// ---- the tests -------------------------------------------------------------------

const tests = [];
const test = (name, fn) => tests.push({name, fn});

// The canvas on a desktop's page: a whole number of pixels a pixel where
// that is at least 85 % of the largest 4:3 fit (1024 x 768: 3 times, where
// 3.07 would fit), else that fit (1280 x 720: 2.87 times, as 3 does not fit
// under the page's line and 2 is too small); the key list beside it where
// there is room; no touch controls.
async function checkFit(page) {
  const BAR = 32;  // the line under the picture
  for (const [width, height, picture, help] of [[1280, 720, (720 - BAR) * 4 / 3, true], [1024, 768, 960, false]]) {
    await page.setViewport({width, height});
    await waitFrames(page, 3);
    const fit = await page.evaluate(() => ({
      canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
      help: document.getElementById('help').offsetParent !== null,
      controls: document.querySelector('button[aria-label="Accelerate"]').offsetParent !== null,
    }));
    const [w, h] = [fit.canvas.width, fit.canvas.height];
    if (Math.abs(w - picture) > 0.5 || Math.abs(h - picture * 3 / 4) > 0.5 || fit.help !== help || fit.controls) {
      throw new Error(`at ${width} x ${height} the picture is ${w.toFixed(1)} x ${h.toFixed(1)}, not ` +
                      `${picture.toFixed(1)} x ${(picture * 3 / 4).toFixed(1)}; key list ${fit.help ? '' : 'not '}` +
                      `shown, touch controls ${fit.controls ? '' : 'not '}shown`);
    }
  }
}

// WebGL draws the page's frames (?webgl: even headless Chromium's, which is
// drawn by the processor); a browser without it gets the canvas's 2D
// drawing (?2d asks for that). Either shows the headless machine's frames,
// from the game in its worker or, as a browser without workers that draw
// has it (?mainthread asks for that), on the page's own thread.
for (const [renderer, thread, query] of [['webgl', 'worker', '&webgl'], ['2d', 'worker', '&2d'],
                                         ['2d', 'main', '&2d&mainthread']]) {
  test(`the title screen and a race's start drawn by ${renderer} in the ${thread} thread are the headless ` +
       'machine\'s, pixel for pixel', async (browser) => {
         const page = await openPage(browser, `?seed=${SEED}${query}&record`);
         await waitForTitle(page);
         const kept = await keptFiles(page);
         const drawnBy = await page.evaluate(() => [Module.zelk.renderer, Module.zelk.thread]);
         if (drawnBy.join() !== [renderer, thread].join()) {
           throw new Error(`the page draws with ${drawnBy[0]} in the ${drawnBy[1]} thread, not ${renderer} in the ` +
                           `${thread} thread`);
         }
         const shot = await canvas(page);
         const reference = headlessRun(`title-${renderer}-${thread}`, {frames: [shot.frame]});
         const diff = differences(shot.rgba, reference.frames[shot.frame]);
         await page.screenshot({path: path.join(shots, `title-${renderer}-${thread}.png`)});
         if (diff !== 0) throw new Error(`frame ${shot.frame}: ${diff} pixels differ from the headless dump`);
         const timing = await page.evaluate(() => Module.zelk.firstFrameMs);
         console.log(`  frame ${shot.frame} matches; first frame at ${timing.toFixed(0)} ms`);
         if (renderer === 'webgl') await checkFit(page);
         // The fade to the track (the palette alone changes) and the countdown
         // (a few rows change) are drawn from what changed only.
         await press(page, 'Space');
         const space = (await recordOf(page)).events.find((e) => e.key === 'SPACE').frame;
         await waitForFrame(page, space + FIRST_LIGHT_AFTER_SPACE + 35);
         const light = await canvas(page);
         const uploads = await page.evaluate(() => ({count: Module.zelk.uploads, bytes: Module.zelk.uploadBytes}));
         await expectReplayed(page, `start-${renderer}-${thread}`, [light], kept);
         console.log(`  ${uploads.count} frames drawn, ${(uploads.bytes / uploads.count).toFixed(0)} bytes ` +
                     'handed over a frame drawn');
         await closePage(page);
       });
}

test('keyboard: a tap of Space starts a race, the car moves on the accelerator, Esc gives it up', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}&record`);
  await waitForTitle(page);
  const kept = await keptFiles(page);
  const title = await canvas(page);
  // Down and up at once, between two of the page's frames: the game still
  // sees the press.
  await page.keyboard.press('Space');
  // The race: the track's picture in place of the title's.
  await page.waitForFunction((f) => Module.zelk.shownFrame > f + 70, {}, title.frame);
  const start = await canvas(page);
  if (differences(start.rgba, rgbOfRgba(title.rgba)) < 32000) throw new Error('no race screen after Space');
  const space = (await recordOf(page)).events.find((e) => e.key === 'SPACE');
  await waitForFrame(page, space.frame + RACE_FRAMES_AFTER_SPACE);
  // Player 1's accelerator (A) and a turn to the left (S).
  await page.keyboard.down('KeyA');
  await waitFrames(page, 105);
  await press(page, 'KeyS', 300);
  await waitFrames(page, 35);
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
  const skipped = headlessRun('skipped', {
    frames: [900],
    input: ['100 down SPACE', '102 up SPACE', '600 down ESC', '640 up ESC'],
  }).frames[900];
  const given = await waitForScreen(page, skipped, 'the skipped race screen');
  await page.screenshot({path: path.join(shots, 'skipped.png')});
  // The headless machine, playing the page's keys, drives the same race.
  await expectReplayed(page, 'keyboard-replay', [moving, given], kept);
  await closePage(page);
});

test('a hiscore made in a race and named on a phone is still in the table after a reload', async (browser) => {
  // The autopilot drives the red car: the race and its results are those of
  // the headless machine with the same keys, to the hundredth of a second.
  const name = 'WEB';
  const results = headlessRun('race', {frames: [3990], input: ['100 down SPACE', '102 up SPACE'], autopilot: true})
                      .frames[3990];
  // On a phone: its touch controls start the race and enter the name,
  // typed on the phone's own keyboard.
  let page = await openPhone(browser, `?seed=${SEED}&autopilot&record`);
  await waitForTitle(page);
  const kept = await keptFiles(page);
  await tap(page, 'Space');
  // The results screen (its times depend on the frame that saw Space) ...
  const shown = await waitForScreen(page, results, 'the race results', {skip: TIMES_COLUMN, withinFrames: 4000});
  await page.screenshot({path: path.join(shots, 'results.png')});
  // ... is the whole screen of the headless replay, times and all.
  await expectReplayed(page, 'results-replay', [shown], kept, {autopilot: true});
  await tap(page, 'Space');
  await page.waitForFunction(() => document.body.classList.contains('typing'));
  await (await page.$('button[aria-label="Type a name"]')).tap();
  await page.waitForFunction(() => Module.zelk.textBoxFocused());
  await page.keyboard.type(name.toLowerCase().slice(0, 1) + 'X', {delay: 50});
  await page.keyboard.press('Backspace');
  await page.keyboard.type(name.slice(1), {delay: 50});
  await tap(page, 'Enter');
  // The page keeps the file in IndexedDB as soon as it is written.
  await page.waitForFunction(() => Module.zelk.saves.syncs > 0 && !Module.zelk.saves.busy && !Module.zelk.saves.pending);
  const saved = await savedFile(page, 'hiscore1.dat');
  if (!saved || saved.length !== 2620 || !saved.includes(Buffer.from(name))) {
    throw new Error('IndexedDB holds no hiscore file with the new entry');
  }
  // The race was kept as a replay, and the new entry refers to it: the
  // table marks it.
  const index = await savedFile(page, 'hiscore-replays.txt');
  const line = index && index.toString().split('\n').find((l) => l && !l.startsWith('#'));
  const replayName = line && line.split(' ')[2];
  const replay = replayName && (await savedFile(page, 'replays/' + replayName));
  if (!replay) throw new Error('IndexedDB holds no replay of the race for the new entry');
  // The table after the race is the headless machine's table of that file
  // and that replay.
  const files = {'hiscore-replays.txt': index, ['replays/' + replayName]: replay};
  const table = headlessRun('table', {frames: [400], input: ['300 down H', '302 up H'], hiscores: saved, files})
                    .frames[400];
  await waitForScreen(page, table, 'the hiscore table after the race', {first: 50});
  await page.screenshot({path: path.join(shots, 'table.png')});
  await press(page, 'Space');
  await closePage(page);

  // A new page: H shows the same table.
  page = await openPage(browser, `?seed=${SEED}`);
  await waitForTitle(page);
  await press(page, 'KeyH');
  await waitForScreen(page, table, 'the hiscore table after the reload', {first: 50});
  await page.screenshot({path: path.join(shots, 'reloaded-table.png')});
  await closePage(page);
});

test('world records: a race sent by fetch() to a server that allows the page\'s origin, W shows its table', async (browser) => {
  // The records server of the same build, allowing this page's origin
  // (another port: a cross-origin call, with its preflight).
  const exe = path.join(path.dirname(opts.headless), 'zelk-records');
  const dir = fs.mkdtempSync(path.join(work, 'records-'));
  const child = spawn(exe, ['--listen', '127.0.0.1:0', '--db', path.join(dir, 'records.sqlite'), '--tracks', opts.data,
                            '--allow-origin', base], {stdio: ['ignore', 'pipe', 'inherit']});
  try {
    const port = await new Promise((done, fail) => {
      child.stdout.once('data', (line) => done(/:(\d+)\s*$/.exec(line.toString())[1]));
      child.once('exit', () => fail(new Error('the records server did not start')));
    });
    const records = `http://127.0.0.1:${port}`;
    const page = await openPage(browser, `?seed=${SEED}&autopilot&records=${encodeURIComponent(records)}`);
    await waitForTitle(page);
    await press(page, 'Space');
    // The race (about 3,900 frames), its results, the name.
    await waitFrames(page, 4100);
    await press(page, 'Space');
    await waitFrames(page, 105);
    await page.keyboard.type('WEB', {delay: 50});
    await press(page, 'Enter');
    // The server played the race the page sent and keeps it.
    let table = null;
    for (let tries = 0; tries < 120 && !(table && table.records.length); tries++) {
      await sleep(500);
      table = await (await fetch(`${records}/v1/records?track=1&laps=3`)).json();
    }
    if (!table || table.records.length !== 1 || table.records[0].name !== 'WEB') {
      throw new Error(`the server holds no race of the page's: ${JSON.stringify(table)}`);
    }
    await waitFrames(page, 70);
    await page.screenshot({path: path.join(shots, 'world-place.png')});
    await press(page, 'KeyW');
    await waitFrames(page, 70);
    await page.screenshot({path: path.join(shots, 'world-table.png')});
    await press(page, 'Space');
    await closePage(page);
  } finally {
    child.kill('SIGTERM');
  }
});

test('gamepads: the title, a race driven with player 1\'s keys, giving up, the menus, a second pad', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}&record`, {pads: true});
  await waitForTitle(page);
  const kept = await keptFiles(page);
  await page.evaluate(() => testPads.plug(0, 'Test pad (STANDARD GAMEPAD Vendor: 045e Product: 028e)'));
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('red car (player 1)'));
  console.log(`  the page says: ${await statusLine(page)}`);
  // Start is Space on the title: a race.
  const title = await canvas(page);
  await padButton(page, 0, PAD.START);
  await page.waitForFunction((f) => Module.zelk.shownFrame > f + 70, {}, title.frame);
  const start = await canvas(page);
  if (differences(start.rgba, rgbOfRgba(title.rgba)) < 32000) throw new Error('no race screen after Start');
  let record = await recordOf(page);
  const space = record.events.find((e) => e.key === 'SPACE');
  if (!space || keysFrom(record, 0) !== 'down SPACE up SPACE') throw new Error(`Start gave ${keysFrom(record, 0)}`);
  await waitForFrame(page, space.frame + RACE_FRAMES_AFTER_SPACE);

  // In the race each control is one of player 1's keys (S, F, A, Z, X: left,
  // right, accelerate, brake, reverse), as in the window.
  const raceFrom = await frameOf(page);
  await padButton(page, 0, PAD.LEFT);
  await padStick(page, 0, -1);
  await padButton(page, 0, PAD.RIGHT);
  await padStick(page, 0, 1);
  await padButton(page, 0, PAD.A);
  await padButton(page, 0, PAD.RT);
  await padButton(page, 0, PAD.B);
  await padButton(page, 0, PAD.LT);
  await padButton(page, 0, PAD.X);
  // Half-pressed triggers and a stick short of the edge count; a light touch does not.
  await padButton(page, 0, PAD.RT, PAD_HOLD_FRAMES, 0.5);
  await padStick(page, 0, -0.5);
  await padButton(page, 0, PAD.LT, PAD_HOLD_FRAMES, 0.1);
  await padStick(page, 0, 0.2);
  record = await recordOf(page);
  const raceKeys = 'down S up S down S up S down F up F down F up F down A up A down A up A ' +
                   'down Z up Z down Z up Z down X up X down A up A down S up S';
  if (keysFrom(record, raceFrom) !== raceKeys) {
    throw new Error(`the race controls gave\n    ${keysFrom(record, raceFrom)}\n  not\n    ${raceKeys}`);
  }
  // A drives the car, the stick turns it.
  await page.evaluate((a) => testPads.button(0, a, 1), PAD.A);
  await waitFrames(page, 84);
  await padStick(page, 0, -1, 21);
  await waitFrames(page, 28);
  const moving = await canvas(page);
  await page.evaluate((a) => testPads.button(0, a, 0), PAD.A);
  await page.screenshot({path: path.join(shots, 'pad-race.png')});
  const moved = changedBox(start.rgba, moving.rgba, 40, 0, 319, 185);
  if (!moved || moved.count < 40) throw new Error('the car did not move');

  // Back, held, gives the race up; Start then leaves the skipped screen.
  await padButton(page, 0, PAD.BACK, 42);
  const skipped = headlessRun('pad-skipped', {
    frames: [900],
    input: ['100 down SPACE', '102 up SPACE', '600 down ESC', '640 up ESC'],
  }).frames[900];
  const given = await waitForScreen(page, skipped, 'the skipped race screen');
  await padButton(page, 0, PAD.START);
  await waitFrames(page, 35);

  // On the screens: A is Enter (nothing on the title), X is F2 (the
  // options), the D-pad's arrows move in them, B (Esc) leaves them; Y is H
  // (the hiscores), Start (Space) leaves them.
  const screensFrom = await frameOf(page);
  await padButton(page, 0, PAD.A);
  await padButton(page, 0, PAD.X);
  await waitFrames(page, 28);
  await padButton(page, 0, PAD.DOWN);
  await padButton(page, 0, PAD.UP);
  await page.screenshot({path: path.join(shots, 'pad-options.png')});
  await padButton(page, 0, PAD.B);
  await waitFrames(page, 28);
  await padButton(page, 0, PAD.Y);
  await waitFrames(page, 42);
  const hiscores = await canvas(page);
  await page.screenshot({path: path.join(shots, 'pad-hiscores.png')});
  record = await recordOf(page);
  const screenKeys = 'down ENTER up ENTER down F2 up F2 down DOWN up DOWN down UP up UP down ESC up ESC down H up H';
  if (keysFrom(record, screensFrom) !== screenKeys) {
    throw new Error(`the screens' controls gave\n    ${keysFrom(record, screensFrom)}\n  not\n    ${screenKeys}`);
  }
  // The headless machine, playing the keys the pad gave, shows the same race,
  // skipped screen and hiscore table.
  await expectReplayed(page, 'pad-replay', [moving, given, hiscores], kept);
  // (The table wipes itself away in 80 frames.)
  await padButton(page, 0, PAD.START);
  await waitFrames(page, 105);

  // A second pad drives the yellow car with player 2's keys (the arrows,
  // Ctrl, Alt); a pad pulled out lets go of what it held.
  await page.evaluate(() => testPads.plug(1, 'Second test pad (STANDARD GAMEPAD)'));
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('yellow car (player 2)'));
  await padButton(page, 0, PAD.START);
  const space2 = (await recordOf(page)).events.filter((e) => e.key === 'SPACE').pop();
  await waitForFrame(page, space2.frame + RACE_FRAMES_AFTER_SPACE);
  if (differences((await canvas(page)).rgba, rgbOfRgba(title.rgba)) < 32000) throw new Error('no second race');
  const twoFrom = await frameOf(page);
  await padButton(page, 1, PAD.A);
  await padButton(page, 1, PAD.LEFT);
  await padButton(page, 0, PAD.A);
  await page.evaluate((a) => testPads.button(1, a, 1), PAD.B);
  await waitFrames(page, 10);
  await page.evaluate(() => testPads.pull(1));
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('no longer drives'));
  await waitFrames(page, 10);
  record = await recordOf(page);
  const twoKeys = 'down CTRL up CTRL down LEFT up LEFT down A up A down ALT up ALT';
  if (keysFrom(record, twoFrom) !== twoKeys) {
    throw new Error(`two pads gave\n    ${keysFrom(record, twoFrom)}\n  not\n    ${twoKeys}`);
  }
  await closePage(page);
});

test('sound: the countdown\'s beeps and the engine as the headless machine plays them, silence with the sound off',
     async (browser) => {
       const page = await openPage(browser, `?seed=${SEED}&record`);
       await waitForTitle(page);
       await tapSound(page);
       await soundArrives(page);
       const titleSound = await tappedSound(page);
       await press(page, 'Space');
       let record = await recordOf(page);
       const space = record.events.find((e) => e.key === 'SPACE').frame;
       // Half a second into the first light: the race is set up, no beep yet.
       await waitForFrame(page, space + FIRST_LIGHT_AFTER_SPACE + 35);
       const raceFrom = await clockOf(page);
       await waitForFrame(page, space + RACE_FRAMES_AFTER_SPACE + 70);
       await soundArrives(page);
       // (Read before the sound: handing it over keeps the page busy.)
       const raceTo = await clockOf(page);
       const raceEnd = raceTo.frame;
       const raceSound = await tappedSound(page);
       // The time the page gave up in the countdown sounded on in the page.
       const lostSeconds = (raceTo.lostMs - raceFrom.lostMs) / 1000;
       // Sound off (keypad minus) on the title, then a race in silence.
       await press(page, 'Escape', 600);
       await waitFrames(page, 35);
       await press(page, 'Space');
       await waitFrames(page, 35);
       await tappedSound(page);
       const offFrom = await frameOf(page);
       await press(page, 'NumpadSubtract');
       await waitFrames(page, 21);
       await press(page, 'Space');
       record = await recordOf(page);
       const quietSpace = record.events.filter((e) => e.key === 'SPACE').pop().frame;
       await waitForFrame(page, quietSpace + RACE_FRAMES_AFTER_SPACE + 70);
       const quietEnd = await frameOf(page);
       await soundArrives(page);
       const quietSound = await tappedSound(page);
       // Sound on again (keypad plus): the short confirmation beep.
       await press(page, 'Escape', 600);
       await waitFrames(page, 35);
       await press(page, 'Space');
       await waitFrames(page, 35);
       await soundArrives(page);
       await tappedSound(page);
       const beepFrom = await clockOf(page);
       await press(page, 'NumpadAdd');
       await waitFrames(page, 35);
       await soundArrives(page);
       const beepTo = await clockOf(page);
       const beepEnd = beepTo.frame;
       const beepSound = await tappedSound(page);

       // The same run in the headless machine, from the page's record.
       const {text} = await recordOf(page);
       fs.writeFileSync(path.join(work, 'sound.record.txt'), text);
       const replay = headlessRun('sound', {frames: [beepEnd], input: text, wav: true}).sound;
       const at = (frame) => Math.round(frame / FRAMES_PER_SECOND * SAMPLE_RATE);

       if (peak(titleSound) > 0.01) throw new Error('the title is not silent');
       // The countdown: 450 Hz twice, then 600 Hz ("GO!"), with their lengths
       // and gaps, as the headless machine's sound of the same run has them.
       // (The engine after them is far lower, and may hold a pitch as long.)
       const isBeep = (t) => t.seconds > 0.3 && t.hz > 200;
       const pageBeeps = tonesOf(raceSound).filter(isBeep);
       const wavBeeps = tonesOf(replay.subarray(at(space), at(raceEnd))).filter(isBeep);
       console.log(`  page: ${describe(pageBeeps)}`);
       console.log(`  headless: ${describe(wavBeeps)}`);
       if (lostSeconds > 0) console.log(`  the page gave up ${lostSeconds.toFixed(3)} s in the countdown`);
       // The page's sound is as long as the headless run's, or longer by the
       // time the busy page took to come back.
       const longer = 0.1 + CATCH_UP_SECONDS + lostSeconds;
       const expected = [hz(2651), hz(2651), hz(1988)];
       if (pageBeeps.length !== 3 || wavBeeps.length !== 3) throw new Error('not three beeps in the countdown');
       for (let i = 0; i < 3; i++) {
         const [p, w] = [pageBeeps[i], wavBeeps[i]];
         if (Math.abs(p.hz - expected[i]) > 0.01 * expected[i] || Math.abs(p.hz - w.hz) > 0.005 * w.hz) {
           throw new Error(`beep ${i + 1}: ${p.hz.toFixed(1)} Hz, the headless run's ${w.hz.toFixed(1)} Hz`);
         }
         if (p.seconds < w.seconds - 0.1 || p.seconds > w.seconds + longer) {
           throw new Error(`beep ${i + 1}: ${p.seconds.toFixed(3)} s, the headless run's ${w.seconds.toFixed(3)} s`);
         }
         if (i > 0 && Math.abs((p.start - pageBeeps[i - 1].start) - (w.start - wavBeeps[i - 1].start)) > longer) {
           throw new Error(`beep ${i + 1} does not come when the headless run's does`);
         }
       }
       // Then the engine of the car at rest: 40 to 46 Hz (a random step each frame).
       // (A period across a moment the page's sound was not ready is not one.)
       const engine = risingEdges(raceSound).filter((t) => t > pageBeeps[2].start + pageBeeps[2].seconds + 0.1);
       const gaps = silences(raceSound);
       const periods = engine.slice(1).map((t, i) => [engine[i], t])
                           .filter(([a, b]) => !gaps.some((g) => g.from < b && g.to > a))
                           .map(([a, b]) => b - a);
       if (periods.length < 30 || periods.some((p) => p < 1 / 48 || p > 1 / 38)) {
         const odd = periods.filter((p) => p < 1 / 48 || p > 1 / 38).map((p) => (p * 1000).toFixed(1));
         throw new Error(`no engine sound of 40..46 Hz after "GO!" (${periods.length} periods, ` +
                         `${odd.length} of another length: ${odd.slice(0, 8).join(', ')} ms)`);
       }
       // Sound off: silent, as in the headless machine.
       if (peak(quietSound) > 0.01) throw new Error(`the race with the sound off is not silent (${peak(quietSound)})`);
       if (peak(replay.subarray(at(offFrom), at(quietEnd))) > 0.01) throw new Error('the headless run is not silent');
       // Sound on: one beep of 600 Hz for a tenth of a second.
       const beeps = tonesOf(beepSound);
       const beepLonger = CATCH_UP_SECONDS + (beepTo.lostMs - beepFrom.lostMs) / 1000;
       if (beeps.length !== 1 || Math.abs(beeps[0].hz - hz(1988)) > 6 || beeps[0].seconds < 0.095 - 0.06 ||
           beeps[0].seconds > 0.095 + 0.06 + beepLonger) {
         throw new Error(`sound on: ${describe(beeps)}, not one beep of 600 Hz for 0.1 s`);
       }
       await closePage(page);
     });

test('touch: a phone upright and on its side, a tap of Space starts a race, fingers drive it, Esc gives it up',
     async (browser) => {
       const page = await openPhone(browser, `?seed=${SEED}&record`);
       await waitForTitle(page);
       const kept = await keptFiles(page);
       checkTouchLayout(await layoutOf(page), 'upright');
       await page.screenshot({path: path.join(shots, 'phone-title.png')});
       const title = await canvas(page);
       await tap(page, 'Space');
       await page.waitForFunction((f) => Module.zelk.shownFrame > f + 70, {}, title.frame);
       const start = await canvas(page);
       if (differences(start.rgba, rgbOfRgba(title.rgba)) < 32000) throw new Error('no race screen after a tap of Space');
       let record = await recordOf(page);
       const space = record.events.find((e) => e.key === 'SPACE');
       if (!space || keysFrom(record, 0) !== 'down SPACE up SPACE') throw new Error(`the tap gave ${keysFrom(record, 0)}`);
       await waitForFrame(page, space.frame + RACE_FRAMES_AFTER_SPACE);
       // A thumb on the accelerator, the other steering left for a moment,
       // then sliding over to the right: each control is player 1's key.
       const raceFrom = await frameOf(page);
       const accelerator = await touchDown(page, 'Accelerate');
       await waitFrames(page, 84);
       const steer = await touchDown(page, 'Steer left');
       await waitFrames(page, 21);
       const right = await (await control(page, 'Steer right')).boundingBox();
       await steer.move(right.x + right.width / 2, right.y + right.height / 2);
       await waitFrames(page, 14);
       await steer.end();
       await waitFrames(page, 28);
       const moving = await canvas(page);
       await accelerator.end();
       await page.screenshot({path: path.join(shots, 'phone-race.png')});
       const moved = changedBox(start.rgba, moving.rgba, 40, 0, 319, 185);
       if (!moved || moved.count < 40) throw new Error('the car did not move');
       for (const label of ['Brake', 'Reverse']) await tap(page, label);
       record = await recordOf(page);
       const raceKeys = 'down A down S up S down F up F up A down Z up Z down X up X';
       if (keysFrom(record, raceFrom) !== raceKeys) {
         throw new Error(`the touches gave\n    ${keysFrom(record, raceFrom)}\n  not\n    ${raceKeys}`);
       }
       // Turned on its side: the controls beside the picture.
       await page.setViewport(phoneViewport(true));
       await waitFrames(page, 14);
       checkTouchLayout(await layoutOf(page), 'on its side');
       await page.screenshot({path: path.join(shots, 'phone-landscape.png')});
       // Esc held gives the race up.
       await tap(page, 'Esc', 42);
       const skipped = headlessRun('touch-skipped', {
         frames: [900],
         input: ['100 down SPACE', '102 up SPACE', '600 down ESC', '640 up ESC'],
       }).frames[900];
       const given = await waitForScreen(page, skipped, 'the skipped race screen');
       // The headless machine, playing the keys the touches gave, drives the same race.
       await expectReplayed(page, 'touch-replay', [moving, given], kept);
       await closePage(page);
     });

// Two players on one tablet: a button shows player 2's controls on the
// right and moves player 1's pedals to the left; each player's controls
// press that player's keys, several fingers at once.
test('touch: two players on a tablet, each with the controls on one side, each pressing their own keys',
     async (browser) => {
       const P2 = ['Player 2 steer left', 'Player 2 steer right', 'Player 2 accelerate', 'Player 2 brake',
                   'Player 2 reverse'];
       const page = await openPhone(browser, `?seed=${SEED}&record`);
       await page.setViewport({width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
                               isLandscape: true});
       await waitForTitle(page);
       const sides = () => page.evaluate((labels) => {
         const c = document.getElementById('screen').getBoundingClientRect();
         const side = (label) => {
           const e = document.querySelector(`button[aria-label="${label}"]`);
           if (e.offsetParent === null) return 'hidden';
           const r = e.getBoundingClientRect();
           return r.right <= c.left ? 'left' : r.left >= c.right ? 'right' : 'over the picture';
         };
         return labels.map((l) => `${l}: ${side(l)}`).join(', ');
       }, ['Steer left', 'Accelerate', 'Reverse', ...P2]);
       const one = 'Steer left: left, Accelerate: right, Reverse: right, ' + P2.map((l) => `${l}: hidden`).join(', ');
       if ((await sides()) !== one) throw new Error(`one player: ${await sides()}`);
       await (await page.$('#two-players')).tap();
       await page.waitForFunction(() => document.body.classList.contains('two-players'));
       const two = 'Steer left: left, Accelerate: left, Reverse: left, ' + P2.map((l) => `${l}: right`).join(', ');
       if ((await sides()) !== two) throw new Error(`two players: ${await sides()}`);
       checkTouchLayout(await layoutOf(page, [...TOUCH_LABELS, ...P2]), 'two players on a tablet');
       await page.screenshot({path: path.join(shots, 'tablet-two-players.png')});
       await tap(page, 'Space');
       const space = (await recordOf(page)).events.find((e) => e.key === 'SPACE').frame;
       await waitForFrame(page, space + RACE_FRAMES_AFTER_SPACE);
       // Both accelerate and steer at once; then player 2 brakes and reverses.
       const raceFrom = await frameOf(page);
       const fingers = [];
       for (const label of ['Accelerate', 'Player 2 accelerate', 'Steer left', 'Player 2 steer right']) {
         fingers.push(await touchDown(page, label));
         await waitFrames(page, 4);
       }
       for (const finger of fingers) {
         await finger.end();
         await waitFrames(page, 4);
       }
       for (const label of ['Player 2 brake', 'Player 2 reverse', 'Player 2 steer left']) await tap(page, label);
       const keys = keysFrom(await recordOf(page), raceFrom);
       const expected = 'down A down CTRL down S down RIGHT up A up CTRL up S up RIGHT ' +
                        'down ALT up ALT down DOWN up DOWN down LEFT up LEFT';
       if (keys !== expected) throw new Error(`the touches gave\n    ${keys}\n  not\n    ${expected}`);
       // Back to one player: player 1's pedals return to the right.
       await (await page.$('#two-players')).tap();
       await page.waitForFunction(() => !document.body.classList.contains('two-players'));
       if ((await sides()) !== one) throw new Error(`one player again: ${await sides()}`);
       await closePage(page);
     });

test('offline: after a first visit the service worker serves every file and the game plays without a server',
     async (browser) => {
       // A server of its own, to be shut down.
       const own = await startServer(opts.page);
       const site = `http://127.0.0.1:${own.address().port}`;
       const page = await browser.newPage();
       page.setDefaultTimeout(WAIT_MS);
       await page.setViewport({width: 1024, height: 768});
       await page.goto(`${site}/?seed=${SEED}`);
       await waitForTitle(page);
       const head = await page.evaluate(async () => {
         const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
         const icon = document.querySelector('link[rel=icon]');
         const iconBytes = icon ? (await (await fetch(icon.href)).arrayBuffer()).byteLength : 0;
         return {manifest, iconBytes,
                 description: (document.querySelector('meta[name=description]') || {}).content || ''};
       });
       const sizes = head.manifest.icons.map((i) => i.sizes).join(' ');
       if (head.manifest.name !== 'ZELK Racing' || head.manifest.display !== 'fullscreen' ||
           head.manifest.orientation !== 'landscape' || !/192x192/.test(sizes) || !/512x512/.test(sizes)) {
         throw new Error(`the manifest is ${JSON.stringify(head.manifest)}`);
       }
       if (head.iconBytes < 100 || head.description.length < 20) throw new Error('no favicon or no description');
       // Every file kept once the worker is in place.
       await page.waitForFunction(async () => {
         const registration = await navigator.serviceWorker.ready;
         const kept = await (await caches.open('zelk-racing')).keys();
         return registration.active && kept.length >= 10;
       }, {polling: 200});
       own.close();
       own.closeAllConnections();
       await page.reload();
       await waitForTitle(page);
       const offline = await page.evaluate(async () => ({
         controlled: !!navigator.serviceWorker.controller,
         other: await fetch('no-such-file').then(() => 'served', () => 'refused'),
       }));
       if (!offline.controlled || offline.other !== 'refused') {
         throw new Error(`offline, the page is ${offline.controlled ? '' : 'not '}served by its worker and a ` +
                         `file it does not keep is ${offline.other}`);
       }
       const shot = await canvas(page);
       const reference = headlessRun('offline-title', {frames: [shot.frame]});
       const diff = differences(shot.rgba, reference.frames[shot.frame]);
       await page.screenshot({path: path.join(shots, 'offline.png')});
       if (diff !== 0) throw new Error(`offline, frame ${shot.frame}: ${diff} pixels differ from the headless dump`);
       await page.close();
     });

test('a hidden page stops the race and its clock, lets go of the keys and goes on without a jump', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}&record`);
  await waitForTitle(page);
  const kept = await keptFiles(page);
  await tapSound(page);
  await press(page, 'Space');
  const space = (await recordOf(page)).events.find((e) => e.key === 'SPACE').frame;
  await waitForFrame(page, space + RACE_FRAMES_AFTER_SPACE);
  await page.keyboard.down('KeyA');
  await waitFrames(page, 70);
  await tappedSound(page);
  await soundArrives(page);
  const before = await tappedSound(page);
  // Another tab comes to the front: this one is hidden and without the focus.
  // (Waits while it is hidden poll by the clock: a hidden page draws no frames.)
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', {polling: 50});
  // The sound from before is through the graph's buffers.
  await soundArrives(page);
  await tappedSound(page);
  const hiddenAt = await frameOf(page);
  // Two seconds of the real clock: the game must stand still through them.
  await sleep(2000);
  const hiddenSound = await tappedSound(page);
  const stillAt = await frameOf(page);
  const status = await statusLine(page);
  await page.bringToFront();
  await other.close();
  await page.waitForFunction(() => document.visibilityState === 'visible' && document.hasFocus(), {polling: 50});
  const back = await clockOf(page);
  await sleep(1000);
  const on = await clockOf(page);
  const [backAt, onAt] = [back.frame, on.frame];
  // The key that was held when the page went is up for the game; its late
  // release in the browser changes nothing.
  await page.keyboard.up('KeyA');
  await soundArrives(page);
  const after = await tappedSound(page);
  const shot = await canvas(page);
  await page.screenshot({path: path.join(shots, 'after-pause.png')});
  console.log(`  hidden at frame ${hiddenAt}, ${stillAt} two seconds later, shown again at ${backAt}, ` +
              `${onAt} a second after`);
  if (!/paused/.test(status)) throw new Error(`the page's line said "${status}" while hidden`);
  if (stillAt - hiddenAt > 1) throw new Error(`the game ran on while hidden (frames ${hiddenAt}..${stillAt})`);
  // Shown again, the game keeps to the page's clock from where it stopped:
  // no burst of the frames it missed, and none missing but for the time a
  // busy browser made it give up.
  const elapsedMs = on.ms - back.ms;
  const lostMs = on.lostMs - back.lostMs;
  const most = elapsedMs * FRAMES_PER_SECOND / 1000 + CATCH_UP_FRAMES;
  const least = (elapsedMs - lostMs) * FRAMES_PER_SECOND / 1000 - CATCH_UP_FRAMES;
  if (onAt - backAt > most || onAt - backAt < least) {
    throw new Error(`after the pause ${onAt - backAt} frames in ${elapsedMs.toFixed(0)} ms ` +
                    `(${lostMs.toFixed(0)} ms given up), not ${least.toFixed(0)}..${most.toFixed(0)}`);
  }
  if (peak(before) < 0.1 || peak(after) < 0.1) throw new Error('no engine sound around the pause');
  if (hiddenSound.length < SAMPLE_RATE || peak(hiddenSound) > 0.01) {
    throw new Error(`the engine sounded while the page was hidden (${hiddenSound.length} samples tapped)`);
  }
  const record = await recordOf(page);
  const ups = record.events.filter((e) => e.key === 'A' && e.what === 'up');
  if (ups.length !== 1 || ups[0].frame < hiddenAt - 2 || ups[0].frame > stillAt + 1) {
    throw new Error(`A was not let go when the page was hidden:\n${record.text}`);
  }
  // The race clock and the cars went on from where they were: the headless
  // machine, which never paused, shows the same race at the same frame.
  await expectReplayed(page, 'pause-replay', [shot], kept);
  await closePage(page);
});

test('Esc on the title ends the game with the closing screen as the page\'s text', async (browser) => {
  const page = await openPage(browser, `?seed=${SEED}`);
  await waitForTitle(page);
  await press(page, 'Escape');
  await page.waitForFunction(() => Module.zelk.state === 'ended');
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
  // The button reloads the page: the title is the new page's.
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  await waitForTitle(page);
  await page.close();
});

// Canvas RGBA to RGB, to compare two canvas shots.
function rgbOfRgba(rgba) {
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let i = 0; i < 64000; i++) rgb.set(rgba.subarray(4 * i, 4 * i + 3), 3 * i);
  return rgb;
}

function rgbaOfRgb(rgb) {
  const rgba = new Uint8Array(320 * 200 * 4);
  for (let i = 0; i < 64000; i++) rgba.set([rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255], 4 * i);
  return rgba;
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
  // A root user's Chromium runs only without its sandbox. The sound plays
  // (the page's own graph runs and is tapped) but reaches no speaker.
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
});
let passed = 0;
let failed = 0;
for (const t of tests) {
  if (opts.only && !t.name.includes(opts.only)) continue;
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
