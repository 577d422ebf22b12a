// Figures of the web page in Debian's Chromium (headless): the time from
// the page's load to its first title frame, and the main thread's time per
// display refresh on the title screen and in a race (the autopilot drives),
// beside the browser's own floor, measured at the same time in the same
// kind of browser: a page with a canvas of the same size, kind and place
// that only runs an animation frame loop and changes the canvas at each
// refresh (one pixel: the browser then shows a changed canvas each time,
// as it does for the game; a canvas that never changes is not even
// repainted, and would be a floor lower than any game's). From the DevTools
// Performance metrics of each page: its main thread's task time and its
// processor time (the second counts no time the thread waited for a
// processor on a busy machine), and its layouts and style recalculations.
// Three runs: as headless Chromium composites by default (in software: the
// page picks its 2D drawing), and with the compositing on the GPU process
// (SwiftShader's Vulkan through ANGLE, as a machine with a GPU composites)
// drawn by WebGL and by the page's own choice (2D, for its WebGL is drawn
// by the processor).
//   node bench/web_bench.mjs PAGE_DIR [SECONDS]
// Figures only; nothing here passes or fails on the clock.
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
  {what: 'compositing on the GPU process (--use-angle=swiftshader --enable-unsafe-swiftshader)',
   flags: GPU_COMPOSITING, query: '&webgl'},
  {what: 'compositing on the GPU process, the page\'s own choice', flags: GPU_COMPOSITING, query: ''},
];

// Two browsers, one page each: each page is the one in front, shown, with
// its display refreshes (a tab behind another gets none).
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
// context, one pixel of it changed at each animation frame.
function floorPage(kind, size) {
  return `<!doctype html><html><body style="margin:0;background:#000;height:100vh;
  display:flex;align-items:center;justify-content:center"><canvas width="320" height="200"
  style="width:${size.width};height:${size.height};image-rendering:pixelated"></canvas><script>
  window.refreshes = 0;
  const canvas = document.querySelector('canvas');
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
  const loop = () => { change(++window.refreshes); requestAnimationFrame(loop); };
  requestAnimationFrame(loop);
  </script></body></html>`;
}

async function metrics(p, counter) {
  const {metrics: list} = await p.session.send('Performance.getMetrics');
  const get = (name) => list.find((m) => m.name === name).value;
  return {task: get('TaskDuration'), cpu: get('ThreadTime'), script: get('ScriptDuration'),
          layouts: get('LayoutCount'), styles: get('RecalcStyleCount'), ...(await p.page.evaluate(counter))};
}
const gameCounter = () => ({refreshes: Module.zelk.refreshes, frames: Module.zelk.shownFrame,
                            uploads: Module.zelk.uploads, bytes: Module.zelk.uploadBytes});
const floorCounter = () => ({refreshes: window.refreshes});

// The figures over the whole time, and the processor time over the floor
// in each of SLICES parts of it (the page and the floor side by side in
// each): their median says more than one figure on a busy machine.
const SLICES = 5;
async function measure(what, game, floor) {
  const snaps = [[await metrics(game, gameCounter), await metrics(floor, floorCounter)]];
  const t0 = Date.now();
  for (let i = 0; i < SLICES; i++) {
    await new Promise((done) => setTimeout(done, seconds * 1000 / SLICES));
    snaps.push([await metrics(game, gameCounter), await metrics(floor, floorCounter)]);
  }
  const wall = (Date.now() - t0) / 1000;
  const ms = (s) => (s * 1000).toFixed(3);
  const per = (a, b, field) => (b[field] - a[field]) / (b.refreshes - a.refreshes);
  const [[g0, f0], [g1, f1]] = [snaps[0], snaps[SLICES]];
  const over = [];
  for (let i = 0; i < SLICES; i++) {
    const [[ga, fa], [gb, fb]] = [snaps[i], snaps[i + 1]];
    over.push(per(ga, gb, 'cpu') - per(fa, fb, 'cpu'));
  }
  over.sort((a, b) => a - b);
  const uploads = g1.uploads - g0.uploads;
  console.log(`  ${what}: ${g1.frames - g0.frames} game frames and ${g1.refreshes - g0.refreshes} display ` +
              `refreshes in ${wall.toFixed(1)} s (the floor page: ${f1.refreshes - f0.refreshes})`);
  console.log(`    main thread's tasks a display refresh: page ${ms(per(g0, g1, 'task'))} ms, floor ` +
              `${ms(per(f0, f1, 'task'))} ms, the page over the floor ${ms(per(g0, g1, 'task') - per(f0, f1, 'task'))} ms`);
  console.log(`    main thread's processor time a display refresh: page ${ms(per(g0, g1, 'cpu'))} ms, floor ` +
              `${ms(per(f0, f1, 'cpu'))} ms; the page over the floor ${ms(over[SLICES >> 1])} ms, the median of ` +
              `${SLICES} parts (${ms(over[0])} to ${ms(over[SLICES - 1])}; goal: within 0.25 ms)`);
  console.log(`    layouts ${g1.layouts - g0.layouts}, style recalculations ${g1.styles - g0.styles} (the floor ` +
              `${f1.layouts - f0.layouts}, ${f1.styles - f0.styles})`);
  console.log(`    frames drawn: ${uploads}, ${uploads ? ((g1.bytes - g0.bytes) / uploads).toFixed(0) : 0} bytes ` +
              `uploaded a frame drawn (goal: 64,000 or less)`);
}

for (const run of RUNS) {
  console.log(`${run.what}:`);
  const browsers = [await launch(run.flags), await launch(run.flags)];
  const game = await open(browsers[0], `${site}/?seed=1&autopilot${run.query}`);
  const loads = [];
  for (let i = 0; i < 3; i++) {
    if (i > 0) await game.page.reload();
    await game.page.waitForFunction(() => window.Module && Module.zelk && Module.zelk.firstFrameMs > 0,
                                    {timeout: 60000});
    // performance.now() counts from the start of the page's navigation.
    loads.push(await game.page.evaluate(() => Module.zelk.firstFrameMs));
  }
  await game.page.waitForFunction(() => Module.zelk.shownFrame > 200, {timeout: 60000});
  const {size, renderer} = await game.page.evaluate(() => {
    const c = document.getElementById('screen');
    return {size: {width: c.style.width, height: c.style.height}, renderer: Module.zelk.renderer};
  });
  const floor = await open(browsers[1], 'about:blank');
  await floor.page.setContent(floorPage(renderer, size));
  console.log(`  page load to the first title frame: ${loads.map((l) => l.toFixed(0)).join(', ')} ms ` +
              `(three loads); the canvas ${size.width} x ${size.height} in a ${VIEWPORT.width} x ` +
              `${VIEWPORT.height} page, drawn by ${renderer}`);
  await measure(`${renderer}, the title screen`, game, floor);
  // A race: Space, then the countdown (about 5.5 s) before the cars move.
  await game.page.keyboard.press('Space');
  const space = await game.page.evaluate(() => Module.zelk.shownFrame);
  await game.page.waitForFunction((f) => Module.zelk.shownFrame > f + 450, {timeout: 60000}, space);
  await measure(`${renderer}, a race (the autopilot drives)`, game, floor);
  for (const browser of browsers) await browser.close();
}
server.close();
