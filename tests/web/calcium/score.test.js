'use strict';
// Calcium scores against the Agatston definition on phantoms built here voxel by voxel: plates
// of known size and HU on slices of known spacing, the weight boundaries, the slice factor,
// the 1 mm² slice rule, the once-only voxels, the reach and voxel cap, the series that cannot
// be scored, the grades and the report table.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const g = loadPage(['js/core.js', 'js/tools.js', 'js/calcium.js']);
const C = g.PexaCalcium;

const AIR = -1000;
const ICPT = -1024;

// An axial CT volume of n voxels with spacing sp, filled with air; slope and intercept as stored.
function ctVolume(n, sp, opts = {}) {
  const slope = opts.slope || 1;
  const icpt = opts.icpt ?? ICPT;
  const data = new Int16Array(n[0] * n[1] * n[2]).fill(Math.round((AIR - icpt) / slope));
  return Object.assign({
    n, sp, data, slope, icpt, ct: true, oriented: true, calibrated: true, thick: sp[2], stack: null,
    dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0],
  }, opts.extra);
}

// Sets voxels [i0, i1) x [j0, j1) x [k0, k1) to hu.
function box(vol, [i0, i1], [j0, j1], [k0, k1], hu) {
  const [nx, ny] = vol.n;
  const stored = Math.round((hu - vol.icpt) / vol.slope);
  for (let k = k0; k < k1; k++) for (let j = j0; j < j1; j++) for (let i = i0; i < i1; i++) vol.data[k * nx * ny + j * nx + i] = stored;
}

const at = (vol, ijk) => g.PexaCore.vox2mm(vol, ijk);

// A 3 x 3 mm plate (1 mm pixels) of the given HU on one slice of the given spacing.
function plate(hu, sliceMm) {
  const vol = ctVolume([16, 16, 5], [1, 1, sliceMm]);
  box(vol, [6, 9], [6, 9], [2, 3], hu);
  return C.lesionAt(vol, at(vol, [7, 7, 2]));
}

test('a plate scores area times the weight of its densest HU, scaled to 3 mm slices', () => {
  // [name, HU, slice spacing, score (null: no calcium)]
  const cases = [
    ['3 x 3 mm at 450 HU on one 3 mm slice', 450, 3, 36],
    ['129 HU is not calcium', 129, 3, null],
    ['130 HU weighs 1', 130, 3, 9],
    ['199 HU weighs 1', 199, 3, 9],
    ['200 HU weighs 2', 200, 3, 18],
    ['299 HU weighs 2', 299, 3, 18],
    ['300 HU weighs 3', 300, 3, 27],
    ['399 HU weighs 3', 399, 3, 27],
    ['400 HU weighs 4', 400, 3, 36],
    ['1.5 mm slices halve the 3 mm score', 450, 1.5, 18],
    ['0.5 mm slices give a sixth', 450, 0.5, 6],
  ];
  for (const [name, hu, sliceMm, want] of cases) {
    const got = plate(hu, sliceMm);
    if (want === null) assert.equal(got, null, name);
    else assert.ok(Math.abs(got.agatston - want) < 1e-9, `${name}: ${got && got.agatston}`);
  }
  const one = plate(450, 3);
  assert.deepEqual([one.slices, one.maxHu, one.volume, one.radius], [1, 450, 27, 2], 'measures of the 3 mm plate');
  assert.deepEqual(one.center, [7, 7, 6]);
});

test('the same plaque scores the same on 3 mm and on two 1.5 mm slices', () => {
  const thin = ctVolume([16, 16, 8], [1, 1, 1.5]);
  box(thin, [6, 9], [6, 9], [3, 5], 450);
  const l = C.lesionAt(thin, at(thin, [7, 7, 3]));
  assert.equal(l.slices, 2);
  assert.ok(Math.abs(l.agatston - 36) < 1e-9);
  assert.ok(Math.abs(l.volume - 27) < 1e-9);
});

test('a slice part under 1 mm² adds nothing to the score but counts in volume, slices and max HU', () => {
  const vol = ctVolume([40, 40, 6], [0.3, 0.3, 3]);
  box(vol, [10, 20], [10, 20], [2, 3], 300); // 100 pixels of 0.09 mm²: 9 mm² at weight 3
  box(vol, [10, 20], [10, 11], [3, 4], 500); // 10 pixels: 0.9 mm², touching the plate below
  const l = C.lesionAt(vol, at(vol, [15, 15, 2]));
  assert.ok(Math.abs(l.agatston - 27) < 1e-9, String(l.agatston));
  assert.equal(l.slices, 2);
  assert.equal(l.maxHu, 500);
  assert.ok(Math.abs(l.volume - 110 * 0.09 * 3) < 1e-9);
});

