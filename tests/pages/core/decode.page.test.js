'use strict';
// Frame decoding where only the web view can do it: 8-bit lossy JPEG through
// its own image decoder, and the codecs fetched from /codecs/ and compiled as
// WebAssembly by the page itself.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { pageSession } = require('../lib/browser');
const { sourcesOf } = require('../../web/lib/page');
const { buildFixtures, expectedFrame, firstDifference } = require('../../web/core/decode-fixture-set');

const session = pageSession();

const CODEC_CASES = /^(JPEG-LS ct_jls|JPEG 2000 ct_j2k|HTJ2K|JPEG lossless P14 split)/;

// Runs in the page: reads the file like the loader, decodes the frames and
// returns them as Base64 with their kind and sample width.
async function decodeInPage(page, bytes, frames) {
  return page.evaluate(async ({ b64, frames }) => {
    const core = globalThis.PexaCore;
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const entry = { name: 'x.dcm', size: bytes.length, read: async (limit) => (limit ? bytes.subarray(0, limit) : bytes) };
    const parsed = await core.readEntry(entry, false);
    const source = { ds: parsed.ds, pixel: parsed.pixel, T: core.readImageHeader(parsed.ds) };
    const out = [];
    for (const k of frames) {
      try {
        const got = await core.decodeFrame(source, k);
        const kind = got.grey ? 'grey' : 'rgb';
        const data = got[kind];
        const raw = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
        let s = '';
        for (let i = 0; i < raw.length; i += 0x8000) s += String.fromCharCode.apply(null, raw.subarray(i, i + 0x8000));
        out.push({ kind, width: data.BYTES_PER_ELEMENT, b64: btoa(s), bitsStored: source.T.bitsStored });
      } catch (err) {
        out.push({ error: err.message });
      }
    }
    return out;
  }, { b64: bytes.toString('base64'), frames });
}

function asSamples(result) {
  const buf = Buffer.from(result.b64, 'base64');
  const ab = buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.byteLength);
  return result.width === 1 ? new Uint8Array(ab) : result.width === 2 ? new Uint16Array(ab) : new Uint32Array(ab);
}

async function openCorePage() {
  const page = await session.open('/');
  for (const file of sourcesOf('js/core.js')) await page.addScriptTag({ content: fs.readFileSync(file, 'utf8') });
  await page.evaluate(() => globalThis.PexaCore.setCodecBase('/codecs/'));
  return page;
}

test('lossy JPEG and the WebAssembly codecs decode in the page like the reference decoders', { timeout: 300000 }, async (t) => {
  const { manifest, cleanup } = await buildFixtures();
  t.after(cleanup);
  const page = await openCorePage();
  const cases = manifest.filter((c) => c.browser || CODEC_CASES.test(c.name));
  assert.ok(cases.some((c) => c.browser) && cases.some((c) => !c.browser), 'both kinds of case are present');
  for (const c of cases) {
    await t.test(c.name, async () => {
      const results = await decodeInPage(page, fs.readFileSync(c.file), c.expect.map((e) => e.frame));
      c.expect.forEach((e, i) => {
        const r = results[i];
        assert.equal(r.error, undefined, `frame ${e.frame}: ${r.error}`);
        assert.equal(r.kind, e.kind);
        const got = asSamples(r);
        const want = expectedFrame(e, r.width * 8);
        const at = firstDifference(got, want, c.tol, e.kind === 'grey' ? r.bitsStored : 0);
        assert.equal(at, -1, `frame ${e.frame} differs at ${at}: got ${got[at]}, want ${want[at]}`);
      });
    });
  }
  await t.test('12-bit lossy JPEG is refused with its sentence', async () => {
    const c = manifest.find((m) => m.refused === 'jpeg12');
    const [r] = await decodeInPage(page, fs.readFileSync(c.file), [0]);
    assert.equal(r.error, await page.evaluate(() => globalThis.PexaCore.JPEG_12BIT_REFUSED));
  });
});

test('a codec that cannot be fetched fails the frame with the loading sentence, and is fetched again later', async () => {
  const page = await openCorePage();
  const result = await page.evaluate(async () => {
    const core = globalThis.PexaCore;
    core.setCodecBase('/no-such-codecs/');
    const first = await core.loadCodec('charls').then(() => 'loaded', (err) => err.message);
    core.setCodecBase('/codecs/');
    const second = await core.loadCodec('charls').then((m) => typeof m.JpegLSDecoder, (err) => err.message);
    const openjph = await core.loadCodec('openjph');
    return { first, second, htj2k: typeof openjph.HTJ2KDecoder, pageModule: typeof globalThis.Module };
  });
  // The router may answer a missing file with a page, so the failure is a
  // status or a script that does not define the decoder.
  assert.match(result.first, /^Could not load the image decoder \(charls\): ./);
  assert.equal(result.second, 'function');
  assert.equal(result.htj2k, 'function');
  assert.equal(result.pageModule, 'undefined', 'the HTJ2K glue leaves no page global named Module');
});
