'use strict';
// The dictate command in the real program: the model is looked for in the
// user's data folder, a start without it is refused, and a stop with nothing
// running still gives the page its "done".
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

const TIMEOUT = { timeout: 90000 };

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

const ASK = `
  const ask = (act, session) => OrvelDesktop.native.postMessage({ cmd: 'dictate', act, session })
    .then((v) => ({ value: v }), (e) => ({ error: e.message }));`;

test('dictate answers status, refuses a start without the model and ends a stop with "done"', TIMEOUT, async () => {
  const script = `${ASK}
    return { status: await ask('status', 's1'), start: await ask('start', 's1'), poll: await ask('poll', 's1'),
      stop: await ask('stop', 's1'), after: await ask('poll', 's1'), other: await ask('poll', 's2'),
      bad: await ask('strat', 's1') };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.deepEqual(value.status, { value: { ready: false, downloading: false, pct: 0, mb: 132 } });
    assert.deepEqual(value.start, { error: "The speech model isn't downloaded yet." });
    assert.deepEqual(value.poll, { value: [] });
    assert.deepEqual(value.stop, { value: true });
    assert.deepEqual(value.after, { value: [{ t: 'done' }] });
    assert.deepEqual(value.other, { value: [] }, 'another page session gets none of it');
    assert.deepEqual(value.bad, { error: 'bad message' });
  } finally {
    await host.stop();
  }
});

test('with model files present, status is ready and a start reaches the microphone', TIMEOUT, async () => {
  const model = path.join(home, 'data', 'in.orvel.dicomviewer', 'MedASR');
  fs.mkdirSync(model, { recursive: true });
  fs.writeFileSync(path.join(model, 'model.int8.onnx'), 'not a model');
  fs.writeFileSync(path.join(model, 'tokens.txt'), '<blk> 0\n');
  const script = `${ASK}
    const status = await ask('status', 's1');
    const start = await ask('start', 's1');
    await ask('stop', 's1');
    let events = [];
    for (let i = 0; i < 100 && start.value && !events.some((e) => e.t === 'done'); i++) {
      events = events.concat((await ask('poll', 's1')).value);
      await new Promise((r) => setTimeout(r, 100));
    }
    return { status, start, events };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.equal(value.status.value.ready, true);
    if (value.start.error) {
      // No microphone on this machine: the start's failure is the answer.
      assert.match(value.start.error, /^(No microphone was found\.|The microphone could not (be opened|start))/);
    } else {
      // A microphone: the damaged model is refused without ending the program.
      assert.deepEqual(value.start, { value: { engine: 'MedASR' } });
      assert.deepEqual(value.events.filter((e) => e.t !== 'heard').slice(-2),
        [{ t: 'error', message: 'The speech model could not be loaded.' }, { t: 'done' }]);
    }
  } finally {
    await host.stop();
  }
});

// A microphone made of ALSA's file plugin: capture reads a recording of a
// synthesised phrase, and a stand-in speech library "recognises" segments
// as their length, so the whole road from the audio device to the page's
// events runs in the real program.
test('speech captured from the default ALSA device comes back as heard, final and done', TIMEOUT, async () => {
  const recording = path.join(home, 'phrase.raw');
  const wav = path.join(home, 'phrase.wav');
  execFileSync('espeak-ng', ['-v', 'en', '-w', wav, 'No acute intracranial abnormality.']);
  execFileSync('sox', [wav, '-r', '44100', '-c', '1', '-e', 'floating-point', '-b', '32', '-t', 'raw', recording,
    'pad', '1', '30']);
  fs.writeFileSync(path.join(home, '.asoundrc'),
    `pcm.!default {\n type file\n slave.pcm "null"\n file "/dev/null"\n infile "${recording}"\n format "raw"\n}\n`);
  const model = path.join(home, 'data', 'in.orvel.dicomviewer', 'MedASR');
  fs.mkdirSync(model, { recursive: true });
  fs.writeFileSync(path.join(model, 'model.int8.onnx'), 'fake model');
  fs.writeFileSync(path.join(model, 'tokens.txt'), '<blk> 0\n');
  const script = `${ASK}
    const start = await ask('start', 's1');
    let events = [];
    for (let i = 0; i < 100 && start.value && !events.some((e) => e.t === 'final'); i++) {
      events = events.concat((await ask('poll', 's1')).value);
      await new Promise((r) => setTimeout(r, 100));
    }
    await ask('stop', 's1');
    for (let i = 0; i < 100 && start.value && !events.some((e) => e.t === 'done'); i++) {
      events = events.concat((await ask('poll', 's1')).value);
      await new Promise((r) => setTimeout(r, 100));
    }
    return { start, events };`;
  const library = path.join(path.dirname(TESTHOOKS), 'libfake-sherpa-onnx.so');
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script, env: { ORVEL_SHERPA_ONNX_LIB: library } });
  try {
    assert.deepEqual(value.start, { value: { engine: 'MedASR' } });
    assert.deepEqual(value.events.map((e) => e.t), ['heard', 'final', 'done']);
    assert.match(value.events[1].text, /^\d+ samples at 44100 Hz$/);
  } finally {
    await host.stop();
  }
});
