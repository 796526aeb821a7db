'use strict';
// The built-in template library: the file the pages load must keep the shape,
// counts and HTML conventions that the template list, search and Word export
// rely on. The library is generated afresh into a temporary folder so the
// test never reads a stale build output.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const GENERATOR = path.resolve(__dirname, '../../tools/templates/generate-web.mjs');

const FOLDERS = {
  MRI: 478, CT: 248, 'Fluoroscopy / Contrast study': 94, 'CT Angiography': 61, HRCT: 31, Ultrasound: 9, 'X-ray': 2,
};
const REGIONS = {
  Brain: 208, Chest: 83, Spine: 77, 'Urinary tract': 76, 'Hepatobiliary & Pancreas': 66, 'Pelvis (female)': 62,
  'Bowel / GI tract': 49, 'Head & Neck': 45, Vascular: 42, Abdomen: 41, Knee: 27,
  'MSK - other / Long bones & Soft tissue': 18, 'Temporal bone': 16, 'PNS & Face': 14, Shoulder: 14,
  'Rectum & Perianal': 13, Breast: 13, Hip: 11, 'Obstetric / Fetal': 9, Orbit: 8, 'Pelvis (male) & Prostate': 7,
  Cardiac: 7, 'Ankle & Foot': 7, 'Wrist & Hand': 6, Elbow: 3, 'Whole body': 1,
};
// Folders in which a region's examinations can be done at all: a knee is not
// studied by fluoroscopy, an obstetric scan not by CT.
const CT_MR = ['MRI', 'CT'];
const REGION_FOLDERS = {
  Brain: [...CT_MR, 'CT Angiography'], Chest: ['CT', 'CT Angiography', 'HRCT', 'X-ray', 'MRI'],
  Spine: [...CT_MR, 'Fluoroscopy / Contrast study'], 'Urinary tract': [...CT_MR, 'CT Angiography', 'Fluoroscopy / Contrast study', 'Ultrasound'],
  'Hepatobiliary & Pancreas': [...CT_MR, 'Fluoroscopy / Contrast study', 'Ultrasound'],
  'Pelvis (female)': [...CT_MR, 'Fluoroscopy / Contrast study', 'Ultrasound'],
  'Bowel / GI tract': [...CT_MR, 'Fluoroscopy / Contrast study'], 'Head & Neck': [...CT_MR, 'CT Angiography', 'Fluoroscopy / Contrast study'],
  Vascular: ['CT Angiography', 'MRI', 'Fluoroscopy / Contrast study'], Abdomen: [...CT_MR, 'Ultrasound'], Knee: ['MRI'],
  'MSK - other / Long bones & Soft tissue': CT_MR, 'Temporal bone': [...CT_MR, 'HRCT'], 'PNS & Face': CT_MR,
  Shoulder: ['MRI'], 'Rectum & Perianal': ['MRI', 'Fluoroscopy / Contrast study'], Breast: ['MRI', 'Fluoroscopy / Contrast study'],
  Hip: CT_MR, 'Obstetric / Fetal': ['Ultrasound', 'MRI'], Orbit: CT_MR, 'Pelvis (male) & Prostate': ['MRI'],
  Cardiac: ['CT Angiography', 'MRI'], 'Ankle & Foot': ['MRI'], 'Wrist & Hand': ['MRI'], Elbow: ['MRI'], 'Whole body': CT_MR,
};

const TITLE = /^<p style="text-align:center"><b><u>([^<]{1,65})<\/u><\/b><\/p><p><br><\/p>/;
const ALLOWED_TAGS = new Set(['p', 'b', 'u', 'br', 'ul', 'li', 'table', 'tbody', 'tr', 'td']);

let text;
let records;
test.before(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-templates-'));
  const { run } = await import(pathToFileURL(GENERATOR).href);
  await run(dir);
  text = fs.readFileSync(path.join(dir, 'data', 'templates.json'), 'utf8');
  records = JSON.parse(text);
  fs.rmSync(dir, { recursive: true, force: true });
});

function tally(key) {
  const counts = {};
  for (const r of records) counts[r[key]] = (counts[r[key]] || 0) + 1;
  return counts;
}

