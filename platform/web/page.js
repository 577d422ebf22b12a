// The page's side of the web machine (platform/web/web_machine.cpp): the canvas
// and its size, the console's text, the sound's output, and the game's files
// in the browser's IndexedDB. The machine reaches it through Module.zelk.
(function() {
  'use strict';
  const SAVES = '/zelk';      // what the game writes: kept in IndexedDB
  const DATA = '/zelk-data';  // the game's data files, packed into the page
  const RECORD = '/tmp/zelk-record.txt';  // ?record: the run's key events

  const canvas = document.getElementById('screen');
  const consoleView = document.getElementById('console');
  const loading = document.getElementById('loading');
  const statusLine = document.getElementById('status');
  const again = document.getElementById('again');
  let squarePixels = false;

  const z = Module['zelk'] = {
    context: canvas.getContext('2d', {alpha: false}),
    shownFrame: 0,      // the retrace whose screen the canvas shows
    firstFrameMs: 0,    // performance.now() when the first frame was shown
    lostMs: 0,          // time the game gave up when the busy browser came back late
    state: 'loading',   // loading, running, ended
    saves: {kept: true, syncs: 0, busy: false, pending: false, error: ''},
  };

  // The page's address picks a few of the program's options:
  // ?seed=N, ?autopilot, ?nopause, ?square, ?record.
  const query = new URLSearchParams(location.search);
  const args = [];
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('autopilot')) args.push('--autopilot');
  if (query.has('nopause')) args.push('--no-pause');
  if (query.has('square')) args.push('--square-pixels');
  if (query.has('record')) args.push('--record', RECORD);
  Module['arguments'] = args;

  // ?record: every key event of the run so far, in the form of an input
  // file (zelk --input replays it).
  z.recording = function() {
    try {
      _fflush(0);
      return FS.readFile(RECORD, {encoding: 'utf8'});
    } catch (e) {
      return '';
    }
  };

  Module['print'] = (line) => console.log(line);
  Module['printErr'] = (line) => {
    console.warn(line);
    if (z.state === 'loading') z.status(line);
  };

  // ---- the screen ----------------------------------------------------------
  // As large as fits in whole device pixels per game pixel (4:3, or 8:5
  // with square pixels), smaller only when even one does not fit; centred.
  function fitCanvas() {
    const stage = document.getElementById('stage');
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth * ratio;
    const height = stage.clientHeight * ratio;
    const tall = squarePixels ? 200 : 240;
    let scale = Math.floor(Math.min(width / 320, height / tall));
    if (scale < 1) scale = Math.min(width / 320, height / tall);
    canvas.style.width = (320 * scale / ratio) + 'px';
    canvas.style.height = (tall * scale / ratio) + 'px';
  }

  // The console's 80 x 25 cells fill the stage.
  function fitConsole() {
    const stage = document.getElementById('stage');
    const size = Math.max(6, Math.floor(Math.min(stage.clientWidth / 80 / 0.6, stage.clientHeight / 25)));
    consoleView.style.fontSize = size + 'px';
  }

  window.addEventListener('resize', () => { fitCanvas(); fitConsole(); });

  z.showCanvas = function(shown, square) {
    squarePixels = square;
    loading.style.display = 'none';
    canvas.style.display = shown ? 'block' : 'none';
    consoleView.style.display = shown ? 'none' : 'block';
    if (z.state === 'loading') z.state = 'running';
    fitCanvas();
    fitConsole();
  };

  z.showConsole = function(html) {
    consoleView.innerHTML = html;
    if (canvas.style.display !== 'block') {
      loading.style.display = 'none';
      consoleView.style.display = 'block';
      fitConsole();
    }
  };

  z.setColours = function(css) {
    const style = document.createElement('style');
    style.textContent = css;
    document.head.appendChild(style);
  };

  z.status = function(text) { statusLine.textContent = text; };

  z.ended = function() {
    z.state = 'ended';
    loading.style.display = 'none';
    canvas.style.display = 'none';
    consoleView.style.display = 'block';
    fitConsole();
    again.hidden = false;
    again.focus();
  };
  again.addEventListener('click', () => location.reload());

  // F12: what the canvas shows, as a PNG download.
  z.saveCanvas = function() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const stamp = d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' + two(d.getHours()) +
                  two(d.getMinutes()) + two(d.getSeconds());
    canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'zelk-' + stamp + '-320x200.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  };

  // ---- the sound -------------------------------------------------------------
  z.openAudio = function(sampleRate, blockSamples) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    let context;
    try {
      context = new Context({sampleRate: sampleRate, latencyHint: 'interactive'});
    } catch (e) {
      return false;
    }
    const node = context.createScriptProcessor(blockSamples, 0, 1);
    const block = _malloc(blockSamples * 4);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      const count = Math.min(out.length, blockSamples);
      _zelk_audio_fill(block, count);
      out.set(HEAPF32.subarray(block >> 2, (block >> 2) + count));
    };
    node.connect(context.destination);
    // Browsers let a page sound only after a key press or a click.
    const start = () => { if (context.state !== 'running') context.resume(); };
    for (const type of ['keydown', 'pointerdown', 'touchstart']) window.addEventListener(type, start, true);
    z.audio = {context: context, node: node, start: start};
    return true;
  };

  z.closeAudio = function() {
    if (!z.audio) return;
    z.audio.node.disconnect();
    z.audio.context.close();
    for (const type of ['keydown', 'pointerdown', 'touchstart']) window.removeEventListener(type, z.audio.start, true);
    z.audio = null;
  };

  // ---- the game's files ------------------------------------------------------
  // The game finds its data in the packed files and writes its user data
  // and settings into folders kept in the browser's IndexedDB, as an
  // installed game does under the user's home (see platform/files/paths.h).
  // After every write: once the file is closed, renamed or deleted, the
  // folder is written to IndexedDB (one sync at a time, the next one
  // straight after when more came meanwhile).
  function sync() {
    const saves = z.saves;
    if (!saves.kept) return;
    if (saves.busy) {
      saves.pending = true;
      return;
    }
    saves.busy = true;
    saves.pending = false;
    FS.syncfs(false, (err) => {
      saves.busy = false;
      saves.syncs++;
      if (err) {
        saves.error = String(err);
        z.status('The hiscores could not be saved in this browser: ' + saves.error);
      }
      if (saves.pending) sync();
    });
  }

  function inSaves(path) { return typeof path === 'string' && path.startsWith(SAVES + '/'); }

  function watchWrites() {
    const close = FS.close;
    FS.close = function(stream) {
      const wrote = inSaves(stream.path) && (stream.flags & 3) !== 0;  // opened for writing
      const result = close.apply(this, arguments);
      if (wrote) sync();
      return result;
    };
    for (const name of ['rename', 'unlink', 'rmdir']) {
      const original = FS[name];
      FS[name] = function(path, other) {
        const result = original.apply(this, arguments);
        if (inSaves(path) || inSaves(other)) sync();
        return result;
      };
    }
  }

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(() => {
    ENV['ZELK_DATA_DIR'] = DATA;
    ENV['XDG_DATA_HOME'] = SAVES + '/data';
    ENV['XDG_CONFIG_HOME'] = SAVES + '/config';
    FS.mkdir(SAVES);
    FS.mount(IDBFS, {}, SAVES);
    addRunDependency('zelk-saves');
    FS.syncfs(true, (err) => {
      if (err) {
        z.saves.kept = false;
        z.saves.error = String(err);
        z.status('This browser keeps no files for the page: hiscores last until it is closed.');
      }
      removeRunDependency('zelk-saves');
    });
  });

  Module['onRuntimeInitialized'] = watchWrites;

  window.addEventListener('pagehide', () => { if (z.saves.pending || z.saves.busy) sync(); });
})();
