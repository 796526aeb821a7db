'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../../lib/page');
const { imageHeader, petImage, caseItem } = require('../header-record');

const { planSeries, mapValues, storeRgb, UNSUPPORTED_SERIES } = loadPage(['js/core/base/vec3.js', 'js/core/series/suv.js', 'js/core/series/plan.js']).PexaCore;

// A series group as grouping hands it over, around the given headers.
function groupOf(headers, over = {}) {
  const T = headers[0];
  return {
    key: 'k', seriesUID: T.seriesUID, iop: T.iop, rows: T.rows, cols: T.cols,
    items: headers.map((h) => caseItem(h)),
    number: T.seriesNumber, desc: T.seriesDesc, modality: T.modality, frames: T.frames, study: T.studyUID, part: 1,
    ...over,
  };
}

function plan(headers, over = {}, split = false) {
  return planSeries(groupOf(headers, over), split);
}

// Axial slices (named by sopUID "s<index>") at the given z positions, instance numbers in that order.
function slicesAt(zs, over = {}) {
  return zs.map((z, i) => imageHeader({ ipp: [-10, -20, z], instNum: i + 1, sopUID: 's' + i, ...over }));
}

function order(p, g) {
  return p.src.map((s) => g.items.find((it) => it.file === s.file).T.sopUID);
}

function mapped(recipe, samples, slice = 0) {
  const out = new Int16Array(samples.length);
  mapValues(samples, recipe, slice, out, 0, samples.length);
  return [...out];
}

test('slices are ordered by depth along the normal, whatever their arrival or instance numbers', () => {
  const g = groupOf(slicesAt([10, 0, 5]));
  const p = planSeries(g, false);
  assert.deepEqual(order(p, g), ['s1', 's2', 's0']);
  assert.deepEqual(p.meta.origin, [-10, -20, 0]);
  assert.deepEqual(p.meta.spacing, [0.5, 0.5, 5]);
  assert.deepEqual(p.meta.dims, [64, 64, 3]);
  assert.equal(p.meta.oriented, true);
  assert.deepEqual(p.meta.notes, []);
});

test('a sagittal series orders along its own normal', () => {
  const iop = [0, 1, 0, 0, 0, -1];
  const headers = [30, -30, 0].map((x, i) => imageHeader({ iop, ipp: [x, 0, 0], sopUID: 's' + i }));
  const g = groupOf(headers);
  const p = planSeries(g, false);
  // N = (0,1,0) x (0,0,-1) = (-1,0,0): depth grows towards the patient's right.
  assert.deepEqual(order(p, g), ['s0', 's2', 's1']);
  assert.deepEqual(p.meta.dir, [[0, 1, 0], [0, 0, -1], [-1, 0, 0]]);
});

// An oblique frame: axial turned 13.7 degrees about one axis, then 21.3 about another.
function turned(v) {
  const spin = (w, k, deg) => {
    const t = deg * Math.PI / 180, c = Math.cos(t), s = Math.sin(t), d = k[0] * w[0] + k[1] * w[1] + k[2] * w[2];
    const x = [k[1] * w[2] - k[2] * w[1], k[2] * w[0] - k[0] * w[2], k[0] * w[1] - k[1] * w[0]];
    return [0, 1, 2].map((q) => w[q] * c + x[q] * s + k[q] * d * (1 - c));
  };
  return spin(spin(v, [0, 0, 1], 13.7), [0.6, 0.8, 0], 21.3);
}