test('the file is one line holding 923 records with ordered string keys and ids b0000 to b0922', () => {
  assert.equal(/[\r\n]/.test(text), false);
  assert.equal(records.length, 923);
  records.forEach((r, i) => {
    assert.deepEqual(Object.keys(r), ['id', 'n', 'm', 'r', 'd', 'k', 'h'], r.id);
    for (const value of Object.values(r)) assert.equal(typeof value, 'string', r.id);
    assert.equal(r.id, 'b' + String(i).padStart(4, '0'));
  });
});

test('folder and region counts match the tables the pages build their chips from', () => {
  assert.deepEqual(tally('m'), FOLDERS);
  assert.deepEqual(tally('r'), REGIONS);
});

test('each region lies only in folders whose modality can examine it', () => {
  for (const r of records) assert.ok(REGION_FOLDERS[r.r].includes(r.m), `${r.id} ${r.n}: ${r.r} in ${r.m}`);
});

test('there are 349 diagnosis labels and 215 normal formats', () => {
  const labels = tally('d');
  assert.equal(Object.keys(labels).length, 349);
  assert.equal(labels.Normal, 215);
});

test('names read examination, en dash, diagnosis, and are unique', () => {
  const seen = new Set();
  for (const r of records) {
    const at = r.n.indexOf(' \u2013 ');
    assert.ok(at > 0, r.n);
    const diagnosis = r.n.slice(at + 3);
    assert.ok(diagnosis === r.d || diagnosis.startsWith(r.d + ' ('), `${r.n} against label ${r.d}`);
    assert.ok(!seen.has(r.n), 'duplicate name ' + r.n);
    seen.add(r.n);
  }
});

test('keywords hold 11 to 156 characters and are mostly lower case', () => {
  for (const r of records) {
    assert.ok(r.k.length >= 11 && r.k.length <= 156, `${r.id}: ${r.k.length}`);
    const letters = r.k.replace(/[^A-Za-z]/g, '');
    assert.ok(letters.replace(/[^a-z]/g, '').length >= letters.length * 0.9, r.id);
  }
});

test('bodies start with a short centred title and an empty paragraph and use only allowed markup', () => {
  let total = 0;
  for (const r of records) {
    const title = TITLE.exec(r.h);
    assert.ok(title, `${r.id} title paragraph`);
    assert.ok(title[1].trim().length < 90);
    assert.ok(r.h.length >= 222 && r.h.length <= 8935, `${r.id}: ${r.h.length} characters`);
    total += r.h.length;
    const rest = r.h.slice(title[0].length);
    for (const [, closing, name, attrs] of rest.matchAll(/<(\/?)([a-z0-9]+)([^>]*)>/gi)) {
      assert.ok(ALLOWED_TAGS.has(name), `${r.id}: <${name}>`);
      const allowed = !closing && name === 'td' ? /^( colspan="\d+")?$/ : /^$/;
      assert.match(attrs, allowed, `${r.id}: <${name}${attrs}>`);
    }
    assert.equal(/<(?![a-z/])|&(?!amp;|lt;|gt;|quot;|#\d+;)/i.test(r.h), false, `${r.id}: stray markup character`);
  }
  assert.ok(total > 2.2e6 && total < 2.4e6, `about 2.3 million characters of bodies, got ${total}`);
});

// The ranked search of the template pages, run over the real library: the
// first hit is what the new-report page preselects as the user types.
test('the library search puts the expected format first for typical queries', () => {
  const { loadPage } = require('./lib/page');
  const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
  const cases = [
    ['ct normal', (r) => r.m === 'CT' && r.d === 'Normal' && r.n.startsWith('CT ')],
    ['mri knee acl', (r) => r.n === 'MRI Knee \u2013 ACL tear (complete)'],
    ['hrct uip', (r) => r.n === 'HRCT Chest \u2013 Interstitial lung disease (UIP pattern)'],
    ['ctpa', (r) => r.n === 'CT Pulmonary Angiography \u2013 Normal'],
    ['mrcp stones', (r) => r.n === 'MRCP \u2013 Choledocholithiasis'],
  ];
  for (const [query, isExpected] of cases) {
    const [first] = Orvel.templates.search(records, query);
    assert.ok(first && isExpected(first), `${query}: first hit ${first && first.n}`);
  }
});
