'use strict';
// Smart film plans for cases with series named as scanners name them: which series each
// step takes, which steps stay off, the notes, and the sampling of slices.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const g = loadPage(['js/tools.js', 'js/filmer.js']);
const F = g.PexaFilm;
const ori = g.PexaTools.seriesOri;

const DIRS = {
  AX: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
  SAG: [[0, 1, 0], [0, 0, -1], [1, 0, 0]],
  COR: [[1, 0, 0], [0, 0, -1], [0, 1, 0]],
};
// [label, modality, orientation, slices, thickness (null: none), spacing, extra]
function caseOf(rows) {
  return {
    series: rows.map(([label, modality, o, n, thickness, spacing, extra], i) => Object.assign({
      label, modality, number: i + 1, dims: [64, 64, n], thickness, spacing: [0.5, 0.5, spacing || 0],
      oriented: o !== 'IMG', dir: DIRS[o] || DIRS.AX, stack: null, rgb: false, pet: null,
    }, extra)),
  };
}
const plan = (type, meta) => F.planFilm(F.PROTOCOLS[type], meta, ori)
  .map((r) => [r.item.label, r.si >= 0 ? meta.series[r.si].label : null, r.on, r.n, r.note]);

const CASES = [
  ['MRI brain of a 1.5 T scanner', 'mr_brain', [
    ['AX T2 FSE', 'MR', 'AX', 24, 5], ['AX T2 FLAIR', 'MR', 'AX', 24, 5], ['Ax T1 SE', 'MR', 'AX', 24, 5],
    ['DWI b1000 TRACE', 'MR', 'AX', 24, 5], ['ADC (10^-6 mm²/s)', 'MR', 'AX', 24, 5], ['AX SWI', 'MR', 'AX', 60, 2],
    ['SAG T1 MPRAGE', 'MR', 'SAG', 15, 1], ['COR T2 TSE', 'MR', 'COR', 20, 4], ['AX T1 POST GD', 'MR', 'AX', 24, 5],
  ], [
    ['Axial T2', 'AX T2 FSE', true, 24, ''], ['Axial FLAIR', 'AX T2 FLAIR', true, 24, ''], ['Axial T1', 'Ax T1 SE', true, 24, ''],
    ['DWI', 'DWI b1000 TRACE', true, 24, ''], ['ADC map', 'ADC (10^-6 mm²/s)', true, 24, ''], ['GRE / SWI', 'AX SWI', true, 24, ''],
    ['Sagittal', 'SAG T1 MPRAGE', true, 9, ''], ['Coronal', 'COR T2 TSE', true, 16, ''], ['Post-contrast', 'AX T1 POST GD', true, 24, ''],
  ]],
  ['CT spine whose thinnest long series has 3 mm slices', 'ct_spine', [
    ['Bone 3.0 Axial', 'CT', 'AX', 120, 3], ['Scout', 'CT', 'IMG', 1, null],
  ], [
    ['Sagittal · bone window', 'Bone 3.0 Axial', true, 9, 'slices 3.0 mm: reformats will look blocky'],
    ['Sagittal · soft tissue', 'Bone 3.0 Axial', true, 5, 'slices 3.0 mm: reformats will look blocky'],
    ['Axial · bone window', 'Bone 3.0 Axial', true, 24, ''],
    ['Coronal · bone window', 'Bone 3.0 Axial', false, 6, 'slices 3.0 mm: reformats will look blocky'],
    ['Other series', 'Scout', false, 1, ''],
  ]],
  ['PET-only study: the CT steps are not in it', 'pet_ct', [
    ['PET WB AC', 'PT', 'AX', 300, 3.27, 3.27, { pet: { bw: 0.004 } }], ['PET WB NAC', 'PT', 'AX', 300, 3.27, 3.27],
  ], [
    ['PET MIP (front and side)', 'PET WB AC', true, 2, ''], ['Fused PET/CT · axial', null, false, 30, ''],
    ['PET · axial', 'PET WB AC', true, 30, ''], ['CT · axial', null, false, 30, ''], ['PET · coronal', 'PET WB AC', false, 9, ''],
    ['Other series', 'PET WB NAC', false, 16, ''],
  ]],
  ['X-rays: every series filmed as another series', 'generic', [
    ['CHEST PA', 'CR', 'IMG', 1, null], ['CHEST LAT', 'CR', 'IMG', 1, null], ['Cine loop', 'XA', 'IMG', 40, null],
  ], [
    ['Other series', 'CHEST PA', true, 1, ''], ['Other series', 'CHEST LAT', true, 1, ''], ['Other series', 'Cine loop', true, 16, ''],
  ]],
  ['CT head without thickness: measured by its spacing, not ranked as 0 mm', 'ct_brain', [
    ['Head 0.625', 'CT', 'AX', 200, 0.625, 0.625], ['Head no thickness', 'CT', 'AX', 40, null, 5],
  ], [
    ['Axial · brain window', 'Head no thickness', true, 30, ''], ['Axial · bone window', 'Head no thickness', true, 16, ''],
    ['Axial · subdural window', 'Head no thickness', false, 16, ''], ['Coronal reformat · brain', 'Head 0.625', false, 9, ''],
  ]],
];

for (const [name, type, series, want] of CASES) {
  test('plan: ' + name, () => assert.deepEqual(plan(type, caseOf(series)), want));
}

