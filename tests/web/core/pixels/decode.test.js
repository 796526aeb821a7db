'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { codecFetch: readCodec } = require('../viewer-stub');
const { loadPage } = require('../../lib/page');
const { buildFixtures, expectedFrame, firstDifference } = require('../decode-fixture-set');

// The codecs are fetched the way the page fetches them: from the built codec
// folder (node tools/build-web.mjs), counted per file so caching shows.
const fetched = [];
let failNext = null;
async function codecFetch(url) {
  fetched.push(url);
  if (failNext) {
    const status = failNext;
    failNext = null;
    return { ok: false, status };
  }
  return readCodec(url);
}

const g = loadPage(['js/core.js'], { fetch: codecFetch });
const core = g.PexaCore;
core.setCodecBase('/codecs/');

const PYDICOM_FILES = '/usr/lib/python3/dist-packages/pydicom/data/test_files';
const LE = '1.2.840.10008.1.2.1';
const ds = (bytes, ts = LE, le = true) => ({ buf: bytes, ts, le });
const header = (over) => ({ rows: 2, cols: 2, frames: 1, spp: 1, photometric: 'MONOCHROME2', bitsAlloc: 16, planar: 0, ...over });

async function rejects(promise, message) {
  await assert.rejects(promise, (err) => {
    assert.equal(err.message, message);
    return true;
  });
}

// A case's file goes through the real reader, as the volume loader reads it.
async function sourceOf(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const entry = { name: path.basename(file), size: bytes.length, read: async (limit) => (limit ? bytes.subarray(0, limit) : bytes) };
  const parsed = await core.readEntry(entry, false);
  return { ds: parsed.ds, pixel: parsed.pixel, T: core.readImageHeader(parsed.ds) };
}

test('codecs are fetched once, shared by concurrent frames, and fetched again after a failure', async () => {
  const before = fetched.length;
  const [a, b] = await Promise.all([core.loadCodec('charls'), core.loadCodec('charls')]);
  assert.equal(a, b);
  const charlsFetches = fetched.slice(before).filter((u) => u.includes('charls'));
  assert.equal(charlsFetches.length, 2, 'script and module fetched once');

  failNext = 404;
  await rejects(core.loadCodec('openjpeg'), 'Could not load the image decoder (openjpeg): codec 404');
  const again = await core.loadCodec('openjpeg');
  assert.equal(typeof again.J2KDecoder, 'function');
  await rejects(core.loadCodec('nothing'), 'Could not load the image decoder (nothing): unknown codec');
});

test('codecs load only from the application\'s own scheme and host', async () => {
  const saved = g.location;
  g.location = { href: 'orvelapp://localhost/index.html', origin: 'null' };
  try {
    core.setCodecBase('https://elsewhere.example/codecs/');
    await rejects(core.loadCodec('openjph'),
      'Could not load the image decoder (openjph): codec address outside the application');
    core.setCodecBase('/codecs/');
    assert.equal(typeof (await core.loadCodec('jpegLossless')).Decoder, 'function');
    assert.ok(fetched.at(-1).startsWith('orvelapp://localhost/codecs/'));
  } finally {
    g.location = saved;
  }
  assert.equal(typeof (await core.loadCodec('openjph')).HTJ2KDecoder, 'function');
});

test('a released decoder starts again from its compiled code: a heap of its own, nothing fetched again', async () => {
  const first = await core.loadCodec('openjpeg');
  const script = await core.loadCodec('jpegLossless');
  const before = fetched.length;
  core.releaseCodecs();
  const second = await core.loadCodec('openjpeg');
  assert.notEqual(second, first);
  assert.notEqual(second.HEAPU8.buffer, first.HEAPU8.buffer, 'a new heap');
  assert.equal(typeof second.J2KDecoder, 'function');
  assert.equal(await core.loadCodec('jpegLossless'), script, 'a plain script holds no heap and is kept');
  assert.deepEqual(fetched.slice(before), []);
});

