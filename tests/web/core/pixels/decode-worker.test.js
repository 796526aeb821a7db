'use strict';
// The decode workers' pool and the worker's own body, run here in-process: a stand-in
// Worker evaluates the page's worker source (from its blob) with its own `self` and
// answers asynchronously, as a worker would. The web view's real workers are in
// tests/app/codecs.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { resolveObjectURL } = require('node:buffer');
const { codecFetch } = require('../viewer-stub');
const { loadPage } = require('../../lib/page');
const { buildFixtures, expectedFrame, firstDifference } = require('../decode-fixture-set');

const g = loadPage(['js/core.js'], { fetch: codecFetch });
const core = g.PexaCore;
core.setCodecBase('/codecs/');

const PYDICOM_FILES = '/usr/lib/python3/dist-packages/pydicom/data/test_files';

class InProcessWorker {
  constructor(url) {
    InProcessWorker.made++;
    const self = {
      postMessage: (data) => {
        if (data.length !== undefined) InProcessWorker.decoded++;
        setImmediate(() => this.onmessage && this.onmessage({ data }));
      },
    };
    this.self = self;
    this.ready = resolveObjectURL(url).text().then((text) => new Function('self', text)(self));
  }

  postMessage(data) {
    if (InProcessWorker.failing) {
      setImmediate(() => this.onerror && this.onerror({ message: 'worker failed' }));
      return;
    }
    this.ready.then(() => this.self.onmessage({ data }));
  }

  terminate() { InProcessWorker.ended++; }
}

async function sourceOf(name) {
  const bytes = new Uint8Array(fs.readFileSync(name.includes('/') ? name : `${PYDICOM_FILES}/${name}`));
  const parsed = await core.readEntry({ name, size: bytes.length, read: async (limit) => (limit ? bytes.subarray(0, limit) : bytes) }, false);
  return { ds: parsed.ds, pixel: parsed.pixel, T: core.readImageHeader(parsed.ds) };
}

const FILES = ['MR_small_jp2klossless.dcm', 'MR_small_jpeg_ls_lossless.dcm', 'GDCMJ2K_TextGBR.dcm'];

test('frames decoded in workers, several at once, are the page\'s samples; a failing worker hands its frame back', async (t) => {
  const sources = await Promise.all(FILES.map(sourceOf));
  const want = [];
  for (const s of sources) want.push(await core.decodeFrame(s, 0)); // no Worker here: on the page
  const lent = () => { let a = null; return (n) => (a && a.length >= n ? a : (a = new Uint8Array(n + (n & 1)))); };
  const same = (got, w, name) => {
    const kind = w.grey ? 'grey' : 'rgb';
    assert.ok(got[kind], `${name}: ${kind}`);
    assert.equal(got[kind].constructor, w[kind].constructor, name);
    assert.deepEqual(Array.from(got[kind]), Array.from(w[kind]), name);
  };

  g.Worker = InProcessWorker;
  Object.assign(InProcessWorker, { made: 0, ended: 0, decoded: 0, failing: false });
  t.after(() => { delete g.Worker; core.releaseCodecs(); });

  // Five frames of each file at once, each task with its own lent array, as the loader asks.
  await Promise.all(sources.map(async (s, i) => {
    const into = lent();
    for (let k = 0; k < 5; k++) same(await core.decodeFrame(s, 0, into), want[i], FILES[i]);
  }));
  assert.deepEqual(core.decodeWorkers().running, 3, 'as many workers as frames asked for at once, no more');
  assert.equal(InProcessWorker.made, 3);

  // A damaged frame gives the page's sentence from the worker.
  const junk = new Uint8Array([0xff, 0xd8, 0xff, 0xf7, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8]);
  await assert.rejects(core.codecDecode('charls', 'JpegLSDecoder', junk), { message: 'The image decoder (charls) could not read this image.' });

  core.releaseCodecs();
  assert.equal(core.decodeWorkers().running, 0, 'the workers end with the decoders');
  assert.equal(InProcessWorker.ended, 3);

  // Workers that fail: every frame is decoded on the page instead, with the same samples.
  InProcessWorker.failing = true;
  for (let i = 0; i < sources.length; i++) same(await core.decodeFrame(sources[i], 0, lent()), want[i], FILES[i] + ' (worker failed)');
  assert.equal(core.decodeWorkers().running, 0, 'a failed worker is let go');
});

