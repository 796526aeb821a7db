'use strict';
require('fake-indexeddb/auto');
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const { loadPage } = require('../lib/page');

const TITLE = (t) => `<p style="text-align:center"><b><u>${t}</u></b></p><p><br></p>`;
const BUILT_IN = [
  { id: 'b0000', n: 'MRI Brain – Normal', m: 'MRI', r: 'Brain', d: 'Normal', k: 'mri brain normal study', h: TITLE('MRI BRAIN') + '<p>Normal.</p>' },
  { id: 'b0001', n: 'CT Urography – Normal', m: 'CT', r: 'Urinary tract', d: 'Normal', k: 'ctu kidneys ureters', h: TITLE('CT UROGRAPHY') + '<p>Normal.</p>' },
  { id: 'b0002', n: 'HRCT Chest – ILD', m: 'HRCT', r: 'Chest', d: 'Interstitial lung disease', k: 'uip nsip fibrosis', h: TITLE('HRCT CHEST') + '<p>Fibrosis.</p>' },
];

let fetches = [];
let answer = () => new Response(JSON.stringify(BUILT_IN), { status: 200 });
async function fakeFetch(url, init) {
  fetches.push({ url, init });
  await new Promise((r) => setTimeout(r, 5));
  return answer(url, init);
}

// A new page: the library's in-memory state starts afresh, the database stays.
function freshPage(extra = {}) {
  globalThis.parent = undefined;
  return loadPage(['js/orvel-config.js', 'js/report-lib.js'], { fetch: fakeFetch, ...extra });
}

let { Orvel, ORVEL_CONFIG } = freshPage();

