// Figures of the web page in Debian's Chromium (headless): the time from
// the page's load to its first title frame, and the main thread's time per
// frame on the title screen from the DevTools Performance metrics.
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
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--mute-audio'],
});
const page = await browser.newPage();
await page.setViewport({width: 1280, height: 1024});
const session = await page.createCDPSession();
await session.send('Performance.enable');

const loads = [];
for (let i = 0; i < 3; i++) {
  await page.goto(`http://127.0.0.1:${server.address().port}/?seed=1`);
  await page.waitForFunction(() => Module.zelk && Module.zelk.firstFrameMs > 0, {timeout: 30000});
  // performance.now() counts from the start of the page's navigation.
  loads.push(await page.evaluate(() => Module.zelk.firstFrameMs));
}
await page.waitForFunction(() => Module.zelk.shownFrame > 200);

const metric = async () => {
  const {metrics} = await session.send('Performance.getMetrics');
  const get = (name) => metrics.find((m) => m.name === name).value;
  return {task: get('TaskDuration'), script: get('ScriptDuration'), frame: await page.evaluate(() => Module.zelk.shownFrame)};
};
const a = await metric();
const t0 = Date.now();
await new Promise((done) => setTimeout(done, seconds * 1000));
const b = await metric();
const wall = (Date.now() - t0) / 1000;
const frames = b.frame - a.frame;
await browser.close();
server.close();

const ms = (s) => (s * 1000).toFixed(3);
console.log(`page load to the first title frame: ${loads.map((l) => l.toFixed(0)).join(', ')} ms (three loads)`);
console.log(`page, title screen: ${frames} frames in ${wall.toFixed(1)} s (${(frames / wall).toFixed(2)} a second)`);
console.log(`page main thread per frame: ${ms((b.task - a.task) / frames)} ms of tasks, ` +
            `${ms((b.script - a.script) / frames)} ms of it script ` +
            `(${(100 * (b.task - a.task) / wall).toFixed(2)} % of the thread)`);
