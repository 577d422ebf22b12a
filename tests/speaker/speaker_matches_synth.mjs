// The page's speaker (platform/web/zelk-speaker.mjs, run here under node as
// the browser's audio thread runs it: 128 samples at a time, the game's
// messages between them) against the window's square wave
// (platform/sound/square_synth.cpp) for the same changes: every sample the same.
//   node speaker_matches_synth.mjs SYNTH_SAMPLES_EXE
import {execFileSync} from 'node:child_process';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const {Speaker, LATENCY_SAMPLES: L, PIT_CLOCK_HZ, SAMPLE_RATE} =
    await import(path.join(here, '../../platform/web/zelk-speaker.mjs'));
const synthSamples = process.argv[2];
const QUANTUM = 128;

// The moment of a sample of the game's time, in timer input clocks.
const clocks = (sample) => Math.round(sample * PIT_CLOCK_HZ / SAMPLE_RATE);
const changes = (list) => ({changes: Float64Array.from(list.flatMap(([s, on, d]) => [clocks(s), (on ? 65536 : 0) + d]))});

// Each case: the messages the game posts, by the audio frame they arrive
// at, and the window synth's changes they must sound as, by sample.
const cases = [
  {
    name: 'a batch: tones from rest, a pitch change, one taken back, silence, the lowest tone, one past hearing',
    count: 9000,
    messages: [[0, changes([[0, 1, 2651], [300, 1, 1988], [301, 1, 2651], [900, 1, 1988], [2000, 0, 1988],
                            [2500, 1, 0], [4000, 1, 40], [5000, 1, 28000], [5001, 1, 2651], [7000, 0, 2651]])]],
    synth: [[L, 1, 2651], [L + 300, 1, 1988], [L + 301, 1, 2651], [L + 900, 1, 1988], [L + 2000, 0, 1988],
            [L + 2500, 1, 0], [L + 4000, 1, 40], [L + 5000, 1, 28000], [L + 5001, 1, 2651], [L + 7000, 0, 2651]],
  },
  {
    name: 'batches one display refresh apart keep their places in the game\'s time',
    count: 6000,
    messages: [[0, changes([[100, 1, 27000]])], [768, changes([[800, 1, 26000], [1500, 1, 25000]])],
               [1536, changes([[1600, 1, 24000]])]],
    synth: [[L, 1, 27000], [L + 700, 1, 26000], [L + 1400, 1, 25000], [L + 1500, 1, 24000]],
  },
  {
    name: 'held: silent at once, the tone again when let go, its changes meanwhile kept',
    count: 8000,
    messages: [[0, changes([[0, 1, 3000]])], [2560, {hold: true}], [2560, changes([[2600, 1, 5000]])],
               [4096, {hold: false}]],
    synth: [[L, 1, 3000], [2560, 0, 3000], [L + 2600, 0, 5000], [4096, 1, 5000]],
  },
  {
    name: 'the raw wave, a step louder, and the speaker model at its quietest',
    count: 9000,
    messages: [[0, {voice: {raw: true, volume: 8}}], [0, changes([[0, 1, 2651], [3000, 1, 1988]])],
               [4096, {voice: {raw: false, volume: 1}}]],
    synth: [[L, 1, 2651], [L + 3000, 1, 1988]],
    voices: [[0, 'raw', 8], [4096, 'model', 1]],
  },
  {
    name: 'a batch that comes late or far ahead sounds from its arrival, its changes a distance apart as before',
    count: 16000,
    messages: [[0, changes([[0, 1, 2651]])], [5120, changes([[1000, 1, 1988], [1200, 1, 2651]])],
               [10240, changes([[20000, 0, 2651], [20100, 1, 4000]])]],
    synth: [[L, 1, 2651], [5120 + L, 1, 1988], [5120 + L + 200, 1, 2651], [10240 + L, 0, 2651],
            [10240 + L + 100, 1, 4000]],
  },
];

let failed = 0;
for (const c of cases) {
  const speaker = new Speaker();
  const page = new Float32Array(Math.ceil(c.count / QUANTUM) * QUANTUM);
  const messages = [...c.messages];
  for (let frame = 0; frame < page.length; frame += QUANTUM) {
    while (messages.length > 0 && messages[0][0] <= frame) speaker.take(messages.shift()[1], frame);
    const block = new Float32Array(QUANTUM);
    speaker.render(block, frame);
    page.set(block, frame);
  }
  // The synth's changes and its voices in the order of their samples.
  const lines = [...c.synth.map(([s, on, d]) => [s, `${s} ${on} ${d}`]),
                 ...(c.voices || []).map(([s, how, volume]) => [s, `${s} ${how} ${volume}`])];
  lines.sort((a, b) => a[0] - b[0]);
  const input = `${c.count}\n` + lines.map(([, line]) => line).join('\n') + '\n';
  const bytes = execFileSync(synthSamples, {input});
  const window = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
  let first = -1;
  let loud = 0;
  for (let i = 0; i < c.count; i++) {
    if (window[i] !== 0) loud++;
    if (first < 0 && page[i] !== window[i] / 32768) first = i;
  }
  if (first >= 0) {
    failed++;
    console.log(`not ok - ${c.name}: sample ${first} is ${page[first] * 32768}, the window's ${window[first]}`);
  } else if (loud < c.count / 4) {
    failed++;
    console.log(`not ok - ${c.name}: the window's sound is mostly silence (${loud} samples sound)`);
  } else {
    console.log(`ok - ${c.name} (${c.count} samples)`);
  }
}
process.exit(failed === 0 ? 0 : 1);
