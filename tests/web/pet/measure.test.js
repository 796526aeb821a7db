'use strict';
// Lesions, reference spheres, automatic finding and the response scores on synthetic PET
// volumes whose answers are known.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { volume, sphere, fill } = require('./phantom');

const P = loadPage(['js/pet.js']).PexaPet;
const REL = { thr: '41', fixed: 2.5 };
const FIXED = { thr: 'fixed', fixed: 2.5 };

test('a hot sphere in background: max, mean, MTV and TLG of the 41 % region are the sphere itself', () => {
  const vol = sphere(fill(volume(), 1), [0, 0, 0], 10, 8);
  const want = vol.data.filter((s) => s === 8000).length;
  const got = P.measureLesion(vol, [4, -3, 2], REL);
  assert.ok(got.lesion, 'a lesion');
  const l = got.lesion;
  assert.equal(l.nvox, want);
  assert.ok(Math.abs(l.max - 8) < 1e-9 && Math.abs(l.mean - 8) < 1e-9);
  assert.ok(Math.abs(l.mtv - want * 0.008) < 1e-9);
  assert.ok(Math.abs(l.tlg - l.mtv * 8) < 1e-9);
  assert.ok(Math.abs(l.peak - 8) < 1e-9, 'a 1 ml sphere inside a 10 mm sphere reads the sphere value');
  assert.equal(l.capped, false);
  assert.ok(l.radius >= 9 && l.radius <= 11);
});

test('clicks that make no lesion say why and make none', () => {
  const empty = volume();
  assert.equal(P.measureLesion(empty, [0, 0, 0], REL).fault, 'none', 'a relative threshold of nothing is nothing');
  const cold = fill(volume(), 1);
  assert.equal(P.measureLesion(cold, [0, 0, 0], FIXED).fault, 'none', 'below the fixed threshold');
  assert.equal(P.measureLesion(cold, [0, 0, 200], FIXED).fault, 'none', 'far outside the volume');
  // Background at 41 % of its own maximum floods the search box.
  const flat = fill(volume({ n: [30, 30, 30] }), 1.1);
  assert.equal(P.measureLesion(flat, [0, 0, 0], REL).fault, 'box');
  assert.ok(P.FAULTS.box.includes('raise the threshold or click on a focus') && P.FAULTS.none === 'No uptake above the threshold here');
});

// A noisy uniform value plus a fixed generator, so phantoms are the same on every run.
function noisy(vol, base, amp, seed = 99) {
  let a = seed;
  const rand = () => (a = (a * 16807) % 2147483647) / 2147483647;
  for (let p = 0; p < vol.data.length; p++) vol.data[p] += Math.round((base[p] ?? 0) + amp * (2 * rand() - 1) / vol.slope);
  return vol;
}

test('a lesion larger than the search, clicked away from its hottest voxel, is measured from that voxel', () => {
  // A 22 mm sphere of 4 with noise in a background of 1; its hottest voxel (4.54) sits 14 mm
  // off centre, opposite the click, beyond 15 mm of it.
  const vol = sphere(fill(volume({ n: [51, 51, 51] }), 1), [0, 0, 0], 22, 4);
  noisy(vol, [], 0.3);
  const hot = P.toVoxel(vol, [14, 0, 0]).map(Math.round);
  vol.data[(hot[2] * 51 + hot[1]) * 51 + hot[0]] = 4540;
  const click = [-6, 0, 0];
  for (const opts of [REL, { thr: '50', fixed: 2.5 }, FIXED]) {
    const got = P.measureLesion(vol, click, opts);
    assert.ok(got.lesion, `a lesion at ${opts.thr} (${got.fault})`);
    assert.ok(Math.abs(got.lesion.max - 4.54) < 1e-9, 'its max is the sphere\'s hottest voxel');
    assert.deepEqual(got.lesion.Pmax.map((v) => Math.round(v)), [14, 0, 0]);
    // Every measure comes from the last growth: the same as a click on the hottest voxel.
    const direct = P.measureLesion(vol, [14, 0, 0], opts).lesion;
    for (const key of ['max', 'mean', 'peak', 'mtv', 'tlg', 'thr', 'nvox']) assert.equal(got.lesion[key], direct[key], key);
  }
});

