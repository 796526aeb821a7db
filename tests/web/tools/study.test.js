'use strict';
// Study type and series orientation over series descriptions as real scanners and RIS
// systems write them, plus the cine, magnifier and key-image arithmetic.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const T = loadPage(['js/tools.js']).PexaTools;

const AX = [[1, 0, 0], [0, 1, 0], [0, 0, 1]];
const series = (modality, label) => ({ modality, label, oriented: true, dir: AX, dims: [256, 256, 30] });

// [study type, modality, study description, body part, series labels]
const STUDIES = [
  ['mr_brain', 'MR', 'MRI BRAIN WITHOUT CONTRAST', 'HEAD', ['Ax T2 FSE', 'Ax T2 FLAIR', 'Ax DWI b1000', 'ADC', 'Sag T1 FLAIR']],
  ['mr_brain', 'MR', 'MR Head w/o', '', ['t2_tse_tra_512', 't2_tirm_tra_dark-fluid', 'ep2d_diff_3scan_trace_p2_TRACEW', 'ep2d_diff_3scan_trace_p2_ADC']],
  ['mr_brain', 'MR', 'MRI PITUITARY DYNAMIC', '', ['COR T1 DYN', 'SAG T1']],
  ['mr_spine', 'MR', 'MRI LUMBAR SPINE', 'LSPINE', ['SAG T2', 'SAG T1', 'SAG STIR', 'AX T2 (1)', 'AX T2 (2)']],
  ['mr_spine', 'MR', 'WHOLE SPINE SCREENING', '', ['SAG T2 UPPER', 'SAG T2 LOWER']],
  ['mr_spine', 'MR', 'MR C-SPINE', 'CSPINE', ['t2_tse_sag_384', 't2_me2d_tra']],
  ['mr_spine', 'MR', 'MRI LS', '', ['T2 SAG']],
  ['mr_msk', 'MR', 'MR KNEE RIGHT', 'KNEE', ['PD FS SAG', 'PD FS COR', 'T1 COR', 'PD FS AX']],
  ['mr_msk', 'MR', 'MRI SHOULDER LT', 'SHOULDER', ['PD FS OBL COR', 'T1 OBL SAG']],
  ['mr_msk', 'MR', 'MR RT HIP', '', ['STIR COR', 'PD AX']],
  ['mr_abd', 'MR', 'MRCP', 'ABDOMEN', ['HASTE COR', 'T2 HASTE AX', '3D MRCP']],
  ['mr_abd', 'MR', 'MRI LIVER', '', ['T1 VIBE DIXON IN', 'T1 VIBE DIXON OPP', 'T2 HASTE TRA']],
  ['mr_pelvis', 'MR', 'MRI PROSTATE MULTIPARAMETRIC', 'PROSTATE', ['T2 TSE AX', 'T2 TSE SAG', 'DWI b1400']],
  ['mr_pelvis', 'MR', 'MRI PERIANAL FISTULA', '', ['T2 AX', 'STIR COR']],
  ['mra', 'MR', 'MRA BRAIN', 'HEAD', ['3D TOF', 'MIP']],
  ['mra', 'MR', 'MR Venogram', '', ['2D TOF VENOUS']],
  ['mr_generic', 'MR', 'MRI', '', ['T1', 'T2']],
  ['ctpa', 'CT', 'CT ANGIO PULMONARY', '', ['Axial 1.0']],
  ['ctpa', 'CT', 'CTA PE PROTOCOL', 'CHEST', ['CTA 1.25mm']],
  ['ctpa', 'CT', 'CT PULMONARY ANGIOGRAM', '', ['Lung 1.25']],
  ['cta', 'CT', 'CTA AORTA', '', ['Arterial 0.625']],
  ['cta', 'CT', 'PERIPHERAL RUN OFF', '', ['RUNOFF 1mm']],
  ['cta', 'CT', 'CT HEAD AND NECK ANGIO', 'HEAD', ['CTA 0.625']],
  ['ct_kub', 'CT', 'CT KUB', 'ABDOMEN', ['KUB 3mm']],
  ['ct_kub', 'CT', 'CT UROGRAM', '', ['Delayed 1.25']],
  ['ct_temporal', 'CT', 'CT TEMPORAL BONES', '', ['Bone 0.6 Ax']],
  ['ct_temporal', 'CT', 'CT IAC', '', ['Ax 0.5']],
  ['ct_pns', 'CT', 'CT PNS', '', ['Bone Cor 2mm']],
  ['ct_pns', 'CT', 'CT ORBITS', '', ['Soft 2mm']],
  ['ct_brain', 'CT', 'CT HEAD PLAIN', 'HEAD', ['Head 5mm', 'Bone 1.25']],
  ['ct_brain', 'CT', '', 'HEAD', ['5mm']],
  ['ct_chest', 'CT', 'HRCT CHEST', 'CHEST', ['Lung 1mm', 'Expiration']],
  ['ct_chest', 'CT', 'CT THORAX WITH CONTRAST', '', ['Mediastinum 3mm']],
  ['ct_chest', 'CT', 'CT CHEST ABDOMEN PELVIS', '', ['Body 5mm']],
  ['ct_spine', 'CT', 'CT LS SPINE', 'LSPINE', ['Bone 1mm', 'Soft 2mm']],
  ['ct_spine', 'CT', 'CT CERVICAL', '', ['Bone Sag']],
  ['ct_abd', 'CT', '', 'ABDOMEN', ['Portal venous 5mm']],
  ['ct_abd', 'CT', 'CT TRIPLE PHASE LIVER', '', ['Arterial', 'Portal', 'Delayed']],
  ['ct_abd', 'CT', 'CT ABDOMEN PELVIS', '', ['Body 5.0 CE']],
  ['ct_generic', 'CT', 'CT', '', ['Body 5mm']],
  ['ct_generic', 'CT', 'CT CLEAR CELL', '', ['PE_STUDY']],
  ['generic', 'CR', 'CHEST PA', 'CHEST', ['PA']],
  ['generic', 'US', 'US ABDOMEN', 'ABDOMEN', ['Cine']],
];

