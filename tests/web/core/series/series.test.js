'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../../lib/page');
const { imageHeader, caseItem } = require('../header-record');

const core = loadPage(['js/core/base/vec3.js', 'js/core/series/suv.js', 'js/core/series/plan.js', 'js/core/series/series.js']).PexaCore;
const { groupSeries, Mt3, collectGroups } = core;

const quiet = (fn) => {
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a);
  try { return [fn(), warnings]; } finally { console.warn = warn; }
};

// A block of `n` parallel images tilted `deg` degrees about the patient's left-right axis,
// its first image centred at height `z`, the next ones 3 mm apart along its normal.
function block({ uid = '1.2.3.1', deg = 0, z = 0, n = 4, inst0 = 1, ...over } = {}) {
  const r = deg * Math.PI / 180;
  const iop = [1, 0, 0, 0, Math.cos(r), Math.sin(r)];
  const N = [0, -Math.sin(r), Math.cos(r)];
  const half = 31.5 * 0.5; // centre of a 64 x 64 image at 0.5 mm
  return Array.from({ length: n }, (_, k) => imageHeader({
    seriesUID: uid, iop,
    ipp: [-half, -half * Math.cos(r) + k * 3 * N[1], z - half * Math.sin(r) + k * 3 * N[2]],
    instNum: inst0 + k, ...over,
  }));
}

const items = (headers) => headers.map((T) => caseItem(T));
const labels = (plans) => plans.map((p) => p.meta.label);

test('one orientation and matrix make one series', () => {
  const plans = groupSeries(items(block({ n: 5, seriesDesc: 'Head' })));
  assert.deepEqual(labels(plans), ['Head']);
  assert.equal(plans[0].meta.dims[2], 5);
});

test('two angled blocks of one series become two parts and an all-levels stack before them', () => {
  const headers = [...block({ deg: 10, z: 40, n: 3, seriesDesc: 'T2 ax' }), ...block({ deg: -8, z: 0, n: 4, inst0: 4, seriesDesc: 'T2 ax' })];
  const plans = groupSeries(items(headers));
  // The larger block sorts first and so is part 1.
  assert.deepEqual(labels(plans), ['T2 ax · all levels', 'T2 ax (1)', 'T2 ax (2)']);
  assert.deepEqual(plans.map((p) => p.meta.dims[2]), [7, 4, 3]);
  const stack = plans[0].meta;
  assert.equal(stack.dims[2], 7);
  assert.equal(stack.oriented, false);
  assert.deepEqual(stack.notes, ['all 2 angled blocks in one stack, head to feet (no MPR)']);
  // Head to feet: the image centres come down the body one after the other.
  const centreZ = stack.stack.map((p) => p.o[2] + p.V[2] * 31.5 * 0.5);
  for (let i = 1; i < centreZ.length; i++) assert.ok(centreZ[i] < centreZ[i - 1], `image ${i}`);
  assert.ok(Math.abs(stack.stack[0].N[2] - Math.cos(10 * Math.PI / 180)) < 1e-9);
  // The stack's images are renumbered copies; the members' headers stay as they were.
  assert.deepEqual(headers.map((h) => h.instNum), [1, 2, 3, 4, 5, 6, 7]);
  // Each source of the stack keeps its own header (position, orientation, stack number).
  const src = plans[0].src;
  assert.deepEqual(src.map((s) => s.T.instNum), [1, 2, 3, 4, 5, 6, 7]);
  assert.deepEqual(src.map((s) => s.T.ipp), stack.stack.map((p) => p.o));
  src.forEach((s, i) => assert.ok(s.T.iop.slice(3).every((v, k) => Math.abs(v - stack.stack[i].V[k]) < 1e-9), `image ${i} orientation`));
});

