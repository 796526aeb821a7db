'use strict';
// Which series each window of a hanging protocol gets, over series lists as real studies
// name them, and how the stored configuration is read.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const g = loadPage(['js/tools.js', 'js/hanging.js']);
const H = g.PexaHanging;
const T = g.PexaTools;

const NORMALS = { AX: [0, 0, 1], COR: [0, 1, 0], SAG: [1, 0, 0] };
// A SeriesMeta stand-in: label, orientation, slices, thickness; modality MR unless given.
function s(label, ori, slices = 20, thickness = 5, extra = {}) {
  return Object.assign({
    label, modality: 'MR', oriented: ori !== 'IMG', dims: [256, 256, slices], spacing: [1, 1, thickness], thickness,
    dir: [[1, 0, 0], [0, 1, 0], NORMALS[ori] || [0, 0, 1]], rgb: false, stack: null,
  }, extra);
}
const ct = (label, slices, thickness, extra) => s(label, 'AX', slices, thickness, Object.assign({ modality: 'CT' }, extra));

// Labels of the picks and the grid, for a layout over a series list.
function hangOf(layout, list) {
  const picks = H.pickPanes(H.candidates(list, T.seriesOri), layout.panes);
  return { picks: picks.map((si) => (si == null ? null : list[si].label)), grid: H.gridFor(layout.lay, picks) };
}

// [name, study type, series, picked labels, grid]
const CASES = [
  ['MRI spine: SAG T2 beside the all-levels stack', 'mr_spine', [
    s('SAG T2', 'SAG', 15), s('SAG STIR', 'SAG', 15), s('SAG T1', 'SAG', 15),
    s('AX T2 · all levels', 'IMG', 25, 4, { oriented: false, stack: [{ N: [0, 0.2, 0.98] }, { N: [0, 0.1, 0.99] }, { N: [0, -0.1, 0.99] }] }),
    s('AX T2 (1)', 'AX', 5), s('AX T2 (2)', 'AX', 5), s('AX T2 (3)', 'AX', 5), s('AX T2 (4)', 'AX', 5), s('AX T2 (5)', 'AX', 5),
  ], ['SAG T2', 'AX T2 · all levels'], [1, 2]],
  ['MRI spine of Siemens names', 'mr_spine', [s('t2_tse_sag_384', 'SAG'), s('t1_tse_sag', 'SAG'), s('t2_tse_tra', 'AX')],
    ['t2_tse_sag_384', 't2_tse_tra'], [1, 2]],
  ['MRI brain: T2, FLAIR, DWI, ADC', 'mr_brain', [
    s('Ax T2* GRE', 'AX'), s('Sag T1', 'SAG'), s('Ax T2 FLAIR', 'AX'), s('Ax T2 FSE', 'AX'), s('Ax DWI b1000', 'AX'), s('Ax ADC', 'AX'),
  ], ['Ax T2 FSE', 'Ax T2 FLAIR', 'Ax DWI b1000', 'Ax ADC'], [2, 2]],
  ['MRI brain without ADC: three filled, still 2 x 2', 'mr_brain', [
    s('AX T2 TSE', 'AX'), s('AX FLAIR', 'AX'), s('ep2d_diff_TRACEW', 'AX'),
  ], ['AX T2 TSE', 'AX FLAIR', 'ep2d_diff_TRACEW', null], [2, 2]],
  ['MRI brain with b 1000 written apart', 'mr_brain', [s('T2 AX', 'AX'), s('DIFFUSION B 1000', 'AX'), s('DIFFUSION ADC', 'AX')],
    ['T2 AX', null, 'DIFFUSION B 1000', 'DIFFUSION ADC'], [2, 2]],
  ['MRI knee: sagittal, coronal, axial', 'mr_msk', [s('PD FS AX', 'AX'), s('PD FS COR', 'COR'), s('T1 COR', 'COR'), s('PD FS SAG', 'SAG')],
    ['PD FS SAG', 'PD FS COR', 'PD FS AX'], [1, 3]],
  ['MRI pelvis with no coronal: 1 x 2', 'mr_pelvis', [s('T2 TSE SAG', 'SAG'), s('T2 TSE AX', 'AX')],
    ['T2 TSE SAG', 'T2 TSE AX', null], [1, 2]],
  ['MRCP', 'mr_abd', [s('HASTE COR', 'COR'), s('T2 HASTE AX', 'AX'), s('T1 VIBE DIXON IN', 'AX'), s('3D MRCP', 'COR', 80, 1)],
    ['T2 HASTE AX', 'T1 VIBE DIXON IN', 'HASTE COR'], [1, 3]],
  ['CT chest with one axial series: both windows show it', 'ct_chest', [ct('Lung 1.25', 240, 1.25)],
    ['Lung 1.25', 'Lung 1.25'], [1, 2]],
  ['CT spine: the thinnest axial series, a scout left out', 'ct_spine', [
    ct('Scout', 1, 1), ct('Bone 3mm', 60, 3), ct('Bone 0.625', 300, 0.625), ct('Soft 2mm', 90, null),
  ], ['Bone 0.625', 'Bone 0.625'], [1, 2]],
  ['CTPA with colour series left out', 'ctpa', [ct('Dose map', 40, 1, { rgb: true }), ct('CTPA 1mm', 300, 1)],
    ['CTPA 1mm', 'CTPA 1mm'], [1, 2]],
  ['an MR brain layout on a single-series case does not fit', 'mr_brain', [s('Ax T2', 'AX')],
    ['Ax T2', null, null, null], null],
  ['a CT chest layout on an MR only case does not fit', 'ct_chest', [s('Ax T2', 'AX')], [null, null], null],
];

