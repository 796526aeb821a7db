'use strict';
// The film as data: layouts that fit, where boxes go, runs of a series, the scout lines'
// choice of axials, stored settings, the header's patient line and the file names.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const F = loadPage(['js/filmer.js']).PexaFilm;

const AXIAL = { name: 'axial', U: [1, 0, 0], V: [0, 1, 0], N: [0, 0, 1] };
const SAGITTAL = { name: 'sagittal', U: [0, 1, 0], V: [0, 0, -1], N: [1, 0, 0] };
const spec = (si, plane = AXIAL, idx = 0, count = 100) => ({ si, plane, cur: [0, 0, 0], zoom: 1, panMm: [0, 0], ww: 400, wc: 40, idx, count, cmapName: '' });

function env(state) {
  const toasts = [];
  let id = 1;
  return { state, toasts, nextId: () => id++, notify: (m) => { if (m) toasts.push(m); } };
}

test('fitLay takes the first row that holds n, 4 x 5 above 30, swapped in landscape', () => {
  const cases = [[1, false, [1, 1]], [2, false, [1, 2]], [3, false, [2, 2]], [5, false, [2, 3]], [13, false, [4, 4]],
    [13, true, [4, 4]], [5, true, [3, 2]], [30, false, [5, 6]], [31, false, [4, 5]], [45, true, [5, 4]]];
  for (const [n, land, want] of cases) assert.deepEqual(F.fitLay(n, land), want, `${n} ${land}`);
});

test('a run of 45 images gives two full 4 x 5 pages and a third with the rest', () => {
  const state = F.newFilm();
  const e = env(state);
  assert.equal(F.addSeries(e, spec(0), '', '', ''), 100);
  const s2 = F.newFilm();
  const e2 = env(s2);
  F.addSeries(e2, spec(0, AXIAL, 0, 45), 1, 45, 1);
  assert.deepEqual(s2.pages.map((p) => [p.lay, p.cells.length]), [[[4, 5], 20], [[4, 5], 20], [[4, 5], 5]]);
  assert.deepEqual(e2.toasts, ['Added 45 images to the film']);
  assert.deepEqual(s2.pages[2].cells.map((c) => c.spec.idx), [40, 41, 42, 43, 44]);
});

test('a run counts from 1, stops below "to" and steps by "every"', () => {
  assert.deepEqual(F.runIndices(10, 2, 9, 3), [1, 4, 7]);
  assert.deepEqual(F.runIndices(5, '', '', ''), [0, 1, 2, 3, 4]);
  assert.deepEqual(F.runIndices(5, -3, 99, 0), [0, 1, 2, 3, 4]);
});

test('this image fills the last page, then starts a page of the same layout', () => {
  const state = F.newFilm();
  const e = env(state);
  state.pages[0].lay = [1, 2];
  F.addSpec(e, spec(0));
  F.addSpec(e, spec(0));
  F.addSpec(e, spec(1));
  assert.deepEqual(state.pages.map((p) => [p.lay, p.cells.length]), [[[1, 2], 2], [[1, 2], 1]]);
  assert.deepEqual(e.toasts, ['Added to the film · 1 image', 'Added to the film · 2 images', 'Added to the film · 3 images']);
  F.addSpec(e, null);
  assert.equal(e.toasts.at(-1), 'Nothing to film');
});

test('a fresh page is appended after a page holding a text box; an empty last page takes the layout', () => {
  const state = F.newFilm();
  const e = env(state);
  F.addKeys(e, [spec(0), spec(0, AXIAL, 3)]);
  assert.deepEqual(state.pages.map((p) => p.lay), [[1, 2]]);
  state.pages[0].cells = [{ id: 9, txt: '', fs: 'm', b: false }];
  F.addKeys(e, [spec(2)]);
  assert.deepEqual(state.pages.map((p) => p.lay), [[1, 2], [1, 1]]);
  assert.equal(e.toasts.at(-1), 'Added 1 key image');
  F.addKeys(e, []);
  assert.equal(e.toasts.at(-1), 'No key images yet: mark them with ★ (or *) in the viewer');
});