test('sagittal blocks leaning sideways still stack head first', () => {
  // The start axis points to the patient's right, so the main axis comes out feet-first
  // until it is turned towards the head.
  const tilt = 5 * Math.PI / 180;
  const image = (v, centre, instNum) => {
    const u = [0, 1, 0];
    const ipp = centre.map((c, k) => c - (u[k] + v[k]) * 15.75);
    return imageHeader({ iop: [...u, ...v], ipp, instNum, sopUID: 'z' + centre[2] });
  };
  const upright = [0, 0, -1];
  const leaning = [-Math.sin(tilt), 0, -Math.cos(tilt)];
  const headers = [image(leaning, [0, 0, 0], 1), image(leaning, [1, 0, 0.1], 2),
    image(upright, [20, 0, 100], 3), image(upright, [21, 0, 100], 4)];
  const [stack] = Mt3(collectGroups(items(headers)));
  assert.ok(stack.stackGeo);
  assert.deepEqual(stack.items.map((it) => it.T.sopUID), ['z100', 'z100', 'z0.1', 'z0']);
});

// [case, tilt of the second block in degrees, stack expected]
const spreadCases = [
  ['1.9 degrees apart is one acquisition, not a stack', 1.9, false],
  ['2.0 degrees apart is a stack', 2.0, true],
  ['88 degrees apart still leans one way', 88, true],
  ['90 degrees apart is a two-plane localizer, never a stack', 90, false],
];
for (const [name, deg, stacked] of spreadCases) {
  test(`angled blocks: ${name}`, () => {
    const plans = groupSeries(items([...block({ z: 60, n: 3 }), ...block({ deg, z: 0, n: 3, inst0: 4 })]));
    assert.equal(plans.some((p) => p.meta.stack), stacked);
    assert.equal(plans.length, stacked ? 3 : 2);
  });
}

test('a three-plane localizer is never joined into a stack', () => {
  const headers = [
    imageHeader({ iop: [1, 0, 0, 0, 1, 0], ipp: [0, 0, 0], instNum: 1 }),
    imageHeader({ iop: [1, 0, 0, 0, 0, -1], ipp: [0, 0, 0], instNum: 2 }),
    imageHeader({ iop: [0, 1, 0, 0, 0, -1], ipp: [0, 0, 0], instNum: 3 }),
  ];
  const plans = groupSeries(items(headers));
  assert.equal(plans.length, 3);
  assert.ok(plans.every((p) => !p.meta.stack));
});

// [case, images of the first block, of the second, stack expected]
const sizeCases = [
  ['2000 images make a stack', 1000, 1000, true],
  ['2001 images do not', 1000, 1001, false],
  ['3 images make a stack', 1, 2, true],
  ['2 images do not', 1, 1, false],
];
for (const [name, a, b, stacked] of sizeCases) {
  test(`stack size: ${name}`, () => {
    const headers = [...block({ deg: 5, z: 0, n: a }), ...block({ deg: -5, z: -6000, n: b, inst0: a + 1 })];
    const [plans] = quiet(() => groupSeries(items(headers)));
    assert.equal(plans.some((p) => p.meta.stack), stacked);
  });
}

function namedSeries(count, { images = 3, descs = [] } = {}) {
  const headers = [];
  for (let s = 0; s < count; s++) {
    headers.push(...block({ uid: '1.2.3.' + (10 + s), seriesNumber: 10 + s, deg: (s % 2 ? -6 : 6), z: -40 * s, n: images,
      seriesDesc: descs[s] ?? 'L-Spine disc' }));
  }
  return headers;
}

test('three small series with one name, tilted against each other, join under the name', () => {
  const plans = groupSeries(items(namedSeries(3, { descs: ['L-Spine disc', ' l-spine DISC ', 'L-SPINE DISC'] })));
  assert.deepEqual(labels(plans), ['L-Spine disc · all levels', 'L-Spine disc', ' l-spine DISC ', 'L-SPINE DISC']);
  assert.equal(plans[0].meta.dims[2], 9);
  assert.equal(plans[0].meta.notes[0], 'all 3 angled blocks in one stack, head to feet (no MPR)');
});

test('two series with one name are not joined', () => {
  assert.equal(groupSeries(items(namedSeries(2))).length, 2);
});

