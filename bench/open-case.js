'use strict';
// Opening a case and loading its volume, end to end, on a generated 512 x 512 x 500
// CT-like case, as loose files and as a ZIP: time to the series list, time to the
// first chunk shown, time to the fully loaded volume and peak memory (each form in
// a fresh process). For reference, the time Debian's pydicom takes to read the same
// files into one array, and the ratio. Each figure is the median of --runs runs, as
// the machine may be shared. Needs python3-pydicom and python3-numpy.
//
//   node bench/open-case.js [--slices 500] [--size 512] [--runs 3]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');

const PYTHON = '/usr/bin/python3';
const SAMPLE_MS = 10;

const PYDICOM_READ = `
import glob, os, sys, time
import numpy as np, pydicom
start = time.perf_counter()
sets = [pydicom.dcmread(f) for f in glob.glob(os.path.join(sys.argv[1], '**', '*.dcm'), recursive=True)]
sets.sort(key=lambda d: float(d.ImagePositionPatient[2]))
volume = np.stack([d.pixel_array for d in sets])
print(time.perf_counter() - start, volume.shape[0])
`;

const MAKE_ZIP = `
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for root, _, names in os.walk(sys.argv[2]):
        for n in sorted(names):
            p = os.path.join(root, n)
            z.write(p, os.path.relpath(p, sys.argv[2]))
`;

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

// One form in this process: prints its timings and peak memory as JSON.
async function measure(form, target) {
  const { loadPage } = require('../tests/web/lib/page');
  const { viewerStub, loaded } = require('../tests/web/core/viewer-stub');
  // The page loads fflate ahead of the engine; so does this process.
  vm.runInThisContext(fs.readFileSync(path.join(__dirname, '../node_modules/fflate/umd/index.js'), 'utf8'));
  const core = loadPage(['js/core.js']).PexaCore;
  let peak = 0;
  const sample = () => { peak = Math.max(peak, process.memoryUsage().rss); };
  const timer = setInterval(sample, SAMPLE_MS);

  const files = [];
  const paths = form === 'zip' ? [target] : fs.readdirSync(target, { recursive: true }).map((f) => path.join(target, f))
    .filter((f) => fs.statSync(f).isFile());
  for (const f of paths) {
    const blob = await fs.openAsBlob(f);
    Object.defineProperty(blob, 'name', { value: path.basename(f) });
    files.push(blob);
  }

  const viewer = viewerStub(core);
  const baseMB = process.memoryUsage().rss / 1048576;
  const t0 = performance.now();
  const marks = {};
  const listed = viewer.buildSeriesList;
  viewer.buildSeriesList = function () { marks.list ??= performance.now() - t0; return listed.call(this); };
  const changed = viewer.volumeChanged;
  viewer.volumeChanged = function (vol) { marks.firstChunk ??= performance.now() - t0; return changed.call(this, vol); };
  await core.openCase(viewer, files);
  if (!viewer.casePlans) throw new Error('the case did not open: ' + JSON.stringify(viewer.card));
  const vol = await loaded(viewer.vps[0].vol, 600000);
  marks.loaded = performance.now() - t0;
  sample();
  clearInterval(timer);
  if (vol.error || vol.nLoaded !== vol.n[2]) throw new Error('the volume did not load: ' + vol.error);
  process.stdout.write(JSON.stringify({ ...marks, peakMB: peak / 1048576, baseMB, dims: vol.n }));
}

function runForm(form, target) {
  const out = execFileSync(process.execPath, ['--max-old-space-size=8192', __filename, '--measure', form, target],
    { encoding: 'utf8', timeout: 1200000, maxBuffer: 1 << 20 });
  return JSON.parse(out);
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The median of each figure over `runs` fresh processes, the forms taking turns.
function runForms(forms, runs) {
  const all = Object.fromEntries(Object.keys(forms).map((f) => [f, []]));
  for (let i = 0; i < runs; i++) for (const [form, [kind, target]] of Object.entries(forms)) all[form].push(runForm(kind, target));
  const results = {};
  for (const [form, rs] of Object.entries(all)) {
    results[form] = {};
    for (const key of ['list', 'firstChunk', 'loaded', 'peakMB']) results[form][key] = median(rs.map((r) => r[key]));
  }
  return results;
}

function pydicomRead(loose, slices) {
  const [seconds, read] = execFileSync(PYTHON, ['-c', PYDICOM_READ, loose], { encoding: 'utf8', timeout: 1200000 })
    .trim().split(/\s+/).map(Number);
  if (read !== slices) throw new Error(`pydicom read ${read} slices`);
  return seconds * 1000;
}

async function main() {
  const slices = option('slices', 500);
  const size = option('size', 512);
  const runs = Math.max(1, option('runs', 3));
  const gen = require('../tools/dicomgen');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-open-case-'));
  try {
    const loose = path.join(dir, 'case');
    const zip = path.join(dir, 'case.zip');
    const study = gen.makeStudy({ seed: 'bench-open-case' });
    let t = performance.now();
    gen.writeFiles(loose, gen.makeCtSeries({ study, rows: size, cols: size, slices, thickness: 1 }));
    console.log(`generated ${size} x ${size} x ${slices} CT in ${((performance.now() - t) / 1000).toFixed(1)} s`);
    t = performance.now();
    execFileSync(PYTHON, ['-c', MAKE_ZIP, zip, loose], { timeout: 1200000 });
    const bytes = (f) => fs.statSync(f).size;
    const looseBytes = fs.readdirSync(loose, { recursive: true }).map((f) => path.join(loose, f))
      .filter((f) => fs.statSync(f).isFile()).reduce((n, f) => n + bytes(f), 0);
    console.log(`zipped in ${((performance.now() - t) / 1000).toFixed(1)} s: ${(looseBytes / 1048576).toFixed(0)} MB of files, `
      + `${(bytes(zip) / 1048576).toFixed(0)} MB zip`);

    const results = runForms({ 'loose files': ['loose', loose], zip: ['zip', zip] }, runs);
    const pyMs = median(Array.from({ length: runs }, () => pydicomRead(loose, slices)));

    console.log('');
    console.log(`medians of ${runs} run${runs > 1 ? 's' : ''}`);
    console.log('form          series list  first chunk  full volume  peak RSS   pydicom / ours');
    for (const [form, r] of Object.entries(results)) {
      console.log(`${form.padEnd(13)} ${r.list.toFixed(0).padStart(8)} ms ${r.firstChunk.toFixed(0).padStart(8)} ms `
        + `${r.loaded.toFixed(0).padStart(8)} ms ${r.peakMB.toFixed(0).padStart(6)} MB   ${(pyMs / r.loaded).toFixed(2)} x`);
    }
    console.log(`pydicom (Debian) reading the loose files into one array: ${pyMs.toFixed(0)} ms`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--measure') {
  measure(process.argv[3], process.argv[4]).catch((err) => { console.error(err); process.exit(1); });
} else {
  main().catch((err) => { console.error(err); process.exit(1); });
}
