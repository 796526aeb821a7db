'use strict';
// Series makers: synthetic images of the phantom (phantom.js) with known
// geometry, written as Part 10 files. Each maker returns [{name, bytes}].
const crypto = require('node:crypto');
const { writePart10, TS } = require('./part10');
const { ctHU, petBqml } = require('./phantom');

const SOP = {
  ct: '1.2.840.10008.5.1.4.1.1.2',
  enhancedCt: '1.2.840.10008.5.1.4.1.1.2.1',
  pet: '1.2.840.10008.5.1.4.1.1.128',
};
const CT_INTERCEPT = -1024;
// Outside the reconstruction circle CT scanners store a padding value well below air.
const CT_PAD_HU = -2000;
const AXIAL = [1, 0, 0, 0, 1, 0];

// A deterministic UID (2.25 form) made from the given parts.
function uid(...parts) {
  const hex = crypto.createHash('sha256').update(parts.join('|')).digest('hex').slice(0, 30);
  return '2.25.' + BigInt('0x' + hex).toString();
}

// The shared identity of one synthetic study; every maker takes it as `study`.
function makeStudy(opts = {}) {
  const seed = opts.seed || 'dicomgen';
  return {
    seed,
    studyUID: opts.studyUID || uid(seed, 'study'),
    frameUID: opts.frameUID || uid(seed, 'frame'),
    patientName: opts.patientName ?? 'Phantom^Synthetic^^Dr',
    patientID: opts.patientID ?? 'DGEN-0001', // '' writes the element empty, as on some real CDs
    patientSex: opts.patientSex || 'O',
    patientAge: opts.patientAge || '052Y',
    birthDate: opts.birthDate ?? '19720101',
    studyDate: opts.studyDate || '20240315',
    studyTime: opts.studyTime || '083000',
    studyDescription: opts.studyDescription || 'CT THORAX ABDOMEN',
    accession: opts.accession || 'ACC0001',
  };
}

function studyElements(study) {
  return [
    [0x00080020, 'DA', study.studyDate], [0x00080030, 'TM', study.studyTime],
    [0x00080050, 'SH', study.accession], [0x00081030, 'LO', study.studyDescription],
    [0x00100010, 'PN', study.patientName], [0x00100020, 'LO', study.patientID],
    [0x00100030, 'DA', study.birthDate], [0x00100040, 'CS', study.patientSex],
    [0x00101010, 'AS', study.patientAge],
    [0x0020000d, 'UI', study.studyUID], [0x00200052, 'UI', study.frameUID],
    [0x00200010, 'SH', '1'],
  ];
}

// Elements many real CT headers carry besides the essentials: they make the
// header as long as a scanner's (about 8 KB) for realistic parse work.
function scannerElements(study, sopInstance, k) {
  const blob = new Uint8Array(6144);
  for (let i = 0; i < blob.length; i++) blob[i] = (i * 31 + k) & 0xff;
  return [
    [0x00080005, 'CS', 'ISO_IR 100'], [0x00080008, 'CS', ['ORIGINAL', 'PRIMARY', 'AXIAL']],
    [0x00080012, 'DA', study.studyDate], [0x00080013, 'TM', study.studyTime],
    [0x00080070, 'LO', 'DICOMGEN'], [0x00080080, 'LO', 'Synthetic General Hospital'],
    [0x00081010, 'SH', 'CT01'], [0x00081090, 'LO', 'Phantom Scanner 64'],
    [0x00081032, 'SQ', [[[0x00080100, 'SH', 'CTCAP'], [0x00080102, 'SH', 'LOCAL'], [0x00080104, 'LO', 'CT chest abdomen pelvis']]]],
    [0x00081140, 'SQ', [[[0x00081150, 'UI', SOP.ct], [0x00081155, 'UI', uid(sopInstance, 'scout')]]]],
    [0x00180022, 'CS', 'HELICAL MODE'], [0x00180060, 'DS', 120], [0x00180090, 'DS', 500],
    [0x00181020, 'LO', 'dicomgen 1'], [0x00181100, 'DS', 350], [0x00181150, 'IS', 500],
    [0x00181151, 'IS', 180], [0x00181152, 'IS', 90], [0x00181210, 'SH', 'B30f'],
    [0x00185100, 'CS', 'FFS'],
    [0x00290010, 'LO', 'DICOMGEN PRIVATE'], [0x00291008, 'CS', 'IMAGE NUM 4'],
    [0x00291010, 'OB', blob],
    [0x00291020, 'SQ', [[[0x00291021, 'LO', 'private item'], [0x00291022, 'US', [1, 2, 3]]]]],
  ];
}

