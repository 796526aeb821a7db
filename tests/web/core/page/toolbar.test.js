'use strict';
// The toolbar's rules in Node: which preset the window matches, the slab cycle, the
// laser trail's fading, and the window drag and wheel arithmetic of a pane.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../../lib/page');

const core = loadPage(['js/core.js']).PexaCore;

const CT = { ct: true, unit: 'HU', win: [400, 40] };
const MR = { ct: false, unit: '', win: [812, 403] };
const PET = { ct: false, unit: 'SUV', win: [6, 3] };

test('the preset choice names the matching CT preset, else Default for the volume window, else Custom', () => {
  const cases = [
    ['soft tissue on CT', 400, 40, CT, '0'],
    ['lung on CT, after rounding', 1500.4, -599.6, CT, '1'],
    ['mediastinum on CT', 350, 50, CT, '7'],
    ['the volume window of an MR', 812.2, 402.8, MR, 'def'],
    ['a lung window on an MR is not a preset', 1500, -600, MR, ''],
    ['anything else', 333, 33, CT, ''],
    ['SUV windows round to one decimal', 6.04, 2.96, PET, 'def'],
    ['SUV windows keep the decimal apart', 6.2, 3, PET, ''],
  ];
  for (const [name, ww, wc, vol, want] of cases) assert.equal(core.presetChoice(ww, wc, vol), want, name);
});

test('the preset list offers the eight CT presets by key and name only on CT', () => {
  const ct = core.presetOptions(CT);
  assert.deepEqual(ct.slice(0, 2), [['', 'Custom'], ['def', 'Default']]);
  assert.deepEqual(ct[3], ['1', '2  Lung']);
  assert.equal(ct.length, 10);
  assert.equal(core.presetOptions(MR).length, 2);
  assert.deepEqual(core.CT_PRESETS.map((p) => [p.ww, p.wc]),
    [[400, 40], [1500, -600], [2000, 500], [80, 40], [200, 80], [40, 40], [150, 60], [350, 50]]);
});

test('the slab cycle goes off, MIP, MinIP, Average and back to off', () => {
  const seen = [];
  let mode = '';
  for (let i = 0; i < 4; i++) seen.push(mode = core.nextSlabMode(mode));
  assert.deepEqual(seen, ['mip', 'minip', 'avg', '']);
  assert.equal(core.nextSlabMode(undefined), 'mip');
});

test('the laser trail drops points older than 450 ms and starts anew in another window', () => {
  const a = {}, b = {};
  let trail = null;
  trail = core.laserTrail(trail, a, 1, 1, 1000);
  trail = core.laserTrail(trail, a, 2, 2, 1300);
  trail = core.laserTrail(trail, a, 3, 3, 1500);
  assert.deepEqual(trail.pts.map((p) => p.x), [2, 3], 'the point of 500 ms ago is gone');
  trail = core.laserTrail(trail, b, 9, 9, 1510);
  assert.equal(trail.vp, b);
  assert.deepEqual(trail.pts.map((p) => p.x), [9]);
});

test('the laser picture fades its segments by the later point and keeps the dot for 2.5 s', () => {
  const trail = { vp: {}, pts: [{ x: 0, y: 0, t: 1000 }, { x: 10, y: 0, t: 1100 }, { x: 20, y: 0, t: 1325 }] };
  const now = 1325;
  const pic = core.laserPicture(trail, now);
  assert.equal(pic.segments.length, 2);
  // The first segment's later point is 225 ms old: strength 0.5.
  assert.equal(pic.segments[0].alpha, 0.275);
  assert.equal(pic.segments[0].width, 4.5);
  assert.equal(pic.segments[1].alpha, 0.55);
  assert.equal(pic.segments[1].width, 7);
  assert.deepEqual(pic.dot, { x: 20, y: 0 });
  assert.equal(pic.again, true);

  const late = core.laserPicture(trail, 1325 + 1000);
  assert.equal(late.segments.length, 0, 'the trail is gone after 450 ms');
  assert.ok(late.dot, 'the dot stays');
  assert.equal(late.again, true);

  const over = core.laserPicture(trail, 1325 + 2500);
  assert.equal(over.dot, null, 'the dot fades out 2.5 s after the last movement');
  assert.equal(over.again, false);
});

test('a window drag changes width and level by about 1.14 per pixel on a CT of width 400 and 0.05 on a narrow MR', () => {
  const [w, c] = core.dragWindow({ ct: true }, 400, 40, 10, -10);
  assert.ok(Math.abs(w - (400 + 400 / 35)) < 1e-9);
  assert.ok(Math.abs(c - (40 - 400 / 35)) < 1e-9);
  assert.deepEqual(core.dragWindow({ ct: false }, 10, 5, 20, 20), [11, 6]);
  assert.equal(core.dragWindow({ ct: true }, 2, 0, -100, 0)[0], 1, 'never below width 1');
});

test('the wheel moves one slice per notch and gathers small trackpad deltas up to 30 px', () => {
  assert.deepEqual(core.wheelSteps(100, 0, 0), [1, 0]);
  assert.deepEqual(core.wheelSteps(-3, 1, 0), [-1, 0], 'three lines are 120 px');
  let acc = 0;
  let steps = 0;
  for (let i = 0; i < 7; i++) {
    const [s, a] = core.wheelSteps(10, 0, acc);
    steps += s;
    acc = a;
  }
  assert.equal(steps, 2, '70 px of small deltas make two slices');
  assert.equal(acc, 10);
});