test('a region that carries on beyond its 75 mm box is no lesion; the volume\'s own edge is no box edge', () => {
  // A faint sphere (a lesion gone back to background): its 41 % region floods the noisy
  // background and leaves the box, whose faces lie inside this 200 mm volume.
  const big = { n: [100, 100, 100], sp: [2, 2, 2] };
  const faint = noisy(sphere(fill(volume(big), 1), [0, 0, 0], 12, 1.15), [], 0.2, 5);
  assert.equal(P.measureLesion(faint, [0, 0, 0], REL).fault, 'box');
  // A tube running out of the box one way only.
  const tube = fill(volume(big), 0.3);
  for (let i = 10; i < 100; i++) for (let j = 48; j < 52; j++) for (let k = 48; k < 52; k++) tube.data[(k * 100 + j) * 100 + i] = 5000;
  assert.equal(P.measureLesion(tube, [-80, 0, 0], REL).fault, 'box');
  // A lesion cut by the end of the field of view is a lesion.
  const cut = sphere(fill(volume(big), 0.3), [0, 0, 99], 10, 5);
  const got = P.measureLesion(cut, [0, 0, 95], REL);
  assert.ok(got.lesion && got.lesion.max === 5);
});

test('a region that would pass 400,000 voxels stops there and is flagged capped', () => {
  const vol = fill(volume({ n: [100, 100, 60], sp: [1, 1, 1] }), 0.5);
  sphere(vol, [0, 0, 0], 60, 3);
  const got = P.measureLesion(vol, [0, 0, 0], { thr: 'fixed', fixed: 2 });
  assert.ok(got.lesion);
  assert.equal(got.lesion.nvox, P.VOXEL_CAP);
  assert.equal(got.lesion.capped, true);
});

test('reference spheres: statistics of the voxels within the radius; none outside the volume', () => {
  const vol = fill(volume(), 2);
  const s = P.sphere(vol, [0, 0, 0], 15);
  assert.ok(s.n > 1000);
  assert.ok(Math.abs(s.mean - 2) < 1e-9 && s.sd < 1e-6 && Math.abs(s.max - 2) < 1e-9);
  const out = P.sphere(vol, [0, 0, 500], 15);
  assert.deepEqual([out.n, out.mean, out.sd, out.max], [0, 0, 0, -Infinity]);
});

test('automatic finding keeps components from 0.3 to 300 ml, hottest first, one lesion per maximum', () => {
  // 10 mm voxels are 1 ml each: a 300-voxel bar is exactly 300 ml, 301 voxels is not.
  const vol = volume({ n: [40, 40, 40], sp: [10, 10, 10] });
  const bar = (j, k, len, v) => { for (let i = 0; i < len; i++) vol.data[(k * 40 + j) * 40 + i] = v; };
  // Rows of 40 voxels stacked in a plane make components of exact sizes.
  const block = (j0, k0, count, v) => { let left = count; for (let j = j0; left > 0; j++) { bar(j, k0, Math.min(40, left), v); left -= 40; } };
  block(0, 2, 300, 5000);
  block(0, 10, 301, 6000);
  block(0, 20, 1, 9000);
  const comps = P.findComponents(vol, 2000);
  assert.deepEqual(comps.map((c) => c.count), [1, 300], 'the 301 ml component is an organ');
  assert.equal(comps[0].value, 9000, 'hottest first');
});

test('automatic lesions: two maxima within 5 mm give one lesion, hand-placed ones are kept', () => {
  const vol = sphere(sphere(fill(volume(), 0.5), [-20, 0, 0], 6, 6), [20, 0, 0], 6, 9);
  const added = P.autoLesions(vol, 2.5, REL, [], null);
  assert.equal(added.length, 2);
  assert.ok(added[0].max > added[1].max);
  const again = P.autoLesions(vol, 2.5, REL, [added[0]], null);
  assert.equal(again.length, 1, 'the kept lesion is not found twice');
  const refused = P.autoLesions(vol, 2.5, REL, [], (l) => l.peak >= 7);
  assert.equal(refused.length, 1);
});