function add(a, b, s) { return [a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s]; }

// Image position (top-left pixel centre) of a plane centred on `centre`.
function cornerOf(centre, iop, rows, cols, ps) {
  const r = iop.slice(0, 3), c = iop.slice(3, 6);
  return add(add(centre, r, -(cols - 1) / 2 * ps[1]), c, -(rows - 1) / 2 * ps[0]);
}

// Samples `fn(x, y, z)` on the plane; pixels outside the circle `fovRadius` get `pad`.
function samplePlane(fn, ipp, iop, rows, cols, ps, fovRadius, pad) {
  const out = new Float64Array(rows * cols);
  const cy = (rows - 1) / 2, cx = (cols - 1) / 2;
  for (let i = 0; i < rows; i++) {
    for (let j = 0; j < cols; j++) {
      if (fovRadius && Math.hypot((i - cy) * ps[0], (j - cx) * ps[1]) > fovRadius) { out[i * cols + j] = pad; continue; }
      const x = ipp[0] + j * ps[1] * iop[0] + i * ps[0] * iop[3];
      const y = ipp[1] + j * ps[1] * iop[1] + i * ps[0] * iop[4];
      const z = ipp[2] + j * ps[1] * iop[2] + i * ps[0] * iop[5];
      out[i * cols + j] = fn(x, y, z);
    }
  }
  return out;
}

function ctPixels(ipp, iop, rows, cols, ps, huAt = ctHU) {
  const hu = samplePlane(huAt, ipp, iop, rows, cols, ps, Math.min(rows * ps[0], cols * ps[1]) / 2, CT_PAD_HU);
  const px = new Int16Array(hu.length);
  for (let i = 0; i < hu.length; i++) px[i] = Math.round(hu[i] - CT_INTERCEPT);
  return px;
}

function ctSliceElements(o) {
  const { study, seriesUID, sopInstance, k } = o;
  const els = [
    ...studyElements(study),
    [0x00080016, 'UI', SOP.ct], [0x00080018, 'UI', sopInstance], [0x00080060, 'CS', 'CT'],
    [0x0008103e, 'LO', o.seriesDesc], [0x00080021, 'DA', study.studyDate], [0x00080031, 'TM', '083500'],
    [0x00180015, 'CS', o.bodyPart ?? 'CHEST'], [0x00180050, 'DS', o.thickness],
    [0x0020000e, 'UI', seriesUID], [0x00200011, 'IS', o.seriesNumber], [0x00200012, 'IS', o.acqNum || 1],
    [0x00200013, 'IS', k + 1], [0x00200032, 'DS', o.ipp.map(fmt)], [0x00200037, 'DS', o.iop.map(fmt)],
    [0x00201041, 'DS', fmt(o.ipp[2])],
    [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280010, 'US', o.rows], [0x00280011, 'US', o.cols],
    [0x00280030, 'DS', o.ps.map(fmt)], [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280102, 'US', 15],
    [0x00280103, 'US', 1], [0x00281050, 'DS', [40, -600]], [0x00281051, 'DS', [400, 1500]],
    [0x00281052, 'DS', CT_INTERCEPT], [0x00281053, 'DS', 1], [0x00281054, 'LO', 'HU'],
    [0x7fe00010, 'OW', ctPixels(o.ipp, o.iop, o.rows, o.cols, o.ps, o.hu)],
  ];
  if (o.tilt !== undefined) els.push([0x00181120, 'DS', fmt(o.tilt)]);
  if (o.richHeader !== false) els.push(...scannerElements(study, sopInstance, k));
  return els;
}

// Decimal string of at most 16 characters, as DS requires.
function fmt(v) {
  const r = Math.round(v * 1e6) / 1e6;
  return String(Object.is(r, -0) ? 0 : r);
}