// A case opened with a prior, or with another patient's study: the film is made of the
// study read now (the latest, the case's study) and of its patient only; another study's
// series are not offered (they stay addable by hand from the viewer).
test('plan: only the current study of the case\'s patient is filmed, whatever comes first', () => {
  const NOW = '2.25.2024';
  const PRIOR = '2.25.2021';
  const other = { otherPatient: { name: 'Baker Bob', id: 'BBB-222' } };
  // [case, protocol, series (the prior's or other patient's first, and the better match), want]
  const CASES = [
    ['a prior CT opened with the current one', 'ct_chest', [
      ['Prior chest 5mm', 'CT', 'AX', 80, 5, 5, { study: PRIOR }], ['Chest 5mm', 'CT', 'AX', 60, 5, 5, { study: NOW }],
      ['Prior thin', 'CT', 'AX', 300, 1, 1, { study: PRIOR }],
    ], [
      ['Axial · lung window', 'Chest 5mm', true, 30, ''], ['Axial · mediastinal window', 'Chest 5mm', true, 30, ''],
      ['Coronal · lung window', 'Chest 5mm', false, 8, 'slices 5.0 mm: reformats will look blocky'],
    ]],
    ['X-rays of two studies: the generic protocol films the current one only', 'generic', [
      ['CHEST PA 2021', 'CR', 'IMG', 1, null, 0, { study: PRIOR }], ['CHEST PA', 'CR', 'IMG', 1, null, 0, { study: NOW }],
      ['CHEST LAT', 'CR', 'IMG', 1, null, 0, { study: NOW }],
    ], [['Other series', 'CHEST PA', true, 1, ''], ['Other series', 'CHEST LAT', true, 1, '']]],
    ['two patients: the other patient\'s series is never taken nor listed', 'generic', [
      ['Baker chest', 'CT', 'AX', 8, 5, 5, Object.assign({ study: PRIOR }, other)], ['Able head', 'CT', 'AX', 8, 5, 5, { study: NOW }],
    ], [['Other series', 'Able head', true, 8, '']]],
    ['another patient filed under the current study (an anonymised mix) is still left out', 'ct_generic', [
      ['Baker chest', 'CT', 'AX', 80, 5, 5, Object.assign({ study: NOW }, other)], ['Able head', 'CT', 'AX', 8, 5, 5, { study: NOW }],
    ], [['Axial', 'Able head', true, 30, ''], ['Coronal reformat', null, false, 9, '']]],
    ['PET/CT: the fused step\'s PET is the current study\'s', 'pet_ct', [
      ['PET 2021', 'PT', 'AX', 300, 3, 3, { study: PRIOR, pet: { bw: 0.004 } }], ['PET', 'PT', 'AX', 200, 3, 3, { study: NOW }],
      ['CT', 'CT', 'AX', 200, 5, 5, { study: NOW }],
    ], [
      ['PET MIP (front and side)', 'PET', true, 2, ''], ['Fused PET/CT · axial', 'CT', true, 30, ''], ['PET · axial', 'PET', true, 30, ''],
      ['CT · axial', 'CT', false, 30, ''], ['PET · coronal', 'PET', false, 9, ''],
    ]],
  ];
  for (const [name, type, series, want] of CASES) {
    const meta = Object.assign(caseOf(series), { study: { uid: NOW, date: '20240610' } });
    assert.deepEqual(plan(type, meta), want, name);
  }
});

test('every study type has a protocol', () => {
  assert.deepEqual(Object.keys(F.PROTOCOLS).sort(), Object.keys(g.PexaTools.STUDY_TYPES).sort());
});

test('sampling: all slices when asked for more, centred runs, spacing kept', () => {
  assert.deepEqual(F.sampleIdx(20, 24, false), Array.from({ length: 20 }, (_, i) => i));
  assert.deepEqual(F.sampleIdx(15, 9, true), [3, 4, 5, 6, 7, 8, 9, 10, 11]);
  assert.deepEqual(F.sampleIdx(10, 1, false), [0]);
  assert.deepEqual(F.sampleIdx(11, 3, false), [0, 5, 10]);
  // 0.625 mm slices with 5 mm space: every 8th slice, all 20 of them for 30 boxes.
  const thin = F.serIndices(160, 0.625, { space: 5 }, 30);
  assert.equal(thin.length, 20);
  assert.deepEqual(thin.slice(0, 3), [0, 8, 16]);
  // No thickness and no spacing: 5 mm, so a spacing of 5 keeps every slice (never an infinite step).
  const none = { thickness: null, spacing: [1, 1, 0] };
  assert.equal(F.thicknessOf(none), 5);
  assert.deepEqual(F.serIndices(12, F.thicknessOf(none), { space: 5 }, 30).length, 12);
});

test('the dialog texts: spacing or a dash for a missing thickness, windows and slabs', () => {
  assert.equal(F.seriesText({ label: 'Head', dims: [1, 1, 40], thickness: null, spacing: [1, 1, 5] }), 'Head · 40 img · 5.0 mm');
  assert.equal(F.seriesText({ label: 'Loop', dims: [1, 1, 40], thickness: null, spacing: [1, 1, 0] }), 'Loop · 40 img · —');
  assert.equal(F.seriesText(null), 'not in this study');
  assert.equal(F.windowText(F.PROTOCOLS.cta.items[0]), 'Angio 700/200 · 30 mm MIP');
  assert.equal(F.windowText(F.PROTOCOLS.ct_abd.items[1]), 'Abdomen 400/50 · 5 mm slab');
  assert.equal(F.windowText(F.PROTOCOLS.pet_ct.items[0]), 'MIP');
  assert.equal(F.windowText(F.PROTOCOLS.mr_brain.items[0]), 'As scanned');
});
