'use strict';
require('fake-indexeddb/auto');
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const BUILT_IN = [
  { id: 'b0000', n: 'CT Brain – Normal', m: 'CT', r: 'Brain', d: 'Normal', k: 'ncct head',
    h: '<p style="text-align:center"><b><u>CT BRAIN (PLAIN)</u></b></p><p><br></p><p>Normal study.</p>' },
];
let fetches = 0;
const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js'], {
  fetch: async () => { fetches++; return new Response(JSON.stringify(BUILT_IN)); },
});
const B = Orvel.build;
const EMPTY_P = '<p><br></p>';
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

test.beforeEach(async () => {
  for (const store of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(store);
});

// The rows of a patient table as [label, value] pairs.
function rows(html) {
  return [...html.matchAll(/<tr><td><p><b>(.*?)<\/b><\/p><\/td><td><p>(.*?)<\/p><\/td><\/tr>/g)].map((m) => [m[1], m[2]]);
}

test('the patient table has data-pt, a 32/68 colgroup, bold labels and escaped values', () => {
  const html = B.tableHtml({ name: 'Ann <b>Lee</b>', pid: 'P&1', age: '45Y', sex: 'F', date: '01-02-2024', ref: 'Dr X' });
  assert.ok(html.startsWith('<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup><tbody>'));
  assert.ok(html.endsWith('</tbody></table>'));
  assert.deepEqual(rows(html), [
    ['Patient Name', 'Ann &lt;b&gt;Lee&lt;/b&gt;'], ['Patient ID', 'P&amp;1'], ['Age/Sex', '45Y/F'],
    ['Study Date', '01-02-2024'], ['Referred by', 'Dr X'],
  ]);
});

test('patient table rows follow the fixed order whatever order they are asked in', () => {
  const p = { name: 'Ann', sex: 'M', study: 'CT Brain', accession: 'A1' };
  const cases = [
    [['study', 'name'], [['Patient Name', 'Ann'], ['Study', 'CT Brain']]],
    [[], [['Patient Name', 'Ann'], ['Patient ID', '<br>'], ['Age/Sex', 'M'], ['Study Date', '<br>'], ['Referred by', 'Self']]],
    [undefined, [['Patient Name', 'Ann'], ['Patient ID', '<br>'], ['Age/Sex', 'M'], ['Study Date', '<br>'], ['Referred by', 'Self']]],
    [['accession', 'agesex', 'bogus'], [['Age/Sex', 'M'], ['Accession No.', 'A1']]],
  ];
  for (const [keys, want] of cases) assert.deepEqual(rows(B.tableHtml(p, keys)), want, JSON.stringify(keys));
  assert.deepEqual(rows(B.tableHtml(null, ['agesex', 'ref'])), [['Age/Sex', '<br>'], ['Referred by', 'Self']]);
  assert.deepEqual(rows(B.tableHtml({ age: '6 M' }, ['agesex'])), [['Age/Sex', '6 M']]);
  assert.deepEqual(B.ROW_ORDER, ['name', 'pid', 'agesex', 'date', 'ref', 'study', 'accession']);
  assert.equal(B.ROWS.accession.label, 'Accession No.');
});

const title = (chars) => `<p style="text-align:center"><b><u>${'T'.repeat(chars)}</u></b></p>`;
const table = (html) => html.indexOf('<table data-pt');

test('addTable puts the table after a centred title under 90 characters, else first', () => {
  const cases = [
    ['89-character title and empty paragraph', title(89) + EMPTY_P + '<p>Body</p>', title(89) + EMPTY_P],
    ['89-character title alone', title(89) + '<p>Body</p>', title(89)],
    ['90-character title', title(90) + EMPTY_P + '<p>Body</p>', ''],
    ['left-aligned first paragraph', '<p>Clinical: pain</p>', ''],
    ['centred with spaces in the style', '<p style="font-weight: bold; text-align: center;">TITLE</p><p>x</p>', '<p style="font-weight: bold; text-align: center;">TITLE</p>'],
    ['empty body', '', ''],
  ];
  for (const [name, body, before] of cases) {
    const out = B.addTable(body, { name: 'Ann' }, ['name']);
    assert.equal(out.slice(0, table(out)), before, name);
    const after = out.slice(out.indexOf('</table>') + 8);
    assert.ok(after.startsWith(EMPTY_P), name + ': one empty paragraph follows the table');
    assert.equal(after.slice(EMPTY_P.length), body.slice(before.length), name + ': the rest is kept');
  }
});

test('addTable replaces an existing patient table, so a body never holds two', () => {
  const once = B.addTable(title(20) + EMPTY_P + '<p>Body</p>', { name: 'Old' }, ['name']);
  const twice = B.addTable(once, { name: 'New' }, ['name', 'pid']);
  assert.equal(twice.match(/data-pt/g).length, 1);
  assert.deepEqual(rows(twice), [['Patient Name', 'New'], ['Patient ID', '<br>']]);
  assert.equal(twice, title(20) + EMPTY_P + B.tableHtml({ name: 'New' }, ['name', 'pid']) + EMPTY_P + '<p>Body</p>');
});

test('removeTable drops the table with the empty paragraph after it but keeps a picture or text paragraph', () => {
  const t = B.tableHtml({ name: 'A' });
  const pic = `<p><img src="${PNG}" alt=""></p>`;
  const cases = [
    ['empty paragraph follows', '<p>a</p>' + t + EMPTY_P + '<p>b</p>', '<p>a</p><p>b</p>'],
    ['picture paragraph follows', t + pic + '<p>b</p>', pic + '<p>b</p>'],
    ['text paragraph follows', t + '<p>Findings</p>', '<p>Findings</p>'],
    ['whitespace between', t + '\n  ' + EMPTY_P + '<p>b</p>', '<p>b</p>'],
    ['two tables', t + EMPTY_P + t + EMPTY_P + '<p>x</p>', '<p>x</p>'],
    ['an ordinary table stays', '<table><tbody><tr><td>a</td></tr></tbody></table>' + EMPTY_P,
      '<table><tbody><tr><td>a</td></tr></tbody></table>' + EMPTY_P],
  ];
  for (const [name, body, want] of cases) assert.equal(B.removeTable(body), want, name);
});

test('hasTable looks for a table start tag carrying data-pt', () => {
  const cases = [
    [B.tableHtml({}), true], ['<TABLE class="x" DATA-PT="1">', true], ['<table data-pt>', true],
    ['<table><tr><td>data-pt</td></tr></table>', false], ['<p data-pt="1">', false], ['<table data-ptx="1">', false],
    ['', false], [null, false],
  ];
  for (const [html, want] of cases) assert.equal(B.hasTable(html), want, String(html));
});

test('fileName joins the non-empty parts and keeps only file-safe characters, cut at 120', () => {
  const cases = [
    [{ name: 'Ann Lee', pid: '123' }, 'CT Brain – Normal', 'Ann_Lee_123_CT_Brain_Normal'],
    [{}, '', 'Report'],
    [null, undefined, 'Report'],
    [{ name: 'José Ñúñez' }, '', 'Jos_ez'],
    [{ name: 'Müller', pid: 'X/Y:Z' }, 'MRI (knee)', 'M_ller_X_Y_Z_MRI_(knee)'],
    [{ name: '  ' }, 'a.b-c', 'a.b-c'],
    [{ name: 'A\tB\nC' }, '', 'A_B_C'],
  ];
  for (const [patient, tpl, want] of cases) assert.equal(B.fileName(patient, tpl), want, JSON.stringify(patient));
  const long = B.fileName({ name: 'N'.repeat(200) }, 'T');
  assert.equal(long, 'N'.repeat(120));
});

test('create without a template makes one empty paragraph plus the signature block and saves it', async (t) => {
  t.mock.method(Date, 'now', () => 1700000000000);
  await Orvel.settings.save({ signOn: true, signText: 'Dr A <Radiologist>\nMD, DNB', signImg: PNG, tableDefault: false });
  const rec = await B.create({ patient: { name: 'Ann' }, studyKey: 'P1|01-02-2024|Ann' });
  assert.equal(rec.html, EMPTY_P + EMPTY_P +
    `<div class="keep" contenteditable="false" style="text-align:right"><img src="${PNG}" style="width:120pt" alt=""></div>` +
    '<p style="text-align:right"><b>Dr A &lt;Radiologist&gt;</b></p><p style="text-align:right">MD, DNB</p>');
  assert.match(rec.id, /^r[0-9a-z]+$/);
  assert.deepEqual({ ...rec, id: 'x', html: '' }, {
    id: 'x', name: 'Ann', patient: { name: 'Ann' }, showTable: false, templateId: '', templateName: '', fmt: null,
    studyKey: 'P1|01-02-2024|Ann', html: '', created: 1700000000000, updated: 1700000000000,
  });
  assert.deepEqual(await Orvel.reports.get(rec.id), rec);
  assert.equal((await Orvel.settings.load()).lastTemplate, '', 'no template, no lastTemplate');
});

test('the signature block: an empty text gives one empty bold paragraph; off or empty gives none', async () => {
  const cases = [
    [{ signOn: true, signText: '', signImg: PNG }, `<p style="text-align:right"><b></b></p>`, true],
    [{ signOn: true, signText: 'Dr B', signImg: '' }, '<p style="text-align:right"><b>Dr B</b></p>', true],
    [{ signOn: false, signText: 'Dr B', signImg: PNG }, '', false],
    [{ signOn: true, signText: '', signImg: '' }, '', false],
  ];
  for (const [settings, tail, hasBlock] of cases) {
    await Orvel.settings.save({ ...settings, tableDefault: false });
    const { html } = await B.create({});
    assert.ok(html.endsWith(tail), JSON.stringify(settings));
    assert.equal(html === EMPTY_P, !hasBlock, JSON.stringify(settings));
  }
  // a signature picture that is not a picture never reaches the report
  await Orvel.settings.save({ signOn: true, signText: 'Dr C', signImg: 'javascript:alert(1)"><img src=x onerror=alert(1)>', tableDefault: false });
  const { html } = await B.create({});
  assert.doesNotMatch(html, /javascript|onerror|<img/);
  assert.match(html, /<b>Dr C<\/b>/);
});

test('create from a template adds the table by the settings, records lastTemplate and the template name', async () => {
  await Orvel.settings.save({ tableRows: ['study', 'name'] });
  const rec = await B.create({ templateId: 'b0000', patient: { name: 'Ann', pid: '7', study: 'CT HEAD' } });
  assert.equal(rec.html, BUILT_IN[0].h.replace('<p>Normal study.</p>', '') +
    B.tableHtml({ name: 'Ann', study: 'CT HEAD' }, ['name', 'study']) + EMPTY_P + '<p>Normal study.</p>');
  assert.deepEqual([rec.templateId, rec.templateName, rec.name, rec.showTable, rec.studyKey, rec.fmt],
    ['b0000', 'CT Brain – Normal', 'Ann_7_CT_Brain_Normal', true, '', null]);
  assert.equal((await Orvel.settings.load()).lastTemplate, 'b0000');
  assert.deepEqual((await Orvel.settings.load()).tableRows, ['study', 'name']);
});

test('create with showTable false adds no table even when the settings want one; true adds it when they do not', async () => {
  await Orvel.settings.save({ tableDefault: true });
  const off = await B.create({ templateId: 'b0000', showTable: false });
  assert.equal(B.hasTable(off.html), false);
  assert.equal(off.showTable, false);
  await Orvel.settings.save({ tableDefault: false });
  const on = await B.create({ templateId: 'b0000', showTable: true });
  assert.equal(B.hasTable(on.html), true);
  const byDefault = await B.create({ templateId: 'b0000' });
  assert.equal(B.hasTable(byDefault.html), false);
});

test('create uses the user template\'s name, body and format, and the renamed built-in\'s new name', async () => {
  const own = await Orvel.templates.add({ n: 'Word letterhead', h: '<p>From Word</p>', fmt: { font: 'Arial', size: 11, line: 1, spaceAfter: 0 } });
  const rec = await B.create({ templateId: own.id, showTable: false });
  assert.deepEqual([rec.html, rec.templateName, rec.fmt.font], ['<p>From Word</p>', 'Word letterhead', 'Arial']);
  await Orvel.templates.rename('b0000', 'My plain CT');
  assert.equal((await B.create({ templateId: 'b0000' })).templateName, 'My plain CT');
});

test('create from a template that no longer exists fails clearly and saves nothing', async () => {
  await assert.rejects(B.create({ templateId: 'u-gone' }), { message: 'This report format was not found; it may have been deleted.' });
  assert.deepEqual(await Orvel.reports.list(), []);
  assert.equal((await Orvel.settings.load()).lastTemplate, '');
});

test('create from a deleted built-in format still works', async () => {
  await Orvel.templates.remove('b0000');
  const rec = await B.create({ templateId: 'b0000', showTable: false });
  assert.equal(rec.html, BUILT_IN[0].h);
  assert.equal(fetches, 1, 'the library is downloaded once for the page');
});
