'use strict';
// Editing the film by hand: boxes flow between pages without ever passing a page's grid.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const F = loadPage(['js/filmer.js']).PexaFilm;

// A film whose pages hold numbered image boxes ('n' per entry; null for an empty box).
function filmOf(pages, extra) {
  const state = F.newFilm();
  state.pages = pages.map(([lay, cells]) => ({ lay, cells: cells.map((n) => (n == null ? null : { id: n, spec: { si: 0 } })) }));
  return Object.assign(state, extra);
}
const ids = (state) => state.pages.map((p) => [p.lay.join('x'), p.cells.map((c) => (c ? c.id : null))]);
const range = (a, b) => Array.from({ length: b - a + 1 }, (_, i) => a + i);

test('a blank box on a full page before a full one moves the surplus on, to a new page at the end', () => {
  const s = filmOf([[[2, 2], [1, 2, 3, 4]], [[2, 2], [5, 6, 7, 8]]], { sel: 1 });
  F.insertBlank(s);
  assert.deepEqual(ids(s), [['2x2', [1, null, 2, 3]], ['2x2', [4, 5, 6, 7]], ['2x2', [8]]]);
});

test('layouts: one page to 1 x 1 spills onto new pages after it; the whole film pours in order; landscape swaps', () => {
  const one = filmOf([[[3, 4], range(1, 12)], [[3, 4], [99]]]);
  F.setLayout(one, [1, 1], false);
  assert.deepEqual(ids(one), [...range(1, 12).map((n) => ['1x1', [n]]), ['3x4', [99]]]);
  assert.deepEqual(one.defLay, [1, 1]);

  const whole = filmOf([[[2, 2], [1, null, 3, 4]], [[2, 2], [5]]]);
  F.setLayout(whole, [3, 1], true);
  assert.deepEqual(ids(whole), [['3x1', [1, null, 3]], ['3x1', [4, 5]]]);

  const land = filmOf([[[3, 4], range(1, 12)], [[3, 4], [13]]]);
  F.setLandscape(land, true);
  assert.deepEqual(ids(land).map(([lay, cells]) => [lay, cells.length]), [['4x3', 12], ['4x3', 1]]);
  assert.deepEqual(land.defLay, [4, 3]);
});

test('removing and moving boxes; deleting the only page empties it', () => {
  const s = filmOf([[[2, 2], [1, 2, 3]], [[2, 2], [4]]], { cur: 1, sel: 0 });
  F.removeBox(s, 0);
  assert.deepEqual(ids(s), [['2x2', [1, 2, 3]]]);
  assert.equal(s.cur, 0);
  F.moveBox(s, 0, 3);
  assert.deepEqual(ids(s), [['2x2', [2, 3, null, 1]]]);
  assert.equal(s.sel, 3);
  F.moveBox(s, 1, 1);
  assert.deepEqual(ids(s), [['2x2', [2, 3, null, 1]]], 'dropped on its own place: nothing moves');
  F.swapBox(s, 0, 1);
  assert.deepEqual(ids(s)[0][1], [3, 2, null, 1]);
  F.deletePage(s);
  assert.deepEqual(ids(s), [['2x2', []]]);
});

test('a text box fills the first empty box, or starts a new page after a full one', () => {
  const s = filmOf([[[2, 1], [1, null]]]);
  F.addTextBox(s, 7);
  assert.equal(s.pages[0].cells[1].id, 7);
  assert.equal(s.sel, 1);
  F.addTextBox(s, 8);
  assert.deepEqual(s.pages.map((p) => p.cells.length), [2, 1]);
  assert.equal(s.cur, 1);
  assert.deepEqual(s.pages[1].cells[0], { id: 8, txt: '', fs: 'm', b: false });
});

test('the wheel steps within the slices', () => {
  const spec = { idx: 0 };
  F.stepBox(spec, -1, { ext: { count: 5 } }, {});
  assert.equal(spec.idx, 0);
  spec.idx = 4;
  F.stepBox(spec, 1, { ext: { count: 5 } }, {});
  assert.equal(spec.idx, 4);
});