test('series of more than 15 images are not joined by name', () => {
  assert.equal(groupSeries(items(namedSeries(3, { images: 16 }))).length, 3);
  assert.equal(groupSeries(items(namedSeries(3, { images: 15 }))).length, 4);
});

test('series with one name but another frame of reference are not joined', () => {
  const headers = namedSeries(3);
  headers[0].frameUID = 'other';
  assert.equal(groupSeries(items(headers)).length, 3);
});

test('an image with five orientation values groups with the unoriented ones and never joins a stack', () => {
  const headers = [
    ...block({ deg: 10, z: 40, n: 3 }),
    ...block({ deg: -10, z: 0, n: 3, inst0: 4 }),
    imageHeader({ iop: [1, 0, 0, 0, 1], ipp: [0, 0, -40], instNum: 7 }),
    imageHeader({ iop: null, ipp: [0, 0, -45], instNum: 8 }),
  ];
  const groups = collectGroups(items(headers));
  assert.deepEqual(groups.map((g) => g.key), ['1.2.3.1|1,0,0,0,0.985,0.174|64|64|', '1.2.3.1|1,0,0,0,0.985,-0.174|64|64|', '1.2.3.1||64|64|']);
  assert.equal(groups[2].items.length, 2);
  const plans = groupSeries(items(headers));
  assert.equal(plans[0].meta.dims[2], 6);
});

test('a group lacking a position on one image never joins a stack', () => {
  const headers = [...block({ deg: 10, z: 40, n: 3 }), ...block({ deg: -10, z: 0, n: 3, inst0: 4 })];
  headers[4].ipp = null;
  assert.equal(groupSeries(items(headers)).length, 2);
});

test('an unsplit multi-frame file forms its own group and never joins a stack', () => {
  const multi = imageHeader({ frames: 3, iop: [1, 0, 0, 0, 0.9, 0.436], ipp: [0, 0, 0] });
  const headers = [...block({ n: 3, z: 100 }), multi];
  const plans = groupSeries(items(headers));
  assert.equal(plans.length, 2);
  assert.ok(plans.every((p) => !p.meta.stack));
  assert.deepEqual(plans.map((p) => p.src.length), [3, 3]);
});

test('two multi-frame files of one series stay two groups', () => {
  const headers = [imageHeader({ frames: 2 }), imageHeader({ frames: 2 })];
  assert.equal(collectGroups(items(headers)).length, 2);
});

test('series are sorted by study, number, size, then series UID', () => {
  const headers = [
    ...block({ uid: 'b', seriesNumber: 2, n: 1, studyUID: '1.2.9', seriesDesc: 'later study' }),
    ...block({ uid: 'c', seriesNumber: 3, n: 1, seriesDesc: 'three' }),
    ...block({ uid: 'd', seriesNumber: 1, n: 1, seriesDesc: 'one small' }),
    ...block({ uid: 'e', seriesNumber: 1, n: 2, seriesDesc: 'one large' }),
    ...block({ uid: 'a', seriesNumber: 1, n: 1, seriesDesc: 'one small, first UID' }),
    ...block({ uid: 'f', seriesNumber: 9, n: 1, studyUID: '1.10', seriesDesc: 'first study' }),
  ];
  assert.deepEqual(labels(groupSeries(items(headers))),
    ['first study', 'one large', 'one small, first UID', 'one small', 'three', 'later study']);
});

test('images without rows or columns are left out', () => {
  const plans = groupSeries(items([imageHeader({ rows: 0 }), imageHeader({ cols: 0 }), imageHeader({ seriesDesc: 'kept' })]));
  assert.deepEqual(labels(plans), ['kept']);
});