test('a decoded frame is handed over where its module wrote it, not as a new array per frame', async () => {
  // A new array per frame is half a megabyte for a CT slice, left for the collector.
  for (const [key, cls, file] of [['openjpeg', 'J2KDecoder', 'MR_small_jp2klossless.dcm'], ['charls', 'JpegLSDecoder', 'MR_small_jpeg_ls_lossless.dcm']]) {
    const source = await sourceOf(`${PYDICOM_FILES}/${file}`);
    const bytes = core.frameBytes(source.ds.buf, source.pixel, 1, 0);
    const codec = await core.loadCodec(key);
    const decoder = new codec[cls]();
    try {
      decoder.getEncodedBuffer(bytes.length).set(bytes);
      decoder.decode();
      const decoded = decoder.getDecodedBuffer();
      assert.equal(decoded.length, 64 * 64 * 2, key);
      assert.ok(decoded.buffer === codec.HEAPU8.buffer, `${key}: the samples stay in the module's memory`);
    } finally {
      decoder.delete();
    }
  }
});

test('a codec that fails on a damaged frame gives a sentence, not a bare number', async () => {
  const junk = new Uint8Array([0xff, 0xd8, 0xff, 0xf7, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8]);
  const source = { ds: ds(junk, '1.2.840.10008.1.2.4.80'), pixel: { frags: [{ off: 0, len: junk.length }], bot: [] }, T: header() };
  await rejects(core.decodeFrame(source, 0), 'The image decoder (charls) could not read this image.');
});

// Syntaxes whose decoders write into a lent array: lossless JPEG, JPEG-LS, JPEG 2000, HTJ2K.
const LENT_SYNTAX = /^1\.2\.840\.10008\.1\.2\.4\.(57|70|80|81|90|91|201|202|203)$/;

test('every fixture decodes to the reference decoder\'s pixels', { timeout: 300000 }, async (t) => {
  const { manifest, cleanup } = await buildFixtures();
  t.after(cleanup);
  for (const c of manifest.filter((m) => !m.browser && !m.refused)) {
    await t.test(c.name, async () => {
      const source = await sourceOf(c.file);
      // As the volume loader decodes: every frame into the one array it lends.
      let lent = null;
      const lend = (n) => (lent && lent.length >= n ? lent : (lent = new Uint8Array(n + (n & 1))));
      for (const e of c.expect) {
        const want = expectedFrame(e, source.T.bitsAlloc);
        for (const into of [undefined, lend]) {
          const got = await core.decodeFrame(source, e.frame, into);
          const how = into ? ' (into a lent array)' : '';
          assert.ok(got[e.kind], `frame ${e.frame} gives ${e.kind}${how}`);
          if (e.kind === 'grey') assert.equal(got.grey.BYTES_PER_ELEMENT, want.BYTES_PER_ELEMENT, 'sample width');
          const at = firstDifference(got[e.kind], want, c.tol, e.kind === 'grey' ? source.T.bitsStored : 0);
          assert.equal(at, -1, `frame ${e.frame}${how} differs at ${at}: got ${got[e.kind][at]}, want ${want[at]}`);
          if (into && e.kind === 'grey' && LENT_SYNTAX.test(source.ds.ts)) {
            assert.equal(got.grey.buffer, lent.buffer, `frame ${e.frame}: the samples stay in the lent array, no new one per frame`);
          }
        }
      }
    });
  }
  const refusals = {
    jpeg12: core.JPEG_12BIT_REFUSED,
    onebit: '1-bit images are not supported',
  };
  for (const c of manifest.filter((m) => m.refused)) {
    await t.test(c.name + ' is refused', async () => rejects(core.decodeFrame(await sourceOf(c.file), 0), refusals[c.refused]));
  }
});

