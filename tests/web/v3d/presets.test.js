'use strict';
// Presets and transfer functions: the ramps' bytes, and what choosing a preset sets.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { lib } = loadPage(['js/v3d.js']).Orvel3D;

test('a transfer function ramps linearly between its control points', () => {
  const bone = lib.tfData('bone');
  assert.deepEqual([...bone.subarray(0, 4)], [140, 64, 38, 0]);
  assert.deepEqual([...bone.subarray(255 * 4)], [255, 250, 240, 230]);
  // Index 31 (x = 0.1216) lies just past the second point (0.12) of the bone ramp.
  const x = 31 / 255, t = (x - 0.12) / (0.35 - 0.12);
  assert.equal(bone[31 * 4 + 3], Math.round(255 * (0.02 + (0.35 - 0.02) * t)));
  assert.deepEqual(lib.tfData('nonsense'), bone);
  assert.notDeepEqual(lib.tfData('mr'), bone);
});

test('choosing a preset sets the values it carries', () => {
  const ct = { lo: -1024, hi: 3000, ww0: 350, wc0: 0, ct: true, stats: { p50: 0 } };
  const list = lib.presets(true, null);
  assert.deepEqual(list.map((p) => p.id), ['bone', 'skin', 'vbone', 'cta', 'soft', 'mip', 'xray']);
  const set = lib.initialSettings();
  assert.equal(lib.applyPreset(set, ct, list[2]), 'bone');
  set.lo = 400; // the Level slider moved
  lib.applyPreset(set, ct, list[4]);
  lib.applyPreset(set, ct, list[2]);
  assert.deepEqual([set.lo, set.lo0, set.hi, set.op], [120, 120, 1400, 0.9]);
  lib.applyPreset(set, ct, list[5]);
  assert.deepEqual([set.ww, set.wc], [350, 0], 'MIP keeps a handed-over centre of 0');
  lib.applyPreset(set, ct, list[6]);
  assert.deepEqual([set.ww, set.wc], [900, -350]);
  lib.applyPreset(set, { ...ct, lo: 300 }, list[1]);
  assert.equal(set.iso, 300, 'a threshold below the range is clamped into it');

  const mr = { lo: 0, hi: 800, ww0: 400, wc0: 40, ct: false, stats: { p50: 200, p60: 240, p995: 700 } };
  const mrList = lib.presets(false, mr.stats);
  assert.deepEqual(mrList.map((p) => p.n), ['Surface', 'Volume', 'MIP (e.g. MR angiography)', 'Average']);
  lib.applyPreset(set, mr, mrList[0]);
  assert.equal(set.iso, 240);
  assert.equal(lib.applyPreset(set, mr, mrList[1]), 'mr');
  assert.deepEqual([set.lo, set.hi, set.op], [200, 700, 0.8]);
  lib.applyPreset(set, mr, mrList[3]);
  assert.deepEqual([set.ww, set.wc], [240, 90]);
  lib.applyPreset(set, { ...mr, stats: { p50: 0 } }, mrList[3]);
  assert.equal(set.ww, 1, 'the average window is never narrower than 1');
});

test('a slider box shows whole numbers for CT and MR steps and the step\'s decimals below 1 (SUV)', () => {
  // [value, step, shown]: steps of max(0.01, range / 1000) for CT (-1024..3071), MR (0..1200),
  // SUV (0..18.5, 0..4) volumes, and the window's steps of 1.
  const cases = [[250.3, 4.095, '250'], [-0.2, 4.095, '0'], [119.6, 1.2, '120'], [0.44, 0.0185, '0.44'],
    [2.5, 0.004, '2.50'], [-0.001, 0.01, '0.00'], [400, 1, '400'], [7, 0, '7']];
  for (const [value, step, shown] of cases) assert.equal(lib.sliderText(value, step), shown, `${value} in steps of ${step}`);
});
