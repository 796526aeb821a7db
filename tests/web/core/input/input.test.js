'use strict';
// Pointer gestures, the MPR line hit test, the wheel and scroll accumulators, the pinch and
// the keyboard map, driven through the real handlers with synthetic events on fake panes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCore, makeStage, seriesMeta, showGrid, FakeElement } = require('../stage-stub');

const core = loadCore();

function stage(metas = [seriesMeta({ n: [16, 16, 20] })], series = [0]) {
  const viewer = makeStage(core, metas);
  viewer.doc.getElementById('help').hidden = true;
  showGrid(core, viewer, series);
  return viewer;
}

// A pointer event at canvas position (x, y) (the fake canvases sit at the page's origin).
function pointer(id, x, y, o = {}) {
  return {
    pointerId: id, pointerType: o.type || 'mouse', button: o.button ?? 0, clientX: x, clientY: y,
    defaultPrevented: false, preventDefault() { this.defaultPrevented = true; },
  };
}

function press(viewer, pane, id, path, o) {
  const [x0, y0] = path[0];
  core.pointerDown(viewer, pointer(id, x0, y0, o), pane);
  for (const [x, y] of path.slice(1)) core.pointerMove(viewer, pointer(id, x, y, o), pane);
}

function release(viewer, id, at, o) {
  core.pointerUp(viewer, pointer(id, at[0], at[1], o));
}

function drag(viewer, pane, path, o) {
  press(viewer, pane, 1, path, o);
  release(viewer, 1, path[path.length - 1], o);
}

test('zoom stays within 0.2 and 30 and keeps the point under the pointer still', () => {
  const vp = { zoom: 1, pan: [10, -20] };
  const under = (x, y) => [(x - 200 - vp.pan[0]) / vp.zoom, (y - 150 - vp.pan[1]) / vp.zoom];
  const before = under(120, 90);
  core.zoomAt(vp, 400, 300, 120, 90, 2.5);
  assert.ok(under(120, 90).every((v, i) => Math.abs(v - before[i]) < 1e-9));
  core.zoomAt(vp, 400, 300, 120, 90, 1000);
  assert.equal(vp.zoom, 30);
  core.zoomAt(vp, 400, 300, 0, 0, 0.001);
  assert.equal(vp.zoom, 0.2);
  assert.ok(Math.abs(core.dragZoom(1, -100) - Math.E) < 1e-12, 'dragging up 100 px multiplies by e');
  assert.ok(Math.abs(core.wheelZoomFactor(-100, 0) - Math.exp(0.25)) < 1e-12 && Math.abs(core.wheelZoomFactor(3, 1) - Math.exp(-0.15)) < 1e-12);
});

test('the scroll drag moves one slice per clamp(H / slices, 2, 14) px and keeps the remainder', () => {
  const cases = [
    [30, 400, 20, 2, 2], // 14 px per slice (capped)
    [-30, 400, 20, -2, -2],
    [20, 500, 60, 2, 20 - 2 * 500 / 60],
    [5, 100, 200, 2, 1], // 2 px per slice at least
    [13, 400, 20, 0, 13],
  ];
  for (const [acc, H, count, n, rest] of cases) {
    const [gotN, gotRest] = core.scrollSlices(acc, H, count);
    assert.equal(gotN, n, `${acc} px on ${H} px / ${count}`);
    assert.ok(Math.abs(gotRest - rest) < 1e-9);
  }
  let acc = 0;
  let steps = 0;
  for (let i = 0; i < 3; i++) {
    const [s, a] = core.wheelSteps(0.25, 1, acc); // a quarter line is 10 px
    steps += s;
    acc = a;
  }
  assert.deepEqual([steps, acc], [1, 0], 'three quarter-line deltas gather into one slice');
});

test('the right button zooms and the middle button pans whatever the tool; touch uses the tool', () => {
  const viewer = stage();
  const vp = viewer.grid[0];
  const pane = vp.pane;
  viewer.S.tool = 'length';
  drag(viewer, pane, [[200, 200], [200, 150], [200, 100]], { button: 2 });
  assert.ok(Math.abs(vp.zoom - Math.E) < 1e-9);
  assert.deepEqual(vp.pan, [0, 0], 'zoomed about the pane centre where it was pressed');
  drag(viewer, pane, [[100, 100], [130, 120]], { button: 1 });
  assert.deepEqual(vp.pan, [30, 20]);
  assert.equal(viewer.S.meas.length, 0, 'no length from the other buttons');
  drag(viewer, pane, [[100, 100], [130, 120]], { button: 4 });
  assert.deepEqual(vp.pan, [30, 20], 'other buttons are ignored');
  const panned = vp.pan.slice();

  viewer.S.tool = 'pan';
  drag(viewer, pane, [[100, 100], [90, 100]], { type: 'touch' });
  assert.deepEqual(vp.pan, [panned[0] - 10, panned[1]]);
  viewer.S.tool = 'length';
  drag(viewer, pane, [[200, 200], [260, 200]], { type: 'touch' });
  assert.deepEqual(viewer.S.meas.map((m) => m.type), ['length']);
});