test('a codec frame of another size than the header is refused', async () => {
  const mr = fs.readFileSync(`${PYDICOM_FILES}/MR_small_jpeg_ls_lossless.dcm`);
  // One fragment of the 64 x 64 frame; the header claims 32 x 64.
  const bytes = new Uint8Array(mr);
  const soi = bytes.findIndex((v, i) => v === 0xff && bytes[i + 1] === 0xd8 && bytes[i + 2] === 0xff);
  const source = { ds: ds(bytes, '1.2.840.10008.1.2.4.80'), pixel: { frags: [{ off: soi, len: bytes.length - soi }], bot: [] },
    T: header({ rows: 64, cols: 32 }) };
  await rejects(core.decodeFrame(source, 0), 'image size does not match its header');
});

test('frames are picked from fragments by offsets table, by count or by start markers', () => {
  // Item headers are 8 bytes before each fragment; positions count from the first.
  const bytes = new Uint8Array(64);
  const frag = (off, len, marker) => {
    if (marker) bytes.set(marker, off);
    return { off, len };
  };
  const SOI = [0xff, 0xd8];
  const SOC = [0xff, 0x4f];
  const frags = [frag(8, 4, SOI), frag(20, 4), frag(32, 4, SOC), frag(44, 4)];
  const pick = (pixel, frames, k) => core.frameBytes(bytes, pixel, frames, k).length;

  // Offsets table of two frames: fragments at positions 0 and 12 form frame 0.
  assert.equal(pick({ frags, bot: [0, 24] }, 2, 0), 8);
  assert.equal(pick({ frags, bot: [0, 24] }, 2, 1), 8);
  // As many fragments as frames: one each.
  assert.equal(core.frameBytes(bytes, { frags, bot: [] }, 4, 2)[0], 0xff);
  // No usable table, more fragments than frames: start markers open the frames.
  assert.deepEqual(Array.from(core.frameBytes(bytes, { frags, bot: [] }, 2, 1).subarray(0, 2)), SOC);
  assert.equal(pick({ frags, bot: [] }, 2, 1), 8);
  // A single frame takes every fragment.
  assert.equal(pick({ frags, bot: [0] }, 1, 0), 16);
  assert.throws(() => core.frameBytes(bytes, { frags, bot: [] }, 3, 2), { message: 'frame 3 not found' });
  assert.throws(() => core.frameBytes(bytes, { frags: [], bot: [] }, 1, 0), { message: 'no image data' });
});

test('syntaxes are supported or named for the notes of skipped files', () => {
  for (const uid of [undefined, '', '1.2.840.10008.1.2', '1.2.840.10008.1.2.1.99', '1.2.840.10008.1.2.2',
    '1.2.840.10008.1.2.5', '1.2.840.10008.1.2.4.50', '1.2.840.10008.1.2.4.51', '1.2.840.10008.1.2.4.57',
    '1.2.840.10008.1.2.4.70', '1.2.840.10008.1.2.4.80', '1.2.840.10008.1.2.4.81', '1.2.840.10008.1.2.4.90',
    '1.2.840.10008.1.2.4.91', '1.2.840.10008.1.2.4.201', '1.2.840.10008.1.2.4.202', '1.2.840.10008.1.2.4.203']) {
    assert.equal(core.isSupportedSyntax(uid), true, String(uid));
  }
  // HTJ2K with JPIP-referenced pixel data has nothing in the file to decode.
  for (const uid of ['1.2.840.10008.1.2.4.204', '1.2.840.10008.1.2.4.205', '1.2.840.10008.1.2.4.100', '1.2.3']) {
    assert.equal(core.isSupportedSyntax(uid), false, uid);
  }
  for (const [uid, name] of [
    ['1.2.840.10008.1.2.4.100', 'MPEG-2 video'], ['1.2.840.10008.1.2.4.101', 'MPEG-2 video'],
    ['1.2.840.10008.1.2.4.102', 'MPEG-4 video'], ['1.2.840.10008.1.2.4.106', 'MPEG-4 video'],
    ['1.2.840.10008.1.2.4.107', 'HEVC video'], ['1.2.840.10008.1.2.4.108', 'HEVC video'],
    ['1.2.840.10008.1.2.4.204', 'transfer syntax 1.2.840.10008.1.2.4.204'],
  ]) assert.equal(core.syntaxName(uid), name);
});

