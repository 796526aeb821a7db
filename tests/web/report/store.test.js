'use strict';
require('fake-indexeddb/auto');
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { Orvel, ORVEL_CONFIG } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);

async function emptyStores() {
  for (const store of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(store);
}

test('the database is orvel-reports version 1 with its four stores, key paths and the updated index', async () => {
  await Orvel.db.all('kv'); // opens it
  const db = await new Promise((resolve, reject) => {
    const req = indexedDB.open('orvel-reports');
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  try {
    assert.equal(db.version, 1);
    assert.deepEqual([...db.objectStoreNames].sort(), ['kv', 'overrides', 'reports', 'templates']);
    const tx = db.transaction(['reports', 'templates', 'overrides', 'kv']);
    assert.equal(tx.objectStore('reports').keyPath, 'id');
    assert.equal(tx.objectStore('templates').keyPath, 'id');
    assert.equal(tx.objectStore('overrides').keyPath, 'id');
    assert.equal(tx.objectStore('kv').keyPath, 'k');
    const updated = tx.objectStore('reports').index('updated');
    assert.equal(updated.keyPath, 'updated');
    assert.equal(updated.unique, false);
  } finally {
    db.close();
  }
});

test('db put, get, all, del and clear round-trip records in key order', async () => {
  await emptyStores();
  assert.equal(await Orvel.db.put('templates', { id: 'u2', n: 'Two' }), 'u2');
  await Orvel.db.put('templates', { id: 'u1', n: 'One' });
  await Orvel.db.put('templates', { id: 'u2', n: 'Two again' });
  assert.deepEqual(await Orvel.db.get('templates', 'u2'), { id: 'u2', n: 'Two again' });
  assert.equal(await Orvel.db.get('templates', 'missing'), undefined);
  assert.deepEqual((await Orvel.db.all('templates')).map((r) => r.id), ['u1', 'u2']);
  assert.equal(await Orvel.db.del('templates', 'u1'), undefined);
  assert.deepEqual((await Orvel.db.all('templates')).map((r) => r.id), ['u2']);
  await Orvel.db.clear('templates');
  assert.deepEqual(await Orvel.db.all('templates'), []);
  assert.equal(Orvel.db.uid, Orvel.uid);
});

test('a refused request rejects with its error instead of throwing or hanging', async () => {
  await assert.rejects(Orvel.db.put('reports', { name: 'no id' }), (e) => e.name === 'DataError');
  await assert.rejects(Orvel.db.get('no-such-store', 'x'), (e) => e.name === 'NotFoundError');
  // the connection still works afterwards
  assert.equal(await Orvel.db.put('kv', { k: 'ok', v: 1 }), 'ok');
});

test('kv yields the default for a key never set, also an empty list, and the value once set', async () => {
  await emptyStores();
  assert.deepEqual(await Orvel.kv.get('refs', []), []);
  assert.equal(await Orvel.kv.get('recentTpl', 'none'), 'none');
  assert.deepEqual(await Orvel.kv.set('refs', ['Dr A', 'Dr B']), ['Dr A', 'Dr B']);
  assert.deepEqual(await Orvel.kv.get('refs', []), ['Dr A', 'Dr B']);
  await Orvel.kv.set('flag', false);
  assert.equal(await Orvel.kv.get('flag', true), false);
});

test('settings load the defaults when nothing is stored', async () => {
  await emptyStores();
  const s = await Orvel.settings.load();
  assert.deepEqual(s, {
    font: 'Times New Roman', size: 12, line: 1.0, spaceAfter: 2, mTop: 72, mBottom: 54, mLeft: 54, mRight: 54,
    tableDefault: true, tableRows: ['name', 'pid', 'agesex', 'date', 'ref'], signOn: false, signText: '',
    signImg: '', lastTemplate: '',
  });
  assert.notEqual(s, Orvel.settings.DEFAULTS);
  s.tableRows.push('study');
  assert.deepEqual(Orvel.settings.DEFAULTS.tableRows, ['name', 'pid', 'agesex', 'date', 'ref']);
});

test('settings overlay stored fields: an empty stored field wins, a missing one defaults', async () => {
  await emptyStores();
  await Orvel.settings.save({ signText: '', size: 11, font: '', signOn: true });
  const s = await Orvel.settings.load();
  assert.equal(s.signText, '');
  assert.equal(s.font, '');
  assert.equal(s.size, 11);
  assert.equal(s.signOn, true);
  assert.deepEqual(s.tableRows, ['name', 'pid', 'agesex', 'date', 'ref']);
  assert.equal(s.mTop, 72);
  // stored whole, as given
  assert.deepEqual(await Orvel.kv.get('settings'), { signText: '', size: 11, font: '', signOn: true });
});

test('settings that are not an object in storage give the defaults', async () => {
  await Orvel.kv.set('settings', 'garbage');
  assert.equal((await Orvel.settings.load()).font, 'Times New Roman');
});

test('reports.save stamps updated, sets created only when missing or zero, and yields the same object', async (t) => {
  await emptyStores();
  let now = 1000;
  t.mock.method(Date, 'now', () => now);
  const fresh = { id: 'r1', name: 'A', html: '<p>a</p>', created: 0 };
  const saved = await Orvel.reports.save(fresh);
  assert.equal(saved, fresh);
  assert.equal(saved.created, 1000);
  assert.equal(saved.updated, 1000);
  now = 5000;
  await Orvel.reports.save(saved);
  const back = await Orvel.reports.get('r1');
  assert.equal(back.created, 1000);
  assert.equal(back.updated, 5000);
  assert.deepEqual(back, saved);
});

test('reports are listed newest update first and can be removed', async (t) => {
  await emptyStores();
  let now = 10;
  t.mock.method(Date, 'now', () => now);
  for (const id of ['ra', 'rb', 'rc']) { now += 10; await Orvel.reports.save({ id, html: '' }); }
  now += 10;
  await Orvel.reports.save(await Orvel.reports.get('ra'));
  assert.deepEqual((await Orvel.reports.list()).map((r) => r.id), ['ra', 'rc', 'rb']);
  await Orvel.reports.remove('rc');
  assert.deepEqual((await Orvel.reports.list()).map((r) => r.id), ['ra', 'rb']);
  assert.equal(await Orvel.reports.get('rc'), undefined);
});

test('report bodies keep only report markup on the way in and on the way out of the store', async () => {
  await emptyStores();
  const record = { id: 'rx', html: '<p onclick="steal()">Liver <b>normal</b><script>steal()</script></p>' };
  await Orvel.reports.save(record);
  assert.equal(record.html, '<p>Liver <b>normal</b></p>');
  // a record written straight into the store (as a backup restore may)
  await Orvel.db.put('reports', { id: 'ry', html: '<img src="x" onerror="steal()"><p>ok</p>' });
  assert.equal((await Orvel.reports.get('ry')).html, '<p>ok</p>');
});

test('report ids and uids have their prefix, the time in base 36 and five random characters', (t) => {
  t.mock.method(Date, 'now', () => 1700000000000);
  const stamp = (1700000000000).toString(36);
  assert.match(Orvel.uid('u'), new RegExp('^u' + stamp + '[0-9a-z]{5}$'));
  assert.match(Orvel.uid(), new RegExp('^' + stamp + '[0-9a-z]{5}$'));
  assert.match(Orvel.reports.uid(), new RegExp('^r' + stamp + '[0-9a-z]{5}$'));
  assert.notEqual(Orvel.uid('u'), Orvel.uid('u'));
});

test('esc replaces the five HTML characters and gives empty text for null and undefined', () => {
  const cases = [
    [`<a href="x">Tom & Jerry's</a>`, '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;'],
    [null, ''], [undefined, ''], [0, '0'], [false, 'false'], ['plain', 'plain'],
  ];
  for (const [value, want] of cases) assert.equal(Orvel.esc(value), want);
});

test('url gives the configured page address with the query after "?" or "&"', () => {
  assert.equal(ORVEL_CONFIG.templatesUrl, '/data/templates.json');
  const cases = [
    ['edit', '', '/report/edit/'],
    ['edit', undefined, '/report/edit/'],
    ['edit', 'id=r1', '/report/edit/?id=r1'],
    ['hub', 'from=viewer', '/reports/?from=viewer'],
    ['new', 'embed=1&from=viewer', '/report/new/?embed=1&from=viewer'],
    ['viewer', '', '/'],
  ];
  for (const [page, query, want] of cases) assert.equal(Orvel.url(page, query), want);
  const saved = ORVEL_CONFIG.pages.edit;
  ORVEL_CONFIG.pages.edit = '/report/edit/?lang=en';
  try {
    assert.equal(Orvel.url('edit', 'id=r1'), '/report/edit/?lang=en&id=r1');
  } finally {
    ORVEL_CONFIG.pages.edit = saved;
  }
  assert.throws(() => Orvel.url('nowhere'), /Unknown report page: nowhere/);
});

test('a save based on an older copy than the stored one is refused and leaves both copies as they were', async (t) => {
  await emptyStores();
  let now = 1000;
  t.mock.method(Date, 'now', () => now);
  await Orvel.reports.save({ id: 'r2', name: 'A', html: '<p>first</p>' });
  // two pages load the same report
  const panel = await Orvel.reports.get('r2');
  const window2 = await Orvel.reports.get('r2');
  now = 2000;
  panel.html = '<p>from the panel</p>';
  await Orvel.reports.save(panel);
  now = 3000;
  window2.html = '<p>from the window</p>';
  await assert.rejects(Orvel.reports.save(window2), (e) => e.code === 'stale' && /Reload/.test(e.message));
  assert.equal(window2.updated, 1000, 'the refused record keeps its base');
  assert.equal((await Orvel.reports.get('r2')).html, '<p>from the panel</p>');
  // the page that saved last goes on saving; a reloaded copy may save again
  now = 4000;
  panel.html = '<p>panel again</p>';
  await Orvel.reports.save(panel);
  const reloaded = await Orvel.reports.get('r2');
  now = 5000;
  reloaded.html = '<p>after reload</p>';
  await Orvel.reports.save(reloaded);
  assert.equal((await Orvel.reports.get('r2')).html, '<p>after reload</p>');
});

test('a report deleted by another page is not written back by a later save of an open copy', async () => {
  await emptyStores();
  const open = await Orvel.reports.save({ id: 'r3', name: 'A', html: '<p>x</p>' });
  await Orvel.reports.remove('r3');
  open.html = '<p>edited after the delete</p>';
  await assert.rejects(Orvel.reports.save(open), (e) => e.code === 'gone');
  assert.equal(await Orvel.reports.get('r3'), undefined);
  // a new record (never saved, no base) is stored as before
  await Orvel.reports.save({ id: 'r4', html: '<p>new</p>' });
  assert.ok(await Orvel.reports.get('r4'));
});

test('many records go in one transaction: all of them, or none when one is refused; a skip leaves a stored one as it is', async () => {
  await emptyStores();
  await Orvel.db.put('reports', { id: 'a', html: 'mine', updated: 9 });
  const skipped = await Orvel.db.putMany('reports', [{ id: 'a', html: 'theirs', updated: 1 }, { id: 'b', html: 'new' }],
    (stored, record) => !!stored && stored.updated > (record.updated || 0));
  assert.deepEqual(skipped.map((r) => r.id), ['a']);
  assert.deepEqual((await Orvel.db.all('reports')).map((r) => [r.id, r.html]), [['a', 'mine'], ['b', 'new']]);
  // A record without its key is refused, and the batch with it.
  await assert.rejects(Orvel.db.putMany('templates', [{ id: 'u1' }, { n: 'no id' }]));
  assert.deepEqual(await Orvel.db.all('templates'), []);
});