function fileName(prefix, k) { return prefix + String(k + 1).padStart(4, '0') + '.dcm'; }

// An axial CT series: opts rows, cols (256), slices (60), spacing (mm, 350/cols),
// thickness (2.5, also the slice step), zTop (centre of the first slice), study,
// seriesNumber, seriesDesc, bodyPart (CHEST), ts, richHeader, prefix (name prefix).
function makeCtSeries(opts = {}) {
  const study = opts.study || makeStudy();
  const rows = opts.rows || 256, cols = opts.cols || 256, slices = opts.slices || 60;
  const spacing = opts.spacing || 350 / cols;
  const thickness = opts.thickness || 2.5;
  const zTop = opts.zTop ?? (slices - 1) * thickness / 2;
  const seriesNumber = opts.seriesNumber || 2;
  const seriesUID = opts.seriesUID || uid(study.seed, 'ct', seriesNumber);
  const prefix = opts.prefix ?? `CT${seriesNumber}/IM`;
  const files = [];
  for (let k = 0; k < slices; k++) {
    const ps = [spacing, spacing];
    const ipp = cornerOf([0, 0, zTop - k * thickness], AXIAL, rows, cols, ps);
    const sopInstance = uid(seriesUID, k);
    const els = ctSliceElements({
      study, seriesUID, sopInstance, k, rows, cols, ps, ipp, iop: AXIAL, thickness, seriesNumber,
      seriesDesc: opts.seriesDesc || `Thorax Abdomen ${thickness}mm`, bodyPart: opts.bodyPart, richHeader: opts.richHeader,
      hu: opts.hu,
    });
    files.push({ name: fileName(prefix, k), bytes: writePart10(els, { ts: opts.ts }) });
  }
  return files;
}

// A CT series in gantry-tilted blocks: opts.blocks = [{slices, tilt (degrees),
// zTop}], rows, cols, spacing, thickness (table step), study, seriesNumber.
// Each block is an acquisition of its own (AcquisitionNumber 1, 2, ...).
function makeTiltedSeries(opts = {}) {
  const study = opts.study || makeStudy();
  const rows = opts.rows || 128, cols = opts.cols || 128;
  const spacing = opts.spacing || 350 / cols, thickness = opts.thickness || 3;
  const blocks = opts.blocks || [{ slices: 10, tilt: 0, zTop: 60 }, { slices: 10, tilt: 15, zTop: 20 }];
  const seriesNumber = opts.seriesNumber || 5;
  const seriesUID = opts.seriesUID || uid(study.seed, 'tilted', seriesNumber);
  const prefix = opts.prefix ?? `CT${seriesNumber}/IM`;
  const files = [];
  let k = 0;
  blocks.forEach((block, b) => {
    const t = block.tilt * Math.PI / 180;
    const iop = [1, 0, 0, 0, Math.cos(t), -Math.sin(t)].map((v) => Math.abs(v) < 1e-12 ? 0 : v);
    for (let s = 0; s < block.slices; s++, k++) {
      const ps = [spacing, spacing];
      const ipp = cornerOf([0, 0, block.zTop - s * thickness], iop, rows, cols, ps);
      const sopInstance = uid(seriesUID, k);
      const els = ctSliceElements({
        study, seriesUID, sopInstance, k, rows, cols, ps, ipp, iop, thickness, seriesNumber,
        seriesDesc: opts.seriesDesc || 'Spine tilted blocks', tilt: block.tilt, acqNum: b + 1,
        richHeader: opts.richHeader,
      });
      files.push({ name: fileName(prefix, k), bytes: writePart10(els, { ts: opts.ts }) });
    }
  });
  return files;
}

// Known PET acquisition facts; SUV tests compute their expectations from these.
const PET_DEFAULTS = {
  dose: 370000000, halfLife: 6586.2, injectTime: '081500.00', seriesTime: '091500.00',
  weight: 75, height: 1.78, tracer: 'Fluorodeoxyglucose',
};

