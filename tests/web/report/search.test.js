'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage, WEB } = require('../lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
const search = Orvel.templates.search;

// Shaped like the built-in library: name "exam – diagnosis", folder, region,
// diagnosis and lower-case keywords.
const rec = (id, n, m, r, d, k, extra = {}) => ({ id, n, m, r, d, k, h: '<p><br></p>', ...extra });
const LIBRARY = [
  rec('b0000', 'Brain – Acute infarct', 'CT', 'Brain', 'Acute infarct', 'stroke ischaemia mca territory'),
  rec('b0001', 'MRI Knee – ACL tear', 'MRI', 'Knee', 'ACL tear', 'anterior cruciate ligament rupture knee'),
  rec('b0002', 'CT Urography – Normal', 'CT', 'Urinary tract', 'Normal', 'ctu kidneys ureters bladder'),
  rec('b0003', 'MRI Knee – Normal', 'MRI', 'Knee', 'Normal', 'knee menisci ligaments'),
  rec('b0004', 'MRI Knee – Meniscal tear', 'MRI', 'Knee', 'Meniscal tear', 'medial meniscus tear acl intact'),
  rec('b0005', 'HRCT Chest – Normal', 'HRCT', 'Chest', 'Normal', 'lungs interstitium normal'),
  rec('b0006', 'CT Abdomen – Normal', 'CT', 'Abdomen', 'Normal', 'liver spleen pancreas'),
  rec('b0007', 'Fistulogram – Normal', 'Fluoroscopy / Contrast study', 'Rectum & Perianal', 'Normal', 'perianal fistula contrast'),
  rec('u1', 'My knee normal', 'My templates', '', '', '', { user: true }),
];
const ids = (list) => list.map((r) => r.id);

// [query, ids in the expected order]; matching is by substring, so "ct" is
// also found in "infarct", "Rectum" and "intact".
const RANKING = [
  // CT Urography and CT Abdomen: 4 (name starts) + 3 + 0.3; HRCT: 3 + 3 + 0.3;
  // Fistulogram: 3 + 1 ("Rectum") + 0.3; the infarct has no "normal"
  ['ct normal', ['b0002', 'b0006', 'b0005', 'b0007']],
  ['ct', ['b0002', 'b0006', 'b0005', 'b0000', 'b0007', 'b0004']],
  // ACL tear: 4 + 3 + 3; meniscal tear: 4 + 3 + 1 (keywords)
  ['mri knee acl', ['b0001', 'b0004']],
  // own record: 3 + 3 + 0.5 above the built-in 3 + 3 + 0.3
  ['knee normal', ['u1', 'b0003']],
  ['KNEE   Normal ', ['u1', 'b0003']],
  ['menisc', ['b0004', 'b0003']],
  ['perianal', ['b0007']],
  ['fluoroscopy normal', ['b0007']],
  ['knee tear xyz', []],
];

test('search ranks by where each word is found and drops records missing any word', () => {
  for (const [query, want] of RANKING) assert.deepEqual(ids(search(LIBRARY, query)), want, query);
});

test('"ct normal" ranks "CT Urography – Normal" above a record with "CT" only in its folder', () => {
  const list = [
    rec('b1', 'Abdomen – Normal', 'CT', 'Abdomen', 'Normal', 'liver'),
    rec('b2', 'CT Urography – Normal', 'CT', 'Urinary tract', 'Normal', 'ctu'),
  ];
  assert.deepEqual(ids(search(list, 'ct normal')), ['b2', 'b1']);
});

test('the user\'s own and "Normal" records get their bonus, and equal scores keep the input order', () => {
  const list = [
    rec('b1', 'Liver – Cyst', 'CT', 'Abdomen', 'Cyst', ''),
    rec('b2', 'Liver – Normal', 'CT', 'Abdomen', 'Normal', ''),
    rec('u1', 'Liver – mine', 'Mine', '', '', '', { user: true }),
    rec('b3', 'Liver – Abscess', 'CT', 'Abdomen', 'Abscess', ''),
    rec('b4', 'Liver – normal variant', 'CT', 'Abdomen', 'normal', ''),
  ];
  assert.deepEqual(ids(search(list, 'liver')), ['u1', 'b2', 'b1', 'b3', 'b4']);
});

test('an empty query yields the list unchanged and in its order', () => {
  for (const q of ['', '   ', null, undefined]) assert.deepEqual(ids(search(LIBRARY, q)), ids(LIBRARY));
});

test('a renamed record is searched by its new name', () => {
  const list = [rec('b1', 'Old name', 'CT', 'Brain', 'Normal', '')];
  assert.equal(search(list, 'fresh').length, 0);
  list[0].n = 'Fresh name';
  assert.equal(search(list, 'fresh').length, 1);
});

const LIBRARY_FILE = path.join(WEB, 'data', 'templates.json');
const BUILT_IN_COUNT = 923;
function libraryMissing() {
  if (!fs.existsSync(LIBRARY_FILE)) return 'web/data/templates.json is not built (node tools/build-web.mjs)';
  const count = JSON.parse(fs.readFileSync(LIBRARY_FILE, 'utf8')).length;
  return count === BUILT_IN_COUNT ? false : `web/data/templates.json holds ${count} of ${BUILT_IN_COUNT} formats so far`;
}

test('the built-in library puts a CT format first for "ct normal" and the knee ACL tear first for "mri knee acl"',
  { skip: libraryMissing() }, () => {
    const library = JSON.parse(fs.readFileSync(LIBRARY_FILE, 'utf8'));
    const ct = search(library, 'ct normal');
    assert.ok(ct.length > 0);
    assert.match(ct[0].n, /^CT\b/);
    assert.ok(['CT', 'CT Angiography'].includes(ct[0].m), ct[0].m);
    assert.equal(ct[0].d, 'Normal');
    const knee = search(library, 'mri knee acl');
    assert.ok(knee.length > 0);
    assert.equal(knee[0].r, 'Knee');
    assert.match(knee[0].n, /ACL|anterior cruciate/i);
    assert.match(knee[0].n + ' ' + knee[0].d, /tear/i);
  });
