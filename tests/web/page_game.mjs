// The page as a headless game's command line: runs `zelk --headless ARGS`
// in the page's WebAssembly in headless Chromium (its ?run hook), in the
// current folder as a native game would: the files the arguments name
// (--input, --replay) go to the page, what the game printed comes out here,
// and the files it wrote (its replays, --results) land in this folder.
//   node page_game.mjs --page DIR [--chromium EXE] -- --headless ARGS...
// The status is the game's own. tests/replays/make.sh races the set of
// races with it, as it does with every native build.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import {startServer} from './static_server.mjs';

const argv = process.argv.slice(2);
let pageDir = null;
let chromium = '/usr/bin/chromium';
while (argv.length > 0 && argv[0] !== '--headless') {
  const option = argv.shift();
  if (option === '--page') pageDir = argv.shift();
  else if (option === '--chromium') chromium = argv.shift();
  else if (option !== '--') {
    console.error(`page_game.mjs: unknown option ${option}`);
    process.exit(2);
  }
}
if (!pageDir || argv.shift() !== '--headless') {
  console.error('usage: node page_game.mjs --page DIR [--chromium EXE] --headless ARGS...');
  process.exit(2);
}

// The files read go to the page by their names alone; the results file is
// written there by its name and copied back to where it was asked for.
const READ = new Set(['--input', '--replay', '--demo']);
const WRITTEN = new Set(['--results']);
const args = [];
const files = {};
const copyBack = new Map();
for (let i = 0; i < argv.length; i++) {
  const arg = argv[i];
  args.push(arg);
  if (i + 1 >= argv.length) continue;
  if (READ.has(arg)) {
    const name = `given-${Object.keys(files).length}-${path.basename(argv[i + 1])}`;
    files[name] = fs.readFileSync(argv[++i]).toString('base64');
    args.push(name);
  } else if (WRITTEN.has(arg)) {
    const name = `written-${copyBack.size}-${path.basename(argv[i + 1])}`;
    copyBack.set(name, argv[++i]);
    args.push(name);
  }
}

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zelk-page-game-'));
let status = 1;
let browser = null;
let server = null;
try {
  for (const name of fs.readdirSync(pageDir)) fs.copyFileSync(path.join(pageDir, name), path.join(root, name));
  fs.writeFileSync(path.join(root, 'run.json'), JSON.stringify({args, files}));
  server = await startServer(root);
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: path.join(root, 'profile'),
    args: ['--no-sandbox', '--mute-audio'],
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/?run=run.json`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.zelk && Module.zelk.run &&
                                   Module.zelk.run.done, {timeout: 600000, polling: 100});
  const got = await page.evaluate(() => ({
    status: Module.zelk.run.status,
    said: Module.zelk.run.said,
    written: Module.zelk.run.written(),
  }));
  for (const {out, line} of got.said) (out ? process.stdout : process.stderr).write(`${line}\n`);
  for (const e of errors) process.stderr.write(`page_game.mjs: the page failed: ${e}\n`);
  for (const [name, base64] of Object.entries(got.written)) {
    const to = copyBack.get(name) || name;
    fs.mkdirSync(path.dirname(path.resolve(to)), {recursive: true});
    fs.writeFileSync(to, Buffer.from(base64, 'base64'));
  }
  status = errors.length > 0 ? 1 : got.status ?? 1;
} catch (e) {
  process.stderr.write(`page_game.mjs: ${e.message}\n`);
} finally {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(root, {recursive: true, force: true});
}
process.exit(status);