test('a series that cannot be planned is dropped with a warning and a note; the others close up', () => {
  const dose = imageHeader({ uid: '9', seriesUID: '9', seriesNumber: 2, seriesDesc: '', modality: 'RTDOSE',
    frames: 15, bitsAlloc: 32, bitsStored: 32, pixRep: 0 });
  const headers = [...block({ uid: 'a', seriesNumber: 1, n: 2, seriesDesc: 'CT' }), dose,
    ...block({ uid: 'c', seriesNumber: 3, n: 2, seriesDesc: 'CT 2' })];
  const notes = [];
  const [plans, warnings] = quiet(() => groupSeries(items(headers), notes));
  assert.deepEqual(labels(plans), ['CT', 'CT 2']);
  assert.equal(warnings.length, 1);
  assert.equal(warnings[0][0], '[viewer] skipped a series:');
  assert.deepEqual(notes, ['Series 2 (RTDOSE) not shown: its images store 32 bits per pixel, more than the viewer can show']);
});

test('Mt3 leaves its input list alone and puts the stack before its first member', () => {
  const headers = [
    ...block({ uid: 'x', seriesNumber: 1, n: 2, z: 300, seriesDesc: 'other' }),
    ...block({ uid: 'm', seriesNumber: 2, deg: 8, z: 50, n: 3 }),
    ...block({ uid: 'm', seriesNumber: 2, deg: -8, z: 0, n: 2, inst0: 4 }),
  ];
  const groups = collectGroups(items(headers));
  const before = groups.slice();
  const out = Mt3(groups);
  assert.deepEqual(groups, before);
  assert.equal(out.length, 4);
  assert.equal(out[0], groups[0]);
  const stack = out[1];
  assert.equal(stack.key, 'stack|u|m|64|64');
  assert.equal(stack.seriesUID, 'm#all');
  assert.equal(stack.iop, null);
  assert.equal(stack.stackParts, 2);
  assert.deepEqual(stack.items.map((it) => [it.T.instNum, it.T.acqNum, it.T.tempPos]),
    [[1, 0, 0], [2, 0, 0], [3, 0, 0], [4, 0, 0], [5, 0, 0]]);
  assert.deepEqual(out.slice(2), groups.slice(1));
  assert.equal(stack.stackGeo.length, 5);
});