test('the stored threshold rounds up, so a value just under 130 HU stays out', () => {
  const vol = ctVolume([12, 12, 3], [1, 1, 3], { slope: 2, icpt: ICPT });
  assert.equal(C.storedThreshold(vol), 577); // 577 x 2 - 1024 = 130; 576 gives 128
  const [nx, ny] = vol.n;
  vol.data[1 * nx * ny + 5 * nx + 5] = 576;
  assert.equal(C.lesionAt(vol, at(vol, [5, 5, 1])), null);
  vol.data[1 * nx * ny + 5 * nx + 5] = 577;
  assert.equal(C.lesionAt(vol, at(vol, [5, 5, 1])).maxHu, 130);
});

test('the click may miss by 3 mm: the densest voxel in the box is the seed', () => {
  const vol = ctVolume([30, 30, 5], [1, 1, 3]);
  box(vol, [10, 12], [10, 12], [2, 3], 250);
  box(vol, [12, 13], [10, 11], [2, 3], 600);
  const near = C.findLesion(vol, at(vol, [14, 12, 2]), null);
  assert.equal(near.status, 'new');
  assert.deepEqual(near.lesion.seed, [12, 10, 6], 'the densest voxel, not the one clicked');
  assert.equal(C.findLesion(vol, at(vol, [17, 12, 2]), null).status, 'none', '4 mm away: nothing');
});

test('a voxel counts once: a second click, or a plaque grown on from another artery', () => {
  const vol = ctVolume([60, 12, 3], [1, 1, 3]);
  box(vol, [5, 45], [5, 7], [1, 2], 420); // 40 mm long, longer than one click reaches
  const lesions = [];
  const click = (i, art) => {
    const found = C.findLesion(vol, at(vol, [i, 5, 1]), C.countedVoxels(lesions, 0));
    if (found.status === 'new') lesions.push(Object.assign(found.lesion, { si: 0, art }));
    return found;
  };
  const first = click(6, 'LM');
  assert.equal(first.status, 'new');
  assert.equal(first.lesion.cut, 'reach', 'stopped by the reach: marked as cut off');
  assert.equal(click(8, 'LAD').status, 'counted', 'the same plaque again');
  const far = click(43, 'LAD');
  assert.deepEqual([far.status, far.lesion.cut], ['new', 'reach'], 'the far end, also cut off');
  const middle = click(22, 'LAD');
  assert.equal(middle.status, 'new', 'the part between the two reaches');
  assert.deepEqual([middle.lesion.vox.length, middle.lesion.cut], [8, ''], 'grown up to the counted voxels, not into them');
  const t = C.totals(lesions, 0);
  assert.equal(t.vol, 80 * 3, 'the whole plaque once: 40 x 2 voxels of 3 mm³');
  assert.equal(t.ag, 80 * 4);
  assert.equal(t.n, 3);
  assert.ok(t.LM.ag > 0 && t.LAD.ag > 0 && t.LCx.n === 0 && t.RCA.n === 0);
  assert.equal(click(30, 'RCA').status, 'counted', 'every part is counted now');

  // A whole plaque clicked again stays counted, even with a loose speck of calcium in reach.
  const speck = ctVolume([20, 20, 3], [1, 1, 3]);
  box(speck, [6, 9], [6, 9], [1, 2], 500);
  box(speck, [11, 12], [7, 8], [1, 2], 140);
  const plaque = C.findLesion(speck, at(speck, [7, 7, 1]), null).lesion;
  const counted = C.countedVoxels([Object.assign(plaque, { si: 2 })], 2);
  assert.equal(C.findLesion(speck, at(speck, [8, 7, 1]), counted).status, 'counted');
});

test('the voxel cap stops a huge region and marks it cut off', () => {
  const vol = ctVolume([72, 72, 72], [0.5, 0.5, 0.5]);
  box(vol, [2, 70], [2, 70], [2, 70], 800);
  const found = C.findLesion(vol, at(vol, [36, 36, 36]), null);
  assert.equal(found.lesion.vox.length, C.MAX_VOXELS);
  assert.equal(found.lesion.cut, 'cap');
  const small = ctVolume([16, 16, 5], [1, 1, 3]);
  box(small, [6, 9], [6, 9], [2, 3], 450);
  assert.equal(C.findLesion(small, at(small, [7, 7, 2]), null).lesion.cut, '');
});

