// The page's speaker, on the browser's audio thread (an AudioWorklet): the
// game posts the speaker's changes (the moment in timer input clocks, on or
// off, the divisor) through a port of its own, in whichever thread it runs,
// and this renders them as the window does, the same
// band-limited square wave sample for sample (platform/sound/square_synth.cpp,
// which this follows line by line). Nothing of the sound runs on the page's
// main thread, so a busy page delays no sample.
//
// The game runs its frames in bursts, one burst each display refresh, so
// its changes come in batches. Each keeps its place in the game's time: the
// first change sounds LATENCY_SAMPLES after it arrived and the later ones
// keep their distance from it. A batch whose first change would sound in
// the past (the game gave time up, or was paused) or too far ahead sounds
// from LATENCY_SAMPLES after now, and the changes after it keep their
// distance from it.
//
// The synth's wave goes through the speaker model (the cone and its case:
// platform/sound/speaker_model.cpp, the same coefficients) unless the raw
// wave is chosen, then the volume. The sound goes through `stages` after
// the synth: each is an object with process(samples) that changes a block
// of samples in place, in order.
//
// Loaded in the worklet, the module registers the processor 'zelk-speaker';
// elsewhere (the tests, under node) it only exports its classes.

export const SAMPLE_RATE = 48000;
export const PIT_CLOCK_HZ = 1193181;
export const LATENCY_SAMPLES = 1200;  // 25 ms: more than a display refresh
const TOO_FAR_SAMPLES = 2 * LATENCY_SAMPLES;

const HEARING_LIMIT_HZ = 20000.0;
const BLOCKER_POLE = 0.999;  // one-pole DC blocker, corner near 8 Hz
const AMPLITUDE = 0.25;      // of full scale

// The speaker model's second-order sections (b0, b1, b2, a1, a2) and the
// volume's gains, as the window has them.
const HIGH_PASS = [0.9953826895870651, -1.9907653791741302, 0.9953826895870651,
  -1.9907440595050485, 0.9907866988432115];
const LOW_PASS = [0.02649566776566332, 0.05299133553132664, 0.02649566776566332,
  -1.489671523527865, 0.5956541945905183];
const VOLUME_GAIN = [0.0, 0.12589254117941673, 0.1778279410038923, 0.251188643150958,
  0.35481338923357547, 0.5011872336272722, 0.7079457843841379, 1.0, 1.4125375446227544,
  1.9952623149688795, 2.8183829312644537];
export const DEFAULT_VOLUME = 7;

class Biquad {
  constructor(c) {
    this.c = c;
    this.x1 = 0; this.x2 = 0; this.y1 = 0; this.y2 = 0;
  }

  process(x) {
    const c = this.c;
    let y = c[0] * x + c[1] * this.x1 + c[2] * this.x2 - c[3] * this.y1 - c[4] * this.y2;
    if (Math.abs(y) < 1e-12) y = 0;
    this.x2 = this.x1; this.x1 = x;
    this.y2 = this.y1; this.y1 = y;
    return y;
  }
}

export class SpeakerModel {
  constructor() {
    this.highPass = new Biquad(HIGH_PASS);
    this.lowPass = new Biquad(LOW_PASS);
  }

  process(x) { return this.lowPass.process(this.highPass.process(x)); }
}

// std::lround: halves away from zero.
const roundAway = (v) => (v < 0 ? -Math.floor(-v + 0.5) : Math.floor(v + 0.5));

export class SquareSynth {
  constructor() {
    this.on = false;
    this.pendingIncrement = 0;
    this.increment = 0;
    this.pendingChange = false;
    this.phase = 0;
    this.level = -1;
    this.blockerIn = -1;
    this.blockerOut = 0;
    this.carry = 0;
    this.raw = false;
    this.amplitude = AMPLITUDE;
    this.model = new SpeakerModel();
  }

  // {raw, volume}: through the speaker model or raw, and how loud.
  setVoice(voice) {
    this.raw = !!voice.raw;
    const volume = Math.min(VOLUME_GAIN.length - 1, Math.max(0, voice.volume | 0));
    this.amplitude = AMPLITUDE * VOLUME_GAIN[volume];
  }

  set(on, divisor) {
    const hz = PIT_CLOCK_HZ / (divisor === 0 ? 65536.0 : divisor);
    const increment = hz > HEARING_LIMIT_HZ ? 0.0 : hz / SAMPLE_RATE;
    if (on && !this.on) {
      this.increment = increment;
      this.pendingChange = false;
      this.phase = this.level > 0 ? 0.0 : 0.5;
    } else if (on) {
      this.pendingIncrement = increment;
      this.pendingChange = increment !== this.increment;
    }
    this.on = on;
  }