async function emptyStores() {
  for (const store of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(store);
}

test.beforeEach(async () => {
  fetches = [];
  answer = () => new Response(JSON.stringify(BUILT_IN), { status: 200 });
  ({ Orvel, ORVEL_CONFIG } = freshPage());
  await emptyStores();
});

test('two callers share one download with the library request headers, and later calls reuse it', async () => {
  const [a, b] = await Promise.all([Orvel.templates.loadBundled(), Orvel.templates.loadBundled()]);
  assert.equal(a, b);
  assert.deepEqual(a, BUILT_IN);
  await Orvel.templates.list();
  await Orvel.templates.get('b0001');
  assert.equal(fetches.length, 1);
  const { url, init } = fetches[0];
  assert.equal(url, '/data/templates.json');
  assert.equal(init.cache, 'no-store');
  assert.equal(init.credentials, 'same-origin');
  assert.equal(new Headers(init.headers).get('X-Pexa'), '1');
});

test('a failed download rejects with its sentence, is forgotten, and the next call tries again', async () => {
  const cases = [
    [401, 'Please log in again to load the report formats.'],
    [403, 'Please log in again to load the report formats.'],
    [404, 'Could not load the report formats (the site answered 404).'],
    [500, 'Could not load the report formats (the site answered 500).'],
  ];
  for (const [status, sentence] of cases) {
    answer = () => new Response('no', { status });
    await assert.rejects(Orvel.templates.loadBundled(), { message: sentence });
    await assert.rejects(Orvel.templates.list(), { message: sentence });
    await assert.rejects(Orvel.templates.get('b0000'), { message: sentence });
  }
  answer = () => new Response(JSON.stringify(BUILT_IN), { status: 200 });
  assert.equal((await Orvel.templates.list()).length, 3);
  assert.equal(fetches.length, cases.length * 3 + 1);
});

test('while the library cannot be downloaded the user\'s own templates are still found', async () => {
  answer = () => new Response('', { status: 503 });
  const own = await Orvel.templates.add({ n: 'My CT' });
  assert.equal((await Orvel.templates.get(own.id)).n, 'My CT');
});

test('a network failure or a file that is not a list gives a sentence of its own', async () => {
  answer = () => { throw new TypeError('Failed to fetch'); };
  await assert.rejects(Orvel.templates.loadBundled(), { message: 'Could not load the report formats: Failed to fetch' });
  answer = () => new Response('{"not":"a list"}', { status: 200 });
  await assert.rejects(Orvel.templates.loadBundled(), /^Error: Could not read the report formats: the file holds no list of formats\.$/);
  answer = () => new Response('[{"id":', { status: 200 });
  await assert.rejects(Orvel.templates.loadBundled(), /^Error: Could not read the report formats: /);
});

test('a library address not ending in .json is read as a gzip stream; one with a query after .json as JSON', async () => {
  const cases = [
    ['/data/templates.json.gz', () => new Response(zlib.gzipSync(JSON.stringify(BUILT_IN)))],
    ['/data/templates?v=2', () => new Response(zlib.gzipSync(JSON.stringify(BUILT_IN)))],
    ['/data/templates.json?v=2', () => new Response(JSON.stringify(BUILT_IN))],
  ];
  const saved = ORVEL_CONFIG.templatesUrl;
  try {
    for (const [address, respond] of cases) {
      ({ Orvel, ORVEL_CONFIG } = freshPage());
      ORVEL_CONFIG.templatesUrl = address;
      answer = respond;
      assert.deepEqual(await Orvel.templates.loadBundled(), BUILT_IN, address);
    }
  } finally {
    ORVEL_CONFIG.templatesUrl = saved;
  }
});

test('a page in a frame borrows the parent page\'s library instead of downloading it', async () => {
  const parentCopy = BUILT_IN.map((r) => ({ ...r }));
  let asked = 0;
  globalThis.parent = { Orvel: { templates: { loadBundled: async () => { asked++; return parentCopy; } } } };
  const [a, b] = await Promise.all([Orvel.templates.loadBundled(), Orvel.templates.loadBundled()]);
  assert.equal(a, parentCopy);
  assert.equal(b, parentCopy);
  assert.equal((await Orvel.templates.get('b0002')).n, 'HRCT Chest – ILD');
  assert.equal(asked, 1);
  assert.equal(fetches.length, 0);
});

test('an unreachable or failing parent library falls back to the page\'s own download', async () => {
  const parents = [
    ['another origin', Object.defineProperty({}, 'Orvel', { get() { throw new Error('SecurityError: cross-origin'); } })],
    ['a rejected answer', { Orvel: { templates: { loadBundled: async () => { throw new Error('parent offline'); } } } }],
    ['an answer that is no list', { Orvel: { templates: { loadBundled: async () => ({}) } } }],
    ['no library at all', { document: {} }],
  ];
  for (const [name, parent] of parents) {
    ({ Orvel } = freshPage());
    fetches = [];
    globalThis.parent = parent;
    assert.deepEqual(await Orvel.templates.loadBundled(), BUILT_IN, name);
    assert.equal(fetches.length, 1, name);
  }
});

test('list merges the user\'s templates by name, then the built-ins in file order with their changes', async () => {
  await Orvel.db.put('templates', { id: 'u2', n: 'zeta', m: 'Mine', h: '<p>z</p>' });
  await Orvel.db.put('templates', { id: 'u1', n: 'Alpha', m: 'Mine', h: '<p onclick="x()">a</p>' });
  await Orvel.db.put('templates', { id: 'u3', m: 'Mine', h: '<p>nameless</p>' });
  await Orvel.db.put('overrides', { id: 'b0001', n: 'CTU – my normal', m: 'Favourites', h: '<p>Mine.</p>' });
  await Orvel.db.put('overrides', { id: 'b0002', hidden: true });
  const list = await Orvel.templates.list();
  assert.deepEqual(list.map((r) => r.id), ['u3', 'u1', 'u2', 'b0000', 'b0001']);
  assert.deepEqual(list.slice(0, 3).map((r) => r.user), [true, true, true]);
  assert.equal(list[1].h, '<p>a</p>', 'stored bodies are sanitised on the way out');
  const [b0, b1] = list.slice(3);
  assert.deepEqual([b0.n, b0.m, b0.edited, b0.renamed, b0.hidden, b0.user], ['MRI Brain – Normal', 'MRI', undefined, undefined, undefined, undefined]);
  assert.deepEqual([b1.n, b1.m, b1.h, b1.edited, b1.renamed, b1.r], ['CTU – my normal', 'Favourites', '<p>Mine.</p>', true, true, 'Urinary tract']);
  const all = await Orvel.templates.list({ includeHidden: true });
  assert.deepEqual(all.map((r) => r.id), ['u3', 'u1', 'u2', 'b0000', 'b0001', 'b0002']);
  assert.equal(all[5].hidden, true);
  // the cached built-in records never carry the flags
  assert.deepEqual(await Orvel.templates.loadBundled(), BUILT_IN);
});

test('get finds one record with its changes, deleted built-ins included, and null otherwise', async () => {
  await Orvel.db.put('overrides', { id: 'b0000', h: '<p>Edited</p>', hidden: true });
  const own = await Orvel.templates.add({ n: 'Mine', h: '<p>m</p>' });
  const cases = [
    ['', null], [null, null], [undefined, null], ['u-missing', null], ['b9999', null],
  ];
  for (const [id, want] of cases) assert.equal(await Orvel.templates.get(id), want, String(id));
  const deleted = await Orvel.templates.get('b0000');
  assert.deepEqual([deleted.n, deleted.h, deleted.edited, deleted.hidden], ['MRI Brain – Normal', '<p>Edited</p>', true, true]);
  const mine = await Orvel.templates.get(own.id);
  assert.deepEqual([mine.n, mine.user, mine.h], ['Mine', true, '<p>m</p>']);
});

test('rename trims the name, ignores an empty one, and without a folder shows the built-in folder again', async () => {
  await Orvel.templates.rename('b0001', '   ', 'Elsewhere');
  assert.equal(await Orvel.db.get('overrides', 'b0001'), undefined);
  await Orvel.templates.rename('b0001', ' Kidneys ', 'Favourites');
  assert.deepEqual(await Orvel.db.get('overrides', 'b0001'), { id: 'b0001', n: 'Kidneys', m: 'Favourites' });
  await Orvel.templates.rename('b0001', 'Kidneys 2');
  assert.deepEqual(await Orvel.db.get('overrides', 'b0001'), { id: 'b0001', n: 'Kidneys 2' });
  const back = await Orvel.templates.get('b0001');
  assert.deepEqual([back.n, back.m], ['Kidneys 2', 'CT']);

  const own = await Orvel.templates.add({ n: 'Mine', m: 'Mine folder' });
  await Orvel.templates.rename(own.id, 'Renamed');
  assert.deepEqual([(await Orvel.templates.get(own.id)).n, (await Orvel.templates.get(own.id)).m], ['Renamed', 'Mine folder']);
  await Orvel.templates.rename(own.id, 'Moved', 'Other');
  assert.equal((await Orvel.templates.get(own.id)).m, 'Other');
  await Orvel.templates.rename('u-gone', 'Nothing');
  assert.equal(await Orvel.db.get('templates', 'u-gone'), undefined);
});

test('update keeps the body in the override or the user record, sanitised, and stamps the user record', async (t) => {
  t.mock.method(Date, 'now', () => 4242);
  await Orvel.templates.rename('b0002', 'ILD mine');
  await Orvel.templates.update('b0002', '<p>New<img src=x onerror=alert(1)></p>');
  assert.deepEqual(await Orvel.db.get('overrides', 'b0002'), { id: 'b0002', n: 'ILD mine', h: '<p>New</p>' });
  const own = await Orvel.templates.add({ n: 'Mine' });
  await Orvel.templates.update(own.id, '<p>Body</p>');
  const stored = await Orvel.db.get('templates', own.id);
  assert.deepEqual([stored.h, stored.updated], ['<p>Body</p>', 4242]);
  await Orvel.templates.update('u-gone', '<p>x</p>');
  assert.equal(await Orvel.db.get('templates', 'u-gone'), undefined);
});

test('remove hides a built-in format and deletes a template of the user\'s own', async () => {
  const own = await Orvel.templates.add({ n: 'Mine' });
  await Orvel.templates.remove('b0000');
  await Orvel.templates.remove(own.id);
  assert.deepEqual(await Orvel.db.get('overrides', 'b0000'), { id: 'b0000', hidden: true });
  assert.equal(await Orvel.templates.get(own.id), null);
  assert.equal(await Orvel.templates.hiddenCount(), 1);
  assert.deepEqual((await Orvel.templates.list()).map((r) => r.id), ['b0001', 'b0002']);
});

test('add with only a name files it under My templates with an empty body and no format', async (t) => {
  t.mock.method(Date, 'now', () => 1700000000000);
  const rec = await Orvel.templates.add({ n: 'Knee quick' });
  assert.match(rec.id, /^u[0-9a-z]+$/);
  assert.deepEqual({ ...rec, id: 'x' }, {
    id: 'x', n: 'Knee quick', m: 'My templates', r: '', d: '', k: '', h: '<p><br></p>', fmt: null, created: 1700000000000,
  });
  assert.deepEqual(await Orvel.db.get('templates', rec.id), rec);
  const untitled = await Orvel.templates.add({ h: '<script>x()</script>', fmt: { font: 'Arial', size: 11, line: 1, spaceAfter: 0 } });
  assert.deepEqual([untitled.n, untitled.h, untitled.fmt.font], ['Untitled template', '<p><br></p>', 'Arial']);
});

test('restore "hidden" brings deleted formats back and keeps their other changes; "all" drops every change', async () => {
  await Orvel.db.put('overrides', { id: 'b0000', hidden: true });
  await Orvel.db.put('overrides', { id: 'b0001', n: 'Renamed', hidden: true });
  await Orvel.db.put('overrides', { id: 'b0002', h: '<p>edited</p>' });
  assert.equal(await Orvel.templates.hiddenCount(), 2);
  await Orvel.templates.restore('hidden');
  assert.deepEqual(await Orvel.db.all('overrides'), [{ id: 'b0001', n: 'Renamed' }, { id: 'b0002', h: '<p>edited</p>' }]);
  assert.deepEqual((await Orvel.templates.list()).map((r) => r.n), ['MRI Brain – Normal', 'Renamed', 'HRCT Chest – ILD']);
  await Orvel.templates.restore('all');
  assert.deepEqual(await Orvel.db.all('overrides'), []);
  await assert.rejects(Orvel.templates.restore('everything'), /Unknown restore mode/);
});

test('resetOne deletes one built-in format\'s changes and ignores other ids', async () => {
  await Orvel.db.put('overrides', { id: 'b0000', n: 'x' });
  await Orvel.db.put('overrides', { id: 'b0001', n: 'y' });
  const own = await Orvel.templates.add({ n: 'Mine' });
  await Orvel.templates.resetOne('b0000');
  await Orvel.templates.resetOne(own.id);
  assert.deepEqual((await Orvel.db.all('overrides')).map((o) => o.id), ['b0001']);
  assert.ok(await Orvel.templates.get(own.id));
});

test('quick changes to one built-in format made without waiting all take effect', async () => {
  await Promise.all([
    Orvel.templates.rename('b0000', 'Brain quick', 'Neuro'),
    Orvel.templates.update('b0000', '<p>Quick</p>'),
    Orvel.templates.remove('b0000'),
  ]);
  assert.deepEqual(await Orvel.db.get('overrides', 'b0000'), { id: 'b0000', n: 'Brain quick', m: 'Neuro', h: '<p>Quick</p>', hidden: true });
});