test('an oblique series takes its frame from the unrounded cosines, not from the grouping key', () => {
  const [U, V, N] = [[1, 0, 0], [0, 1, 0], [0, 0, 1]].map(turned);
  const iop = [...U, ...V];
  const key = iop.map((x) => Math.round(x * 1000) / 1000);
  const headers = [0, 3, 6, 9].map((d, i) => imageHeader({ iop, ipp: N.map((x) => 5 + x * d), instNum: i + 1 }));
  const p = plan(headers, { iop: key });
  const worst = (dir) => Math.max(...[U, V, N].map((want, k) => Math.max(...want.map((x, q) => Math.abs(x - dir[k][q])))));
  // Rounding the key to 3 decimals shifts this frame by about 1e-4 per cosine.
  const fromKey = [key.slice(0, 3), key.slice(3, 6)].map((v) => v.map((x) => x / Math.hypot(...v)));
  assert.ok(worst([...fromKey, N]) > 1e-4, 'the case shows the rounding');
  assert.ok(worst(p.meta.dir) <= 5e-7, `direction within the 6 decimals it is published with: ${worst(p.meta.dir)}`);
  assert.equal(p.meta.oriented, true);
  assert.equal(p.meta.spacing[2], 3);
});

test('a slightly skewed orientation pair gives a right-angled frame', () => {
  const iop = [1, 0, 0, 0.002, 1, 0];
  for (const headers of [[imageHeader({ iop, ipp: null })], [0, 2].map((z) => imageHeader({ iop, ipp: [0, 0, z] }))]) {
    const [U, V, N] = plan(headers, { iop: [1, 0, 0, 0.002, 1, 0] }).meta.dir;
    const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    assert.deepEqual(U, [1, 0, 0]);
    assert.ok(Math.abs(dot(U, V)) < 1e-6 && Math.abs(dot(V, N)) < 1e-6, JSON.stringify(V));
    assert.deepEqual(N, [0, 0, 1]);
  }
});

test('images sharing a depth (within 0.01 mm) are shown in acquisition order and not resliced', () => {
  const headers = [
    imageHeader({ ipp: [0, 0, 5], acqNum: 2, tempPos: 1, instNum: 1, sopUID: 'a' }),
    imageHeader({ ipp: [0, 0, 0], acqNum: 1, tempPos: 2, instNum: 2, sopUID: 'b' }),
    imageHeader({ ipp: [0, 0, 5.004], acqNum: 1, tempPos: 1, instNum: 3, sopUID: 'c' }),
    imageHeader({ ipp: [0, 0, 0], acqNum: 1, tempPos: 1, instNum: 4, sopUID: 'd' }),
  ];
  const g = groupOf(headers);
  const p = planSeries(g, false);
  assert.deepEqual(order(p, g), ['c', 'd', 'b', 'a']);
  assert.equal(p.meta.oriented, false);
  assert.deepEqual(p.meta.origin, [0, 0, 5.004]);
  assert.deepEqual(p.meta.dir, [[1, 0, 0], [0, 1, 0], [0, 0, 1]]);
  assert.deepEqual(p.meta.notes,
    ['2 images share a slice position (phases / echoes / b-values?) - all shown in acquisition order, MPR off']);
});

// [case, z positions, slice spacing, uneven note expected]
const spacingCases = [
  ['gaps 5, 5, 5, 5.3 deviate 6 %', [0, 5, 10, 15, 20.3], 5, true],
  ['gaps 5 and 5.2 take the larger middle and deviate 3.8 %', [0, 5, 10.2], 5.2, false],
  ['gaps 2.5, 2.5, 2.6 deviate 4 %', [0, 2.5, 5, 7.6], 2.5, false],
  ['a missing slice doubles one gap', [0, 1.25, 2.5, 5, 6.25], 1.25, true],
];
for (const [name, zs, spacing, uneven] of spacingCases) {
  test(`slice spacing is the median gap: ${name}`, () => {
    const p = plan(slicesAt(zs));
    assert.equal(p.meta.spacing[2], spacing);
    assert.equal(p.meta.notes.includes('uneven slice spacing - reformats approximate'), uneven);
  });
}

// [case, degrees the slice line leans against the normal, note]
const tiltCases = [
  ['0.9 degrees is no tilt', 0.9, null],
  ['1.5 degrees is noted', 1.5, 'gantry tilt 1.5 degrees - reformats sheared'],
  ['20 degrees is noted', 20, 'gantry tilt 20.0 degrees - reformats sheared'],
];
for (const [name, degrees, note] of tiltCases) {
  test(`gantry tilt: ${name}`, () => {
    const lean = Math.tan(degrees * Math.PI / 180);
    const headers = [0, 5, 10, 15].map((z, i) => imageHeader({ ipp: [0, z * lean, z], instNum: i + 1 }));
    const p = plan(headers);
    assert.deepEqual(p.meta.notes, note ? [note] : []);
    assert.equal(p.meta.oriented, true);
  });
}