// A PET series (BQML, decay-corrected to the series start): opts rows, cols
// (128), slices (38), spacing (350/cols), thickness (4), zTop, study,
// seriesNumber, and any PET_DEFAULTS field. Each slice has its own rescale slope.
function makePetSeries(opts = {}) {
  const study = opts.study || makeStudy();
  const p = { ...PET_DEFAULTS, ...opts };
  const rows = opts.rows || 128, cols = opts.cols || 128, slices = opts.slices || 38;
  const spacing = opts.spacing || 350 / cols, thickness = opts.thickness || 4;
  const zTop = opts.zTop ?? (slices - 1) * thickness / 2;
  const seriesNumber = opts.seriesNumber || 3;
  const seriesUID = opts.seriesUID || uid(study.seed, 'pet', seriesNumber);
  const prefix = opts.prefix ?? `PT${seriesNumber}/IM`;
  const files = [];
  for (let k = 0; k < slices; k++) {
    const ps = [spacing, spacing];
    const ipp = cornerOf([0, 0, zTop - k * thickness], AXIAL, rows, cols, ps);
    const act = samplePlane(petBqml, ipp, AXIAL, rows, cols, ps, 0, 0);
    let max = 0;
    for (const v of act) max = Math.max(max, v);
    const slope = Math.max(max, 1) / 32000;
    const px = new Uint16Array(act.length);
    for (let i = 0; i < act.length; i++) px[i] = Math.round(act[i] / slope);
    const sopInstance = uid(seriesUID, k);
    const els = [
      ...studyElements(study),
      [0x00080016, 'UI', SOP.pet], [0x00080018, 'UI', sopInstance], [0x00080060, 'CS', 'PT'],
      [0x00080008, 'CS', ['ORIGINAL', 'PRIMARY']],
      [0x0008103e, 'LO', opts.seriesDesc || 'PET WB AC'],
      [0x00080021, 'DA', study.studyDate], [0x00080031, 'TM', p.seriesTime],
      [0x00080022, 'DA', study.studyDate], [0x00080032, 'TM', p.seriesTime],
      [0x00101020, 'DS', p.height], [0x00101030, 'DS', p.weight],
      [0x00180050, 'DS', fmt(thickness)],
      [0x00540016, 'SQ', [[
        [0x00180031, 'LO', p.tracer], [0x00181072, 'TM', p.injectTime],
        [0x00181074, 'DS', p.dose], [0x00181075, 'DS', p.halfLife],
        [0x00181076, 'DS', 0.9673],
        [0x00181078, 'DT', study.studyDate + p.injectTime],
      ]]],
      [0x00541001, 'CS', ['BQML']], [0x00541002, 'CS', 'EMISSION'], [0x00541102, 'CS', 'START'],
      [0x00280051, 'CS', ['ATTN', 'DECY', 'SCAT', 'RAN']],
      [0x0020000e, 'UI', seriesUID], [0x00200011, 'IS', seriesNumber], [0x00200013, 'IS', k + 1],
      [0x00200032, 'DS', ipp.map(fmt)], [0x00200037, 'DS', AXIAL], [0x00541330, 'US', k + 1],
      [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280010, 'US', rows], [0x00280011, 'US', cols],
      [0x00280030, 'DS', ps.map(fmt)], [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280102, 'US', 15],
      [0x00280103, 'US', 0], [0x00281052, 'DS', 0], [0x00281053, 'DS', slope.toPrecision(10)],
      [0x00281054, 'LO', 'BQML'],
      [0x7fe00010, 'OW', px],
    ];
    files.push({ name: fileName(prefix, k), bytes: writePart10(els, { ts: opts.ts }) });
  }
  return files;
}

