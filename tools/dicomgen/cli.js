#!/usr/bin/env node
'use strict';
// node tools/dicomgen/cli.js COMMAND OUTDIR [--key value ...]
//   sample    the bundled sample study (CT 2.5 mm, CT 5 mm, PET)
//   ct        one CT series      (--slices --rows --cols --thickness --ts)
//   pet       one PET series     (--slices --rows --cols)
//   tilted    gantry-tilted CT blocks
//   enhanced  one enhanced multi-frame CT (--frames)
const gen = require('./index');

const MAKERS = {
  sample: () => gen.makeSampleStudy(),
  ct: (o) => gen.makeCtSeries(o),
  pet: (o) => gen.makePetSeries(o),
  tilted: (o) => gen.makeTiltedSeries(o),
  enhanced: (o) => gen.makeEnhancedCt(o),
};

function options(args) {
  const o = {};
  for (let i = 0; i < args.length; i += 2) {
    const key = args[i].replace(/^--/, '');
    const v = args[i + 1];
    o[key] = v !== undefined && /^-?\d+(\.\d+)?$/.test(v) ? Number(v) : v;
  }
  return o;
}

const [command, outDir, ...rest] = process.argv.slice(2);
if (!MAKERS[command] || !outDir) {
  console.error('usage: node tools/dicomgen/cli.js ' + Object.keys(MAKERS).join('|') + ' OUTDIR [--key value ...]');
  process.exit(2);
}
const files = MAKERS[command](options(rest));
gen.writeFiles(outDir, files);
const bytes = files.reduce((n, f) => n + f.bytes.length, 0);
console.log(`${files.length} files, ${(bytes / 1048576).toFixed(1)} MB in ${outDir}`);
