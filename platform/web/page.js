// The game's side of the page, beside the web machine
// (platform/web/web_machine.cpp), which reaches it as Module.zelkGame: the
// canvas drawn, the waits for a display refresh, the queues of the page's
// keys, touches and pads, the speaker's changes, the game's files in the
// browser's IndexedDB. It runs where the game runs: in a dedicated Worker
// drawing to the page's canvas handed over as an OffscreenCanvas, so that
// the page's main thread does nothing of the game; or, where a browser
// cannot do that (and for ?replay, ?run and ?mainthread), on the page's
// main thread. The page's own side (web/zelk-page.js: the document, its
// events, the sound's output) is `page`, called straight on the main
// thread or through messages from the worker.
(function() {
  'use strict';
  const SAVES = '/zelk';      // what the game writes: kept in IndexedDB
  const DATA = '/zelk-data';  // the game's data files, packed into the page
  const RECORD = '/tmp/zelk-record.txt';  // ?record: the run's key events
  const inWorker = typeof document === 'undefined';

  // The figures a test or a benchmark reads (zelk-page.js's Module.zelk):
  // written straight into the page's object on the main thread, sent to it
  // from the worker when the page follows them.
  const figures = inWorker ? {} : Module['zelk'];
  Object.assign(figures, {
    renderer: null,     // 'webgl' or '2d': what draws the canvas
    shownFrame: 0,      // the retrace whose screen the canvas shows
    lostMs: 0,          // time the game gave up when the busy browser came back late
    refreshes: 0,       // the game's waits for a display refresh
    uploads: 0,         // frames drawn, and the bytes their drawing handed to WebGL or the canvas
    uploadBytes: 0,
    saves: {kept: true, syncs: 0, busy: false, pending: false, error: ''},
  });
  let following = false;
  let figuresDue = false;
  let firstFrame = false;

  const z = Module['zelkGame'] = {};
  let page = inWorker ? null : Module['zelk'];
  let canvas = inWorker ? null : document.getElementById('screen');
  let renderer = null;
  let speaker = null;     // a MessagePort to the speaker's worklet
  let audioOpen = false;
  let hidden = false;
  let focused = true;

  // The page's address picks a few of the program's options:
  // ?seed=N, ?autopilot, ?nopause, ?square, ?record, ?records=URL (a world
  // records server that allows this page's origin); ?2d draws without
  // WebGL, as a browser that has none does, ?webgl with it even where the
  // processor draws it.
  Module['arguments'] = [];
  function start(search, state) {
    const query = new URLSearchParams(search);
    const args = Module['arguments'];
    if (query.has('seed')) args.push('--seed', query.get('seed'));
    if (query.has('autopilot')) args.push('--autopilot');
    if (query.has('nopause')) args.push('--no-pause');
    if (query.has('square')) args.push('--square-pixels');
    if (query.has('record')) args.push('--record', RECORD);
    if (query.has('records')) args.push('--records', query.get('records'));
    hidden = state.hidden;
    focused = state.focused;
    audioOpen = state.audio;
    speaker = state.speaker;
    const useWebgl = query.has('webgl') || (!query.has('2d') && !softwareWebgl());
    renderer = (useWebgl ? webglRenderer() : null) || canvas2dRenderer();
    figures.renderer = renderer.name;
    page.drawnBy(renderer.name, inWorker ? 'worker' : 'main');
  }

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
    if (!firstFrame) page.status(line);
  };

  // The figures, sent after each frame shown and each save while the page
  // follows them; at once on the main thread.
  function figuresChanged() {
    if (!inWorker || !following || figuresDue) return;
    figuresDue = true;
    queueMicrotask(() => {
      figuresDue = false;
      page.figures(figures);
    });
  }

  // ---- the screen ----------------------------------------------------------
  // The game hands over its 64,000 screen bytes and its 6-bit palette (in
  // the game's memory, kept there between frames) with the rectangles of
  // the screen that changed. WebGL draws them: the bytes as a one-channel
  // texture, the palette as a second one, looked up by the fragment
  // shader, and only the changed rectangles and a changed palette are
  // uploaded. Without WebGL the canvas's own 2D drawing does it, the
  // changed rectangles turned into RGBA (all of the screen for a new
  // palette). Nothing is allocated for a frame, and a frame in which
  // nothing changed is not drawn at all.
  const WIDTH = 320;
  const HEIGHT = 200;
  const ALL = -1;     // a count of rectangles that stands for the whole screen
  let screenAt = 0;   // where the game keeps the bytes the canvas shows
  let paletteAt = 0;
  const rgbPalette = new Uint8Array(256 * 3);

  // Calls fn(x, y, width, height) for each of the `count` rectangles at
  // `rectsAt` in the game's memory (four 32-bit numbers each), or once for
  // the whole screen.
  function eachRect(rectsAt, count, fn) {
    if (count === ALL) {
      fn(0, 0, WIDTH, HEIGHT);
      return;
    }
    const numbers = HEAP32;
    for (let i = 0, at = rectsAt >> 2; i < count; i++, at += 4) {
      fn(numbers[at], numbers[at + 1], numbers[at + 2], numbers[at + 3]);
    }
  }

  // A level of the palette's 6 bits as the display shows it in 8.
  function takePalette() {
    for (let i = 0; i < 768; i++) {
      const v = HEAPU8[paletteAt + i];
      rgbPalette[i] = (v << 2) | (v >> 4);
    }
  }

  const VERTEX_SHADER = `
    attribute vec2 corner;
    varying vec2 at;
    void main() {
      at = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5;
      gl_Position = vec4(corner, 0.0, 1.0);
    }`;
  // The texel holds index / 255; the palette's texel i is centred on (i + 0.5) / 256.
  const FRAGMENT_SHADER = `
    #ifdef GL_FRAGMENT_PRECISION_HIGH
    precision highp float;
    #else
    precision mediump float;
    #endif
    uniform sampler2D screen;
    uniform sampler2D palette;
    varying vec2 at;
    void main() {
      float index = texture2D(screen, at).r;
      gl_FragColor = vec4(texture2D(palette, vec2(index * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).rgb, 1.0);
    }`;

  // WebGL drawn by the processor (no GPU): the browser then reads every
  // frame back to composite it, which costs more than the 2D canvas does.
  // (Asked of a canvas of its own: a canvas with a WebGL context can have
  // no 2D one.)
  function softwareWebgl() {
    const probe = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    const gl = probe.getContext('webgl');
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const drawnBy = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /SwiftShader|llvmpipe|softpipe|software/i.test(drawnBy);
  }

  function webglRenderer() {
    const gl = canvas.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false,
                                           premultipliedAlpha: false, preserveDrawingBuffer: false});
    if (!gl) return null;
    let screenTexture = null;
    let paletteTexture = null;
    let ready = false;

    function texture(unit, width, height, format) {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
      for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
      gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, null);
      return t;
    }

    function shader(type, source) {
      const s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS) && !gl.isContextLost()) {
        throw new Error('WebGL shader: ' + gl.getShaderInfoLog(s));
      }
      return s;
    }

    // Everything the drawing needs; again after a lost context comes back.
    function setUp() {
      const program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX_SHADER));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
      gl.bindAttribLocation(program, 0, 'corner');
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
        throw new Error('WebGL program: ' + gl.getProgramInfoLog(program));
      }
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      screenTexture = texture(0, WIDTH, HEIGHT, gl.LUMINANCE);
      paletteTexture = texture(1, 256, 1, gl.RGB);
      gl.uniform1i(gl.getUniformLocation(program, 'screen'), 0);
      gl.uniform1i(gl.getUniformLocation(program, 'palette'), 1);
      gl.viewport(0, 0, WIDTH, HEIGHT);
      ready = true;
    }

    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      ready = false;
    });
    canvas.addEventListener('webglcontextrestored', () => {
      setUp();
      if (screenAt) draw(0, ALL, true);
    });

    // A rectangle's bytes, packed row after row (WebGL 1 uploads from no
    // other layout); the upload may read a longer array than it needs.
    const packed = new Uint8Array(WIDTH * HEIGHT);
    let bytes = 0;
    function upload(x, y, w, h) {
      const from = HEAPU8;
      let to = 0;
      for (let row = screenAt + y * WIDTH + x, end = row + h * WIDTH; row < end; row += WIDTH) {
        for (let i = row, rowEnd = row + w; i < rowEnd; i++) packed[to++] = from[i];
      }
      gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.LUMINANCE, gl.UNSIGNED_BYTE, packed);
      bytes += w * h;
    }

    function draw(rectsAt, count, palette) {
      if (!ready) return 0;
      bytes = 0;
      if (palette) {
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB, gl.UNSIGNED_BYTE, rgbPalette);
        bytes += rgbPalette.length;
      }
      gl.activeTexture(gl.TEXTURE0);
      eachRect(rectsAt, count, upload);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      return bytes;
    }

    // What the canvas shows as top-down RGBA. (The drawing buffer is
    // cleared once shown: it is drawn again first, in the same task.)
    function read() {
      draw(0, 0, false);
      const up = new Uint8Array(WIDTH * HEIGHT * 4);
      gl.readPixels(0, 0, WIDTH, HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, up);
      const rgba = new Uint8Array(up.length);
      for (let y = 0; y < HEIGHT; y++) rgba.set(up.subarray((HEIGHT - 1 - y) * WIDTH * 4, (HEIGHT - y) * WIDTH * 4), y * WIDTH * 4);
      return rgba;
    }

    try {
      setUp();
    } catch (e) {
      console.warn(String(e));
      return null;
    }
    return {name: 'webgl', draw, read, redraw: () => draw(0, 0, false)};
  }

  function canvas2dRenderer() {
    const context = canvas.getContext('2d', {alpha: false});
    const image = context.createImageData(WIDTH, HEIGHT);
    const pixels = new Uint32Array(image.data.buffer);
    const colours = new Uint32Array(256);
    const view = new DataView(colours.buffer);

    let bytes = 0;
    function paint(x, y, w, h) {
      const from = HEAPU8;
      for (let row = y * WIDTH + x, end = row + h * WIDTH; row < end; row += WIDTH) {
        for (let i = row, rowEnd = row + w; i < rowEnd; i++) pixels[i] = colours[from[screenAt + i]];
      }
      context.putImageData(image, 0, 0, x, y, w, h);
      bytes += w * h * 4;
    }

    function draw(rectsAt, count, palette) {
      bytes = 0;
      if (palette) {
        // RGBA in memory, whatever the processor's byte order.
        for (let i = 0; i < 256; i++) {
          view.setUint32(4 * i, (rgbPalette[3 * i] << 24 | rgbPalette[3 * i + 1] << 16 | rgbPalette[3 * i + 2] << 8 | 255) >>> 0);
        }
        count = ALL;
      }
      eachRect(rectsAt, count, paint);
      return bytes;
    }

    return {
      name: '2d',
      draw,
      read: () => new Uint8Array(context.getImageData(0, 0, WIDTH, HEIGHT).data.buffer),
      redraw: () => {},
    };
  }

  z.putFrame = function(screen, palette, rects, count, frame) {
    screenAt = screen;
    if (palette) {
      paletteAt = palette;
      takePalette();
    }
    figures.uploadBytes += renderer.draw(rects, count, !!palette);
    figures.uploads++;
    figures.shownFrame = frame;
    if (!firstFrame) {
      firstFrame = true;
      page.firstFrame(performance.timeOrigin + performance.now());
    }
    figuresChanged();
  };

  z.noteFrame = function(frame) {
    figures.shownFrame = frame;
    figuresChanged();
  };
  z.noteLost = function(ms) { figures.lostMs += ms; };

  // What the canvas shows, as 320x200 top-down RGBA, and the frame it is
  // (for the tests).
  z.readCanvas = () => ({frame: figures.shownFrame, rgba: renderer.read()});

  z.showCanvas = (shown, square) => page.showCanvas(shown, square);
  z.showConsole = (html) => page.showConsole(html);
  z.setColours = (css) => page.setColours(css);
  z.status = (text) => page.status(text);
  z.ended = () => page.ended();
  z.hasFocus = () => !hidden && focused;
  z.isHidden = () => hidden;

  // Sleeps until the browser's next display refresh, or for `hiddenMs`
  // while the page is hidden (a hidden page gets no display frames). The
  // page going hidden ends the wait at once, so that the game sees it and
  // pauses.
  let wake = null;
  let frameRequest = 0;
  let timer = 0;
  function woken() {
    figures.refreshes++;
    if (frameRequest) cancelAnimationFrame(frameRequest);
    if (timer) clearTimeout(timer);
    frameRequest = 0;
    timer = 0;
    const done = wake;
    wake = null;
    if (done) done();
  }
  const refreshed = () => {
    frameRequest = 0;
    woken();
  };
  const timedOut = () => {
    timer = 0;
    woken();
  };
  z.waitForDisplay = (hiddenMs) => new Promise((done) => {
    wake = done;
    if (hidden) {
      timer = setTimeout(timedOut, hiddenMs);
    } else {
      frameRequest = requestAnimationFrame(refreshed);
    }
  });

  // F12: what the canvas shows, as a PNG download.
  z.saveCanvas = function() {
    renderer.redraw();  // a WebGL canvas is read in the task that drew it
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const stamp = d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' + two(d.getHours()) +
                  two(d.getMinutes()) + two(d.getSeconds());
    const picture = canvas.convertToBlob ? canvas.convertToBlob({type: 'image/png'}) :
                                           new Promise((done) => canvas.toBlob(done, 'image/png'));
    picture.then((blob) => page.download(blob, 'zelk-' + stamp + '-320x200.png'));
  };

  // ---- what the page's player did -------------------------------------------
  // The page queues its keys, focus and touches as lines (see
  // web_input.cpp and web_touch.cpp); the machine takes them once a frame.
  const keyEvents = [];
  const touchEvents = [];
  let pads = null;     // the page's last reading of its pads, once it has one
  const take = (queue) => {
    if (queue.length === 0) return '';
    const taken = queue.join('\n');
    queue.length = 0;
    return taken;
  };
  z.openInput = (keys) => page.openInput(keys);
  z.closeInput = () => page.closeInput();
  z.takeQueue = (queue) => take(queue === 0 ? keyEvents : touchEvents);
  z.setTyping = (typing) => page.setTyping(typing);
  z.padCount = () => {
    if (!inWorker) pads = page.readPads();
    return pads ? pads.length : 0;
  };
  z.pad = (index) => pads && pads[index];

  // ---- the sound -------------------------------------------------------------
  // The page made the sound's output (an AudioWorklet, zelk-speaker.mjs, on
  // the browser's audio thread) and handed the game a port straight to it:
  // the speaker's changes go there and nowhere else. (The port holds what
  // is posted before the worklet has loaded.)
  z.openAudio = () => audioOpen;
  z.closeAudio = () => {
    audioOpen = false;
    speaker = null;
    page.closeAudio();
  };
  const toSpeaker = (message) => { if (speaker) speaker.postMessage(message); };
  z.speakerChanges = (changes) => toSpeaker({changes: changes});
  z.speakerHold = (hold) => toSpeaker({hold: hold});
  z.speakerVoice = (raw, volume) => toSpeaker({voice: {raw: raw, volume: volume}});

  // ---- the game's files ------------------------------------------------------
  // The game finds its data in the packed files and writes its user data
  // and settings into folders kept in the browser's IndexedDB, as an
  // installed game does under the user's home (see platform/files/paths.h).
  // After every write: once the file is closed, renamed or deleted, the
  // folder is written to IndexedDB (one sync at a time, the next one
  // straight after when more came meanwhile).
  function sync() {
    const saves = figures.saves;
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
        page.status('The hiscores could not be saved in this browser: ' + saves.error);
      }
      if (saves.pending) sync();
      figuresChanged();
    });
    figuresChanged();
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
  // The page is going away: what is still to be kept goes now.
  z.leaving = () => { if (figures.saves.pending || figures.saves.busy) sync(); };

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
        figures.saves.kept = false;
        figures.saves.error = String(err);
        page.status('This browser keeps no files for the page: hiscores last until it is closed.');
      }
      removeRunDependency('zelk-saves');
    });
  });

  Module['onRuntimeInitialized'] = watchWrites;

  // ---- the page's side -------------------------------------------------------
  // What the page tells the game.
  const fromPage = {
    key: (line) => keyEvents.push(line),
    touch: (line) => touchEvents.push(line),
    pads: (reading) => { pads = reading; },
    // The page was shown or hidden, or its window got or lost the focus.
    // The page going hidden ends a wait for a display refresh at once.
    shown: (isHidden, isFocused) => {
      const changed = isHidden !== hidden;
      hidden = isHidden;
      focused = isFocused;
      if (changed && wake) woken();
    },
    // At once, not at the next frame (the sound stops then).
    focusNow: (isFocused) => { if (Module['_zelk_web_focus_now']) Module['_zelk_web_focus_now'](isFocused ? 1 : 0); },
    leaving: () => z.leaving(),
  };

  if (!inWorker) {
    // The page's own thread: the page and the game call one another.
    Object.assign(page.game, fromPage, {
      readCanvas: () => z.readCanvas(),
      recording: () => z.recording(),
      figures: () => figures,
    });
    start(location.search, page.startState());
    return;
  }

  // In the worker: the page's calls come as messages {call, args}, a
  // question as {ask, id} (answered with {answer, id, value}); the first
  // message hands over the canvas and the page's state. The game starts
  // once it has come.
  page = new Proxy({}, {
    get: (target, name) => (...args) => postMessage({call: name, args: args}),
  });
  const answers = {
    readCanvas: () => z.readCanvas(),
    recording: () => z.recording(),
    figures: () => figures,
  };
  let started = false;
  let startWaits = false;
  self.addEventListener('message', (e) => {
    const m = e.data;
    if (m.start) {
      canvas = m.start.canvas;
      start(m.start.search, m.start);
      started = true;
      if (startWaits) removeRunDependency('zelk-page');
    } else if (m.call) {
      fromPage[m.call].apply(null, m.args);
    } else if (m.ask) {
      const value = answers[m.ask]();
      postMessage({answer: m.id, value: value}, value && value.rgba ? [value.rgba.buffer] : []);
    } else if (m.follow) {
      following = true;
      figuresChanged();
    }
  });
  Module['preRun'].push(() => {
    if (started) return;
    startWaits = true;
    addRunDependency('zelk-page');
  });
})();