test('bad native data gives the user\'s sentences, never a RangeError', async () => {
  const bytes = new Uint8Array(11);
  const cases = [
    ['no pixel reference', { ds: ds(bytes), pixel: null, T: header() }, 'no image data'],
    ['8-bit frame past the end', { ds: ds(bytes), pixel: { off: 8, len: 4 }, T: header({ bitsAlloc: 8 }) },
      'image size does not match its header'],
    ['YBR_FULL_422 frame past the end', { ds: ds(bytes), pixel: { off: 6, len: 24 },
      T: header({ bitsAlloc: 8, spp: 3, photometric: 'YBR_FULL_422' }) }, 'image size does not match its header'],
    ['16-bit frame past the end', { ds: ds(bytes), pixel: { off: 4, len: 8 }, T: header() },
      'image data is cut short (incomplete file?)'],
    ['32-bit frame past the end', { ds: ds(bytes), pixel: { off: 0, len: 16 }, T: header({ bitsAlloc: 32 }) },
      'image data is cut short (incomplete file?)'],
    ['12-bit allocation', { ds: ds(bytes), pixel: { off: 0, len: 6 }, T: header({ bitsAlloc: 12 }) },
      '12-bit pixels are not supported'],
    ['palette colour without palette', { ds: core.parsePart10(fs.readFileSync(`${PYDICOM_FILES}/CT_small.dcm`)).ds,
      pixel: { off: 0, len: 4 }, T: header({ bitsAlloc: 8, photometric: 'PALETTE COLOR' }) }, 'palette missing'],
    ['video syntax', { ds: ds(bytes, '1.2.840.10008.1.2.4.102'), pixel: { frags: [{ off: 0, len: 4 }], bot: [] }, T: header() },
      'This file uses MPEG-4 video, which the viewer cannot read.'],
    ['JPIP-referenced HTJ2K', { ds: ds(bytes, '1.2.840.10008.1.2.4.204'), pixel: { frags: [{ off: 0, len: 4 }], bot: [] },
      T: header() }, 'This file uses transfer syntax 1.2.840.10008.1.2.4.204, which the viewer cannot read.'],
  ];
  for (const [name, source, message] of cases) {
    await rejects(core.decodeFrame(source, 0), message).catch((e) => { e.message = name + ': ' + e.message; throw e; });
  }
});

test('native 16-bit data is a view when aligned and little-endian, else a copy in its byte order', async () => {
  const bytes = new Uint8Array([9, 0x34, 0x12, 0x78, 0x56, 0xbc, 0x9a, 0xf0, 0xde, 0]);
  const odd = (await core.decodeFrame({ ds: ds(bytes), pixel: { off: 1, len: 8 }, T: header() }, 0)).grey;
  assert.deepEqual(Array.from(odd), [0x1234, 0x5678, 0x9abc, 0xdef0]);
  const aligned = new Uint8Array(10);
  aligned.set(bytes.subarray(1, 9), 2);
  const view = (await core.decodeFrame({ ds: ds(aligned), pixel: { off: 2, len: 8 }, T: header() }, 0)).grey;
  assert.equal(view.buffer, aligned.buffer);
  const big = (await core.decodeFrame({ ds: ds(aligned, '1.2.840.10008.1.2.2', false), pixel: { off: 2, len: 8 }, T: header() }, 0)).grey;
  assert.deepEqual(Array.from(big), [0x3412, 0x7856, 0xbc9a, 0xf0de]);
});

test('8-bit RGB is copied, so converting YBR never changes the file\'s bytes', async () => {
  const bytes = new Uint8Array([128, 128, 128, 200, 100, 150, 0, 0, 0, 255, 128, 128]);
  const copy = bytes.slice();
  const out = await core.decodeFrame({ ds: ds(bytes), pixel: { off: 0, len: 12 },
    T: header({ bitsAlloc: 8, spp: 3, photometric: 'YBR_FULL' }) }, 0);
  assert.deepEqual(bytes, copy);
  assert.deepEqual(Array.from(out.rgb.subarray(0, 3)), [128, 128, 128]);
  assert.deepEqual(Array.from(out.rgb.subarray(9, 12)), [255, 255, 255]);
});