test('hanging protocols choose series as the built-in layouts say', () => {
  for (const [name, type, list, picks, grid] of CASES) {
    assert.deepEqual(hangOf(H.BUILT_IN[type], list), { picks, grid }, name);
  }
  assert.equal(H.BUILT_IN.generic, undefined, 'other study types have no built-in layout');
});

test('a saved layout falls back to series of the same modality and orientation when its labels are missing', () => {
  const saved = { lay: [1, 2], panes: [
    { label: 'SAG T2 FRFSE', mod: 'MR', ori: 'SAG', plane: 'Sagittal', ww: 900, wc: 450, inv: false },
    { label: 'AX T2 FRFSE', mod: 'MR', ori: 'AX', plane: null, ww: 0, wc: 0, inv: true },
  ] };
  const panes = H.savedPanes(saved);
  assert.deepEqual(panes[1].win, [0, 0], 'a saved width of 0 leaves the window as the series gives it');
  const list = [s('t2_tse_tra', 'AX'), s('t1_tse_sag', 'SAG'), s('SAG T2 FRFSE', 'SAG')];
  assert.deepEqual(hangOf({ lay: saved.lay, panes }, list), { picks: ['SAG T2 FRFSE', 't2_tse_tra'], grid: [1, 2] });

  const twice = { lay: [1, 2], panes: [{ label: 'Lung 1.25', mod: 'CT', ori: 'AX', ww: 1500, wc: -600 }, { label: 'Lung 1.25', mod: 'CT', ori: 'AX', ww: 350, wc: 50, same: 0 }] };
  const cts = [ct('Body 5mm', 60, 5), ct('Lung 1.25', 240, 1.25)];
  assert.deepEqual(hangOf({ lay: twice.lay, panes: H.savedPanes(twice) }, cts), { picks: ['Lung 1.25', 'Lung 1.25'], grid: [1, 2] },
    'one series saved in two windows comes back in both');
});

test('opened with its prior, only the current study is hung; a study of none that fits keeps the whole case', () => {
  const list = [ct('Chest 2021', 120, 1, { study: 'S2021' }), ct('Chest 2024', 120, 1, { study: 'S2024' })];
  const labels = (study) => H.pickPanes(H.candidates(list, T.seriesOri, study), H.BUILT_IN.ct_chest.panes).map((si) => list[si].label);
  assert.deepEqual(labels('S2024'), ['Chest 2024', 'Chest 2024']);
  assert.deepEqual(labels('S2021'), ['Chest 2021', 'Chest 2021']);
  assert.deepEqual(labels('S-colour-only'), ['Chest 2021', 'Chest 2021']);
});

test('the stored configuration is merged over the defaults, ignoring values of the wrong type', () => {
  const store = (text) => ({ getItem: () => text });
  const good = { lay: [1, 2], panes: [{ label: 'A' }] };
  const cases = [
    ['nothing stored', null, { auto: true, mine: {} }],
    ['null', 'null', { auto: true, mine: {} }],
    ['an array', '[1,2]', { auto: true, mine: {} }],
    ['a number', '42', { auto: true, mine: {} }],
    ['broken JSON', '{"auto":', { auto: true, mine: {} }],
    ['auto off', '{"auto":false}', { auto: false, mine: {} }],
    ['auto of the wrong type', '{"auto":"no","mine":[]}', { auto: true, mine: {} }],
    ['a saved layout, and a broken one left out', JSON.stringify({ mine: { mr_brain: good, ct_chest: { lay: 'x' }, mra: null } }),
      { auto: true, mine: { mr_brain: good } }],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(H.readConfig(store(text)), want, name);
});