// An enhanced (multi-frame) CT: one file of `frames` axial frames with shared
// and per-frame functional groups. opts rows, cols (128), frames (20),
// spacing, thickness (3), zTop, study, seriesNumber, sharedPosition (every
// frame takes one position from the shared group), perFrameRescale (frame k
// gets intercept -1024 - k), ts.
function makeEnhancedCt(opts = {}) {
  const study = opts.study || makeStudy();
  const rows = opts.rows || 128, cols = opts.cols || 128, frames = opts.frames || 20;
  const spacing = opts.spacing || 350 / cols, thickness = opts.thickness || 3;
  const zTop = opts.zTop ?? (frames - 1) * thickness / 2;
  const seriesNumber = opts.seriesNumber || 7;
  const seriesUID = opts.seriesUID || uid(study.seed, 'enhanced', seriesNumber);
  const ps = [spacing, spacing];
  const pixels = new Int16Array(rows * cols * frames);
  const perFrame = [];
  for (let k = 0; k < frames; k++) {
    const ipp = cornerOf([0, 0, zTop - k * thickness], AXIAL, rows, cols, ps);
    const intercept = opts.perFrameRescale ? CT_INTERCEPT - k : CT_INTERCEPT;
    const px = ctPixels(opts.sharedPosition ? cornerOf([0, 0, zTop], AXIAL, rows, cols, ps) : ipp, AXIAL, rows, cols, ps);
    for (let i = 0; i < px.length; i++) px[i] += CT_INTERCEPT - intercept;
    pixels.set(px, k * rows * cols);
    const item = [[0x00209111, 'SQ', [[[0x00209057, 'UL', k + 1], [0x00209128, 'UL', 1], [0x00209157, 'UL', [1, k + 1]]]]]];
    if (!opts.sharedPosition) item.push([0x00209113, 'SQ', [[[0x00200032, 'DS', ipp.map(fmt)]]]]);
    if (opts.perFrameRescale) {
      item.push([0x00289145, 'SQ', [[[0x00281052, 'DS', intercept], [0x00281053, 'DS', 1], [0x00281054, 'LO', 'HU']]]]);
    }
    perFrame.push(item);
  }
  const shared = [
    [0x00289110, 'SQ', [[[0x00280030, 'DS', ps.map(fmt)], [0x00180050, 'DS', thickness]]]],
    [0x00209116, 'SQ', [[[0x00200037, 'DS', AXIAL]]]],
    [0x00289132, 'SQ', [[[0x00281050, 'DS', 40], [0x00281051, 'DS', 400]]]],
  ];
  if (opts.sharedPosition) shared.push([0x00209113, 'SQ', [[[0x00200032, 'DS', cornerOf([0, 0, zTop], AXIAL, rows, cols, ps).map(fmt)]]]]);
  if (!opts.perFrameRescale) {
    shared.push([0x00289145, 'SQ', [[[0x00281052, 'DS', CT_INTERCEPT], [0x00281053, 'DS', 1], [0x00281054, 'LO', 'HU']]]]);
  }
  const sopInstance = uid(seriesUID, 0);
  const els = [
    ...studyElements(study),
    [0x00080016, 'UI', SOP.enhancedCt], [0x00080018, 'UI', sopInstance], [0x00080060, 'CS', 'CT'],
    [0x00080008, 'CS', ['ORIGINAL', 'PRIMARY', 'AXIAL', 'NONE']],
    [0x0008103e, 'LO', opts.seriesDesc || 'Enhanced CT'],
    [0x0020000e, 'UI', seriesUID], [0x00200011, 'IS', seriesNumber], [0x00200013, 'IS', 1],
    [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280008, 'IS', frames],
    [0x00280010, 'US', rows], [0x00280011, 'US', cols],
    [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280102, 'US', 15], [0x00280103, 'US', 1],
    [0x52009229, 'SQ', [shared]], [0x52009230, 'SQ', perFrame],
    [0x7fe00010, 'OW', pixels],
  ];
  return [{ name: opts.name || `MF${seriesNumber}/ENHANCED.dcm`, bytes: writePart10(els, { ts: opts.ts }) }];
}

// The bundled sample study: a 60-slice 2.5 mm CT, a 5 mm CT of the same
// volume, and a co-registered PET, in one study (about 13 MB).
function makeSampleStudy(opts = {}) {
  const study = opts.study || makeStudy({ seed: 'orvel-sample' });
  return [
    ...makeCtSeries({ study, seriesNumber: 2, slices: 60, thickness: 2.5 }),
    ...makeCtSeries({ study, seriesNumber: 4, slices: 30, thickness: 5, seriesDesc: 'Thorax Abdomen 5mm soft' }),
    ...makePetSeries({ study, seriesNumber: 3 }),
  ];
}

module.exports = {
  uid, makeStudy, makeCtSeries, makeTiltedSeries, makePetSeries, makeEnhancedCt, makeSampleStudy,
  PET_DEFAULTS, SOP, CT_INTERCEPT, CT_PAD_HU, TS,
};
