'use strict';
// Backup files: what is written, what a restore refuses (nothing written),
// what it keeps (newer edits) and how it reports a partial failure.
require('fake-indexeddb/auto');
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js', 'js/report-hub/backup.js']);

async function wipe() {
  for (const store of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(store);
}
const stores = async () => Object.fromEntries(await Promise.all(
  ['reports', 'templates', 'overrides', 'kv'].map(async (s) => [s, await Orvel.db.all(s)])));

const REPORT = { id: 'r1', name: 'Doe_CT', html: '<p>Liver normal.</p>', updated: 1000, created: 900, studyKey: 'P1|01-01-2024|Doe',
  patient: { name: 'Doe', pid: 'P1' }, showTable: true, templateId: 'b0001', templateName: 'CT', fmt: null };

test('a backup round-trips everything onto a fresh profile and is named by the local date', async () => {
  await wipe();
  await Orvel.db.put('reports', REPORT);
  await Orvel.db.put('templates', { id: 'u1', n: 'Mine', m: 'My templates', h: '<p>x</p>', created: 5 });
  await Orvel.db.put('overrides', { id: 'b0002', hidden: true });
  await Orvel.settings.save(Object.assign(await Orvel.settings.load(), { mTop: 72.5, signImg: 'data:image/png;base64,iVBOR', font: 'Arial' }));
  await Orvel.kv.set('refs', ['Dr A']);
  const data = JSON.parse(JSON.stringify(await Orvel.backup.build()));
  assert.equal(data.app, 'orvel-reports');
  assert.equal(data.v, 1);
  const before = await stores();
  await wipe();
  const result = await Orvel.backup.restore(Orvel.backup.check(data));
  assert.deepEqual(result, { written: 5, kept: 0, total: 5, failed: [] });
  assert.deepEqual(await stores(), before);
  assert.equal(Orvel.backup.summary(result), 'Backup restored');
  assert.equal(Orvel.backup.fileName(new Date(2025, 2, 7).getTime()), 'Orvel-reports-backup-2025-03-07.json');
});

test('malformed or foreign files are refused as a whole, before anything is written', async () => {
  const ok = { app: 'orvel-reports', v: 1, reports: [REPORT] };
  const cases = [
    ['{', /not a reports backup/],
    [JSON.stringify({ app: 'other', reports: [] }), /not a reports backup/],
    [JSON.stringify({ ...ok, reports: [REPORT, { ...REPORT, id: 5 }] }), /report 2: id/],
    [JSON.stringify({ ...ok, reports: [{ ...REPORT, id: '../x y' }] }), /report 1: id/],
    [JSON.stringify({ ...ok, reports: [{ ...REPORT, html: { evil: 1 } }] }), /report 1: html/],
    [JSON.stringify({ ...ok, reports: [{ ...REPORT, patient: { name: ['x'] } }] }), /report 1: patient/],
    [JSON.stringify({ ...ok, templates: [{ id: 'b0001', n: 'pretends to be built in' }] }), /template 1: id/],
    [JSON.stringify({ ...ok, overrides: [{ id: 'u1', hidden: true }] }), /format change 1: id/],
    [JSON.stringify({ ...ok, settings: { signImg: 'javascript:alert(1)' } }), /settings: signImg/],
    [JSON.stringify({ ...ok, settings: { mTop: '72' } }), /settings: mTop/],
    [JSON.stringify({ ...ok, settings: { font: 'x"; background:url(y)' } }), /settings: font/],
    [JSON.stringify({ ...ok, settings: { tableRows: ['name', 'script'] } }), /settings: tableRows/],
    [JSON.stringify({ ...ok, refs: ['a', 3] }), /refs/],
    [JSON.stringify({ ...ok, reports: {} }), /reports/],
  ];
  await wipe();
  for (const [text, why] of cases) assert.throws(() => Orvel.backup.read(text), why, text.slice(0, 80));
  assert.deepEqual(await stores(), { reports: [], templates: [], overrides: [], kv: [] });
});

test('a restore sanitises bodies, keeps newer edits and current settings, and merges the referring doctors', async () => {
  await wipe();
  await Orvel.db.put('reports', { ...REPORT, id: 'newer', html: '<p>edited today</p>', updated: 5000 });
  await Orvel.db.put('reports', { ...REPORT, id: 'older', html: '<p>old</p>', updated: 10 });
  await Orvel.db.put('reports', { ...REPORT, id: 'other', updated: 20 });
  await Orvel.settings.save(Object.assign(await Orvel.settings.load(), { signImg: 'data:image/png;base64,AAAA', mLeft: 60 }));
  await Orvel.kv.set('refs', ['Dr Current', 'Dr Both']);
  const file = {
    app: 'orvel-reports',
    reports: [
      { ...REPORT, id: 'newer', html: '<p>from backup</p>', updated: 4000 },
      { ...REPORT, id: 'older', html: '<p onclick="x()">restored<script>alert(1)</script></p><img src="http://x/y.png">', updated: 3000 },
    ],
    templates: [{ id: 'u9', n: 'T', h: '<p>t<iframe src="x"></iframe></p>' }],
    settings: { font: 'Georgia' },
    refs: ['Dr Both', ...Array.from({ length: 60 }, (_, i) => 'Dr ' + i)],
  };
  const result = await Orvel.backup.restore(Orvel.backup.read(JSON.stringify(file)));
  assert.equal(result.kept, 1);
  assert.equal(result.failed.length, 0);
  assert.match(Orvel.backup.summary(result), /^Backup restored · 1 report edited after the backup kept as it is$/);
  assert.equal((await Orvel.db.get('reports', 'newer')).html, '<p>edited today</p>');
  const restored = (await Orvel.db.get('reports', 'older')).html;
  assert.match(restored, /restored/);
  assert.doesNotMatch(restored, /onclick|script|http:/);
  assert.doesNotMatch((await Orvel.db.get('templates', 'u9')).h, /iframe/);
  assert.ok(await Orvel.db.get('reports', 'other'));
  const settings = await Orvel.settings.load();
  assert.equal(settings.font, 'Georgia');
  assert.equal(settings.signImg, 'data:image/png;base64,AAAA');
  assert.equal(settings.mLeft, 60);
  const refs = await Orvel.kv.get('refs');
  assert.equal(refs.length, 50);
  assert.deepEqual(refs.slice(0, 3), ['Dr Current', 'Dr Both', 'Dr 0']);
});

test('a restore that fails part-way says what was and was not restored', async () => {
  await wipe();
  const { put, putMany } = Orvel.db;
  Orvel.db.put = async (store, record) => {
    if (record.id === 'r2') throw new Error('disk full');
    return put(store, record);
  };
  // A batch holding the record the disk refuses is refused whole.
  Orvel.db.putMany = async (store, records, skip) => {
    if (records.some((r) => r.id === 'r2')) throw new Error('disk full');
    return putMany(store, records, skip);
  };
  try {
    const content = Orvel.backup.check({ app: 'orvel-reports', reports: [REPORT, { ...REPORT, id: 'r2', name: 'Second' }] });
    const result = await Orvel.backup.restore(content);
    assert.deepEqual(result, { written: 1, kept: 0, total: 2, failed: ['report Second (disk full)'] });
    assert.equal(Orvel.backup.summary(result),
      'Backup only partly restored: 1 of 2 items restored · not restored: report Second (disk full)');
  } finally {
    Object.assign(Orvel.db, { put, putMany });
  }
  assert.deepEqual((await Orvel.db.all('reports')).map((r) => r.id), ['r1']);
});

test('a restore takes no body longer than the editor holds, no flood of records and no file past its bound', async () => {
  const ok = { app: 'orvel-reports', v: 1, reports: [REPORT] };
  const bare = { app: 'orvel-reports', v: 1 };
  const over = 'x'.repeat(Orvel.backup.LIMITS.bodyChars + 1);
  const small = { bodyChars: 10 };
  const cases = [
    // [backup, limits, why]
    [{ ...ok, reports: [REPORT, { ...REPORT, id: 'r2', html: '<p>' + over + '</p>' }] }, undefined, /report 2: html larger than a report can be/],
    [{ ...bare, templates: [{ id: 'u1', n: 'Mine', h: '<p>twelve chars</p>' }] }, small, /template 1: h larger than a report can be/],
    [{ ...bare, overrides: [{ id: 'b0001', h: '<p>twelve chars</p>' }] }, small, /format change 1: h larger than a report can be/],
    [{ ...bare, settings: { signImg: 'data:image/png;base64,AAAAAAAA' } }, small, /settings: signImg larger than a report can be/],
    // One more record than a restore takes, as the real bound: refused before any record is looked at.
    [{ ...ok, reports: Array.from({ length: Orvel.backup.LIMITS.records + 1 }, (_, i) => ({ id: 'r' + i })) }, undefined,
      /malformed backup \(more than 100000 records\)/],
    [{ ...ok, reports: [REPORT], refs: ['a', 'b', 'c'] }, { records: 3 }, /more than 3 records/],
  ];
  await wipe();
  for (const [data, limits, why] of cases) {
    const text = JSON.stringify(data);
    assert.throws(() => Orvel.backup.read(text, limits), why, text.slice(0, 80));
  }
  // A file past its bound is refused before it is read.
  let read = false;
  const file = { size: 2000, text: async () => { read = true; return JSON.stringify(ok); } };
  await assert.rejects(Orvel.backup.readFile(file, { fileBytes: 1999 }), /malformed backup \(larger than 0 MB\)/);
  assert.equal(read, false);
  assert.equal((await Orvel.backup.readFile(file, { fileBytes: 2000 })).reports.length, 1);
  assert.deepEqual(await stores(), { reports: [], templates: [], overrides: [], kv: [] });
});

test('a restore tells its progress as it goes and at its end', async () => {
  await wipe();
  const reports = Array.from({ length: 400 }, (_, i) => ({ ...REPORT, id: 'p' + i }));
  const heard = [];
  const result = await Orvel.backup.restore(Orvel.backup.check({ app: 'orvel-reports', reports, refs: ['Dr A'] }),
    (done, count) => heard.push([done, count]));
  assert.equal(result.written, 401);
  assert.deepEqual(heard[0], [0, 401]);
  assert.deepEqual(heard.at(-1), [401, 401]);
  assert.ok(heard.every(([done], i) => i === 0 || done >= heard[i - 1][0]));
});
