// The page's own side, on its main thread: the canvas's place and size,
// the console's text, the keys, the focus, the touch controls, the pads,
// full screen, the sound's output, the page kept offline. The game runs in
// a dedicated Worker (zelk.js, its side of the page in web/page.js), which
// draws the canvas it is handed as an OffscreenCanvas and is posted what
// the player does; so nothing of the game runs on this thread. A browser
// without workers that draw (and ?replay, ?run, ?mainthread) runs the game
// here, on this thread, the two sides calling one another straight.
//
// Module.zelk is the page as its tests and benchmarks see it: what draws it
// and on which thread (renderer, thread), the game's figures (shownFrame,
// refreshes, uploads, uploadBytes, lostMs, saves; with the game in the
// worker they are sent here from the first time one is read), readCanvas()
// and recording() (a promise, with the game in the worker), ask() (a
// promise of the figures, without following them).
(function() {
  'use strict';
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const consoleView = document.getElementById('console');
  const loading = document.getElementById('loading');
  const statusLine = document.getElementById('status');
  const again = document.getElementById('again');
  let squarePixels = false;

  const inWorker = !query.has('replay') && !query.has('run') && !query.has('mainthread') &&
                   typeof Worker === 'function' && typeof OffscreenCanvas === 'function' &&
                   typeof canvas.transferControlToOffscreen === 'function' &&
                   typeof OffscreenCanvas.prototype.getContext === 'function';

  const z = {
    renderer: null,     // 'webgl' or '2d': what draws the canvas
    thread: null,       // 'worker' or 'main': where the game runs
    firstFrameMs: 0,    // performance.now() when the first frame was shown
    state: 'loading',   // loading, running, ended
    audio: null,        // the sound's output: {context, node, ready}
    game: {},           // the game's side, called straight on this thread
  };
  window.Module = {zelk: z};

  // ---- what the game asks of the page -------------------------------------
  z.drawnBy = (renderer, thread) => {
    z.renderer = renderer;
    z.thread = thread;
  };
  z.firstFrame = (at) => { z.firstFrameMs = at - performance.timeOrigin; };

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

  // F12's picture.
  z.download = function(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  };

  // ---- the keys and the focus ------------------------------------------------
  // What the page's keys did, for the game's queue (web_input.cpp): a key
  // the game knows, a character typed, the focus. Whether a key is the
  // game's is decided here, at once (the game's keys do nothing else on
  // the page: Space does not scroll, F1 opens no help, the arrows move no
  // page), from the keys the game named when it opened its input.
  const USAGE_OF = new Map();  // KeyboardEvent.code: its USB usage, for the game's keys
  let keysOpen = false;
  let focused = true;
  const down = new Set();      // the usages down, as the browser has reported them
  const toGame = (name, ...args) => {
    if (game[name]) game[name](...args);  // (the game on this thread may not have loaded yet)
  };

  z.openInput = function(keys) {
    for (const line of keys.split('\n')) {
      const [code, usage] = line.split(' ');
      if (code) USAGE_OF.set(code, Number(usage));
    }
    keysOpen = true;
  };
  z.closeInput = () => { keysOpen = false; };

  // One character typed, not a key name ("Enter", "Shift", "Dead").
  const isTypedCharacter = (key) => [...key].length === 1 && key >= ' ' && key !== '\x7f';

  window.addEventListener('keydown', (e) => {
    if (!keysOpen || document.activeElement === textBox) return;
    // The browser keeps reload and full screen; F12 is the page's screenshot.
    if (e.code === 'F5' || e.code === 'F11') return;
    // Without the focus (a key that repeats while the player looks
    // elsewhere) nothing reaches the game.
    if (!focused) return;
    if (e.code === 'F12') {
      if (!e.repeat) toGame('key', 'S');
      e.preventDefault();
      return;
    }
    let taken = false;
    const usage = USAGE_OF.get(e.code);
    if (usage) {
      down.add(usage);
      // Auto-repeat is one more press, as the keyboard sends it.
      toGame('key', 'D ' + usage);
      taken = true;
    }
    if (!e.ctrlKey && !e.metaKey && isTypedCharacter(e.key)) {
      toGame('key', 'T ' + e.key);
      taken = true;
    }
    if (taken) e.preventDefault();
  }, true);

  window.addEventListener('keyup', (e) => {
    if (!keysOpen) return;
    const usage = USAGE_OF.get(e.code);
    if (!usage || !down.has(usage)) return;
    down.delete(usage);
    toGame('key', 'U ' + usage);
    e.preventDefault();
  }, true);

  // The window's own focus and blur, not those of the page's buttons and
  // text box (a listener on the window in the capture phase hears them too).
  const hasFocus = () => document.visibilityState === 'visible' && document.hasFocus();
  function focusNow(now) {
    if (now !== focused) {
      focused = now;
      if (!now) down.clear();
      if (keysOpen) toGame('key', now ? 'F 1' : 'F 0');
      toGame('focusNow', now);
    }
    toGame('shown', document.visibilityState === 'hidden', hasFocus());
  }
  window.addEventListener('focus', (e) => {
    if (e.target === window && document.visibilityState !== 'hidden') focusNow(true);
  }, true);
  window.addEventListener('blur', (e) => { if (e.target === window) focusNow(false); }, true);
  document.addEventListener('visibilitychange', () => {
    focusNow(document.visibilityState !== 'hidden' && document.hasFocus());
  });

  // ---- the pads ----------------------------------------------------------------
  // Only this thread has navigator.getGamepads. The pads are read once the
  // browser has shown the page one (gamepadconnected): until then there is
  // nothing to read. The game on this thread reads them at each of its
  // frames; the game in the worker is posted each new reading, read here at
  // each display refresh.
  let padSeen = false;
  let padsPosted = '';
  function readPads() {
    if (!padSeen || !navigator.getGamepads) return null;
    return Array.from(navigator.getGamepads(), (p) => p && p.connected && {
      id: String(p.id),
      standard: p.mapping === 'standard',
      // Each button pressed (1 or 0) and its value.
      buttons: [].concat(...Array.from(p.buttons, (b) => typeof b === 'number' ? [b === 1 ? 1 : 0, b] :
                                                                          [b.pressed ? 1 : 0, b.value])),
      axes: Array.from(p.axes),
    });
  }
  z.readPads = readPads;
  function postPads() {
    const reading = readPads();
    const text = JSON.stringify(reading);
    if (text !== padsPosted) {
      padsPosted = text;
      toGame('pads', reading);
    }
    requestAnimationFrame(postPads);
  }
  window.addEventListener('gamepadconnected', () => {
    if (padSeen) return;
    padSeen = true;
    if (inWorker) requestAnimationFrame(postPads);
  });

  // ---- touch, full screen, the name's text box ----------------------------
  // On a touch screen the page shows its controls (index.html's buttons;
  // data-control is the machine's number for each, see web_touch.h). A
  // control is held while a finger is on it: a finger may slide from one
  // to another, and several fingers hold several. A mouse or a screen
  // reader presses them as well. The game takes what they did once a
  // frame and presses the keys they stand for.
  const BACKSPACE = 13;  // the text box's deletions
  const ENTER = 7;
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
    toGame('touch', (down ? 'D ' : 'U ') + control);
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
      toGame('touch', 'T ' + value.slice(KEPT.length).replace(/[\r\n]/g, ''));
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
  // browser's audio thread. The game is handed one end of a message
  // channel, the worklet the other: the game's speaker changes go straight
  // to the audio thread, never through this one. (What the game posts
  // before the worklet has loaded waits in the channel.)
  const SOUND_EVENTS = ['keydown', 'pointerdown', 'pointerup', 'touchend'];
  function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) return null;
    let context;
    try {
      context = new Context({sampleRate: 48000, latencyHint: 'interactive'});
    } catch (e) {
      return null;
    }
    const channel = new MessageChannel();
    const audio = z.audio = {context: context, node: null};
    audio.ready = context.audioWorklet.addModule('zelk-speaker.mjs').then(() => {
      if (z.audio !== audio) return;
      audio.node = new AudioWorkletNode(context, 'zelk-speaker', {numberOfInputs: 0, outputChannelCount: [1]});
      audio.node.connect(context.destination);
      audio.node.port.postMessage({game: channel.port1}, [channel.port1]);
    }, (e) => console.warn('zelk: no sound: ' + e));
    // Browsers let a page sound only after a key press or a click.
    audio.start = () => { if (context.state !== 'running') context.resume(); };
    for (const type of SOUND_EVENTS) window.addEventListener(type, audio.start, true);
    return channel.port2;
  }

  z.closeAudio = function() {
    const audio = z.audio;
    if (!audio) return;
    z.audio = null;
    if (audio.node) audio.node.disconnect();
    audio.context.close();
    for (const type of SOUND_EVENTS) window.removeEventListener(type, audio.start, true);
  };

  // ---- the game ----------------------------------------------------------------
  const speaker = openAudio();
  const startState = {search: location.search, hidden: document.visibilityState === 'hidden',
                      focused: hasFocus(), audio: !!speaker, speaker: speaker};
  let game = z.game;
  window.addEventListener('pagehide', () => toGame('leaving'));

  if (!inWorker) {
    // The game on this thread (zelk.js's page.js fills in z.game).
    z.startState = () => ({...startState, hidden: document.visibilityState === 'hidden', focused: hasFocus()});
    z.readCanvas = () => game.readCanvas();
    z.recording = () => game.recording();
    z.ask = async () => game.figures();
    const script = document.createElement('script');
    script.src = 'zelk.js';
    document.body.appendChild(script);
  } else {
    const worker = new Worker('zelk.js');
    const canvasHere = canvas.transferControlToOffscreen();
    worker.postMessage({start: {...startState, canvas: canvasHere}},
                       speaker ? [canvasHere, speaker] : [canvasHere]);
    game = new Proxy({}, {get: (target, name) => (...args) => worker.postMessage({call: name, args: args})});
    // Questions to the game, answered by message.
    const waiting = new Map();
    let asked = 0;
    const ask = (what) => new Promise((done) => {
      waiting.set(++asked, done);
      worker.postMessage({ask: what, id: asked});
    });
    z.readCanvas = () => ask('readCanvas');
    z.recording = () => ask('recording');
    z.ask = () => ask('figures');
    // The game's figures, sent here from the first time one is read.
    const figures = {shownFrame: 0, lostMs: 0, refreshes: 0, uploads: 0, uploadBytes: 0,
                     saves: {kept: true, syncs: 0, busy: false, pending: false, error: ''}};
    let following = false;
    for (const name of Object.keys(figures)) {
      Object.defineProperty(z, name, {
        enumerable: true,
        get: () => {
          if (!following) {
            following = true;
            worker.postMessage({follow: true});
          }
          return figures[name];
        },
      });
    }
    z.figures = (sent) => Object.assign(figures, sent);
    worker.addEventListener('message', (e) => {
      const m = e.data;
      if (m.call) {
        z[m.call].apply(null, m.args);
      } else if (m.answer) {
        const done = waiting.get(m.answer);
        waiting.delete(m.answer);
        done(m.value);
      }
    });
    worker.addEventListener('error', (e) => z.status('The game stopped: ' + e.message));
  }

  // The page's files kept for offline play (service-worker.js), where the
  // page is served over HTTP(S).
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch((e) => console.warn('zelk: not kept offline: ' + e));
    });
  }
})();
