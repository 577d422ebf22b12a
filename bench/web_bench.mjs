// Figures of the web page in Debian's Chromium (headless): the time from
// the page's load to its first title frame, and the main thread's time per
// display refresh on the title screen and in a race (the autopilot drives),
// beside the browser's own floors, measured at the same time in the same
// kind of browser: a page with a canvas of the same size, kind and place
// that only runs an animation frame loop and changes the canvas at each
// refresh (one pixel: the browser then shows a changed canvas each time,
// as it does for the game; a canvas that never changes is not even
// repainted, and would be a floor lower than any game's), drawn on its
// main thread and, as the game's is, from a worker. From the DevTools
// Performance metrics of each page: its main thread's task time and its
// processor time (the second counts no time the thread waited for a
// processor on a busy machine), and its layouts and style recalculations.
// The game runs in its worker, drawing to the canvas from there; the
// page's figures are asked of it (Module.zelk.ask) only between the parts
// measured. Four runs: as headless Chromium composites by default (in
// software: the page picks its 2D drawing), the same with the game on the
// page's own thread (?mainthread, as a browser without workers that draw
// has it), and with the compositing on the GPU process (SwiftShader's
// Vulkan through ANGLE, as a machine with a GPU composites) drawn by WebGL
// and by the page's own choice (2D, for its WebGL is drawn by the
// processor).
//   node bench/web_bench.mjs PAGE_DIR [SECONDS]
// Figures only; nothing here passes or fails on the clock.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const {startServer} = await import(path.join(here, '../tests/web/static_server.mjs'));

const pageDir = process.argv[2];
const seconds = Number(process.argv[3] || 10);
const server = await startServer(pageDir);
const site = `http://127.0.0.1:${server.address().port}`;
const VIEWPORT = {width: 1280, height: 720};
const GPU_COMPOSITING = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
const RUNS = [
  {what: 'compositing in software (headless Chromium as it comes)', flags: [], query: ''},
  {what: 'compositing in software, the game on the page\'s thread (?mainthread)', flags: [], query: '&mainthread'},
  {what: 'compositing on the GPU process (--use-angle=swiftshader --enable-unsafe-swiftshader)',
   flags: GPU_COMPOSITING, query: '&webgl'},
  {what: 'compositing on the GPU process, the page\'s own choice', flags: GPU_COMPOSITING, query: ''},
];

// Three browsers, one page each (the game's and the two floors): each page
// is the one in front, shown, with its display refreshes (a tab behind
// another gets none).
const launch = (flags) => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--mute-audio', '--autoplay-policy=no-user-gesture-required', ...flags],
});

async function open(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  await page.goto(url);
  return {page, session};
}

// The floor: the same canvas in the same place, drawn by the same kind of
// context, one pixel of it changed at each animation frame; drawn on the
// page's main thread, or from a worker on the canvas handed to it (as the
// game's is), window.ask() giving its count of refreshes.
function floorPage(kind, size, thread) {
  const loop = `
  let refreshes = 0;
  function run(canvas) {
    let change;
    if ('${kind}' === 'webgl') {
      const gl = canvas.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false});
      gl.enable(gl.SCISSOR_TEST);
      change = (n) => {
        gl.clearColor(0, 0, 0, 1);
        gl.scissor(0, 0, 320, 200);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.clearColor((n & 255) / 255, 0, 0, 1);
        gl.scissor(n % 320, 0, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
      };
    } else {
      const context = canvas.getContext('2d', {alpha: false});
      const dot = context.createImageData(1, 1);
      change = (n) => {
        dot.data[0] = n & 255;
        dot.data[3] = 255;
        context.putImageData(dot, n % 320, 0);
      };
    }
    const frame = () => { change(++refreshes); requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  }`;
  const start = thread === 'worker' ? `
  const worker = new Worker(URL.createObjectURL(new Blob([\`${loop}
    onmessage = (e) => { if (e.data.canvas) run(e.data.canvas); else postMessage(refreshes); };\`])));
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({canvas: offscreen}, [offscreen]);
  window.ask = () => new Promise((done) => {
    worker.onmessage = (e) => done(e.data);
    worker.postMessage({});
  });` : `${loop}
  run(canvas);
  window.ask = async () => refreshes;`;
  return `<!doctype html><html><body style="margin:0;background:#000;height:100vh;
  display:flex;align-items:center;justify-content:center"><canvas width="320" height="200"
  style="width:${size.width};height:${size.height};image-rendering:pixelated"></canvas><script>
  const canvas = document.querySelector('canvas');${start}
  </script></body></html>`;
}