// Debian's pydicom test series, their headers and positions as pydicom reads them.
test('real series group, order and space as their pydicom-read positions say', () => {
  const { execFileSync } = require('node:child_process');
  const fs = require('node:fs');
  const path = require('node:path');
  const root = '/usr/lib/python3/dist-packages/pydicom/data/test_files';
  const files = ['77654033', '98892001', '98892003'].flatMap((patient) =>
    fs.readdirSync(path.join(root, 'dicomdirtests', patient)).flatMap((series) =>
      fs.readdirSync(path.join(root, 'dicomdirtests', patient, series)).map((f) => `dicomdirtests/${patient}/${series}/${f}`)));
  files.push('rtdose.dcm');
  const refs = JSON.parse(execFileSync('/usr/bin/python3', [path.join(__dirname, '../pydicom-headers.py'), ...files],
    { timeout: 60000, maxBuffer: 1 << 24 }));
  assert.equal(refs.length, 32);
  const byName = new Map(refs.map((r) => [r.path, r.T]));
  const list = refs.map((r, i) => ({ file: { id: i + 1, ent: { name: r.path } }, frame: 0, T: r.T }));
  const notes = [];
  const [plans] = quiet(() => groupSeries(list, notes));
  assert.deepEqual(notes, ['Series 1 (RTDOSE) not shown: its images store 32 bits per pixel, more than the viewer can show']);
  const headersOf = (p) => p.src.map((s) => byName.get(s.file.ent.name));
  const planOf = (file) => plans.find((p) => p.src.some((s) => s.file.ent.name.endsWith(file)));

  // CT5N: five axial slices stored head first, 2.5 mm apart.
  const ct5 = planOf('CT5N/2062');
  assert.equal(ct5.meta.label, 'SmartScore - Gated 0.5 sec');
  const z5 = headersOf(ct5).map((T) => T.ipp[2]);
  assert.equal(z5.length, 5);
  assert.deepEqual(z5, [...z5].sort((a, b) => a - b));
  const low = headersOf(ct5)[0].ipp;
  ct5.meta.origin.forEach((c, k) => assert.ok(Math.abs(c - low[k]) <= 0.0005, `origin ${k}`));
  assert.equal(ct5.meta.spacing[2], Math.round((z5[1] - z5[0]) * 1e5) / 1e5);
  assert.equal(ct5.meta.spacing[2], 2.5);
  assert.deepEqual(ct5.meta.spacing.slice(0, 2), [0.48828, 0.48828]);
  assert.equal(ct5.meta.oriented, true);
  assert.deepEqual(ct5.meta.notes, []);
  assert.equal(ct5.meta.frame, headersOf(ct5)[0].frameUID);

  // CT2: a scout-distance jump before three slices 1.25 mm apart.
  const ct2 = planOf('CT2/17106');
  const z2 = headersOf(ct2).map((T) => T.ipp[2]);
  assert.equal(z2.length, 4);
  assert.deepEqual(z2, [...z2].sort((a, b) => a - b));
  assert.equal(ct2.meta.spacing[2], Math.round((z2[3] - z2[2]) * 1e5) / 1e5);
  assert.deepEqual(ct2.meta.notes, ['uneven slice spacing - reformats approximate']);

  // CT2N: two scouts at right angles are two parts of one series; MR700: seven radial
  // planes of one series; MR2: three-plane localizers. None becomes an all-levels stack.
  assert.deepEqual([planOf('CT2N/6293'), planOf('CT2N/6924')].map((p) => p.meta.label).sort(), ['Scout (1)', 'Scout (2)']);
  assert.equal(plans.filter((p) => /^ANGIO Projected from +C \(\d\)$/.test(p.meta.label)).length, 7);
  assert.equal(plans.filter((p) => /^T\/S\/C RF FAST PILOT \(\d\)$/.test(p.meta.label)).length, 6);
  assert.ok(plans.every((p) => !p.meta.stack));
  assert.equal(plans.length, 24);

  // CR images carry no orientation; their spacing is the imager's.
  const cr = planOf('CR1/6154');
  assert.equal(cr.meta.oriented, false);
  assert.equal(cr.meta.calibrated, true);
  assert.deepEqual(cr.meta.spacing, [0.1, 0.1, 1]);

  // Studies in their UID order, then series numbers.
  const studies = plans.map((p) => p.meta.study);
  assert.deepEqual(studies, [...studies].sort());
});

// Files written by our generator, read by our own parser and header reader.
test('generated CT, tilted CT and PET files open as series with their known geometry and SUV factors', () => {
  const whole = loadPage(['js/core.js']).PexaCore;
  const gen = require('../../../../tools/dicomgen');
  const study = gen.makeStudy({ seed: 'series-end-to-end' });
  const files = [
    ...gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 8, thickness: 2.5 }),
    ...gen.makeTiltedSeries({ study, rows: 32, cols: 32, blocks: [{ slices: 4, tilt: 0, zTop: 60 }, { slices: 4, tilt: 15, zTop: 20 }] }),
    ...gen.makePetSeries({ study, rows: 32, cols: 32, slices: 6 }),
  ];
  const list = files.map((f, i) => ({
    file: { id: i + 1, ent: { name: f.name } }, frame: 0, T: whole.readImageHeader(whole.parsePart10(f.bytes).ds),
  }));
  const plans = whole.groupSeries(list);
  assert.deepEqual(labels(plans), ['Thorax Abdomen 2.5mm', 'PET WB AC', 'Spine tilted blocks · all levels',
    'Spine tilted blocks (1)', 'Spine tilted blocks (2)']);
  const [ct, pet, stack, flat, tilted] = plans.map((p) => p.meta);
  const pixel = 350 / 32;
  const corner = -15.5 * pixel;

  assert.deepEqual(ct.dims, [32, 32, 8]);
  assert.deepEqual(ct.spacing, [10.9375, 10.9375, 2.5]);
  assert.deepEqual(ct.origin, [Math.round(corner * 1000) / 1000, Math.round(corner * 1000) / 1000, -8.75]);
  assert.equal(ct.oriented, true);
  assert.equal(ct.unit, 'HU');
  assert.deepEqual(plans[0].src.map((s) => s.file.ent.name), files.slice(0, 8).map((f) => f.name).reverse());

  // 75 kg, 370 MBq of F-18 injected 08:15, series 09:15; height 1.78 m, sex O (male constants).
  const doseAtScan = 370e6 * Math.pow(2, -3600 / 6586.2);
  const lbmKg = 9270 * 75 / (6680 + 216 * 75 / (1.78 * 1.78));
  assert.equal(pet.pet.delay, 3600);
  assert.ok(Math.abs(pet.pet.bw / (75000 / doseAtScan) - 1) < 1e-12);
  assert.ok(Math.abs(pet.pet.lbm / (lbmKg * 1000 / doseAtScan) - 1) < 1e-12);
  assert.equal(pet.unit, 'SUV');
  assert.deepEqual(pet.window, [6, 3]);
  assert.deepEqual(pet.notes, ['values rescaled to 16 bits']);

  assert.equal(stack.dims[2], 8);
  assert.deepEqual(stack.notes, ['all 2 angled blocks in one stack, head to feet (no MPR)']);
  assert.deepEqual(flat.notes, []);
  assert.equal(flat.spacing[2], 3);
  // The tilted block's slices step 3 mm along the table, about 2.9 mm along its normal.
  assert.deepEqual(tilted.notes, ['gantry tilt 15.0 degrees - reformats sheared']);
  assert.ok(Math.abs(tilted.spacing[2] - 3 * Math.cos(15 * Math.PI / 180)) < 0.001);
});

