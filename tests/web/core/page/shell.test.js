'use strict';
// The page shell's texts and the hook registry in Node: dates, the case title with and
// without patient details, series buttons, guarded hooks, dropped folders and corner texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../../lib/page');

const core = loadPage(['js/core.js']).PexaCore;

const META = {
  patient: { name: 'Doe^Jane', id: 'P123', age: '054Y', sex: 'F' },
  study: { description: 'CT chest', date: '20240315' },
};

test('dates of eight digits read as day, month and year; anything else stays as it is', () => {
  const cases = [['20240315', '15 Mar 2024'], ['20240105', '5 Jan 2024'], ['2024-03-15', '2024-03-15'],
    ['20241315', '15  2024'], ['', ''], [undefined, '']];
  for (const [input, want] of cases) assert.equal(core.formatDicomDate(input), want, String(input));
});

test('the case title shows id and date only when patient details are not hidden', () => {
  const open = core.caseTitle(META, false, 'Orvel DICOM Viewer');
  assert.equal(open.name, 'Doe^Jane');
  assert.equal(open.details, 'ID P123  ·  054Y / F  ·  CT chest  ·  15 Mar 2024');
  assert.equal(open.doc, 'Doe^Jane · Orvel DICOM Viewer');
  const anon = core.caseTitle(META, true, '');
  assert.equal(anon.name, 'Anonymous');
  assert.equal(anon.details, '054Y / F  ·  CT chest');
  assert.equal(anon.doc, 'Case · Viewer');
  const bare = core.caseTitle({ patient: { sex: 'M' }, study: {} }, false, 'X');
  assert.deepEqual([bare.name, bare.details, bare.doc], ['Unnamed', 'M', 'Case · X']);
});

test('a series button reads its number, label, modality, image count and size', () => {
  const one = core.seriesButtonText({ number: 3, label: 'Scout', modality: 'CT', dims: [512, 512, 1], notes: [] });
  assert.deepEqual([one.first, one.second, one.notesTip], ['3  Scout', 'CT · 1 image · 512×512', '']);
  const many = core.seriesButtonText({ number: 0, label: 'Axial', modality: 'MR', dims: [256, 192, 120], notes: ['a', 'b'] });
  assert.deepEqual([many.first, many.second, many.notesTip], ['Axial', 'MR · 120 images · 256×192', 'a\nb']);
  assert.equal(many.otherPatient, '');
  const other = core.seriesButtonText({ label: 'PET', dims: [1, 1, 1], otherPatient: { name: 'Roe^Ann', id: '77' } });
  assert.equal(other.otherPatient, 'Other patient: Roe^Ann · ID 77');
  assert.equal(core.seriesButtonText({ dims: [1, 1, 1], otherPatient: { name: 'Roe^Ann', id: '77' } }, true).otherPatient,
    'Other patient', 'no name while patient details are hidden');
});

test('a throwing hook is logged and the hooks after it still run', () => {
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a);
  try {
    const zx = core.makeHooks();
    const ran = [];
    zx.opened.push(() => { throw new Error('broken add-on'); });
    zx.opened.push((meta) => ran.push(meta));
    core.zxCall(zx.opened, 'm');
    assert.deepEqual(ran, ['m']);
    assert.equal(warnings[0][0], '[viewer] extension');
    zx.hit.push(() => { throw new Error('x'); }, () => null, () => ({ up() {} }));
    assert.ok(core.firstAnswer(zx.hit, [], (d) => d != null).up, 'the first Drag answers the press');
  } finally {
    console.warn = warn;
  }
});

// A dropped folder tree the way the web view hands it over: entries whose readers answer
// in batches and then with an empty batch.
function fileEntry(name) {
  return { isFile: true, isDirectory: false, file: (ok) => ok({ name }) };
}
function dirEntry(children, batch = 2) {
  return {
    isFile: false, isDirectory: true,
    createReader() {
      let at = 0;
      return { readEntries: (ok) => { const b = children.slice(at, at + batch); at += b.length; ok(b); } };
    },
  };
}