async function metrics(p, counter) {
  const {metrics: list} = await p.session.send('Performance.getMetrics');
  const get = (name) => list.find((m) => m.name === name).value;
  return {task: get('TaskDuration'), cpu: get('ThreadTime'), script: get('ScriptDuration'),
          layouts: get('LayoutCount'), styles: get('RecalcStyleCount'), ...(await p.page.evaluate(counter))};
}
const gameCounter = async () => {
  const f = await Module.zelk.ask();
  return {refreshes: f.refreshes, frames: f.shownFrame, uploads: f.uploads, bytes: f.uploadBytes};
};
const floorCounter = async () => ({refreshes: await window.ask()});

// The figures over the whole time, and the processor time over each floor
// in each of SLICES parts of it (the page and the floors side by side in
// each): their median says more than one figure on a busy machine. The
// goal is the floor drawn on the same thread as the game's canvas.
const SLICES = 5;
async function measure(what, game, floors, thread) {
  const snap = async () => [await metrics(game, gameCounter), ...await Promise.all(floors.map((f) => metrics(f, floorCounter)))];
  const snaps = [await snap()];
  const t0 = Date.now();
  for (let i = 0; i < SLICES; i++) {
    await new Promise((done) => setTimeout(done, seconds * 1000 / SLICES));
    snaps.push(await snap());
  }
  const wall = (Date.now() - t0) / 1000;
  const ms = (s) => (s * 1000).toFixed(3);
  const per = (a, b, field) => (b[field] - a[field]) / (b.refreshes - a.refreshes);
  const [first, last] = [snaps[0], snaps[SLICES]];
  const [g0, g1] = [first[0], last[0]];
  const uploads = g1.uploads - g0.uploads;
  console.log(`  ${what}: ${g1.frames - g0.frames} game frames and ${g1.refreshes - g0.refreshes} display ` +
              `refreshes in ${wall.toFixed(1)} s (the floors: ` +
              `${floors.map((f, i) => last[i + 1].refreshes - first[i + 1].refreshes).join(', ')})`);
  console.log(`    main thread a display refresh: tasks ${ms(per(g0, g1, 'task'))} ms, processor time ` +
              `${ms(per(g0, g1, 'cpu'))} ms`);
  floors.forEach((floor, f) => {
    const [f0, f1] = [first[f + 1], last[f + 1]];
    const over = [];
    for (let i = 0; i < SLICES; i++) {
      over.push(per(snaps[i][0], snaps[i + 1][0], 'cpu') - per(snaps[i][f + 1], snaps[i + 1][f + 1], 'cpu'));
    }
    over.sort((a, b) => a - b);
    console.log(`    the floor drawn ${floor.drawn}: tasks ${ms(per(f0, f1, 'task'))} ms, processor time ` +
                `${ms(per(f0, f1, 'cpu'))} ms; the page's processor time over it ${ms(over[SLICES >> 1])} ms, the ` +
                `median of ${SLICES} parts (${ms(over[0])} to ${ms(over[SLICES - 1])}` +
                `${floor.thread === thread ? '; goal: within 0.25 ms' : ''}); layouts ` +
                `${f1.layouts - f0.layouts}, style recalculations ${f1.styles - f0.styles}`);
  });
  console.log(`    the page's layouts ${g1.layouts - g0.layouts}, style recalculations ${g1.styles - g0.styles}`);
  console.log(`    frames drawn: ${uploads}, ${uploads ? ((g1.bytes - g0.bytes) / uploads).toFixed(0) : 0} bytes ` +
              `uploaded a frame drawn (goal: 64,000 or less)`);
}