test('a flat-topped lesion clicked by hand and then found is one lesion', () => {
  // A 16 mm sphere with a flat top of 6 over a 12 mm core: the hand click settles on the
  // first hottest voxel near the click, the search on the first of the whole top, 8 mm and
  // more apart.
  const vol = sphere(sphere(fill(volume(), 0.5), [0, 0, 0], 16, 4), [0, 0, 0], 12, 6);
  const hand = P.measureLesion(vol, [0, 0, 12], REL).lesion;
  assert.ok(hand);
  const fresh = P.autoLesions(vol, 2.5, REL, [], null);
  assert.equal(fresh.length, 1);
  assert.ok(Math.hypot(...[0, 1, 2].map((a) => fresh[0].Pmax[a] - hand.Pmax[a])) >= 8, 'the two maxima lie apart');
  assert.deepEqual(P.autoLesions(vol, 2.5, REL, [hand], null), [], 'not found a second time');
  // Another lesion beside it is still found.
  sphere(vol, [0, 28, 0], 6, 7);
  const again = P.autoLesions(vol, 2.5, REL, [hand], null);
  assert.equal(again.length, 1);
  assert.equal(again[0].max, 7);
});

test('Deauville boundaries follow the references; it needs both', () => {
  const liver = { n: 1, mean: 2, sd: 0.2, max: 2.5 };
  const mbp = { n: 1, mean: 1.5 };
  const cases = [[1.5, '2'], [1.51, '3'], [2, '3'], [5, '4'], [5.01, '5']];
  for (const [max, want] of cases) assert.equal(P.deauville(max, liver, mbp), want, String(max));
  assert.equal(P.deauville(9, liver, null), '');
});

test('PERCIST works in SUL: a liver measured in SUVbw is turned into SUL; no height keeps the series unit', () => {
  const liver = { n: 100, mean: 2, sd: 0.3 };
  const bw = P.percist(liver, { mode: 'bw', bw: 0.0002, lbm: 0.00015 });
  assert.equal(bw.unit, 'SUL');
  assert.ok(Math.abs(bw.value - 3.6 * 0.75) < 1e-9);
  assert.ok(Math.abs(bw.current - 3.6) < 1e-9);
  const noHeight = P.percist(liver, { mode: 'bw', bw: 0.0002, lbm: null });
  assert.deepEqual([noHeight.unit, noHeight.sul], ['SUV', false]);
  assert.equal(P.percist(null, {}), null);
  assert.equal(P.percist({ n: 0, mean: 0, sd: 0 }, {}), null, 'an empty sphere is no reference');
});

test('references of another series are not mixed into a lesion\'s scores or the report', () => {
  const state = { thr: '41', fixed: 2.5, lesions: [{ si: 1, name: '<b>node</b>', site: 'left', max: 6, peak: 5, mtv: 2, tlg: 8 }],
    liver: { si: 0, n: 10, mean: 2, sd: 0.2, max: 2.5 }, mbp: { si: 0, n: 10, mean: 1.5 } };
  assert.deepEqual(P.refsOf(state, 1), { liver: null, mbp: null });
  const meta = { label: 'PET', unit: 'SUV', pet: { mode: 'bw', bw: 0.0002, tracer: 'FDG & co', dose: 370e6, weight: 75, delay: 3600 } };
  const out = P.reportTable(meta, state, 1, (v) => String(v).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'));
  assert.ok(!/Deauville/.test(out.html) && !/Liver/.test(out.html));
  assert.ok(out.html.includes('&lt;b&gt;node&lt;/b&gt;'), 'names go in as text');
  assert.ok(out.html.includes('FDG &amp; co'));
  assert.ok(out.html.includes('border:1px solid #999;padding:2px 6px'));
  const lines = out.text.split('\n');
  assert.equal(lines[1], '#\tSite\tSUVmax\tSUVpeak\tMTV (ml)\tTLG');
  assert.equal(lines[2], '1\t<b>node</b>\t6.0\t5.0\t2.0\t8.0');
  const own = P.reportTable(meta, Object.assign({}, state, { liver: Object.assign({}, state.liver, { si: 1 }), mbp: Object.assign({}, state.mbp, { si: 1 }) }), 1, String);
  assert.ok(own.text.split('\n')[1].endsWith('\tDeauville'));
  assert.ok(own.text.split('\n')[2].endsWith('\t5'));
});
