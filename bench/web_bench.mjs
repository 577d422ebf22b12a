// Figures of the web page in Debian's Chromium (headless): the time from
// the page's load to its first title frame, and the main thread's time per
// display refresh on the title screen and in a race (the autopilot drives),
// beside the browser's own floor: an empty page with a canvas of the same
// size that only runs an animation frame loop, measured at the same time in
// the same browser. From the DevTools Performance metrics of each page.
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
// Two browsers, one page each: each page is the one in front, shown, with
// its display refreshes (a tab behind another gets none).
const launch = () => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--mute-audio', '--autoplay-policy=no-user-gesture-required'],
});
const browsers = [await launch(), await launch()];
const VIEWPORT = {width: 1280, height: 720};

async function open(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  await page.goto(url);
  return {page, session};
}

let game = await open(browsers[0], `${site}/?seed=1&autopilot&webgl`);
const loads = [];
for (let i = 0; i < 3; i++) {
  if (i > 0) await game.page.reload();
  await game.page.waitForFunction(() => window.Module && Module.zelk && Module.zelk.firstFrameMs > 0, {timeout: 60000});
  // performance.now() counts from the start of the page's navigation.
  loads.push(await game.page.evaluate(() => Module.zelk.firstFrameMs));
}
await game.page.waitForFunction(() => Module.zelk.shownFrame > 200, {timeout: 60000});
const size = await game.page.evaluate(() => {
  const c = document.getElementById('screen');
  return {width: c.style.width, height: c.style.height};
});

// The floor: the same canvas, the same place, nothing but requestAnimationFrame.
const floor = await open(browsers[1], 'about:blank');
await floor.page.setContent(`<!doctype html><html><body style="margin:0;background:#000;height:100vh;
  display:flex;align-items:center;justify-content:center"><canvas width="320" height="200"
  style="width:${size.width};height:${size.height}"></canvas><script>
  window.refreshes = 0;
  const loop = () => { window.refreshes++; requestAnimationFrame(loop); };
  requestAnimationFrame(loop);
  </script></body></html>`);

async function metrics(p, counter) {
  const {metrics: list} = await p.session.send('Performance.getMetrics');
  const get = (name) => list.find((m) => m.name === name).value;
  return {task: get('TaskDuration'), script: get('ScriptDuration'), ...(await p.page.evaluate(counter))};
}
const gameCounter = () => ({refreshes: Module.zelk.refreshes, frames: Module.zelk.shownFrame,
                            uploads: Module.zelk.uploads, bytes: Module.zelk.uploadBytes});
const floorCounter = () => ({refreshes: window.refreshes});

async function measure(what) {
  const [g0, f0] = [await metrics(game, gameCounter), await metrics(floor, floorCounter)];
  const t0 = Date.now();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const [g1, f1] = [await metrics(game, gameCounter), await metrics(floor, floorCounter)];
  const wall = (Date.now() - t0) / 1000;
  const ms = (s) => (s * 1000).toFixed(3);
  const gamePer = (g1.task - g0.task) / (g1.refreshes - g0.refreshes);
  const floorPer = (f1.task - f0.task) / (f1.refreshes - f0.refreshes);
  const uploads = g1.uploads - g0.uploads;
  console.log(`${what}: ${g1.frames - g0.frames} game frames and ${g1.refreshes - g0.refreshes} display refreshes ` +
              `in ${wall.toFixed(1)} s (the empty page: ${f1.refreshes - f0.refreshes})`);
  console.log(`  main thread a display refresh: page ${ms(gamePer)} ms (${ms((g1.script - g0.script) /
              (g1.refreshes - g0.refreshes))} ms of it script), empty page ${ms(floorPer)} ms, ` +
              `the page over the floor ${ms(gamePer - floorPer)} ms (goal: within 0.25 ms)`);
  console.log(`  frames drawn: ${uploads}, ${uploads ? ((g1.bytes - g0.bytes) / uploads).toFixed(0) : 0} bytes ` +
              `uploaded a frame drawn (goal: 64,000 or less)`);
}

console.log(`page load to the first title frame: ${loads.map((l) => l.toFixed(0)).join(', ')} ms (three loads)`);
console.log(`the canvas: ${size.width} x ${size.height} in a ${VIEWPORT.width} x ${VIEWPORT.height} page`);
// WebGL (asked for: headless Chromium's is drawn by the processor), then the
// page's own choice for this browser.
for (const query of ['&webgl', '']) {
  if (!query) {
    await game.page.close();
    game = await open(browsers[0], `${site}/?seed=1&autopilot${query}`);
    await game.page.waitForFunction(() => window.Module && Module.zelk && Module.zelk.shownFrame > 200, {timeout: 60000});
  }
  const renderer = await game.page.evaluate(() => Module.zelk.renderer);
  await measure(`${renderer}, the title screen`);
  // A race: Space, then the countdown (about 5.5 s) before the cars move.
  await game.page.keyboard.press('Space');
  const space = await game.page.evaluate(() => Module.zelk.shownFrame);
  await game.page.waitForFunction((f) => Module.zelk.shownFrame > f + 450, {timeout: 60000}, space);
  await measure(`${renderer}, a race (the autopilot drives)`);
}
for (const browser of browsers) await browser.close();
server.close();