// dcm2niix (Debian) as the reference for slice spacing, unevenness and gantry tilt.
test('slice spacing, uneven gaps and gantry tilt agree with dcm2niix', () => {
  const { execFileSync } = require('node:child_process');
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const whole = loadPage(['js/core.js']).PexaCore;
  const gen = require('../../../../tools/dicomgen');
  const study = gen.makeStudy({ seed: 'series-dcm2niix' });
  const dicomdir = '/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests';
  const cases = [
    ['tilted', gen.makeTiltedSeries({ study, rows: 32, cols: 32, blocks: [{ slices: 8, tilt: 15, zTop: 20 }] })],
    ['straight', gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 6, thickness: 1.25 })],
    ['uneven', fs.readdirSync(`${dicomdir}/77654033/CT2`).map((f) => ({ name: f, bytes: fs.readFileSync(`${dicomdir}/77654033/CT2/${f}`) }))],
  ];
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'series-dcm2niix-'));
  try {
    for (const [name, files] of cases) {
      const input = path.join(tmp, name);
      gen.writeFiles(input, files);
      const log = execFileSync('dcm2niix', ['-z', 'n', '-f', name, '-o', tmp, input], { timeout: 60000, encoding: 'utf8' });
      const nifti = fs.readFileSync(path.join(tmp, name + '.nii'));
      const theirSpacing = nifti.readFloatLE(76 + 3 * 4);
      const theirTilt = Number((/estimated from slice vector (-?[\d.]+)/.exec(log) || [0, 0])[1]);
      const theirUneven = /Interslice distance varies/.test(log);

      const list = files.map((f, i) => ({ file: { id: i + 1, ent: { name: f.name } }, frame: 0,
        T: whole.readImageHeader(whole.parsePart10(new Uint8Array(f.bytes)).ds) }));
      const [p] = whole.groupSeries(list);
      const tilt = /gantry tilt ([\d.]+) degrees/.exec(p.meta.notes.join('\n'));
      assert.equal(tilt ? Number(tilt[1]) : 0, Math.round(theirTilt * 10) / 10, `${name}: tilt`);
      assert.equal(p.meta.notes.includes('uneven slice spacing - reformats approximate'), theirUneven, `${name}: uneven`);
      // dcm2niix gives an uneven series its mean gap, we the median one.
      if (!theirUneven) assert.ok(Math.abs(p.meta.spacing[2] - theirSpacing) < 0.001, `${name}: spacing`);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
