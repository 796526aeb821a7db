'use strict';
// dicomgen: synthetic DICOM Part 10 files with known geometry, for tests,
// benchmarks and the bundled sample study. Plain Node, no dependencies.
//
//   writePart10(elements, opts) -> Uint8Array       elements: [[tag, vr, value], ...]
//       opts.ts: TS.explicitLE (default), TS.implicitLE, TS.explicitBE, TS.deflatedLE;
//       opts.preamble / opts.meta (default true); opts.undefinedLengthSequences.
//   makeStudy({seed, ...}) -> study identity shared by the makers (UIDs, patient)
//   makeCtSeries({study, rows, cols, slices, spacing, thickness, zTop, seriesNumber, ts, richHeader, hu}) -> [{name, bytes}]
//       opts.hu(x, y, z): the HU at a patient point, in place of the phantom's ctHU
//   makeTiltedSeries({study, blocks: [{slices, tilt, zTop}], ...}) -> [{name, bytes}]
//   makePetSeries({study, slices, dose, halfLife, weight, ...}) -> [{name, bytes}]   (BQML, per-slice slope)
//   makeEnhancedCt({study, frames, sharedPosition, perFrameRescale, ...}) -> [{name, bytes}] (one file)
//   makeSampleStudy() -> [{name, bytes}]                (CT 60 x 256², CT 5 mm, PET; ~13 MB)
//   ctHU(x, y, z), petBqml(x, y, z), LESIONS             the phantom, in patient mm
//   writeFiles(dir, files)                               writes [{name, bytes}] below dir
//   frameCountBomb({rows, cols, frames, present})        a small file declaring more frames than it holds
// CLI: node tools/dicomgen/cli.js sample|ct|pet|tilted|enhanced OUTDIR [--key value ...]
const fs = require('node:fs');
const path = require('node:path');
const part10 = require('./part10');
const series = require('./series');
const phantom = require('./phantom');
const hostile = require('./hostile');

function writeFiles(dir, files) {
  for (const f of files) {
    const file = path.join(dir, f.name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, f.bytes);
  }
}

module.exports = { ...part10, ...series, ...phantom, ...hostile, writeFiles };
