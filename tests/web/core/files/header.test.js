'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadCore, fileOf, pydicomFile, GDCM_XA, requireFile, python, REFERENCE_FILES, PYDICOM_DATA } = require('../helpers');
const gen = require('../../../../tools/dicomgen');

const core = loadCore();
const PALETTES = ['fall', 'hotiron', 'hotmetalblue', 'pet', 'pet20step', 'spring', 'summer', 'winter'].map((n) => `palettes/${n}.dcm`);
const GROUP_FIELDS = ['iop', 'thick', 'ww', 'wc', 'slope', 'intercept', 'ps'];

let reference;
test.before(() => {
  requireFile(path.join(PYDICOM_DATA, 'palettes'), 'python3-pydicom');
  const files = [...REFERENCE_FILES, ...PALETTES].map(pydicomFile).concat(requireFile(GDCM_XA, 'libgdcm-tools'));
  reference = JSON.parse(python('pydicom_dump.py', [], JSON.stringify([...new Set(files)])).toString());
});

function entryOf(file) {
  return new core.FileEntry(fileOf(new Uint8Array(fs.readFileSync(file)), path.basename(file)));
}

test('real files: header fields match pydicom, and the 64 KiB head gives the whole file\'s header', async (t) => {
  for (const ref of reference.filter((r) => r.header)) {
    await t.test(path.basename(ref.path), async () => {
      const whole = await core.readEntry(entryOf(ref.path), false);
      const head = await core.readEntry(entryOf(ref.path), true);
      const h = core.readImageHeader(whole.ds);
      assert.deepEqual(core.readImageHeader(head.ds), h);
      const enhanced = whole.ds.has(0x52009229) || whole.ds.has(0x52009230);
      for (const [key, want] of Object.entries(ref.header)) {
        if (key === 'charset' || (enhanced && GROUP_FIELDS.includes(key))) continue;
        assert.deepEqual(h[key], want, key);
      }
    });
  }
});

test('real palettes match pydicom\'s lookup table words, scaled to bytes', async (t) => {
  for (const ref of reference.filter((r) => r.palette)) {
    await t.test(path.basename(ref.path), async () => {
      const { ds } = await core.readEntry(entryOf(ref.path), false);
      const pal = core.readPalette(ds);
      for (const c of ['r', 'g', 'b']) {
        const want = ref.palette[c];
        assert.equal(pal[c].first, want.first);
        assert.equal(pal[c].out.length, want.entries);
        if (want.words.length) {
          const shift = want.bits === 8 || Math.max(...want.words) < 256 ? 0 : 8;
          assert.deepEqual([...pal[c].out], want.words.map((w) => (w >> shift) & 0xff), c);
        }
      }
    });
  }
});

test('the 4-frame JPEG lossless XA reads as 4 encapsulated frames', async () => {
  const { ds, pixel, ts } = await core.readEntry(entryOf(GDCM_XA), true);
  const h = core.readImageHeader(ds);
  assert.equal(ts, '1.2.840.10008.1.2.4.70');
  assert.deepEqual([h.modality, h.frames, h.rows, h.cols], ['XA', 4, 512, 512]);
  assert.ok(pixel.frags.length >= 4 || pixel.short);
});

const parse = (elements, opts) => core.parsePart10(gen.writePart10(elements, opts)).ds;

test('an empty data set gives the documented defaults', () => {
  const h = core.readImageHeader(parse([]));
  assert.deepEqual(
    [h.rows, h.cols, h.frames, h.modality, h.spp, h.bitsAlloc, h.bitsStored, h.iop, h.ipp, h.ps, h.perFrame, h.pet],
    [0, 0, 1, 'OT', 1, 16, 16, null, null, null, null, undefined]);
});