test('the study type follows the first matching rule over description, body part and series labels', () => {
  for (const [want, modality, desc, part, labels] of STUDIES) {
    const meta = { series: labels.map((l) => series(modality, l)) };
    assert.equal(T.studyTypeOf(meta, { studyDesc: desc, bodyPart: part }), want, desc + ' / ' + labels.join(', '));
  }
});

test('a PET series makes a PET/CT whatever else the case holds; no case is generic; the modality is the first CT or MR', () => {
  const petCt = { series: [series('CT', 'CT HEAD'), series('PT', 'PET WB AC')] };
  assert.equal(T.studyTypeOf(petCt, { studyDesc: 'MRI BRAIN' }), 'pet_ct');
  assert.equal(T.studyTypeOf(null, null), 'generic');
  const scoutFirst = { series: [series('SR', 'Dose report'), series('CT', 'Head 5mm')] };
  assert.equal(T.studyTypeOf(scoutFirst, { studyDesc: '' }), 'ct_brain');
});

test('every study type has its display name; an unknown key names itself', () => {
  assert.equal(Object.keys(T.STUDY_TYPES).length, 19);
  assert.equal(T.studyTypeName('ct_kub'), 'NCCT KUB');
  assert.equal(T.studyTypeName('generic'), 'Other / X-ray');
  assert.equal(T.studyTypeName('xyz'), 'xyz');
});

test('series orientation comes from the slice normal, a stack\'s middle image, or nothing', () => {
  const dirOf = (N) => [[1, 0, 0], [0, 1, 0], N];
  const cases = [
    ['axial', { oriented: true, dir: dirOf([0, 0, 1]) }, 'AX'],
    ['coronal, tilted', { oriented: true, dir: dirOf([0, -0.98, 0.2]) }, 'COR'],
    ['sagittal', { oriented: true, dir: dirOf([-1, 0.1, 0.1]) }, 'SAG'],
    ['x equal to z counts as axial', { oriented: true, dir: dirOf([0.7071, 0, 0.7071]) }, 'AX'],
    ['not oriented', { oriented: false, dir: dirOf([0, 0, 1]) }, 'IMG'],
    ['a stack by its middle image', { oriented: false, dir: AX, stack: [{ N: [0, 0, 1] }, { N: [1, 0, 0] }, { N: [0, 0, 1] }] }, 'SAG'],
  ];
  for (const [name, s, want] of cases) assert.equal(T.seriesOri(s), want, name);
});

