'use strict';
// The series model's SUV factors beside a published implementation of the same rules
// (@cornerstonejs/calculate-suv), on PET files written by our generator: our parser and
// planner on one side, dicom-parser and the library on the other.
const test = require('node:test');
const assert = require('node:assert/strict');
const dicomParser = require('dicom-parser');
const { calculateSUVScalingFactors } = require('@cornerstonejs/calculate-suv');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');

const core = loadPage(['js/core.js']).PexaCore;

// Calculate-suv's input for one file, read by an independent parser.
function reference(bytes) {
  const ds = dicomParser.parseDicom(bytes);
  const rp = ds.elements.x00540016.items[0].dataSet;
  const corrected = ds.string('x00280051');
  return {
    CorrectedImage: corrected.split('\\'),
    Units: ds.string('x00541001'),
    RadionuclideHalfLife: rp.floatString('x00181075'),
    RadionuclideTotalDose: rp.floatString('x00181074'),
    RadiopharmaceuticalStartDateTime: rp.string('x00181078'),
    RadiopharmaceuticalStartTime: rp.string('x00181072'),
    DecayCorrection: ds.string('x00541102'),
    PatientWeight: ds.floatString('x00101030'),
    PatientSize: ds.floatString('x00101020'),
    PatientSex: ds.string('x00100040'),
    SeriesDate: ds.string('x00080021'),
    SeriesTime: ds.string('x00080031'),
    AcquisitionDate: ds.string('x00080022'),
    AcquisitionTime: ds.string('x00080032'),
  };
}

const CASES = [
  ['the generator\'s defaults, male', { patientSex: 'M' }, {}],
  ['a woman of 58 kg and 1.62 m', { patientSex: 'F' }, { weight: 58, height: 1.62 }],
  ['a man of 104 kg, injected 2 h 35 min before the series', { patientSex: 'M' }, { weight: 104, height: 1.91, injectTime: '064012.50', seriesTime: '091512.50' }],
  ['a low dose with a short half-life', { patientSex: 'F' }, { dose: 150e6, halfLife: 1223.1, injectTime: '090000', seriesTime: '091000' }],
];

for (const [name, who, opts] of CASES) {
  test('SUV factors match the reference: ' + name, () => {
    const study = gen.makeStudy(Object.assign({ seed: 'suv-ref-' + name }, who));
    const files = gen.makePetSeries(Object.assign({ study, rows: 8, cols: 8, slices: 5 }, opts));
    const headers = files.map((f) => core.readImageHeader(core.parsePart10(f.bytes).ds));
    const ours = core.petCalc(headers, headers[0].patSex);
    const theirs = calculateSUVScalingFactors(files.map((f) => reference(f.bytes)));
    const rel = (a, b) => Math.abs(a - b) / Math.abs(b);
    for (const t of theirs) {
      assert.ok(rel(ours.bw, t.suvbw) < 1e-9, `body weight: ${ours.bw} vs ${t.suvbw}`);
      assert.ok(rel(ours.lbm, t.suvlbmJanma) < 1e-9, `lean body mass: ${ours.lbm} vs ${t.suvlbmJanma}`);
    }
    assert.equal(ours.why, '');
  });
}