test('images without a position keep instance order and are not resliced', () => {
  const headers = slicesAt([0, 5, 10]).map((h, i) => ({ ...h, ipp: i === 1 ? null : h.ipp, instNum: 3 - i }));
  const g = groupOf(headers);
  const p = planSeries(g, false);
  assert.deepEqual(order(p, g), ['s2', 's1', 's0']);
  assert.equal(p.meta.oriented, false);
  assert.deepEqual(p.meta.dir, [[1, 0, 0], [0, 1, 0], [0, 0, 1]]);
  assert.deepEqual(p.meta.spacing, [0.5, 0.5, 2.5]);
});

test('a single image with an orientation but no position is oriented at the origin', () => {
  const p = plan([imageHeader({ iop: [0, 1, 0, 0, 0, -1], ipp: null })]);
  assert.equal(p.meta.oriented, true);
  assert.deepEqual(p.meta.origin, [0, 0, 0]);
  assert.deepEqual(p.meta.dir, [[0, 1, 0], [0, 0, -1], [-1, 0, 0]]);
});

test('an unsplit multi-frame file plays as cine, frame by frame', () => {
  const T = imageHeader({ modality: 'XA', frames: 4, frameTime: 33.3, bitsStored: 8, bitsAlloc: 8, pixRep: 0,
    slope: null, intercept: null, ps: null, thick: null });
  const p = plan([T]);
  assert.deepEqual(p.src.map((s) => s.frame), [0, 1, 2, 3]);
  assert.equal(p.meta.oriented, false);
  assert.equal(p.meta.calibrated, false);
  assert.deepEqual(p.meta.spacing, [1, 1, 1]);
  assert.equal(p.meta.thickness, null);
  assert.deepEqual(p.meta.notes, ['cine, 4 frames']);
  assert.deepEqual(p.meta.window, [256, 127.5]);
});

// Recipes: [case, header fields, expected recipe fields, meta fields, stored samples -> volume values]
const recipeCases = [
  ['unsigned 16-bit CT is shifted into the signed range',
    { pixRep: 0, intercept: -1024 },
    { mode: 'shift', shift: 32768, floor: -32768 }, { intercept: 31744, pad: -32768 },
    [[0, -32768], [1024, -31744], [65535, 32767]]],
  ['signed 16-bit CT keeps its values; nothing below air',
    { pixRep: 1, intercept: -1024 },
    { mode: 'shift', shift: 0, floor: 0 }, { intercept: -1024, pad: 0 },
    [[-2000, 0], [0, 0], [1000, 1000], [32767, 32767]]],
  ['CT with intercept -1000 floors at -1024 HU',
    { pixRep: 1, intercept: -1000 },
    { floor: -24 }, { pad: -24 },
    [[-3000, -24], [-24, -24], [5, 5]]],
  ['12 of 16 bits unsigned: the top four bits are cleared',
    { modality: 'MR', pixRep: 0, bitsStored: 12, slope: null, intercept: null },
    { shift: 0, bits: 12, vmin: 0, vmax: 4095 }, { intercept: 0, pad: 0 },
    [[0xF123, 0x123], [0x0FFF, 4095]]],
  ['12 of 16 bits signed: the top four bits copy bit 11',
    { modality: 'MR', pixRep: 1, bitsStored: 12, slope: null, intercept: null },
    { shift: 0, bits: 12, vmin: -2048, vmax: 2047 }, {},
    [[0x0FFF, -1], [0xA800, -2048], [0x07FF, 2047], [0xF001, 1]]],
  ['8 bits in a 16-bit sample array are masked',
    { modality: 'OT', pixRep: 0, bitsStored: 8, bitsAlloc: 8, slope: null, intercept: null },
    { bits: 8, containerBits: 8 }, { window: [256, 127.5] },
    [[0x1FF, 255]]],
  ['MONOCHROME1 is inverted within the stored range',
    { modality: 'CR', pixRep: 0, bitsStored: 12, photometric: 'MONOCHROME1', slope: null, intercept: null },
    { mono1: true }, {},
    [[0, 4095], [4095, 0], [100, 3995]]],
  ['a slope of 0 counts as 1',
    { modality: 'MR', slope: 0, intercept: null }, { slope: 1, icpt: 0 }, { slope: 1 }, [[7, 7]]],
  ['unsigned MR has no floor; the pad clamps to the 16-bit range',
    { modality: 'MR', pixRep: 0, slope: 2, intercept: 10 }, { floor: -32768, shift: 32768 }, { pad: -32768 }, []],
];
for (const [name, over, recipe, meta, pairs] of recipeCases) {
  test(`recipe: ${name}`, () => {
    const p = plan(slicesAt([0, 5, 10], over));
    for (const [k, v] of Object.entries(recipe)) assert.deepEqual(p.recipe[k], v, k);
    for (const [k, v] of Object.entries(meta)) assert.deepEqual(p.meta[k], v, k);
    const samples = pairs.map(([s]) => s);
    assert.deepEqual(mapped(p.recipe, Uint16Array.from(samples)), pairs.map(([, v]) => v));
    if (p.recipe.signed) assert.deepEqual(mapped(p.recipe, Int16Array.from(samples)), pairs.map(([, v]) => v));
  });
}