test('a box keeps a deep copy of the view, its colour map by name only', () => {
  const s = Object.assign(spec(0), { cmap: { ramp: new Uint8Array(3) }, cmapName: 'hot', slab: { mode: 'mip', mm: 10 } });
  const copy = F.specCopy(s);
  s.plane.N[2] = 5;
  s.cur[0] = 9;
  assert.equal(copy.cmap, null);
  assert.equal(copy.cmapName, 'hot');
  assert.deepEqual(copy.plane.N, [0, 0, 1]);
  assert.deepEqual(copy.cur, [0, 0, 0]);
  assert.deepEqual(copy.slab, { mode: 'mip', mm: 10 });
});

test('scout lines come from the series with most axials of the frame, numbered over the film', () => {
  const frames = { 0: 'F1', 1: 'F1', 2: 'F1', 3: 'F2' };
  const frameOf = (si) => frames[si];
  const state = F.newFilm();
  const scout = { id: 1, spec: Object.assign(spec(0, SAGITTAL), { scout: true }) };
  const box = (si, idx) => ({ id: 100 + idx, spec: spec(si, AXIAL, idx) });
  state.pages = [
    { lay: [2, 2], cells: [scout, box(1, 1), box(2, 2), box(2, 3)] },
    { lay: [2, 2], cells: [box(3, 4), box(3, 5), box(3, 6), box(1, 7)] },
  ];
  assert.deepEqual(F.scoutTargets(state, scout, frameOf).map((r) => [r.spec.si, r.number]), [[1, 2], [1, 8]]);
  state.refs = false;
  assert.deepEqual(F.scoutTargets(state, scout, frameOf), []);
  state.refs = true;
  scout.spec.scout = false;
  assert.deepEqual(F.scoutTargets(state, scout, frameOf), []);
  scout.spec.scout = true;
  // 61 axials of one series: too many lines say nothing; 60 still draw.
  state.pages = [{ lay: [8, 8], cells: [scout, ...Array.from({ length: 61 }, (_, i) => box(1, i))] }];
  assert.deepEqual(F.scoutTargets(state, scout, frameOf), []);
  state.pages[0].cells.pop();
  assert.equal(F.scoutTargets(state, scout, frameOf).length, 60);
});

test('stored settings replace the defaults; an empty centre takes the viewer settings\' one', () => {
  const store = (obj) => ({ getItem: () => (obj === undefined ? null : typeof obj === 'string' ? obj : JSON.stringify(obj)) });
  let s = F.loadSettings(F.newFilm(), store({ centre: '', paper: 'A3', land: true, defLay: [2, 2], dpi: null }), 'City Hospital');
  assert.equal(s.centre, 'City Hospital');
  assert.equal(s.paper, 'A3');
  assert.equal(s.dpi, 200);
  assert.deepEqual(s.pages, [{ lay: [2, 2], cells: [] }]);
  s = F.loadSettings(F.newFilm(), store({ centre: 'Own Clinic' }), 'City Hospital');
  assert.equal(s.centre, 'Own Clinic');
  s = F.loadSettings(F.newFilm(), store('{not json'), '');
  assert.equal(s.paper, 'A4');
  const written = {};
  F.saveSettings(s, { setItem: (k, v) => { written[k] = JSON.parse(v); } });
  assert.deepEqual(Object.keys(written['pexa-film']).sort(), [...F.SETTINGS].sort());
  F.saveSettings(s, { setItem: () => { throw new Error('quota'); } }); // ignored
});

test('the patient line and the file names leave the patient out while anonymous', () => {
  const meta = { patient: { name: 'Doe Jane', id: 'MRN1', age: '054Y', sex: 'F' }, study: { description: 'CT CHEST', date: '20240315' } };
  assert.equal(F.patientLine(meta, false), 'Doe Jane   ·   054Y / F   ·   ID MRN1   ·   CT CHEST   ·   15/03/2024');
  assert.equal(F.patientLine(meta, true), 'Anonymous   ·   054Y / F   ·   CT CHEST');
  assert.equal(F.baseName(meta, false), 'Doe_Jane_20240315');
  assert.equal(F.baseName(meta, true), 'film');
  assert.equal(F.baseName({ patient: { name: 'Ünal, Ö.' }, study: { date: '' } }, false), '_nal');
  assert.equal(F.baseName({ patient: { name: '张伟' }, study: { date: '' } }, false), 'film');
  assert.equal(F.baseName({ patient: { name: '' }, study: { date: '' } }, false), 'film');
});