test('value rules: first window values, caret names, rounded frames, zero fallbacks', () => {
  const h = core.readImageHeader(parse([
    [0x00281050, 'DS', [40, -600]], [0x00281051, 'DS', [400, 1500]], [0x00100010, 'PN', 'Doe^^John^^'],
    [0x00280008, 'IS', '0'], [0x00280002, 'US', 0], [0x00280100, 'US', 8], [0x00280101, 'US', 0],
    [0x00080060, 'CS', 'mr'], [0x00181164, 'DS', [0.2, 0.3]], [0x00280004, 'CS', 'monochrome2'],
  ]));
  assert.deepEqual([h.wc, h.ww, h.patName, h.frames, h.spp, h.bitsStored, h.modality, h.ps, h.photometric],
    [40, 400, 'Doe John', 1, 1, 8, 'MR', [0.2, 0.3], 'MONOCHROME2']);
  assert.equal(core.readImageHeader(parse([[0x00280008, 'IS', '2.6']])).frames, 3);
  // A name's empty trailing forms are left out; its other forms stay.
  for (const [raw, want] of [['Yamada^Tarou=^=^', 'Yamada Tarou'], ['Doe^John=', 'Doe John'], ['=^=', ''],
    ['Yamada^Tarou=山田^太郎', 'Yamada Tarou=山田 太郎'], ['=山田^太郎', '=山田 太郎']]) {
    assert.equal(core.readImageHeader(parse([[0x00100010, 'PN', raw]])).patName, want, raw);
  }
});

test('a generated CT series reads back its known geometry in every transfer syntax', async (t) => {
  const study = gen.makeStudy({ seed: 'header-test' });
  for (const ts of Object.values(gen.TS)) {
    await t.test(ts, async () => {
      const files = gen.makeCtSeries({ study, slices: 3, rows: 64, cols: 48, spacing: 0.8, thickness: 2, zTop: 10, ts });
      const headers = [];
      for (const f of files) headers.push(core.readImageHeader((await core.readEntry(new core.FileEntry(fileOf(f.bytes, f.name)), true)).ds));
      const h = headers[1];
      assert.deepEqual([h.rows, h.cols, h.modality, h.pixRep, h.bitsStored, h.slope, h.intercept, h.wc, h.ww],
        [64, 48, 'CT', 1, 16, 1, -1024, 40, 400]);
      assert.deepEqual(h.iop, [1, 0, 0, 0, 1, 0]);
      assert.deepEqual(headers.map((x) => x.ipp[2]), [10, 8, 6]);
      assert.deepEqual(h.ipp.slice(0, 2), [-18.8, -25.2]);
      assert.deepEqual([h.ps, h.thick, h.instNum, h.studyUID, h.patName], [[0.8, 0.8], 2, 2, study.studyUID, 'Phantom Synthetic Dr']);
    });
  }
});

test('tilted blocks carry their tilted orientation and acquisition numbers', () => {
  const files = gen.makeTiltedSeries({ rows: 16, cols: 16, blocks: [{ slices: 2, tilt: 0, zTop: 0 }, { slices: 2, tilt: 20, zTop: -20 }] });
  const hs = files.map((f) => core.readImageHeader(core.parsePart10(f.bytes).ds));
  assert.deepEqual(hs.map((h) => h.acqNum), [1, 1, 2, 2]);
  const t = 20 * Math.PI / 180;
  hs[3].iop.forEach((v, i) => assert.ok(Math.abs(v - [1, 0, 0, 0, Math.cos(t), -Math.sin(t)][i]) < 1e-6));
});

test('a PET image has its PET header, and empty drug fields without the drug sequence', () => {
  const [file] = gen.makePetSeries({ slices: 1, rows: 16, cols: 16 });
  const h = core.readImageHeader(core.parsePart10(file.bytes).ds);
  const p = gen.PET_DEFAULTS;
  assert.deepEqual(h.pet, {
    units: 'BQML', decay: 'START', weight: p.weight, height: p.height, serDate: '20240315', serTime: p.seriesTime,
    acqDate: '20240315', acqTime: p.seriesTime, studyTime: '083000', dose: p.dose, half: p.halfLife,
    start: p.injectTime, startDT: '20240315' + p.injectTime, tracer: p.tracer, philipsSuv: null,
  });
  assert.ok(h.slope > 0);
  const bare = core.readImageHeader(parse([[0x00080060, 'CS', 'PT'], [0x00540016, 'SQ', []], [0x70531000, 'DS', 1.25]]));
  assert.deepEqual([bare.pet.dose, bare.pet.half, bare.pet.start, bare.pet.startDT, bare.pet.tracer, bare.pet.philipsSuv],
    [null, null, '', '', '', 1.25]);
});