test('the pad of a rescaled series is the stored value of 0', () => {
  const p = plan(slicesAt([0, 5], { modality: 'MR', pixRep: 1, slope: 2, intercept: 100 }));
  assert.equal(p.meta.pad, -50);
  const far = plan(slicesAt([0, 5], { modality: 'MR', pixRep: 1, slope: 1, intercept: 90000 }));
  assert.equal(far.meta.pad, -32768);
});

test('slices with different rescales spread their real range over -32000..32000', () => {
  const headers = slicesAt([0, 5], { modality: 'MR', pixRep: 0, bitsStored: 12, intercept: 0 });
  headers[0].slope = 1;
  headers[1].slope = 2;
  const p = plan(headers);
  assert.equal(p.recipe.mode, 'scale');
  assert.deepEqual(p.recipe.rs, [1, 2]);
  assert.ok(p.meta.notes.includes('values rescaled to 16 bits'));
  assert.equal(p.meta.intercept, 4095);
  assert.equal(p.meta.slope, 8190 / 64000);
  assert.deepEqual(mapped(p.recipe, Uint16Array.of(0, 4095), 1), [-32000, 32000]);
  // A stored value keeps its real meaning to within half a volume step.
  const [v] = mapped(p.recipe, Uint16Array.of(1000), 0);
  assert.ok(Math.abs(v * p.meta.slope + p.meta.intercept - 1000) <= p.meta.slope / 2);
});

test('samples wider than 16 bits are refused with the reason, not cut to their low bits', () => {
  const g = groupOf([imageHeader({ modality: 'RTDOSE', bitsAlloc: 32, bitsStored: 32, pixRep: 0, frames: 15 })]);
  assert.throws(() => planSeries(g, false), (e) => e.code === UNSUPPORTED_SERIES
    && e.message === 'its images store 32 bits per pixel, more than the viewer can show');
});

