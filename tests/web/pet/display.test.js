'use strict';
// The display side of the PET add-on: colour ramps, the unit switch and what it rescales,
// the choice of PET and CT, the fusion kernel and the rotating MIP's projection.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { volume, sphere, fill } = require('./phantom');

const P = loadPage(['js/pet.js']).PexaPet;

test('ramps pass through their stops; grey has no ramp', () => {
  const hot = P.CMAPS.hot.m;
  assert.deepEqual([...hot.subarray(0, 3)], [0, 0, 0]);
  assert.deepEqual([...hot.subarray(765, 768)], [255, 255, 255]);
  const rb = P.CMAPS.rainbow.m;
  assert.deepEqual([...rb.subarray(765, 768)], [255, 0, 0]);
  assert.equal(P.CMAPS.gray.m, null);
  assert.equal(P.fusionRamp('gray'), hot, 'a fusion is never grey');
});

const pet = (over) => Object.assign({ label: 'PET AC', modality: 'PT', dims: [128, 128, 100], pet: { bw: 0.0002 }, frame: '1.2', study: 's' }, over);
const ct = (over) => Object.assign({ label: 'CT', modality: 'CT', dims: [512, 512, 200], oriented: true, frame: '1.2', study: 's' }, over);

test('the PET is the corrected body-weight series; its CT shares its frame, then its study', () => {
  const cases = [
    ['NAC loses to a corrected series with fewer slices', [pet({ label: 'PET NAC', dims: [1, 1, 300] }), pet({ dims: [1, 1, 100] })], 1],
    ['a body-weight factor beats any series without one', [pet({ pet: { bw: null }, dims: [1, 1, 400] }), pet({ label: 'PET NON-AC' })], 1],
    ['MIP and NON AC labels look projected or uncorrected', [pet({ label: 'MIP' }), pet({ label: 'WB NON AC' }), pet({ label: 'WB', dims: [1, 1, 50] })], 2],
    ['fewer than 5 slices is no PET', [pet({ dims: [1, 1, 4] })], -1],
  ];
  for (const [name, series, want] of cases) assert.equal(P.findPet(series), want, name);
  const list = [pet(), ct({ frame: '9.9', dims: [1, 1, 500] }), ct({ dims: [1, 1, 100] }), ct({ oriented: false, dims: [1, 1, 900] })];
  assert.equal(P.findCt(list, 0), 2, 'the same frame wins over more slices');
  assert.equal(P.findCt([pet(), ct({ frame: '9.9' })], 0), 1, 'another frame only when none shares it');
  assert.equal(P.findCt([pet({ frame: 'study:s' }), ct({ frame: 'study:s', dims: [1, 1, 50] }), ct({ study: 't', frame: 'study:t', dims: [1, 1, 60] })], 0), 1,
    'series without a frame UID share none: the study decides');
  assert.equal(P.sameFrame({ frame: 'study:s' }, { frame: 'study:s' }), false);
  assert.equal(P.sameFrame({ frame: '1.2' }, { frame: '1.2' }), true);
});

