'use strict';
// Axial CT phantoms for the 3D view, written as DICOM series (1 mm voxels, slices from
// head to feet): `blocks`, random values constant over blocks of 8 x 16 x 8 voxels, so
// that projections along the anterior-posterior axis have exact answers; `sphere`, a
// ball of radius 20 mm with partial-volume edges, whose surface at the middle value
// lies at the true radius; `table`, a body with lungs on a CT table.
const gen = require('../../../tools/dicomgen');

const N = 64;
const INTERCEPT = -1024;
const SPHERE_RADIUS = 20;
const SPHERE_HU = [-1000, 500];
const SUPERSAMPLE = 4;

const JPEG_LS = '1.2.840.10008.1.2.4.80';

// `broken`: slice indices whose pixel data is written as JPEG-LS that does not decode.
function ctSeries(name, seriesNumber, huAt, broken = []) {
  const study = gen.makeStudy({ seed: 'v3d-' + name, studyDescription: '3D phantom' });
  const seriesUID = gen.uid(study.seed, 'series', seriesNumber);
  const files = [];
  for (let k = 0; k < N; k++) {
    const z = (N - 1) / 2 - k;
    const px = new Int16Array(N * N);
    for (let y = 0; y < N; y++) for (let x = 0; x < N; x++) px[y * N + x] = Math.round(huAt(x, y, N - 1 - k) - INTERCEPT);
    const els = [
      [0x00080016, 'UI', gen.SOP.ct], [0x00080018, 'UI', gen.uid(seriesUID, k)], [0x00080060, 'CS', 'CT'],
      [0x0008103e, 'LO', `${name} <i>phantom</i>`],
      [0x00100010, 'PN', study.patientName], [0x00100020, 'LO', study.patientID],
      [0x0020000d, 'UI', study.studyUID], [0x0020000e, 'UI', seriesUID], [0x00200052, 'UI', study.frameUID],
      [0x00200011, 'IS', seriesNumber], [0x00200013, 'IS', k + 1],
      [0x00200032, 'DS', [-(N - 1) / 2, -(N - 1) / 2, z]], [0x00200037, 'DS', [1, 0, 0, 0, 1, 0]],
      [0x00180050, 'DS', 1],
      [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280010, 'US', N], [0x00280011, 'US', N],
      [0x00280030, 'DS', [1, 1]], [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280102, 'US', 15],
      [0x00280103, 'US', 1], [0x00281050, 'DS', 0], [0x00281051, 'DS', 2000],
      [0x00281052, 'DS', INTERCEPT], [0x00281053, 'DS', 1],
      [0x7fe00010, 'OW', px],
    ];
    const bad = broken.includes(k);
    if (bad) els[els.length - 1] = [0x7fe00010, 'OB', { fragments: [new Uint8Array(64).fill(0x7f)], offsets: null }];
    files.push({ name: `${name}/IM${String(k + 1).padStart(4, '0')}.dcm`, bytes: gen.writePart10(els, bad ? { ts: JPEG_LS } : {}) });
  }
  return files;
}

// Deterministic values per block, from -1000 to 1500 HU.
function blockValue(bx, by, bz) {
  let h = (bx * 73856093) ^ (by * 19349663) ^ (bz * 83492791);
  h = Math.imul(h ^ (h >>> 13), 0x5bd1e995);
  return -1000 + (((h ^ (h >>> 15)) >>> 0) % 2501);
}

function makeBlocks() {
  // x: the patient's right to left; y: anterior to posterior; z (third argument): feet to head.
  return ctSeries('blocks', 7, (x, y, z) => blockValue(x >> 3, y >> 4, z >> 3));
}

function makeSphere({ broken = [] } = {}) {
  const c = (N - 1) / 2;
  return ctSeries('sphere', 8, (x, y, z) => {
    let inside = 0;
    for (let a = 0; a < SUPERSAMPLE; a++) for (let b = 0; b < SUPERSAMPLE; b++) for (let d = 0; d < SUPERSAMPLE; d++) {
      const dx = x - c + (a + 0.5) / SUPERSAMPLE - 0.5, dy = y - c + (b + 0.5) / SUPERSAMPLE - 0.5, dz = z - c + (d + 0.5) / SUPERSAMPLE - 0.5;
      if (dx * dx + dy * dy + dz * dz <= SPHERE_RADIUS * SPHERE_RADIUS) inside++;
    }
    return SPHERE_HU[0] + (SPHERE_HU[1] - SPHERE_HU[0]) * inside / SUPERSAMPLE ** 3;
  }, broken);
}

// A body (soft tissue with two lungs) lying on a table 6 mm behind it.
const TABLE_Y = [50, 53]; // rows (posterior)
function makeBodyOnTable() {
  return ctSeries('table', 9, (x, y) => {
    const bx = (x - 32) / 24, by = (y - 28) / 16;
    const lx = (Math.abs(x - 32) - 10) / 6, ly = (y - 26) / 8;
    if (bx * bx + by * by <= 1) return lx * lx + ly * ly <= 1 ? -850 : 40;
    return y >= TABLE_Y[0] && y <= TABLE_Y[1] && x >= 4 && x < 60 ? 300 : -1000;
  });
}

module.exports = { makeBlocks, makeSphere, makeBodyOnTable, N, SPHERE_RADIUS, SPHERE_HU, TABLE_Y };