test('a click makes no length but a probe; a second finger takes back a fresh length and pinches', () => {
  const viewer = stage();
  const vp = viewer.grid[0];
  const pane = vp.pane;
  viewer.S.tool = 'length';
  drag(viewer, pane, [[200, 200], [202, 201]]);
  assert.equal(viewer.S.meas.length, 0, 'a length clicked without moving more than 3 px goes');
  viewer.S.tool = 'probe';
  drag(viewer, pane, [[200, 200]]);
  assert.deepEqual(viewer.S.meas.map((m) => m.type), ['probe']);

  viewer.S.tool = 'length';
  const t = { type: 'touch' };
  core.pointerDown(viewer, pointer(5, 150, 200, t), pane);
  assert.equal(viewer.S.meas.length, 2, 'the first finger starts a length');
  core.pointerDown(viewer, pointer(6, 250, 200, t), pane);
  assert.deepEqual(viewer.S.meas.map((m) => m.type), ['probe'], 'the second finger takes it back');
  core.pointerMove(viewer, pointer(6, 350, 200, t), pane);
  assert.ok(Math.abs(vp.zoom - 2) < 1e-9, 'fingers twice as far apart: twice the zoom');
  assert.deepEqual(vp.pan.map((v) => Math.round(v * 1e6) / 1e6), [50, 0], 'zoomed about the old midpoint, panned with the new one');
  release(viewer, 6, [350, 200], t);
  core.pointerMove(viewer, pointer(5, 100, 200, t), pane);
  assert.ok(Math.abs(vp.zoom - 2) < 1e-9, 'one finger left: the pinch is over');
  release(viewer, 5, [100, 200], t);
});

test('the window drag windows the window by width and level; the scroll drag steps slices', () => {
  const viewer = stage();
  const vp = viewer.grid[0];
  viewer.S.tool = 'wl';
  drag(viewer, vp.pane, [[100, 100], [110, 90]]);
  const f = 400 / 350;
  assert.ok(Math.abs(vp.ww - (400 + 10 * f)) < 1e-9 && Math.abs(vp.wc - (40 - 10 * f)) < 1e-9 && vp.wlSet, 'right widens, up lowers the level');
  viewer.S.tool = 'scroll';
  const before = core.sliceIdx(vp);
  drag(viewer, vp.pane, [[100, 100], [100, 115], [100, 130]]);
  assert.equal(core.sliceIdx(vp), before + 2, '30 px at 14 px per slice');
});

test('the MPR lines hit as centre, rotation handle or line within the tolerance', () => {
  const viewer = stage();
  core.setMpr(viewer, true);
  const [a, c, s] = viewer.mpr;
  const g = core.geom(a);
  const [cx, cy] = core.p2s(a, g, a.cur);
  const R = 0.38 * 400;
  const hit = (dx, dy, tol = 6) => {
    const h = core.hitMprLine(a, g, cx + dx, cy + dy, tol, viewer.mpr);
    return h && [h.kind, h.o === c ? 'coronal' : h.o === s ? 'sagittal' : undefined];
  };
  const cases = [
    [0, 0, 6, ['center', undefined]],
    [5, 4, 6, ['center', undefined]],
    [60, 3, 6, ['line', 'coronal']],
    [3, -70, 6, ['line', 'sagittal']],
    [R - 9, 2, 6, ['rot', 'coronal']],
    [-R - 9, 0, 6, ['rot', 'coronal']],
    [0, R + 11, 6, ['rot', 'sagittal']],
    [0, R + 13, 6, ['line', 'sagittal']],
    [60, 9, 6, null],
    [60, 9, 14, ['line', 'coronal']],
    [50, 50, 6, null],
  ];
  for (const [dx, dy, tol, want] of cases) assert.deepEqual(hit(dx, dy, tol), want, `${dx}, ${dy} at ${tol}`);
  assert.equal(core.mprCursor(core.hitMprLine(a, g, cx, cy, 6, viewer.mpr)), 'move');
  core.leaveMpr(viewer);
  assert.equal(core.hitMprLine(viewer.grid[0], g, cx, cy, 6, viewer.mpr), null, 'no MPR lines in the grid');
});

test('dragging an MPR line moves that plane; dragging a handle turns the other planes oblique', () => {
  const viewer = stage();
  core.setMpr(viewer, true);
  const [a, c, s] = viewer.mpr;
  const g = core.geom(a);
  const [cx, cy] = core.p2s(a, g, a.cur);
  const before = { cor: core.sliceIdx(c), sag: core.sliceIdx(s), ax: core.sliceIdx(a) };
  viewer.S.tool = 'wl';
  drag(viewer, a.pane, [[cx + 60, cy], [cx + 60, cy + 3 * g.ppm]]);
  assert.equal(core.sliceIdx(c), before.cor + 3, 'the coronal plane follows the pointer');
  assert.deepEqual([core.sliceIdx(s), core.sliceIdx(a)], [before.sag, before.ax], 'the other planes keep their slices');
  const R = 0.38 * 400;
  const [hx, hy] = core.p2s(a, g, a.cur);
  drag(viewer, a.pane, [[hx + R, hy], [hx + R, hy + 40], [hx + R * Math.cos(0.5), hy + R * Math.sin(0.5)]]);
  assert.deepEqual([c.plane.obl, s.plane.obl, a.plane.obl], [true, true, false]);
  const turned = Math.acos(Math.abs(core.vec.dot(c.plane.N, [0, 1, 0])));
  assert.ok(Math.abs(turned - 0.5) < 1e-6, 'turned by the pointer angle around the cursor');
});

