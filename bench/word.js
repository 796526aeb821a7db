'use strict';
// Word export and import in Node, as the report pages run them:
//   export of a two-page report;
//   export of a report holding five 1200-pixel JPEG pictures;
//   import of 1 MB .docx files: five pictures with text, three pictures with
//   more text, and text, lists and tables alone (about 12 MB of XML).
// Prints the median and the slowest of several runs (goal: each under 1 s).
// The JPEG pictures are made by python3-pil through the test fixture script.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadPage } = require('../tests/web/lib/page');

const Orvel = loadPage(['js/orvel-config.js', 'js/report-lib.js'], { JSZip: require('jszip') }).Orvel;
const RUNS = 7;
const GOAL_MS = 1000;
const FIXTURES = path.join(__dirname, '../tests/web/report/fixtures/make-word-fixtures.py');

// Report text: real terms mixed with made-up words from a seeded generator,
// so the file compresses about as well as prose does (a repeated sentence
// would shrink thirty-fold and make a "1 MB" file unrealistically long).
const TERMS = ('liver spleen kidney lesion enhancement attenuation segment hepatic portal venous arterial phase ' +
  'nodule cyst calcification lymph node mediastinal pleural effusion consolidation ground glass opacity ' +
  'vertebral body disc protrusion canal stenosis foramen normal size contour margin measuring mm cm ' +
  'no evidence of focal abnormality seen within the visualised').split(' ');
const SYLLABLES = 'ra ti on al ve mu lo ce pa re xi no ta ser dun gal phe tro cys ly ma ne por pha'.split(' ');

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function sentence(seed, count) {
  const next = random(seed + 1);
  const words = [];
  for (let k = 0; k < count; k++) {
    const roll = next();
    if (roll < 0.55) words.push(TERMS[Math.floor(next() * TERMS.length)]);
    else if (roll < 0.65) words.push((next() * 100).toFixed(1));
    else words.push(Array.from({ length: 2 + Math.floor(next() * 3) }, () => SYLLABLES[Math.floor(next() * SYLLABLES.length)]).join(''));
  }
  const s = words.join(' ');
  return s.charAt(0).toUpperCase() + s.slice(1) + '.';
}

function patientTable() {
  const rows = [['Patient Name', 'DOE JOHN'], ['Patient ID', 'PID-20481'], ['Age/Sex', '54Y/M'], ['Study Date', '12-03-2026'], ['Referred by', 'Dr. Rao']];
  return '<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup><tbody>' +
    rows.map(([k, v]) => `<tr><td><p><b>${k}</b></p></td><td><p>${v}</p></td></tr>`).join('') + '</tbody></table><p><br></p>';
}

function reportPage(seed) {
  let html = '<p><b>FINDINGS:</b></p>';
  for (let k = 0; k < 8; k++) html += `<p>${sentence(seed + k, 24)} <b>${sentence(seed + k + 50, 3)}</b></p>`;
  html += '<ul>' + Array.from({ length: 6 }, (_, k) => `<li>${sentence(seed + k + 9, 10)}</li>`).join('') + '</ul>';
  html += '<table><tr><th>Lesion</th><th>Segment</th><th>Size</th><th>SUV</th></tr>' +
    Array.from({ length: 6 }, (_, k) => `<tr><td>L${k + 1}</td><td>S${k + 2}</td><td>${12 + k} mm</td><td>${(2.1 + k / 3).toFixed(1)}</td></tr>`).join('') +
    '</table><p><br></p>';
  html += '<ol>' + Array.from({ length: 4 }, (_, k) => `<li>${sentence(seed + k + 30, 12)}</li>`).join('') + '</ol>';
  return html;
}

function twoPageReport() {
  return '<p style="text-align:center"><b><u>CT CHEST, ABDOMEN AND PELVIS</u></b></p><p><br></p>' + patientTable() +
    reportPage(1) + '<hr class="pb" contenteditable="false">' + reportPage(2) +
    '<p><b>IMPRESSION:</b></p><p>' + sentence(77, 30) + '</p><p><br></p><p style="text-align:right"><b>Dr. A. Radiologist</b></p>';
}