// Where the game's page spends its time, thread by thread: a trace of a
// few seconds (Chromium's top-level tasks, each with its processor time),
// after the figures above, as it adds work of its own. The busiest threads
// of the browser's processes, a display refresh each.
const TRACE_SECONDS = 3;
async function threads(game) {
  const file = path.join(os.tmpdir(), `zelk-web-bench-${process.pid}.json`);
  const before = await game.page.evaluate(gameCounter);
  await game.page.tracing.start({path: file, categories: ['toplevel']});
  await new Promise((done) => setTimeout(done, TRACE_SECONDS * 1000));
  await game.page.tracing.stop();
  const refreshes = (await game.page.evaluate(gameCounter)).refreshes - before.refreshes;
  const trace = JSON.parse(fs.readFileSync(file, 'utf8'));
  fs.rmSync(file);
  const events = trace.traceEvents || trace;
  const names = new Map();
  const busy = new Map();
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ph === 'M' && e.name === 'thread_name') names.set(thread, e.args.name);
    if (e.ph === 'X' && e.tdur && e.name === 'ThreadControllerImpl::RunTask') {
      busy.set(thread, (busy.get(thread) || 0) + e.tdur);
    }
  }
  const top = [...busy].sort((a, b) => b[1] - a[1]).slice(0, 5);
  console.log(`    threads (a trace of ${TRACE_SECONDS} s): ` +
              top.map(([t, us]) => `${names.get(t) || t} ${(us / 1000 / refreshes).toFixed(3)} ms`).join(', '));
}

for (const run of RUNS) {
  console.log(`${run.what}:`);
  const browsers = [await launch(run.flags), await launch(run.flags), await launch(run.flags)];
  const game = await open(browsers[0], `${site}/?seed=1&autopilot${run.query}`);
  const loads = [];
  for (let i = 0; i < 3; i++) {
    if (i > 0) await game.page.reload();
    await game.page.waitForFunction(() => window.Module && Module.zelk && Module.zelk.firstFrameMs > 0,
                                    {timeout: 60000});
    // performance.now() counts from the start of the page's navigation.
    loads.push(await game.page.evaluate(() => Module.zelk.firstFrameMs));
  }
  const shown = (f) => Module.zelk.ask().then((figures) => figures.shownFrame > f);
  await game.page.waitForFunction(shown, {timeout: 60000, polling: 100}, 200);
  const {size, renderer, thread} = await game.page.evaluate(() => {
    const c = document.getElementById('screen');
    return {size: {width: c.style.width, height: c.style.height}, renderer: Module.zelk.renderer,
            thread: Module.zelk.thread};
  });
  const floors = [];
  for (const [i, floorThread, drawn] of [[1, 'main', 'on the main thread'], [2, 'worker', 'from a worker']]) {
    const floor = await open(browsers[i], 'about:blank');
    await floor.page.setContent(floorPage(renderer, size, floorThread));
    floors.push({...floor, thread: floorThread, drawn});
  }
  console.log(`  page load to the first title frame: ${loads.map((l) => l.toFixed(0)).join(', ')} ms ` +
              `(three loads); the canvas ${size.width} x ${size.height} in a ${VIEWPORT.width} x ` +
              `${VIEWPORT.height} page, drawn by ${renderer} in the ${thread} thread`);
  await measure(`${renderer} in the ${thread} thread, the title screen`, game, floors, thread);
  await threads(game);
  // A race: Space, then the countdown (about 5.5 s) before the cars move.
  await game.page.keyboard.press('Space');
  const space = (await game.page.evaluate(gameCounter)).frames;
  await game.page.waitForFunction(shown, {timeout: 60000, polling: 100}, space + 450);
  await measure(`${renderer} in the ${thread} thread, a race (the autopilot drives)`, game, floors, thread);
  await threads(game);
  for (const browser of browsers) await browser.close();
}
server.close();