test('the key map takes single characters in lower case and other keys by name', () => {
  const cases = [
    ['w', 'tool:wl'], ['W', 'tool:wl'], ['c', 'tool:cross'], ['h', 'tool:probe'], ['U', 'tool:laser'],
    ['1', 'preset:0'], ['8', 'preset:7'], ['9', null], ['[', 'series:-1'], [']', 'series:1'], ['{', null],
    ['m', 'mpr'], ['v', 'plane'], ['g', 'layout'], ['?', 'help'], ['Escape', 'reset'], ['Backspace', 'delete'],
    ['Tab', 'tab'], ['ArrowLeft', 'slice:-1'], ['PageDown', 'slice:10'], ['End', 'slice:last'],
    ['q', null], ['e', null], [' ', null], ['Enter', null], ['', null],
  ];
  for (const [key, want] of cases) assert.equal(core.keyAction(key), want, JSON.stringify(key));
  const field = (tag, type) => Object.assign(new FakeElement('', tag), { type });
  assert.deepEqual([field('input', 'text'), field('input', 'number'), field('input', 'range'), field('select'), field('textarea'), field('button'),
    Object.assign(field('div'), { isContentEditable: true })].map(core.isTypingTarget), [true, true, false, true, true, false, true]);
});

function key(viewer, k, o = {}) {
  const ev = {
    key: k, target: o.target || viewer.doc.getElementById('body'), shiftKey: !!o.shift, ctrlKey: !!o.ctrl, metaKey: false,
    altKey: false, defaultPrevented: false, preventDefault() { this.defaultPrevented = true; },
  };
  core.onKey(viewer, ev);
  return ev.defaultPrevented;
}

test('keys choose tools and presets, step slices and windows; typing in a field only types', () => {
  const viewer = stage([seriesMeta({ n: [16, 16, 20] }), seriesMeta({ modality: 'MR', n: [16, 16, 20] })], [0, 1]);
  const [ct, mr] = viewer.grid;
  const input = Object.assign(new FakeElement('ww', 'input'), { type: 'text' });
  assert.equal(key(viewer, 'w', { target: input }), false);
  assert.equal(viewer.S.tool, 'wl');
  assert.equal(key(viewer, 'L', { target: input }), false);
  assert.equal(viewer.S.tool, 'wl', 'a letter typed in a field changes no tool');
  key(viewer, 'Enter', { target: input });
  assert.equal(input.blurred, 1, 'Enter leaves the field');
  assert.equal(key(viewer, 'L', { shift: true }), true);
  assert.equal(viewer.S.tool, 'length');
  assert.equal(key(viewer, 'w', { ctrl: true }), false);
  assert.equal(viewer.S.tool, 'length', 'Ctrl+W belongs to the browser');

  key(viewer, '2');
  assert.deepEqual([ct.ww, ct.wc], [1500, -600]);
  key(viewer, 'End');
  assert.equal(core.sliceIdx(ct), 19);
  key(viewer, 'PageUp');
  key(viewer, 'ArrowUp');
  assert.equal(core.sliceIdx(ct), 8);
  key(viewer, 'Home');
  assert.equal(core.sliceIdx(ct), 0);

  assert.equal(key(viewer, 'Tab'), true);
  assert.equal(viewer.S.act, 1);
  key(viewer, '2');
  assert.deepEqual([mr.ww, mr.wc], [400, 40], 'no CT presets on MR');
  key(viewer, 'Tab', { shift: true });
  assert.equal(viewer.S.act, 0);

  const warned = [];
  const warn = console.warn;
  console.warn = (...a) => warned.push(a[0]);
  try {
    viewer.hooks.keys.push(() => { throw new Error('a broken add-on'); });
    viewer.hooks.keys.push((ev) => ev.key === 'q');
    assert.equal(key(viewer, 'q'), true, 'an add-on key, after a throwing hook');
    viewer.hooks.keys.splice(0, 1);
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(warned, ['[viewer] extension']);

  viewer.doc.getElementById('help').hidden = false;
  assert.equal(key(viewer, 'w'), true);
  assert.equal(viewer.S.tool, 'length', 'with the help sheet open keys do nothing');
  key(viewer, '?');
  assert.equal(viewer.doc.getElementById('help').hidden, true, '? closes the help sheet');

  viewer.S.layout = [2, 1];
  key(viewer, 'g');
  assert.deepEqual([viewer.S.layout, viewer.grid.length], [[1, 1], 1]);
  assert.equal(key(viewer, 'Tab'), false, 'Tab with one window keeps its own meaning');
});