  nextSample() {
    let out = this.level + this.carry;
    this.carry = 0;
    if (this.on && this.increment > 0) {
      let t = 0;
      for (;;) {
        const edge = this.phase < 0.5 ? 0.5 : 1.0;
        const dt = (edge - this.phase) / this.increment;
        if (t + dt >= 1.0) {
          this.phase += (1.0 - t) * this.increment;
          break;
        }
        t += dt;
        const newLevel = edge === 0.5 ? -1.0 : 1.0;
        const h = newLevel - this.level;
        out += h * (1 - t) * (1 - t) / 2;
        this.carry -= h * t * t / 2;
        this.level = newLevel;
        this.phase = edge === 1.0 ? 0.0 : 0.5;
        if (this.pendingChange) {
          this.increment = this.pendingIncrement;
          this.pendingChange = false;
          if (this.increment <= 0) break;
        }
      }
    }
    if (this.pendingChange && (!this.on || this.increment <= 0)) {
      this.increment = this.pendingIncrement;
      this.pendingChange = false;
    }
    let y = out - this.blockerIn + BLOCKER_POLE * this.blockerOut;
    if (Math.abs(y) < 1e-12) y = 0;
    this.blockerIn = out;
    this.blockerOut = y;
    return y;
  }

  // Samples from..to-1 of `out`, as the window's 16-bit samples in -1..1.
  render(out, from, to) {
    for (let i = from; i < to; i++) {
      const wave = this.nextSample();
      const v = Math.min(1, Math.max(-1, (this.raw ? wave : this.model.process(wave)) * this.amplitude));
      out[i] = roundAway(v * 32767) / 32768;
    }
  }
}

// The speaker's changes put in their places and rendered.
export class Speaker {
  constructor() {
    this.synth = new SquareSynth();
    this.stages = [];
    this.queue = [];       // {frame, on, divisor}, in order
    this.offset = null;    // a change's audio frame less its sample of the game's time
    this.on = false;
    this.divisor = 0;
    this.hold = false;
  }

  // A message of the game, arriving at audio frame `now`: {voice} (the
  // speaker model or raw, and the volume), {changes}, a
  // Float64Array of pairs (the moment in timer input clocks, then
  // 65536 * on + divisor), or {hold}, true to fall silent at once (the game
  // is paused) and false to go on.
  take(message, now) {
    if (message.voice !== undefined) {
      this.synth.setVoice(message.voice);
      return;
    }
    if (message.hold !== undefined) {
      this.hold = !!message.hold;
      this.synth.set(this.on && !this.hold, this.divisor);
      return;
    }
    const changes = message.changes;
    for (let i = 0; i + 1 < changes.length; i += 2) {
      const sample = Math.round(changes[i] * SAMPLE_RATE / PIT_CLOCK_HZ);
      let frame = this.offset === null ? -1 : sample + this.offset;
      // (A batch is placed by its first change: a long one, after the game
      // caught up, reaches further ahead.)
      if (i === 0 && (frame < now || frame > now + TOO_FAR_SAMPLES)) {
        this.offset = now + LATENCY_SAMPLES - sample;
        frame = now + LATENCY_SAMPLES;
      }
      const last = this.queue[this.queue.length - 1];
      if (last && frame < last.frame) frame = last.frame;
      const state = changes[i + 1];
      this.queue.push({frame, on: state >= 65536, divisor: state % 65536});
    }
  }

  // Fills `out` with the samples from audio frame `frame` on.
  render(out, frame) {
    let at = 0;
    while (at < out.length) {
      let to = out.length;
      while (this.queue.length > 0 && this.queue[0].frame <= frame + at) {
        const change = this.queue.shift();
        this.on = change.on;
        this.divisor = change.divisor;
        this.synth.set(this.on && !this.hold, this.divisor);
      }
      if (this.queue.length > 0) to = Math.min(to, this.queue[0].frame - frame);
      this.synth.render(out, at, to);
      at = to;
    }
    for (const stage of this.stages) stage.process(out);
  }
}

if (typeof registerProcessor === 'function') {
  registerProcessor('zelk-speaker', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.speaker = new Speaker();
      /* global currentFrame */
      // The page hands over the game's end of a channel ({game: port}): the
      // game, in whichever thread it runs, posts its changes straight here.
      const take = (e) => this.speaker.take(e.data, currentFrame);
      this.port.onmessage = (e) => {
        if (e.data.game) {
          e.data.game.onmessage = take;
        } else {
          take(e);
        }
      };
    }

    process(inputs, outputs) {
      this.speaker.render(outputs[0][0], currentFrame);
      return true;
    }
  });
}