// [case, header fields, default window]
const windowCases = [
  ['a CT without a window opens at 400/40', { modality: 'CT' }, [400, 40]],
  ['an MR without a window is left to the auto window', { modality: 'MR', intercept: null }, null],
  ['an 8-bit series without a window opens on its full range', { modality: 'US', bitsStored: 8, bitsAlloc: 8, pixRep: 0, intercept: null }, [256, 127.5]],
  ['a signed 8-bit series is centred on 0', { modality: 'OT', bitsStored: 8, bitsAlloc: 8, pixRep: 1, intercept: null }, [256, -0.5]],
  ['a colour series gets the 8-bit window even with a file window', { modality: 'SC', spp: 3, photometric: 'RGB', ww: 100, wc: 50 }, [256, 127.5]],
  ['a colour CT gets the CT window', { modality: 'CT', photometric: 'YBR_FULL_422' }, [400, 40]],
  ['the file window is rounded to one decimal', { ww: 350.26, wc: 40.04 }, [350.3, 40]],
  ['a width below 1 is ignored', { ww: 0.5, wc: 40 }, [400, 40]],
  ['MONOCHROME1 unsigned 12-bit mirrors the centre', { modality: 'CR', photometric: 'MONOCHROME1', pixRep: 0, bitsStored: 12, intercept: 0, ww: 400, wc: 100 }, [400, 3995]],
  ['MONOCHROME1 signed 12-bit mirrors around the signed range', { modality: 'CR', photometric: 'MONOCHROME1', pixRep: 1, bitsStored: 12, intercept: 0, ww: 400, wc: 100 }, [400, -101]],
  ['MONOCHROME1 with a rescale', { modality: 'CR', photometric: 'MONOCHROME1', pixRep: 1, bitsStored: 12, slope: 2, intercept: 10, ww: 400, wc: 100 }, [400, -82]],
];
for (const [name, over, window] of windowCases) {
  test(`default window: ${name}`, () => {
    assert.deepEqual(plan(slicesAt([0, 5, 10], over)).meta.window, window);
  });
}

test('a mirrored MONOCHROME1 window stays centred on the value the file centred on', () => {
  for (const pixRep of [0, 1]) {
    const p = plan(slicesAt([0], { modality: 'DX', photometric: 'MONOCHROME1', pixRep, bitsStored: 12, slope: 2, intercept: 10, ww: 400, wc: 100 }));
    const stored = (100 - 10) / 2; // the sample the file's centre stands for
    const [v] = mapped(p.recipe, Int16Array.of(stored));
    assert.equal(v * p.meta.slope + p.meta.intercept, p.meta.window[1], `pixel representation ${pixRep}`);
  }
});

test('the default window comes from the middle slice', () => {
  const headers = slicesAt([0, 5, 10, 15]).map((h, i) => ({ ...h, ww: 100 * (i + 1), wc: i }));
  assert.deepEqual(plan(headers).meta.window, [300, 2]);
});

// [case, rows and columns, slices, chunk sizes]
const chunkCases = [
  ['512 x 512 loads 6 slices a chunk', 512, 14, [6, 6, 2]],
  ['256 x 256 loads 23', 256, 50, [23, 23, 4]],
  ['128 x 128 loads at most 32', 128, 40, [32, 8]],
  ['2048 x 2048 loads one at a time', 2048, 2, [1, 1]],
];
for (const [name, size, slices, sizes] of chunkCases) {
  test(`chunks: ${name}`, () => {
    const zs = Array.from({ length: slices }, (_, i) => i);
    const p = plan(slicesAt(zs, { rows: size, cols: size }));
    assert.deepEqual(p.meta.chunks.map((c) => c.n), sizes);
    let z = 0;
    for (const c of p.meta.chunks) { assert.equal(c.z, z); z += c.n; }
  });
}

test('a PET series with a body-weight factor opens in SUV at 6/3', () => {
  const headers = [0, 3, 6].map((z, i) => petImage({}, { ipp: [0, 0, z], instNum: i + 1, ww: 20000, wc: 10000 }));
  const p = plan(headers);
  const bw = 0.00027633668171764324;
  assert.equal(p.meta.unit, 'SUV');
  assert.deepEqual(p.meta.window, [6, 3]);
  assert.equal(p.meta.pet.mode, 'bw');
  assert.deepEqual(p.meta.raw, { slope: 0.25, icpt: 8192 });
  assert.equal(p.recipe.slope, 0.25);
  assert.equal(p.recipe.icpt, 8192);
  assert.ok(Math.abs(p.meta.slope - 0.25 * bw) < 1e-15);
  assert.ok(Math.abs(p.meta.intercept - 8192 * bw) < 1e-12);
  assert.equal(p.meta.pad, -32768);
  assert.deepEqual(p.meta.notes, []);
});