test('series that cannot be scored are refused with a sentence', () => {
  const T = C.TEXTS;
  const axial = (extra) => ctVolume([8, 8, 4], [0.7, 0.7, 3], { extra });
  const cases = [
    ['an axial CT', axial(), ''],
    ['MR', axial({ ct: false }), T.NOT_CT],
    ['coronal', axial({ dir: [[1, 0, 0], [0, 0, -1], [0, 1, 0]] }), T.NOT_AXIAL],
    ['sagittal', axial({ dir: [[0, 1, 0], [0, 0, -1], [1, 0, 0]] }), T.NOT_AXIAL],
    ['tilted 20 degrees: still axial', axial({ dir: [[1, 0, 0], [0, 0.94, -0.342], [0, 0.342, 0.94]] }), ''],
    ['unoriented', axial({ oriented: false }), T.NO_SPACING],
    ['no pixel spacing', axial({ calibrated: false }), T.NO_SPACING],
    ['an all-levels stack', axial({ stack: [{}] }), T.NO_SPACING],
    ['one slice without thickness', ctVolume([8, 8, 1], [0.7, 0.7, 1], { extra: { thick: null } }), T.NO_SPACING],
    ['one slice with its thickness', ctVolume([8, 8, 1], [0.7, 0.7, 3], { extra: { thick: 3 } }), ''],
  ];
  for (const [name, vol, want] of cases) assert.equal(C.refusal(vol), want, name);
});

test('CAC-DRS grades at their boundaries; any calcium at all is at least A1', () => {
  const cases = [[0, 'CAC-DRS 0 (no calcium)'], [0.4, 'CAC-DRS A1 (mild)'], [99.9, 'CAC-DRS A1 (mild)'],
    [100, 'CAC-DRS A2 (moderate)'], [299.9, 'CAC-DRS A2 (moderate)'], [300, 'CAC-DRS A3 (severe)'], [1500, 'CAC-DRS A3 (severe)']];
  for (const [score, want] of cases) assert.equal(C.drs(score), want, String(score));
  assert.equal(C.weight(129.9), 0);
});

test('totals are per scored series: a second reconstruction does not add its plaques twice', () => {
  const l = (si, art, agatston, volume) => ({ si, art, agatston, volume });
  const lesions = [l(0, 'LAD', 40, 30), l(0, 'RCA', 12.5, 10), l(3, 'LAD', 41, 31)];
  const t = C.totals(lesions, 0);
  assert.deepEqual([t.ag, t.vol, t.n, t.LAD.ag, t.RCA.n, t.LM.n], [52.5, 40, 2, 40, 1, 0]);
  assert.equal(C.totals(lesions, 3).ag, 41);
  assert.equal(C.scoredSeries(lesions, 0), 0, 'the active series when it has calcifications');
  assert.equal(C.scoredSeries(lesions, 5), 3, 'else the series scored last');
  assert.equal(C.scoredSeries([], 5), 5);
});

test('the report table: title, four arteries and the total to 1 decimal, then the grade', () => {
  const t = C.totals([{ si: 0, art: 'LAD', agatston: 36, volume: 27 }, { si: 0, art: 'RCA', agatston: 0.25, volume: 2.7 }], 0);
  const { html, text } = C.reportTable(t, g.PexaTools.esc);
  const cell = 'style="border:1px solid #999;padding:2px 6px"';
  assert.equal(text, [
    'Coronary artery calcium score (Agatston)',
    'Artery\tAgatston\tVolume (mm³)',
    'LM\t0.0\t0.0', 'LAD\t36.0\t27.0', 'LCx\t0.0\t0.0', 'RCA\t0.3\t2.7', 'Total\t36.3\t29.7',
    'CAC-DRS A1 (mild).',
  ].join('\n'));
  assert.ok(html.startsWith('<p><b>Coronary artery calcium score (Agatston)</b></p><table style="border-collapse:collapse">'));
  assert.ok(html.includes(`<th ${cell}><b>Volume (mm³)</b></th>`));
  assert.ok(html.includes(`<tr><td ${cell}>Total</td><td ${cell}>36.3</td><td ${cell}>29.7</td></tr>`));
  assert.equal((html.match(/<td /g) || []).length, 15);
  assert.ok(html.endsWith('</table><p>CAC-DRS A1 (mild).</p>'));
  assert.match(C.reportTable(C.totals([], 0), String).text, /Total\t0\.0\t0\.0\nCAC-DRS 0 \(no calcium\)\.$/);
});