test('a device with cores to spare decodes in up to six workers, a small one in three', async (t) => {
  const source = await sourceOf(FILES[0]);
  g.Worker = InProcessWorker;
  Object.assign(InProcessWorker, { made: 0, ended: 0, decoded: 0, failing: false });
  t.after(() => { delete g.Worker; delete g.navigator; core.releaseCodecs(); });
  for (const [cores, most] of [[undefined, 3], [2, 3], [5, 3], [7, 5], [8, 6], [64, 6]]) {
    g.navigator = cores === undefined ? undefined : { hardwareConcurrency: cores };
    core.releaseCodecs();
    InProcessWorker.made = 0;
    await Promise.all(Array.from({ length: 8 }, () => core.decodeFrame(source, 0)));
    assert.equal(InProcessWorker.made, most, `${cores} cores`);
    assert.equal(core.decodeWorkerLimit(), most);
  }
});

test('lossless JPEG frames are decoded in the workers to the reference decoder\'s samples, a damaged one with the page\'s sentence', { timeout: 300000 }, async (t) => {
  const { manifest, cleanup } = await buildFixtures();
  g.Worker = InProcessWorker;
  Object.assign(InProcessWorker, { made: 0, ended: 0, decoded: 0, failing: false });
  t.after(() => { delete g.Worker; core.releaseCodecs(); cleanup(); });
  const cases = manifest.filter((c) => c.name.startsWith('JPEG lossless'));
  assert.ok(cases.some((c) => c.expect[0].kind === 'rgb') && cases.some((c) => c.expect[0].kind === 'grey'), 'colour and grey cases');
  let frames = 0;
  for (const c of cases) {
    const source = await sourceOf(c.file);
    let lent = null;
    const lend = (n) => (lent && lent.length >= n ? lent : (lent = new Uint8Array(n + (n & 1))));
    // Two frames at a time, as two loader tasks would ask, each into its own array.
    for (const e of c.expect) {
      const [got, other] = await Promise.all([core.decodeFrame(source, e.frame, lend), core.decodeFrame(source, e.frame)]);
      const want = expectedFrame(e, source.T.bitsAlloc);
      for (const [frame, how] of [[got, 'lent'], [other, 'own array']]) {
        assert.ok(frame[e.kind], `${c.name} frame ${e.frame} (${how}) gives ${e.kind}`);
        assert.equal(frame[e.kind].constructor, want.constructor, `${c.name}: sample width`);
        const at = firstDifference(frame[e.kind], want, c.tol, e.kind === 'grey' ? source.T.bitsStored : 0);
        assert.equal(at, -1, `${c.name} frame ${e.frame} (${how}) differs at ${at}`);
      }
      if (e.kind === 'grey') assert.equal(got.grey.buffer, lent.buffer, `${c.name}: the samples are in the lent array`);
      frames += 2;
    }
  }
  assert.equal(InProcessWorker.decoded, frames, 'every frame was decoded by a worker');
  assert.ok(InProcessWorker.made >= 2);

  // A damaged stream: the worker answers with the sentence the page's own decode gives.
  const junk = new Uint8Array([0xff, 0xd8, 0xff, 0xc3, 0, 11, 16, 0, 4, 0, 4, 1, 1, 0x11, 0, 0xff, 0xd9]);
  const inWorker = await core.decodeJpegLossless(junk, 16, 1).then(() => 'decoded', (err) => err.message);
  delete g.Worker;
  const onPage = await core.decodeJpegLossless(junk, 16, 1).then(() => 'decoded', (err) => err.message);
  assert.notEqual(onPage, 'decoded');
  assert.equal(inWorker, onPage);
});
