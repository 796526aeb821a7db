'use strict';
// The decoders in the real web view: /js/core.js and the codecs come through the
// application scheme, and one JPEG 2000 frame, one JPEG-LS frame and one lossless JPEG
// frame decode (in the page's decode workers) to exactly the samples the same
// code gives in Node (on its own thread); the colouring
// kernel gives the table entry of every stored value there as well.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, tempDir, startBus, runScript } = require('./lib/host');
const { loadPage, WEB } = require('../web/lib/page');
const { COLOUR_CHECK, COLOUR_CHECK_WANT } = require('../web/core/view/colour-check');

const PYDICOM = '/usr/lib/python3/dist-packages/pydicom/data/test_files';
const FILES = ['MR_small_jp2klossless.dcm', 'MR_small_jpeg_ls_lossless.dcm'];

// Decodes frame 0 of each file and answers a checksum of its samples. The
// same text runs in the page and here, so both sides do the same work.
const DECODE = `async (core, files) => {
  const out = {};
  for (const [name, base64] of Object.entries(files)) {
    const bin = atob(base64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    const parsed = core.parsePart10(bytes);
    const T = core.readImageHeader(parsed.ds);
    const frame = await core.decodeFrame({ ds: parsed.ds, pixel: parsed.pixel, T }, 0);
    const samples = frame.grey || frame.rgb;
    let fnv = 0x811c9dc5;
    let sum = 0;
    for (let i = 0; i < samples.length; i++) {
      sum += samples[i];
      fnv = Math.imul(fnv ^ (samples[i] & 0xffff), 0x01000193) >>> 0;
    }
    out[name] = { ts: parsed.ts, kind: frame.grey ? 'grey' : 'rgb', type: samples.constructor.name,
      length: samples.length, sum, fnv, rows: T.rows, cols: T.cols };
  }
  return out;
}`;

function filesAsBase64() {
  const files = {};
  for (const name of FILES) {
    const file = path.join(PYDICOM, name);
    if (!fs.existsSync(file)) throw new Error(`${file} is missing: install python3-pydicom`);
    files[name] = fs.readFileSync(file).toString('base64');
  }
  return files;
}

// pydicom's CT_small.dcm coded as lossless JPEG (process 14, first-order prediction) by dcmtk.
function losslessAsBase64() {
  const dir = tempDir('orvel-jpll-');
  try {
    const file = path.join(dir, 'ct_jpll.dcm');
    execFileSync('dcmcjpeg', ['+el', path.join(PYDICOM, 'CT_small.dcm'), file]);
    return { 'ct_jpll.dcm': fs.readFileSync(file).toString('base64') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function decodeInNode(files) {
  const codecFetch = async (url) => {
    const data = fs.readFileSync(path.join(WEB, new URL(url, 'orvelapp://localhost/').pathname));
    return { ok: true, status: 200, text: async () => data.toString('utf8'),
      arrayBuffer: async () => data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength) };
  };
  const g = loadPage(['js/core.js'], { fetch: codecFetch });
  g.PexaCore.setCodecBase('/codecs/');
  return (0, eval)(`(${DECODE})`)(g.PexaCore, files);
}

test('JPEG 2000, JPEG-LS and lossless JPEG frames decode in the web view exactly as in Node', { timeout: 90000 }, async () => {
  const files = filesAsBase64();
  const lossless = losslessAsBase64();
  const want = await decodeInNode({ ...lossless, ...files });
  assert.equal(want['MR_small_jp2klossless.dcm'].ts, '1.2.840.10008.1.2.4.90');
  assert.equal(want['MR_small_jpeg_ls_lossless.dcm'].ts, '1.2.840.10008.1.2.4.80');
  assert.equal(want['ct_jpll.dcm'].ts, '1.2.840.10008.1.2.4.57');
  for (const r of Object.values(want)) assert.equal(r.length, r.rows * r.cols);
  // Both files hold the same image, losslessly coded two ways.
  assert.equal(want['MR_small_jp2klossless.dcm'].fnv, want['MR_small_jpeg_ls_lossless.dcm'].fnv);

  const bus = await startBus();
  const home = tempDir('orvel-home-');
  try {
    const script = `
      if (!window.PexaCore || !PexaCore.decodeFrame) {
        await new Promise((resolve, reject) => {
          const s = document.createElement('script');
          s.src = '/js/core.js';
          s.onload = resolve;
          s.onerror = () => reject(new Error('js/core did not load'));
          document.head.appendChild(s);
        });
      }
      PexaCore.setCodecBase('/codecs/');
      // The lossless JPEG frame first, on its own: its decoding starts a worker.
      const decoded = await (${DECODE})(PexaCore, ${JSON.stringify(lossless)});
      const losslessWorkers = PexaCore.decodeWorkers();
      Object.assign(decoded, await (${DECODE})(PexaCore, ${JSON.stringify(files)}));
      const junk = new Uint8Array([0xff, 0xd8, 0xff, 0xf7, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8]);
      const refused = await PexaCore.codecDecode('charls', 'JpegLSDecoder', junk).then(() => 'decoded', (e) => e.message);
      const workers = PexaCore.decodeWorkers();
      PexaCore.releaseCodecs();
      const released = PexaCore.decodeWorkers();
      const inUse = await PexaCore.loadColourKernel('/wasm/colour.wasm');
      return { decoded, losslessWorkers, refused, workers, released, kernel: { inUse, ...(${COLOUR_CHECK})(PexaCore) } };`;
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
    try {
      assert.deepEqual(value.decoded, want);
      // The frames were decoded in a worker, which ends once the decoders are let go.
      assert.ok(value.losslessWorkers.started >= 1, JSON.stringify(value.losslessWorkers));
      assert.ok(value.workers.started >= 1 && value.workers.running >= 1, JSON.stringify(value.workers));
      assert.equal(value.released.running, 0);
      assert.equal(value.refused, 'The image decoder (charls) could not read this image.', 'a damaged frame gives the same sentence from a worker');
      assert.deepEqual(value.kernel, { inUse: true, ...COLOUR_CHECK_WANT },
        'the colouring kernel runs in WebKitGTK, exactly');
      const wasm = host.requests((r) => r.target.endsWith('.wasm'));
      assert.deepEqual(wasm.map((r) => [r.target, r.status]).sort(),
        [['/codecs/charlswasm_decode.wasm', 200], ['/codecs/openjpegwasm_decode.wasm', 200], ['/wasm/colour-volume.wasm', 200], ['/wasm/colour.wasm', 200]]);
    } finally {
      await host.stop();
    }
  } finally {
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});