function makeJpegs(dir, count) {
  const out = [];
  for (let k = 0; k < count; k++) {
    const file = path.join(dir, `photo${k}.jpg`);
    try {
      execFileSync('/usr/bin/python3', [FIXTURES, 'jpeg', file, '1200', String(900 + k)], { stdio: 'pipe' });
    } catch (e) {
      throw new Error('Could not make the JPEG pictures (python3-pil is needed): ' + (e.stderr || e.message));
    }
    out.push(fs.readFileSync(file));
  }
  return out;
}

function pictureReport(jpegs) {
  let html = '<p style="text-align:center"><b><u>PET-CT KEY IMAGES</u></b></p><p><br></p>' + patientTable();
  jpegs.forEach((bytes, k) => {
    html += `<div class="keep" contenteditable="false" style="text-align:center"><img src="data:image/jpeg;base64,${bytes.toString('base64')}" alt="">` +
      `<div>Key image ${k + 1}</div></div><p>${sentence(k, 20)}</p>`;
    if (k % 2 === 1) html += '<hr class="pb" contenteditable="false">';
  });
  return html;
}

async function docxBytes(html) {
  return new Uint8Array(await (await Orvel.htmlToDocx(html, {}, { title: 'Benchmark' })).arrayBuffer());
}

// A .docx of about `target` bytes, grown from report pages (and pictures).
async function megabyteDocument(target, pictures) {
  let pages = 4;
  for (;;) {
    let html = patientTable();
    for (let k = 0; k < pages; k++) {
      html += reportPage(k * 13);
      if (pictures && k < pictures.length) {
        html += `<div class="keep" contenteditable="false" style="text-align:center"><img src="data:image/jpeg;base64,${pictures[k].toString('base64')}" alt=""></div>`;
      }
    }
    const bytes = await docxBytes(html);
    if (bytes.length >= target) return bytes;
    pages = Math.ceil(pages * Math.min(4, target / bytes.length) * 1.05);
  }
}

async function measure(name, work) {
  await work();
  const times = [];
  for (let k = 0; k < RUNS; k++) {
    const start = process.hrtime.bigint();
    await work();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const worst = times[times.length - 1];
  console.log(`${name.padEnd(66)} median ${median.toFixed(1).padStart(7)} ms  slowest ${worst.toFixed(1).padStart(7)} ms  ${worst < GOAL_MS ? 'ok' : 'OVER 1 s'}`);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-word-'));
  try {
    const twoPages = twoPageReport();
    const jpegs = makeJpegs(dir, 5);
    const withPictures = pictureReport(jpegs);
    const picturesMb = await megabyteDocument(1 << 20, jpegs);
    const mixedMb = await megabyteDocument(1 << 20, jpegs.slice(0, 3));
    const textMb = await megabyteDocument(1 << 20, null);
    const sizeKb = (n) => (n / 1024).toFixed(0) + ' KB';
    const xmlMb = async (bytes) => ((await (await require('jszip').loadAsync(bytes)).file('word/document.xml').async('uint8array')).length / 1048576).toFixed(1) + ' MB';
    console.log(`Word export and import, ${RUNS} runs each after one warm-up (goal: under ${GOAL_MS} ms)`);
    await measure(`export: two-page report (${sizeKb(twoPages.length)} of HTML)`, () => Orvel.htmlToDocx(twoPages, {}, {}));
    await measure(`export: five 1200-px JPEG pictures (${sizeKb(jpegs.reduce((a, b) => a + b.length, 0))})`,
      () => Orvel.htmlToDocx(withPictures, {}, {}));
    await measure(`import: ${sizeKb(picturesMb.length)} .docx, five pictures and text (${await xmlMb(picturesMb)} XML)`, () => Orvel.docxToHtml(picturesMb));
    await measure(`import: ${sizeKb(mixedMb.length)} .docx, three pictures and text (${await xmlMb(mixedMb)} XML)`, () => Orvel.docxToHtml(mixedMb));
    await measure(`import: ${sizeKb(textMb.length)} .docx of text, lists, tables (${await xmlMb(textMb)} XML)`, () => Orvel.docxToHtml(textMb));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
