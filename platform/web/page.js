// The page's side of the web machine (platform/web/web_machine.cpp): the canvas
// and its size, the console's text, the touch controls, full screen, the
// sound's output, the game's files in the browser's IndexedDB and the
// page's own kept offline. The machine reaches it through Module.zelk.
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
    renderer: null,     // 'webgl' or '2d': what draws the canvas
    shownFrame: 0,      // the retrace whose screen the canvas shows
    firstFrameMs: 0,    // performance.now() when the first frame was shown
    lostMs: 0,          // time the game gave up when the busy browser came back late
    refreshes: 0,       // the game's waits for a display refresh
    uploads: 0,         // frames drawn, and the bytes their drawing handed to WebGL or the canvas
    uploadBytes: 0,
    state: 'loading',   // loading, running, ended
    saves: {kept: true, syncs: 0, busy: false, pending: false, error: ''},
  };

  // The page's address picks a few of the program's options:
  // ?seed=N, ?autopilot, ?nopause, ?square, ?record, ?records=URL (a world
  // records server that allows this page's origin); ?2d draws without
  // WebGL, as a browser that has none does, ?webgl with it even where the
  // processor draws it.
  const query = new URLSearchParams(location.search);
  const args = [];
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('autopilot')) args.push('--autopilot');
  if (query.has('nopause')) args.push('--no-pause');
  if (query.has('square')) args.push('--square-pixels');
  if (query.has('record')) args.push('--record', RECORD);
  if (query.has('records')) args.push('--records', query.get('records'));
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
  // frame back on the page's main thread to composite it, which costs that
  // thread more than the 2D canvas does. (Asked of a canvas of its own: a
  // canvas with a WebGL context can have no 2D one.)
  function softwareWebgl() {
    const gl = document.createElement('canvas').getContext('webgl');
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

  const useWebgl = query.has('webgl') || (!query.has('2d') && !softwareWebgl());
  const renderer = (useWebgl ? webglRenderer() : null) || canvas2dRenderer();
  z.renderer = renderer.name;

  z.putFrame = function(screen, palette, rects, count, frame) {
    screenAt = screen;
    if (palette) {
      paletteAt = palette;
      takePalette();
    }
    z.uploadBytes += renderer.draw(rects, count, !!palette);
    z.uploads++;
    z.shownFrame = frame;
    if (!z.firstFrameMs) z.firstFrameMs = performance.now();
  };

  // What the canvas shows, as 320x200 top-down RGBA (for the tests).
  z.readCanvas = () => renderer.read();

  // Sharp scaling, centred: a whole number of device pixels per game pixel
  // (4:3, or 8:5 with square pixels) when that is at least 85 % of the
  // largest picture that fits; else that largest picture, each game pixel
  // a nearest-neighbour block of the canvas's scaling.
  const WHOLE_ENOUGH = 0.85;
  function fitCanvas() {
    // The picture's own part of the stage, beside the controls and the key list.
    const view = document.getElementById('view');
    const ratio = window.devicePixelRatio || 1;
    const width = view.clientWidth * ratio;
    const height = view.clientHeight * ratio;
    const tall = squarePixels ? 200 : 240;
    const fit = Math.min(width / 320, height / tall);
    const whole = Math.floor(fit);
    const scale = whole >= 1 && whole >= WHOLE_ENOUGH * fit ? whole : fit;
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

  // Sleeps until the browser's next display refresh, or for `hiddenMs`
  // while the page is hidden (a hidden page gets no display frames). The
  // page going hidden ends the wait at once, so that the game sees it and
  // pauses.
  let wake = null;
  let frameRequest = 0;
  let timer = 0;
  function woken() {
    z.refreshes++;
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
  document.addEventListener('visibilitychange', () => { if (wake) woken(); });
  z.waitForDisplay = (hiddenMs) => new Promise((done) => {
    wake = done;
    if (document.visibilityState === 'hidden') {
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
    canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'zelk-' + stamp + '-320x200.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  };

  // ---- touch, full screen, the name's text box ----------------------------
  // On a touch screen the page shows its controls (index.html's buttons;
  // data-control is the machine's number for each, see web_touch.h). A
  // control is held while a finger is on it: a finger may slide from one
  // to another, and several fingers hold several. A mouse or a screen
  // reader presses them as well. The machine takes what they did once a
  // frame (takeTouches) and presses the keys they stand for.
  const BACKSPACE = 13;  // the text box's deletions
  const ENTER = 7;
  const touchEvents = [];
  const controlButtons = [...document.querySelectorAll('[data-control]')];
  let fingered = new Set();   // the controls fingers are on
  const clicked = new Set();  // the controls a mouse holds

  function showHeld(control) {
    const held = fingered.has(control) || clicked.has(control);
    for (const b of controlButtons) {
      if (Number(b.dataset.control) === control) b.classList.toggle('down', held);
    }
  }
  function control(control, down) {
    touchEvents.push((down ? 'D ' : 'U ') + control);
    showHeld(control);
  }
  const controlAt = (x, y) => {
    const element = document.elementFromPoint(x, y);
    const button = element && element.closest('[data-control]');
    return button ? Number(button.dataset.control) : -1;
  };

  function fingersMoved(e) {
    e.preventDefault();
    const now = new Set();
    for (const t of e.touches) {
      const c = controlAt(t.clientX, t.clientY);
      if (c >= 0) now.add(c);
    }
    const before = fingered;
    fingered = now;
    for (const c of before) if (!now.has(c) && !clicked.has(c)) control(c, false);
    for (const c of now) if (!before.has(c) && !clicked.has(c)) control(c, true);
  }

  function showTouch() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    fitCanvas();
    fitConsole();
  }

  for (const pad of document.querySelectorAll('.pad')) {
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      pad.addEventListener(type, fingersMoved, {passive: false});
    }
    pad.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  for (const b of controlButtons) {
    const c = Number(b.dataset.control);
    b.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'touch' || clicked.has(c)) return;
      clicked.add(c);
      b.setPointerCapture(e.pointerId);
      if (!fingered.has(c)) control(c, true);
    });
    const letGo = (e) => {
      if (e.pointerType === 'touch' || !clicked.has(c)) return;
      clicked.delete(c);
      if (!fingered.has(c)) control(c, false);
    };
    b.addEventListener('pointerup', letGo);
    b.addEventListener('pointercancel', letGo);
    // A screen reader's press, or Enter on a focused button: a tap.
    b.addEventListener('click', (e) => {
      if (e.detail !== 0) return;
      control(c, true);
      control(c, false);
    });
  }
  // A touch screen shows the controls from the start; one that said it has
  // none shows them at its first touch.
  if (navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches) {
    document.body.classList.add('touch');
  }
  window.addEventListener('touchstart', showTouch, {passive: true, capture: true});

  // The name for the hiscore table: on a touch screen a button brings up
  // the phone's keyboard through a text box, whose characters, deletions
  // and Enter the game gets as typed. The box always holds one space, so
  // that a deletion has something to delete.
  const textBox = document.getElementById('text-box');
  const typeName = document.getElementById('type-name');
  const KEPT = ' ';
  textBox.value = KEPT;
  function takeTyped() {
    const value = textBox.value;
    if (value.startsWith(KEPT) && value.length > KEPT.length) {
      touchEvents.push('T ' + value.slice(KEPT.length).replace(/[\r\n]/g, ''));
    }
    for (let i = value.length; i < KEPT.length; i++) {
      control(BACKSPACE, true);
      control(BACKSPACE, false);
    }
    textBox.value = KEPT;
  }
  textBox.addEventListener('input', (e) => { if (!e.isComposing) takeTyped(); });
  textBox.addEventListener('compositionend', takeTyped);
  textBox.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    takeTyped();
    control(ENTER, true);
    control(ENTER, false);
  });
  typeName.addEventListener('click', () => {
    textBox.value = KEPT;
    textBox.focus();
  });

  z.takeTouches = function() {
    if (touchEvents.length === 0) return '';
    const taken = touchEvents.join('\n');
    touchEvents.length = 0;
    return taken;
  };
  z.setTyping = function(typing) {
    document.body.classList.toggle('typing', typing);
    if (!typing && document.activeElement === textBox) textBox.blur();
  };
  z.textBoxFocused = () => document.activeElement === textBox;

  // Two players on one tablet: player 1's pedals go over to the left, under
  // the steering, and player 2's controls show on the right.
  const twoPlayers = document.getElementById('two-players');
  const pedals = document.getElementById('pedals');
  twoPlayers.addEventListener('click', () => {
    const two = !document.body.classList.contains('two-players');
    document.body.classList.toggle('two-players', two);
    if (two) {
      document.getElementById('pad-left').appendChild(pedals);
    } else {
      document.getElementById('pad-right').querySelector('.keys').after(pedals);
    }
    twoPlayers.setAttribute('aria-pressed', String(two));
    twoPlayers.blur();  // Space and Enter are the game's
    fitCanvas();
    fitConsole();
  });

  // Full screen: the picture and the controls fill the screen, the key list
  // goes; a phone turns to landscape where it lets a page ask.
  const fullScreen = document.getElementById('fullscreen');
  const root = document.documentElement;
  if (!root.requestFullscreen) fullScreen.hidden = true;
  fullScreen.addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    root.requestFullscreen({navigationUI: 'hide'}).then(() => {
      if (screen.orientation && screen.orientation.lock && document.body.classList.contains('touch')) {
        screen.orientation.lock('landscape').catch(() => {});
      }
    }, (e) => z.status('Full screen is not allowed here: ' + e.message));
  });
  document.addEventListener('fullscreenchange', () => {
    fullScreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fullScreen.blur();  // Space and Enter are the game's
    fitCanvas();
    fitConsole();
  });

  // ---- the sound -------------------------------------------------------------
  // The speaker is rendered by an AudioWorklet (zelk-speaker.mjs) on the
  // browser's audio thread; the game posts it the speaker's changes. The
  // changes posted before the worklet has loaded wait for it.
  const SOUND_EVENTS = ['keydown', 'pointerdown', 'pointerup', 'touchend'];
  z.openAudio = function() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) return false;
    let context;
    try {
      context = new Context({sampleRate: 48000, latencyHint: 'interactive'});
    } catch (e) {
      return false;
    }
    const audio = z.audio = {context: context, node: null, waiting: []};
    audio.ready = context.audioWorklet.addModule('zelk-speaker.mjs').then(() => {
      if (z.audio !== audio) return;
      audio.node = new AudioWorkletNode(context, 'zelk-speaker', {numberOfInputs: 0, outputChannelCount: [1]});
      audio.node.connect(context.destination);
      for (const message of audio.waiting) audio.node.port.postMessage(message);
      audio.waiting = null;
    }, (e) => console.warn('zelk: no sound: ' + e));
    // Browsers let a page sound only after a key press or a click.
    audio.start = () => { if (context.state !== 'running') context.resume(); };
    for (const type of SOUND_EVENTS) window.addEventListener(type, audio.start, true);
    return true;
  };

  function toSpeaker(message) {
    const audio = z.audio;
    if (!audio) return;
    if (audio.node) {
      audio.node.port.postMessage(message);
    } else if (audio.waiting) {
      audio.waiting.push(message);
    }
  }
  z.speakerChanges = (changes) => toSpeaker({changes: changes});
  z.speakerHold = (hold) => toSpeaker({hold: hold});
  z.speakerVoice = (raw, volume) => toSpeaker({voice: {raw: raw, volume: volume}});

  z.closeAudio = function() {
    const audio = z.audio;
    if (!audio) return;
    z.audio = null;
    if (audio.node) audio.node.disconnect();
    audio.context.close();
    for (const type of SOUND_EVENTS) window.removeEventListener(type, audio.start, true);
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

  // The page's files kept for offline play (service-worker.js), where the
  // page is served over HTTP(S).
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch((e) => console.warn('zelk: not kept offline: ' + e));
    });
  }
})();