test('cine takes the frame time\'s rate within 1 to 40 and turns or wraps at the ends', () => {
  assert.equal(T.fpsOfFrameTime(33.3), 30);
  assert.equal(T.fpsOfFrameTime(10), 40);
  assert.equal(T.fpsOfFrameTime(5000), 1);
  assert.equal(T.fpsOfFrameTime(0), null);
  assert.equal(T.fpsOfFrameTime(null), null);
  assert.deepEqual(T.nextFrame(9, 10, 1, true), { idx: 8, dir: -1 }, 'back and forth: the last is followed by the one before');
  assert.deepEqual(T.nextFrame(9, 10, 1, false), { idx: 0, dir: 1 }, 'loop: the last is followed by 0');
  assert.deepEqual(T.nextFrame(0, 10, -1, false), { idx: 9, dir: -1 });
  assert.deepEqual(T.nextFrame(0, 10, -1, true), { idx: 1, dir: 1 });
  assert.deepEqual(T.nextFrame(4, 10, 1, false), { idx: 5, dir: 1 });
});

test('the magnifier ring and its power', () => {
  assert.deepEqual(T.magRadii(1200, 900, 8), { R: 110, r: 13.75 });
  assert.deepEqual(T.magRadii(300, 200, 2), { R: 50, r: 25 });
  assert.equal(T.wheelPower(2.5, -100), 2.9);
  assert.equal(T.wheelPower(2.5, 100), 2.2);
  assert.equal(T.wheelPower(7.9, -1), 8);
  assert.equal(T.wheelPower(1.6, 1), 1.5);
});

test('key images are the same when series, slice and plane agree', () => {
  const key = (si, idx, N) => ({ si, idx, plane: { N } });
  assert.ok(T.sameKey(key(1, 4, [0, 0, 1]), key(1, 4, [0, 0, -1])), 'a flipped normal is the same plane');
  assert.ok(!T.sameKey(key(1, 4, [0, 0, 1]), key(1, 4, [0, 1, 0])), 'the same number in another plane is another key');
  assert.ok(!T.sameKey(key(1, 4, [0, 0, 1]), key(2, 4, [0, 0, 1])));
  assert.ok(!T.sameKey(key(1, 4, [0, 0, 1]), key(1, 5, [0, 0, 1])));
});

test('the key-image toast says where the pictures went', () => {
  assert.equal(T.deliveryText(3, 3, false), '3 key images added to the report');
  assert.equal(T.deliveryText(1, 1, false), '1 key image added to the report');
  assert.equal(T.deliveryText(1, 0, true), 'Key image copied — paste it into your report');
  assert.match(T.deliveryText(4, 0, true), /only the first of 4 key images was copied/);
  assert.match(T.deliveryText(4, 2, true), /^2 key images added to the report; .*next one was copied/);
  assert.equal(T.deliveryText(2, 0, false), null);
});

test('stored settings of the wrong JSON type count as nothing', () => {
  const store = (text) => ({ getItem: () => text });
  assert.deepEqual(T.storedObject(store('{"misc":1}'), 'k'), { misc: 1 });
  for (const text of ['null', '[1,2]', '5', '"x"', 'true', '{broken', '']) assert.equal(T.storedObject(store(text), 'k'), null, text);
  assert.equal(T.storedObject({ getItem() { throw new Error('denied'); } }, 'k'), null);
  assert.deepEqual([...T.readPins(store('{"misc":1,"nav":1,"wl":true}'))], ['misc'], 'only pinnable groups pinned with 1');
  assert.deepEqual([...T.readPins(store('[\"misc\"]'))], []);
});

test('HTML escaping covers the five characters and empty values', () => {
  assert.equal(T.esc('<b a="1">Tom & Jerry\'s</b>'), '&lt;b a=&quot;1&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;');
  assert.equal(T.esc(null), '');
  assert.equal(T.esc(undefined), '');
  assert.equal(T.esc(0), '0');
});