test('a dropped folder with nested folders yields every file, loose files first', async () => {
  const tree = dirEntry([fileEntry('a1'), dirEntry([fileEntry('b1'), dirEntry([fileEntry('c1')]), fileEntry('b2')]), fileEntry('a2')]);
  const dt = {
    items: [
      { webkitGetAsEntry: () => tree },
      { webkitGetAsEntry: () => null, getAsFile: () => ({ name: 'loose' }) },
    ],
  };
  const names = (await core.filesFromDrop(dt)).map((f) => f.name);
  assert.deepEqual(names, ['loose', 'a1', 'a2', 'b1', 'b2', 'c1']);
  const plain = await core.filesFromDrop({ files: [{ name: 'x' }] });
  assert.deepEqual(plain.map((f) => f.name), ['x'], 'without items the file list counts');
});

test('the drag counter keeps the overlay until as many leaves as enters', () => {
  const c = core.dragCounter();
  c.enter();
  c.enter();
  assert.equal(c.leave(), true);
  assert.equal(c.leave(), false);
  assert.equal(c.leave(), false, 'never below zero');
  c.enter();
  assert.equal(c.leave(), false);
});

const BASE = {
  W: 700, H: 600, planeName: 'Axial', planeColour: '#f2b544', obl: false, acq: true, mpr: false,
  label: 'CT 2.5 mm', idx: 29, count: 60, slab: null, colourVol: false, thick: 2.5, calibrated: true,
  slices: 60, suv: false, ww: 400, wc: -40, zoom: 1, onScreen: true, loading: null, hover: null,
  letters: { left: 'R', right: 'L', top: 'A', bottom: 'P' },
};
const texts = (over) => core.cornerTexts({ ...BASE, ...over }).map((t) => t.s);

test('corner texts show plane, series, slice, thickness, window, zoom and orientation', () => {
  assert.deepEqual(texts({}), ['AXIAL', 'CT 2.5 mm', 'Im 30/60', '2.5 mm', 'W 400  L −40', 'Zoom 100%', 'R', 'L', 'A', 'P']);
});

test('corner texts follow the window: reformats, slabs, SUV, loading, hover and narrow MPR panes', () => {
  const reformat = texts({ planeName: 'Coronal', acq: false, thick: 0.625 });
  assert.equal(reformat[0], 'CORONAL · REFORMAT');
  assert.equal(reformat[3], '0.63 mm');
  assert.equal(texts({ obl: true, acq: false, mpr: true })[0], 'OBLIQUE · MPR');
  assert.equal(texts({ slab: { mode: 'minip', mm: 10 } })[3], 'MinIP 10 mm');
  assert.ok(!texts({ slab: { mode: 'mip', mm: 10 }, colourVol: true }).some((s) => s.startsWith('MIP')),
    'slabs are not labelled on colour volumes');
  assert.equal(texts({ suv: true, ww: 6, wc: 3.04 })[4], 'SUV W 6.0  L 3.0');
  assert.ok(texts({ loading: 40 }).includes('Loading 40%'));
  const hover = texts({ hover: { value: '−12 HU', vox: [10.4, 3.6, 29] } });
  assert.ok(hover.includes('−12 HU') && hover.includes('x10 y4 z29'));
  const narrow = texts({ W: 300, mpr: true, planeName: 'Sagittal', acq: false });
  assert.equal(narrow[0], 'SAGITTAL', 'no " · MPR" below 330 px');
  assert.ok(!narrow.includes('CT 2.5 mm'), 'no series label in a narrow MPR window');
  assert.ok(!texts({ onScreen: false }).some((s) => s.startsWith('Zoom')), 'off screen: no zoom text');
  assert.ok(!texts({ slices: 1 }).includes('2.5 mm'), 'no thickness on a single image');
  const other = core.cornerTexts({ ...BASE, otherPatient: 'Other patient: Roe^Ann · ID 77' }).find((t) => t.s.startsWith('Other'));
  assert.deepEqual([other.s, other.align, other.y], ['Other patient: Roe^Ann · ID 77', 'left', 50]);
});