test('RLE segments stop at their end, treat -128 as no-op and leave zeros when short', () => {
  const pixels = 6;
  const header64 = new Uint8Array(64);
  const view = new DataView(header64.buffer);
  view.setUint32(0, 2, true);
  view.setUint32(4, 64, true);
  view.setUint32(8, 70, true);
  // Segment 0: literal 2 bytes, no-op, 7 repeated 7 times (cut at 6 pixels).
  // Segment 1: 9 twice, then the frame ends.
  const body = [1, 1, 2, 0x80, 0xfa, 7, 0xff, 9];
  const frame = new Uint8Array([...header64, ...body]);
  const out = core.decodeRle(frame, pixels, 1, 16).grey;
  assert.deepEqual(Array.from(out), [0x0109, 0x0209, 0x0700, 0x0700, 0x0700, 0x0700]);
  // A damaged count never reads offsets from outside the header.
  view.setUint32(0, 0xffffffff, true);
  assert.equal(core.decodeRle(new Uint8Array([...header64, ...body]), pixels, 1, 8).grey.length, pixels);
});

test('lossy JPEG precision is read from the start-of-frame header', () => {
  const sof = (marker, precision) => [0xff, 0xd8, 0xff, 0xe0, 0, 4, 1, 2, 0xff, marker, 0, 11, precision, 0, 8, 0, 8, 1, 1, 0x11, 0];
  assert.equal(core.jpegPrecision(new Uint8Array(sof(0xc0, 8))), 8);
  assert.equal(core.jpegPrecision(new Uint8Array(sof(0xc1, 12))), 12);
  // A Huffman table segment (0xC4) is skipped by its length, never read as a frame header.
  assert.equal(core.jpegPrecision(new Uint8Array([0xff, 0xd8, 0xff, 0xc4, 0, 3, 12, ...sof(0xc1, 12).slice(2)])), 12);
  assert.equal(core.jpegPrecision(new Uint8Array([0xff, 0xd8, 0, 0, 0, 0, 0])), 8);
});

test('an RGB JPEG that names no colour coding is marked as RGB for the web view\'s decoder', () => {
  const bare = new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 0, 2, 0xff, 0xda]);
  const marked = core.pictureStream(bare, 'RGB', 3);
  assert.deepEqual(Array.from(marked.subarray(2, 11)), [0xff, 0xee, 0, 14, 0x41, 0x64, 0x6f, 0x62, 0x65]);
  assert.deepEqual(Array.from(marked.subarray(18)), Array.from(bare.subarray(2)));
  // JFIF means YCbCr, and other photometric values are left to the decoder.
  const jfif = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 7, 0x4a, 0x46, 0x49, 0x46, 0, 0xff, 0xda]);
  assert.equal(core.pictureStream(jfif, 'RGB', 3), jfif);
  assert.equal(core.pictureStream(bare, 'YBR_FULL_422', 3), bare);
  assert.equal(core.pictureStream(bare, 'MONOCHROME2', 1), bare);
  // An Adobe segment cut before its transform flag is ignored by decoders, so it is marked all the same.
  const shortAdobe = new Uint8Array([0xff, 0xd8, 0xff, 0xee, 0, 12, 0x41, 0x64, 0x6f, 0x62, 0x65, 0, 0, 0, 0, 0, 0xff, 0xda]);
  assert.deepEqual(Array.from(core.pictureStream(shortAdobe, 'RGB', 3).subarray(2, 6)), [0xff, 0xee, 0, 14]);
  const fullAdobe = new Uint8Array([0xff, 0xd8, 0xff, 0xee, 0, 14, 0x41, 0x64, 0x6f, 0x62, 0x65, 0, 100, 0, 0, 0, 0, 0, 0xff, 0xda]);
  assert.equal(core.pictureStream(fullAdobe, 'RGB', 3), fullAdobe);
});
