'use strict';
// Template search as the new-report page runs it: the whole built-in library
// searched again on every keystroke of a one-, two- and three-word query.
// Prints the median time per keystroke (goal: under 2 ms). Uses the built
// library when it is complete, else a generated stand-in of the same shape.
const fs = require('node:fs');
const path = require('node:path');
const { loadPage, WEB } = require('../tests/web/lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
const BUILT_IN_COUNT = 923;

function standIn() {
  const folders = ['MRI', 'CT', 'Fluoroscopy / Contrast study', 'CT Angiography', 'HRCT', 'Ultrasound', 'X-ray'];
  const regions = ['Brain', 'Chest', 'Spine', 'Urinary tract', 'Hepatobiliary & Pancreas', 'Pelvis (female)', 'Knee', 'Shoulder'];
  const findings = ['Normal', 'Acute infarct', 'Metastases', 'ACL tear', 'Disc herniation', 'Abscess', 'Fracture', 'Cyst'];
  const words = 'lesion enhancement oedema signal contrast haemorrhage collection ligament tendon cortex nodule mass effusion'.split(' ');
  const out = [];
  for (let i = 0; i < BUILT_IN_COUNT; i++) {
    const m = folders[i % folders.length];
    const r = regions[(i * 7) % regions.length];
    const d = findings[(i * 5) % findings.length];
    const k = Array.from({ length: 3 + (i % 18) }, (_, j) => words[(i + j * 3) % words.length]).join(' ');
    out.push({ id: 'b' + String(i).padStart(4, '0'), n: `${m.split(' ')[0]} ${r} – ${d}`, m, r, d, k,
      h: '<p style="text-align:center"><b><u>' + r.toUpperCase() + '</u></b></p><p><br></p>' });
  }
  return out;
}

function library() {
  const file = path.join(WEB, 'data', 'templates.json');
  if (fs.existsSync(file)) {
    const records = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (records.length === BUILT_IN_COUNT) return [records, 'web/data/templates.json'];
  }
  return [standIn(), 'generated stand-in'];
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const [records, source] = library();
const QUERIES = [['one word', 'knee'], ['two words', 'mri knee'], ['three words', 'ct chest normal']];
const ROUNDS = 200;

// Warm up the way a page is warm after its first few keystrokes.
for (let i = 0; i < 50; i++) Orvel.templates.search(records, 'warm up');

console.log(`template search over ${records.length} records (${source})`);
for (const [label, query] of QUERIES) {
  const times = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (let typed = 1; typed <= query.length; typed++) {
      const started = process.hrtime.bigint();
      Orvel.templates.search(records, query.slice(0, typed));
      times.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
  }
  const hits = Orvel.templates.search(records, query).length;
  console.log(`  ${label.padEnd(12)} "${query}": median ${median(times).toFixed(3)} ms per keystroke, ` +
    `95th ${times.sort((a, b) => a - b)[Math.floor(times.length * 0.95)].toFixed(3)} ms, ${hits} hits (goal < 2 ms)`);
}