test('a PET series without a factor stays in Bq/ml with its own window and the reason', () => {
  const p = plan([petImage({ weight: null }, { ww: 20000, wc: 10000 })]);
  assert.equal(p.meta.unit, 'Bq/ml');
  assert.deepEqual(p.meta.window, [20000, 10000]);
  assert.equal(p.meta.pet.mode, '');
  assert.equal(p.meta.pet.bw, null);
  assert.equal(p.meta.slope, 0.25);
  assert.deepEqual(p.meta.notes, ['PET: no patient weight in the file']);
});

test('a colour PET series gets no SUV factors', () => {
  const p = plan([petImage({}, { spp: 3, photometric: 'RGB' })]);
  assert.equal(p.meta.pet, null);
  assert.equal(p.meta.rgb, true);
  assert.equal(p.meta.unit, 'Bq/ml');
});

test('labels, split parts, stacks and the remaining description fields', () => {
  const headers = slicesAt([0, 5], { seriesDesc: '', seriesNumber: 7, thick: 1.23456, ps: [0.4882812, 0.4882813], frameUID: '' });
  const p = plan(headers, { desc: '', number: 7, part: 2 }, true);
  assert.equal(p.meta.label, 'Series 7 (2)');
  assert.equal(p.meta.thickness, 1.235);
  assert.deepEqual(p.meta.spacing, [0.48828, 0.48828, 5]);
  assert.equal(p.meta.frame, 'study:1.2.3');
  assert.equal(p.meta.unit, 'HU');
  assert.equal(p.meta.stack, null);

  const geo = [{ o: [0, 0, 0], U: [1, 0, 0], V: [0, 1, 0], N: [0, 0, 1] }];
  const s = plan(slicesAt([0, 5, 9]), { iop: null, desc: 'T2 · all levels', stackGeo: geo, stackParts: 3 });
  assert.equal(s.meta.label, 'T2 · all levels');
  assert.equal(s.meta.oriented, false);
  assert.equal(s.meta.stack, geo);
  assert.deepEqual(s.meta.notes, ['all 3 angled blocks in one stack, head to feet (no MPR)']);
});

test('storeRgb stores luminance and copies the colour bytes', () => {
  const rgb = Uint8Array.of(255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 99, 99, 99);
  const out = new Int16Array(6).fill(-1);
  const colour = new Uint8Array(18);
  storeRgb(rgb, out, 1, 4, colour, 3);
  assert.deepEqual([...out], [-1, 76, 150, 29, 18, -1]);
  assert.deepEqual([...colour.subarray(3, 15)], [...rgb.subarray(0, 12)]);
  assert.deepEqual([...colour.subarray(15)], [0, 0, 0]);
});

test('mapValues writes only count values from the offset on', () => {
  const p = plan(slicesAt([0], { pixRep: 1, intercept: 0, modality: 'MR' }));
  const out = new Int16Array(5).fill(9);
  mapValues(Int16Array.of(1, 2, 3, 4), p.recipe, 0, out, 2, 2);
  assert.deepEqual([...out], [9, 9, 1, 2, 9]);
});

// Real files pydicom ships: the volume's real values must equal pydicom's modality LUT output
// (except that CT keeps nothing below air).
test('mapped values match pydicom apply_modality_lut on real files', () => {
  const { execFileSync } = require('node:child_process');
  const path = require('node:path');
  const files = ['CT_small.dcm', 'MR_small.dcm', 'MR_small_bigendian.dcm', 'image_dfl.dcm', 'liver_1frame.dcm',
    'dicomdirtests/77654033/CT2/17106', 'dicomdirtests/98892003/MR700/4467'];
  const refs = JSON.parse(execFileSync('/usr/bin/python3',
    [path.join(__dirname, '../pydicom-headers.py'), '--pixels', ...files], { timeout: 60000, maxBuffer: 1 << 26 }));
  assert.equal(refs.length, files.length);
  for (const { path: name, T, stored, real } of refs) {
    const p = plan([{ ...T, pet: undefined }]);
    const Samples = T.pixRep === 1 ? Int16Array : Uint16Array;
    const values = mapped(p.recipe, Samples.from(stored));
    for (let i = 0; i < real.length; i++) {
      const want = T.modality === 'CT' ? Math.max(real[i], -1024) : real[i];
      const got = values[i] * p.meta.slope + p.meta.intercept;
      if (Math.abs(got - want) > 1e-6) assert.fail(`${name} pixel ${i}: ${got} != ${want}`);
    }
  }
});