test('a unit change rescales windows, fusion ranges, key images and the plan, and refuses SUL without height', () => {
  const meta = { slope: 0.5 * 0.0002, intercept: 0, raw: { slope: 0.5, icpt: 0 }, unit: 'SUV', window: [6, 3], pet: { mode: 'bw', bw: 0.0002, lbm: null } };
  const vol = { slope: meta.slope, icpt: 0, unit: 'SUV', win: [6, 3], ver: 3 };
  const shown = { si: 4, vol, ww: 6, wc: 3 };
  const fused = { si: 1, vol: {}, fuse: { si: 4, min: 0.5, max: 6 } };
  const keys = [{ si: 4, ww: 8, wc: 4 }, { si: 1, ww: 400, wc: 40, fuse: { si: 4, min: 1, max: 5 } }];
  let luts = 0;
  const ctx = { si: 4, meta, vol, windows: [shown, fused], specs: [keys], onWindow: () => luts++ };
  const k = P.applyUnit(ctx, 'raw');
  assert.ok(Math.abs(k - 5000) < 1e-6);
  assert.equal(meta.unit, 'Bq/ml');
  assert.equal(meta.pet.mode, 'raw');
  assert.ok(Math.abs(meta.window[0] - 30000) < 1e-6, 'the plan rebuilds volumes in the new unit');
  assert.deepEqual([vol.unit, vol.ver], ['Bq/ml', 4]);
  assert.ok(Math.abs(shown.ww - 30000) < 1e-6 && Math.abs(fused.fuse.max - 30000) < 1e-6 && fused.needColor);
  assert.ok(Math.abs(keys[0].ww - 40000) < 1e-6 && Math.abs(keys[1].fuse.min - 5000) < 1e-6 && keys[1].ww === 400);
  assert.equal(luts, 1);
  P.applyUnit(ctx, 'bw');
  assert.ok(Math.abs(shown.ww - 6) < 1e-9 && Math.abs(keys[0].wc - 4) < 1e-9 && Math.abs(fused.fuse.min - 0.5) < 1e-9, 'back again, the same contrast');
  assert.throws(() => P.applyUnit(ctx, 'lbm'), /SUL needs the patient's height and weight in the file/);
  assert.equal(meta.pet.mode, 'bw', 'the unit stays');
});

test('fusion: exactly min is untinted, a quarter of the range is full opacity, above max takes the last colour, outside keeps the image', () => {
  const vol = volume({ n: [4, 1, 1], sp: [1, 1, 1], slope: 1 });
  vol.origin = [0, 0, 0];
  vol.data.set([0, 25, 100, 200]);
  const fuse = { si: 0, min: 0, max: 100, op: 0.5, cmap: 'hot' };
  const bm = { w: 6, h: 1, buf: new Uint32Array(6).fill(0xff808080) };
  const ext = { umin: -1.5, vmin: -0.5, su: 1, sv: 1 };
  const n = P.paintFusion(bm, vol, fuse, [0, 0, 0], [1, 0, 0], [0, 1, 0], ext, P.CMAPS.hot.m);
  const rgb = (w) => [w & 255, (w >>> 8) & 255, (w >>> 16) & 255];
  assert.equal(n, 3);
  assert.equal(bm.buf[0], 0xff808080, 'outside the PET');
  assert.equal(bm.buf[1], 0xff808080, 'value exactly min');
  const quarter = P.CMAPS.hot.m.subarray(3 * 63, 3 * 63 + 3);
  assert.deepEqual(rgb(bm.buf[2]), [0, 1, 2].map((c) => Math.trunc(128 * 0.5 + quarter[c] * 0.5)));
  assert.deepEqual(rgb(bm.buf[4]), [255, 255, 255].map((c) => Math.trunc(128 * 0.5 + c * 0.5)));
  assert.equal(bm.buf[5], 0xff808080, 'beyond the last voxel by more than half a voxel');
});

test('the MIP of a 200 x 200 x 300 PET uses 100 blocks a side; the hot spot projects to its voxel', () => {
  const vol = volume({ n: [200, 200, 300], sp: [2, 2, 2] });
  const blocks = P.blockMaxima(vol);
  assert.deepEqual([blocks.f, blocks.nb], [[2, 2, 3], [100, 100, 100]]);
  const small = sphere(fill(volume({ n: [40, 40, 40] }), 0.5), [20, 0, 10], 4, 9);
  const b = P.blockMaxima(small);
  const geo = P.mipGeometry(small, b);
  const f0 = P.projectFrame(b, geo, 0, 36);
  let best = 0;
  for (let p = 1; p < f0.val.length; p++) if (f0.val[p] > f0.val[best]) best = p;
  const v = f0.src[best];
  const ijk = [v % 40, Math.floor(v / 40) % 40, Math.floor(v / 1600)];
  const Pt = P.toPoint(small, ...ijk);
  assert.ok(Math.hypot(Pt[0] - 20, Pt[1], Pt[2] - 10) <= 4 + 1e-9, 'the source voxel lies in the hot sphere');
  const col = best % geo.W;
  assert.ok(col > geo.W / 2, 'frame 0 is anterior: the patient\'s left on the picture\'s right');
  assert.equal(P.hottestPixel({ val: new Float32Array(49).fill(-Infinity), src: new Int32Array(49).fill(-1) }, 7, 7, 3, 3, 3), -1);
  assert.equal(P.dragAngle(5, 6, 36), 4, '6 px right turns one frame back');
  assert.equal(P.dragAngle(5, -12, 36), 7, '12 px left two frames on');
  assert.equal(P.dragAngle(0, 6, 36), 35);
});