test('enhanced multi-frame files take per-frame facts from the frame item, else the shared item', async (t) => {
  const cases = [
    ['positions per frame', {}, (h) => {
      assert.deepEqual(h.perFrame.map((f) => f.ipp[2]), [3, 0, -3]);
      assert.deepEqual(h.perFrame.map((f) => [f.stack, f.temporal]), [[1, 1], [2, 1], [3, 1]]);
      assert.deepEqual(h.perFrame[1].iop, [1, 0, 0, 0, 1, 0], 'orientation from the shared item');
      assert.deepEqual(h.perFrame.map((f) => f.intercept), [-1024, -1024, -1024]);
      assert.equal(h.intercept, null, 'the top-level pair stays as read');
    }],
    ['one shared position', { sharedPosition: true }, (h) => {
      assert.deepEqual(h.perFrame.map((f) => f.ipp[2]), [3, 3, 3]);
    }],
    ['rescale per frame', { perFrameRescale: true }, (h) => {
      assert.deepEqual(h.perFrame.map((f) => f.intercept), [-1024, -1025, -1026]);
    }],
  ];
  for (const [name, opts, check] of cases) {
    await t.test(name, () => {
      const [file] = gen.makeEnhancedCt({ frames: 3, rows: 8, cols: 8, thickness: 3, ...opts });
      const h = core.readImageHeader(core.parsePart10(file.bytes).ds);
      assert.deepEqual([h.frames, h.ps, h.thick, h.iop, h.wc, h.ww], [3, [350 / 8, 350 / 8], 3, [1, 0, 0, 0, 1, 0], 40, 400]);
      check(h);
    });
  }
  await t.test('fewer frame items than frames: no per-frame list, rescale from frame 0', () => {
    const h = core.readImageHeader(parse([
      [0x00280008, 'IS', 4], [0x00180050, 'DS', 0],
      [0x52009229, 'SQ', [[[0x00289110, 'SQ', [[[0x00180050, 'DS', [1.5]]]]]]]],
      [0x52009230, 'SQ', [[[0x00289145, 'SQ', [[[0x00281052, 'DS', -1000], [0x00281053, 'DS', 2]]]]]]],
    ]));
    assert.deepEqual([h.perFrame, h.intercept, h.slope, h.thick], [null, -1000, 2, 1.5]);
  });
});

test('palette rules: 65,536 entries for 0, small 16-bit words unshifted, 8-bit data bytes', async (t) => {
  const words = (n, f) => Uint16Array.from({ length: n }, (_, i) => f(i));
  const pal = (desc, data) => core.readPalette(parse([1, 2, 3].flatMap((c) => [
    [0x00281100 + c, 'US', desc], [0x00281200 + c, 'OW', data],
  ])));
  const cases = [
    ['descriptor 0 means 65,536 entries', [0, 0, 16], words(65536, (i) => i), (p) => {
      assert.equal(p.r.out.length, 65536);
      assert.equal(p.r.out[65535], 255);
    }],
    ['16-bit words below 256 are taken as they are', [4, 10, 16], words(4, (i) => i * 80), (p) => {
      assert.deepEqual([...p.g.out], [0, 80, 160, 240]);
      assert.equal(p.g.first, 10);
    }],
    ['16-bit words are shifted to their top byte', [3, 0, 16], words(3, (i) => i * 0x7fff), (p) => {
      assert.deepEqual([...p.b.out], [0, 0x7f, 0xff]);
    }],
    ['data shorter than two bytes per entry is read byte by byte', [6, 0, 8], new Uint8Array([1, 2, 3, 4]), (p) => {
      assert.deepEqual([...p.r.out], [1, 2, 3, 4, 0, 0]);
    }],
  ];
  for (const [name, desc, data, check] of cases) await t.test(name, () => check(pal(desc, data)));
  assert.equal(core.readPalette(parse([[0x00281101, 'US', [2, 0, 8]], [0x00281201, 'OW', new Uint8Array(4)]])), null);
});