// The 16-bit fast paths must give what the element-by-element mapping gives for the same
// values (a plain array never takes a fast path).
test('typed 16-bit samples map exactly as the same values one by one', () => {
  const recipe = (over) => ({
    mode: 'shift', shift: 0, rs: [1], ri: [0], bits: 16, signed: true, mono1: false,
    vmin: -32768, vmax: 32767, slope: 1, icpt: 0, floor: -32768, ...over,
  });
  const raw = [0, 1, 0x7fff, 0x8000, 0xffff, 0xf800, 0x0fff, 0x1234, 0x0800, 0x07ff, 0xc000, 0x3fff, 0xfc17, 0x0063];
  // A view that starts inside a larger buffer, as samples read straight from a file do.
  const viewAt = (Type, byteOffset) => {
    const v = new Type(new ArrayBuffer(byteOffset + raw.length * 2 + 4), byteOffset, raw.length);
    v.set(Type === Int16Array ? Int16Array.from(Uint16Array.from(raw)) : raw);
    return v;
  };
  const cases = [
    ['signed 16-bit', recipe({})],
    ['signed 16-bit above a CT floor', recipe({ floor: -1000 })],
    ['unsigned 16-bit shifted into the signed range', recipe({ signed: false, shift: 32768, floor: -32768 })],
    ['unsigned 16-bit shifted, above a floor', recipe({ signed: false, shift: 32768, floor: -30000 })],
    ['signed 12-bit with stray bits above the stored ones', recipe({ bits: 12, floor: -1024 })],
    ['unsigned 12-bit with stray bits above the stored ones', recipe({ bits: 12, signed: false, floor: 100 })],
    ['unsigned 15-bit', recipe({ bits: 15, signed: false })],
    ['unsigned 16-bit left unshifted, clamped at the top', recipe({ signed: false })],
    ['unsigned 12-bit shifted down', recipe({ bits: 12, signed: false, shift: 100 })],
    ['inverted MONOCHROME1', recipe({ bits: 12, signed: false, mono1: true, vmin: 0, vmax: 4095 })],
  ];
  for (const [name, r] of cases) {
    for (const Type of [Uint16Array, Int16Array]) {
      const samples = viewAt(Type, 6);
      const want = new Int16Array(raw.length + 3).fill(7);
      mapValues(Array.from(samples), r, 0, want, 2, raw.length - 1);
      const got = new Int16Array(raw.length + 3).fill(7);
      mapValues(samples, r, 0, got, 2, raw.length - 1);
      assert.deepEqual([...got], [...want], `${name}, ${Type.name}`);
    }
  }
});

test('a non-integer rescale of 16-bit samples is rounded per value', () => {
  const recipe = {
    mode: 'scale', shift: 0, rs: [0.5, 2], ri: [0.25, -3], bits: 16, signed: false, mono1: false,
    vmin: 0, vmax: 65535, slope: 1, icpt: 0, floor: -32768,
  };
  const samples = Uint16Array.of(0, 1, 2, 3, 65535);
  const out = new Int16Array(5);
  mapValues(samples, recipe, 0, out, 0, 5);
  assert.deepEqual([...out], [0, 1, 1, 2, 32767]);
  mapValues(samples, recipe, 1, out, 0, 5);
  assert.deepEqual([...out], [-3, -1, 1, 3, 32767]);
});
