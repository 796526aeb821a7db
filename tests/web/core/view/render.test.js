'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadCore, makeVol, makeViewer, windowOn, rotatePlane } = require('../window-stub');
const { fileOf, python, run, tempDir, pydicomFile } = require('../helpers');
const { viewerStub, loaded } = require('../viewer-stub');
const gen = require('../../../../tools/dicomgen');

const core = loadCore();

// RGBA bytes of a pixel word (red in the lowest byte).
const rgba = (word) => [word & 255, (word >>> 8) & 255, (word >>> 16) & 255, word >>> 24];
const levelOf = (vp, stored) => rgba(vp.lut[stored + 32768])[0];

function windowFor(o = {}) {
  const vol = makeVol(core, { n: [4, 4, 1], ...o });
  const viewer = makeViewer(core, [vol]);
  return { vol, viewer, vp: windowOn(core, viewer, vol) };
}

test('the lookup table is the linear VOI window over real values', () => {
  const { vp } = windowFor({ slope: 1, icpt: 0 });
  vp.ww = 400; vp.wc = 40;
  core.lut(vp);
  const cases = [[-1000, 0], [-160, 0], [-159, 0], [0, 102], [40, 127], [238, 254], [239, 255], [3000, 255]];
  for (const [x, want] of cases) assert.equal(levelOf(vp, x), want, `value ${x}`);
  assert.equal(levelOf(vp, -158), Math.trunc(2 * 255 / 399), 'rises 255/399 per unit');
  assert.deepEqual(rgba(vp.lut[32768]), [102, 102, 102, 255]);

  vp.ww = 1; vp.wc = 100;
  core.lut(vp);
  assert.deepEqual([99, 100, 101].map((x) => levelOf(vp, x)), [0, 255, 255], 'width 1 is a threshold at wc - 0.5');

  const ct = windowFor({ slope: 2, icpt: -1024 }).vp;
  ct.ww = 400; ct.wc = 40;
  core.lut(ct);
  assert.equal(levelOf(ct, 512), 102, 'stored 512 is 0 HU through slope 2 and intercept -1024');
});

test('the table built run by run equals the one built entry by entry', () => {
  const ramp = new Uint8Array(768);
  for (let l = 0; l < 256; l++) { ramp[3 * l] = l; ramp[3 * l + 1] = (l * 7) & 255; ramp[3 * l + 2] = 255 - l; }
  // [slope, intercept, ww, wc, inverted, colour map]
  const cases = [
    [1, 0, 400, 40, false, null], [1, -1024, 1, 100, false, null], [2, -1024, 80, 35, true, null],
    [0.0125, 0, 7.3, 2.1, true, ramp], [-3, 17, 2000, -500, false, null], [0, 5, 10, 5, false, null],
    [1e-7, 0, 1e-6, 0, false, null], [1, 0, 1e9, 0, false, ramp], [1, 0, NaN, 40, false, null],
    [1.7, 0.3, 0.5, 12.25, true, null], [1, 0, 65536, 0, false, null],
  ];
  for (const [slope, icpt, ww, wc, inv, cmap] of cases) {
    const { vp } = windowFor({ slope, icpt });
    Object.assign(vp, { ww, wc, inv, cmap });
    core.lut(vp);
    const { lower, scale } = core.windowLine(ww, wc);
    for (let c = 0; c < 65536; c++) {
      const level = core.lutLevelOf(c, slope, icpt, lower, scale, inv);
      const want = cmap ? core.rgbaWord(cmap[3 * level], cmap[3 * level + 1], cmap[3 * level + 2]) : core.rgbaWord(level, level, level);
      if (vp.lut[c] !== want) assert.fail(`slope ${slope} icpt ${icpt} ww ${ww} wc ${wc}: entry ${c} is ${vp.lut[c]}, want ${want}`);
    }
  }
});

test('inversion, colour maps and colour volumes go through the tables', () => {
  const { vp } = windowFor({ modality: 'PT', window: [10, 5] });
  assert.equal(vp.inv, true);
  assert.equal(levelOf(vp, 10), 0, 'high uptake is dark');
  assert.equal(levelOf(vp, 0), 255);
  const ramp = new Uint8Array(768);
  for (let l = 0; l < 256; l++) { ramp[3 * l] = l; ramp[3 * l + 1] = 255 - l; ramp[3 * l + 2] = 7; }
  vp.cmap = ramp;
  core.lut(vp);
  assert.deepEqual(rgba(vp.lut[32768 + 0]), [255, 0, 7, 255], 'inverted: low values read the top of the map');
  vp.inv = false;
  core.lut(vp);
  assert.deepEqual(rgba(vp.lut[32768 + 0]), [0, 255, 7, 255]);

  const colour = (p, rgb) => { rgb[3 * p] = p * 13; rgb[3 * p + 1] = 255 - p; rgb[3 * p + 2] = p; };
  const c = windowFor({ rgb: colour, window: [256, 127.5] });
  c.vp.cmap = ramp;
  core.lut(c.vp);
  for (let v = 0; v < 256; v++) assert.equal(c.vp.lut8[v], v, 'width 256 at 127.5 leaves components unchanged');
  core.drawNow(c.viewer, c.vp);
  const px = c.vp.pane.ctx ? c.vp.bm.off.pixels : null;
  for (let p = 0; p < 16; p++) assert.deepEqual([...px.subarray(4 * p, 4 * p + 4)], [(p * 13) & 255, 255 - p, p, 255]);
});

test('colouring paints NaN black, runs every paint hook guarded and puts the pixels on the bitmap canvas', () => {
  const vol = makeVol(core, { n: [12, 12, 6], fill: (i) => 100 * i });
  const viewer = makeViewer(core, [vol]);
  const vp = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 0, 0], 45));
  vp.inv = true;
  core.lut(vp);
  const seen = [];
  viewer.hooks.paint.push(() => { throw new Error('broken tint'); }, (w, bm) => {
    seen.push(bm);
    bm.buf[bm.vals.findIndex((v) => v > 0)] = core.rgbaWord(1, 2, 3); // a hook reads the stored values
  });
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a);
  try {
    core.drawNow(viewer, vp);
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(warnings.map((w) => w[0]), ['[viewer] paint']);
  assert.deepEqual(seen, [vp.bm]);
  const canvas = vp.bm.off;
  assert.equal(canvas.calls.filter((c) => c.op === 'putImageData').length, 1);
  const hooked = vp.bm.vals.findIndex((v) => v > 0);
  assert.deepEqual([...canvas.pixels.subarray(4 * hooked, 4 * hooked + 4)], [1, 2, 3, 255], 'the hook ran before the pixels went out');
  const nan = vp.bm.vals.findIndex((v) => Number.isNaN(v));
  assert.ok(nan >= 0);
  assert.deepEqual([...canvas.pixels.subarray(4 * nan, 4 * nan + 4)], [0, 0, 0, 255], 'outside stays black when inverted');
  assert.equal(vp.needColor, false);
  assert.deepEqual(viewer.drawn, [vp]);
});

test('redraws batch into one frame, reslice only when the key changes and recolour on windowing', () => {
  const vol = makeVol(core, { n: [8, 8, 20], fill: (i, j, k) => i + k });
  const other = makeVol(core, { si: 1, n: [8, 8, 20] });
  const viewer = makeViewer(core, [vol, other]);
  const a = windowOn(core, viewer, vol);
  const b = windowOn(core, viewer, other);
  const hidden = windowOn(core, viewer, vol);
  viewer.hidden.add(hidden.pane);
  const counted = { reslice: 0, colour: 0 };
  const reslice = core.reslice, colourSlice = core.colourSlice;
  core.reslice = (vp) => { counted.reslice++; return reslice(vp); };
  core.colourSlice = (...args) => { counted.colour++; return colourSlice(...args); };
  const frame = (fn) => {
    counted.reslice = 0; counted.colour = 0; viewer.drawn = [];
    fn();
    const ran = viewer.runFrame();
    return [ran, counted.reslice, counted.colour, viewer.drawn.length];
  };
  try {
    assert.deepEqual(frame(() => { for (let i = 0; i < 10; i++) core.redraw(viewer); }), [1, 2, 2, 2], 'hidden panes are not drawn');
    assert.deepEqual(frame(() => core.redraw(viewer)), [1, 0, 0, 2], 'nothing changed: drawn only');
    assert.deepEqual(frame(() => { a.ww = 100; core.lut(a); core.redraw(viewer); }), [1, 0, 1, 2], 'windowing recolours');
    assert.deepEqual(frame(() => core.step(viewer, a, 1)), [1, 1, 1, 2], 'a new slice reslices');
    assert.deepEqual(frame(() => { a.slab = new core.Slab('mip', 5); core.redraw(viewer); }), [1, 1, 1, 2]);
    assert.deepEqual(frame(() => { a.slab.mm = 9; core.redraw(viewer); }), [1, 1, 1, 2], 'a new thickness reslices');
    assert.deepEqual(frame(() => { core.computeExtent(b, viewer.makeCanvas); core.redraw(viewer); }), [1, 1, 1, 2]);
    vol.stat = 'kept';
    viewer.S.meas.push({ si: 0, stat: {} }, { si: 1, stat: {} });
    assert.deepEqual(frame(() => core.volumeChanged(viewer, vol)), [1, 1, 1, 2], 'a new chunk reslices its windows');
    assert.deepEqual(viewer.S.meas.map((m) => m.stat), [null, {}], 'ROI statistics of that series go');
    viewer.shown = [b];
    assert.deepEqual(frame(() => core.volumeChanged(viewer, vol)), [0, 0, 0, 0], 'a volume nobody shows asks for no frame');
    counted.reslice = 0;
    core.drawNow(viewer, hidden);
    assert.equal(counted.reslice, 1, 'drawNow brings a hidden window up to date too');
  } finally {
    core.reslice = reslice;
    core.colourSlice = colourSlice;
  }
});

test('a thick oblique slab too slow to follow shows a coarse draft until the window rests, then its own pixels', async () => {
  // A bright ball off centre in a dim volume: the draft must show it where the full slab does.
  const ball = [13, 7, 11];
  const fill = (i, j, k) => (Math.hypot(i - ball[0], j - ball[1], k - ball[2]) < 2.5 ? 1000 : (i * 3 + j + k) % 17);
  const vol = makeVol(core, { n: [24, 20, 22], fill });
  const viewer = makeViewer(core, [vol]);
  const plane = rotatePlane(core, core.planesFor(vol).acq, [1, 1, 0], 30);
  const vp = windowOn(core, viewer, vol, plane);
  const twin = windowOn(core, makeViewer(core, [vol]), vol, plane);
  for (const w of [vp, twin]) w.slab = new core.Slab('mip', 6);
  // Paint hooks (PET fusion) sample their own volume over the window's extent and bitmap:
  // a draft must hand them its own of both, matching.
  const painted = [];
  viewer.hooks.paint.push((w, bm) => painted.push([bm.w, bm.h, w.ext.w, w.ext.h, w.ext.umax - w.ext.umin]));
  const cost = core.slabDraft.cost;
  const kept = { ...cost };
  const brightest = (w, bm) => {
    const vals = bm.readVals();
    let best = 0;
    for (let p = 1; p < vals.length; p++) if (vals[p] > vals[best]) best = p;
    const e = w.draft && w.draft.shown ? w.draft.ext : w.ext;
    return [e.umin + (best % bm.w + 0.5) * e.su, e.vmin + (Math.floor(best / bm.w) + 0.5) * e.sv];
  };
  try {
    core.redraw(viewer);
    viewer.runFrame();
    assert.equal(core.shownBitmap(vp), vp.bm, 'the first slab is drawn whole: nothing is known of its cost yet');
    assert.ok(cost.full > 0, 'and it was timed');
    const firstKey = vp.sKey;
    const firstVals = Float32Array.from(vp.bm.readVals());

    cost.full = 1e6; // as if a full slab took far longer than a draft may
    cost.draft = 0;
    core.setIdx(viewer, vp, core.sliceIdx(vp) + 1);
    viewer.runFrame();
    const draft = core.shownBitmap(vp);
    assert.notEqual(draft, vp.bm, 'the changed slab is shown as a draft');
    assert.ok(draft.w < vp.bm.w && draft.h < vp.bm.h && draft.w >= vp.bm.w / 8);
    assert.equal(vp.sKey, firstKey, "the window's own bitmap still holds the last full slice");
    assert.deepEqual(vp.bm.readVals(), firstVals, 'and its values, for measurements and readouts');
    const [pw, ph, ew, eh, span] = painted[painted.length - 1];
    assert.deepEqual([pw, ph, ew, eh], [draft.w, draft.h, draft.w, draft.h], 'the paint hooks see the draft with its extent');
    assert.ok(Math.abs(span - (vp.ext.umax - vp.ext.umin)) < 1e-9);

    twin.cur = vp.cur.slice();
    core.updateWindow(makeViewer(core, [vol]), twin);
    const [du, dv] = brightest(vp, draft), [fu, fv] = brightest(twin, twin.bm);
    const e = vp.draft.ext;
    for (const side of ['umin', 'umax', 'vmin', 'vmax']) assert.ok(Math.abs(e[side] - vp.ext[side]) < 1e-9, `it is drawn over the window's extent: ${side}`);
    assert.ok(Math.abs(du - fu) <= e.su && Math.abs(dv - fv) <= e.sv, `the ball at (${du}, ${dv}) in the draft, (${fu}, ${fv}) in full`);

    const before = Uint32Array.from(draft.ownPixels()[1]);
    vp.ww = 50; vp.wc = 10;
    core.lut(vp);
    core.redraw(viewer);
    viewer.runFrame();
    assert.equal(core.shownBitmap(vp), draft, 'windowing recolours the draft in place');
    assert.notDeepEqual(draft.ownPixels()[1], before);

    const offScreen = windowOn(core, makeViewer(core, [vol]), vol, plane);
    offScreen.slab = new core.Slab('mip', 6);
    core.updateWindow(makeViewer(core, [vol]), offScreen);
    assert.equal(core.shownBitmap(offScreen), offScreen.bm, 'windows brought up to date off screen are never drafted');

    await new Promise((r) => setTimeout(r, core.slabDraft.REST_MS + 60));
    assert.equal(viewer.runFrame(), 1, 'the rest asks for a frame');
    assert.equal(core.shownBitmap(vp), vp.bm, 'after the rest the full slice is shown');
    assert.notEqual(vp.sKey, firstKey);
    assert.deepEqual(vp.bm.readVals(), twin.bm.readVals(), 'with the pixels it has without drafts');
  } finally {
    Object.assign(cost, kept);
  }
});

// ---- Windowing against pydicom's apply_windowing and dcmtk's dcm2pnm ----

function readPgm(file) {
  const buf = fs.readFileSync(file);
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(buf.toString('latin1', 0, 64));
  assert.ok(header, 'binary PGM');
  assert.equal(header[3], '255');
  return buf.subarray(header[0].length, header[0].length + Number(header[1]) * Number(header[2]));
}

async function singleImageWindow(file) {
  const viewer = viewerStub(core);
  await core.openCase(viewer, [fileOf(fs.readFileSync(file), path.basename(file))]);
  assert.ok(viewer.casePlans, JSON.stringify(viewer.card));
  const vol = await loaded(viewer.vps[0].vol);
  const pageViewer = makeViewer(core, [vol]);
  const vp = windowOn(core, pageViewer, vol);
  assert.equal(vol.n[2], 1);
  assert.ok(vp.plane.fast, 'the image as stored');
  return { vp, viewer: pageViewer };
}

test('windowing matches pydicom apply_windowing and dcmtk dcm2pnm within one grey level', { timeout: 300000 }, async (t) => {
  const dir = tempDir('orvel-window-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const phantom = gen.makeCtSeries({ rows: 64, cols: 64, slices: 1, spacing: 5 })[0];
  const phantomFile = path.join(dir, 'phantom.dcm');
  fs.writeFileSync(phantomFile, phantom.bytes);
  const sources = [
    [pydicomFile('test_files/CT_small.dcm'), [[400, 40], [80, 35], [2000, 500], [1, 100], [3000, 1000]]],
    [pydicomFile('test_files/MR_small.dcm'), [[500, 600], [1, 300], [1200, 600], [37, 1000]]],
    [phantomFile, [[400, 40], [1500, -200], [1, 0]]],
  ];
  const jobs = [];
  for (const [file, windows] of sources) {
    for (const [ww, wc] of windows) jobs.push({ id: `${path.basename(file, '.dcm')}_${ww}_${wc}`, file, ww, wc });
  }
  const jobFile = path.join(dir, 'jobs.json');
  fs.writeFileSync(jobFile, JSON.stringify(jobs));
  python('reslice_reference.py', ['window', jobFile, dir]);

  for (const job of jobs) {
    const { vp, viewer } = await singleImageWindow(job.file);
    const pixels = vp.bm.w * vp.bm.h;
    const levels = (inv) => {
      vp.ww = job.ww; vp.wc = job.wc; vp.inv = inv;
      core.lut(vp);
      core.drawNow(viewer, vp);
      return Uint8Array.from({ length: pixels }, (_, p) => vp.bm.off.pixels[4 * p]);
    };
    const ours = levels(false);
    const inverted = levels(true);
    const buf = fs.readFileSync(path.join(dir, job.id + '.f64'));
    const pydicomLevels = new Float64Array(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.byteLength));
    const pgm = path.join(dir, job.id + '.pgm');
    run('dcm2pnm', ['+Ww', String(job.wc), String(job.ww), '+op', job.file, pgm]);
    const dcmtk = readPgm(pgm);
    assert.equal(pydicomLevels.length, pixels, job.id);
    assert.equal(dcmtk.length, pixels, job.id);
    let worstPydicom = 0, worstDcmtk = 0, worstInverted = 0;
    for (let p = 0; p < pixels; p++) {
      worstPydicom = Math.max(worstPydicom, Math.abs(ours[p] - pydicomLevels[p]));
      worstDcmtk = Math.max(worstDcmtk, Math.abs(ours[p] - dcmtk[p]));
      worstInverted = Math.max(worstInverted, Math.abs(255 - inverted[p] - pydicomLevels[p]));
    }
    assert.ok(worstPydicom < 1 + 1e-9, `${job.id}: ${worstPydicom} levels from pydicom`);
    assert.ok(worstDcmtk <= 1, `${job.id}: ${worstDcmtk} levels from dcm2pnm`);
    assert.ok(worstInverted < 1 + 1e-9, `${job.id}: inverted, ${worstInverted} levels`);
    assert.ok(new Set(ours).size > (job.ww > 1 ? 2 : 1), `${job.id} shows more than one level`);
  }
});

test('a loading window with no slice stored yet is blanked, not drawn, until its first chunk or the wait is over', async () => {
  const vol = makeVol(core, { n: [8, 8, 4], fill: (i, j, k) => i + k });
  const viewer = makeViewer(core, [vol]);
  const vp = windowOn(core, viewer, vol);
  const reslice = core.reslice;
  let reslices = 0;
  core.reslice = (w) => { reslices++; return reslice(w); };
  const frame = () => {
    viewer.drawn = [];
    core.redraw(viewer);
    viewer.runFrame();
    return viewer.drawn.length;
  };
  try {
    Object.assign(vol, { nLoaded: 0, done: false, blankUntil: performance.now() + 60 });
    vp.pane.canvas.calls.length = 0;
    assert.equal(frame(), 0, 'nothing drawn before the first chunk');
    assert.equal(reslices, 0, 'nor resliced');
    assert.ok(vp.pane.canvas.calls.some((c) => c.op === 'fillRect'), 'the pane is blanked: no picture of a case before stays up');
    vol.nLoaded = 1;
    assert.equal(frame(), 1, 'the first chunk draws it');
    assert.equal(reslices, 1);

    vol.nLoaded = 0;
    assert.equal(frame(), 0);
    await new Promise((r) => setTimeout(r, 90));
    assert.ok(viewer.frames.length > 0, 'a redraw is asked for when the wait is over');
    viewer.drawn = [];
    viewer.runFrame();
    assert.equal(viewer.drawn.length, 1, 'and then it is drawn with nothing stored');
    Object.assign(vol, { blankUntil: performance.now() + 60, done: true });
    assert.equal(frame(), 1, 'a volume that finished loading is drawn whatever it holds');
  } finally {
    core.reslice = reslice;
  }
});

test('while a volume loads, a chunk redraws the windows it can change and only the loading line of the others', () => {
  const vol = makeVol(core, { n: [8, 8, 21], fill: (i, j, k) => i + j + k });
  const viewer = makeViewer(core, [vol]);
  const axial = windowOn(core, viewer, vol);
  const slab = windowOn(core, viewer, vol);
  slab.slab = new core.Slab('mip', 6); // slices 7 to 13
  const sagittal = windowOn(core, viewer, vol, core.planesFor(vol).std.find((p) => p.name === 'Sagittal'));
  assert.equal(core.sliceIdx(axial), 10);
  // Slices 8 to 12 are stored (a first chunk around the middle), the rest not yet.
  vol.done = false;
  vol.loaded.fill(0);
  vol.loaded.fill(1, 8, 13);
  vol.nLoaded = 5;
  const store = (from, to) => {
    vol.loaded.fill(1, from, to);
    vol.nLoaded += to - from;
    core.volumeChanged(viewer, vol);
  };
  viewer.topLines = [];
  viewer.drawTopLine = (vp) => viewer.topLines.push(vp);
  const resliced = [];
  const reslice = core.reslice;
  core.reslice = (vp) => { resliced.push(vp); return reslice(vp); };
  const frame = (fn) => {
    resliced.length = 0; viewer.drawn = []; viewer.topLines = [];
    fn();
    viewer.runFrame();
    const name = (vp) => (vp === axial ? 'axial' : vp === slab ? 'slab' : 'sagittal');
    return { resliced: resliced.map(name), drawn: viewer.drawn.map(name), topLines: viewer.topLines.map(name) };
  };
  try {
    assert.deepEqual(frame(() => core.redraw(viewer)),
      { resliced: ['axial', 'slab', 'sagittal'], drawn: ['axial', 'slab', 'sagittal'], topLines: [] });
    assert.deepEqual(frame(() => store(0, 3)), { resliced: ['sagittal'], drawn: ['sagittal'], topLines: ['axial', 'slab'] },
      'a chunk far from the shown slices changes only the plane that crosses it');
    assert.deepEqual(frame(() => store(13, 15)), { resliced: ['slab', 'sagittal'], drawn: ['slab', 'sagittal'], topLines: ['axial'] },
      'a chunk inside the slab redraws the slab, not the slice it is already drawn with');
    assert.deepEqual(frame(() => { store(15, 17); core.redraw(viewer); }),
      { resliced: ['sagittal'], drawn: ['axial', 'slab', 'sagittal'], topLines: [] }, 'any other redraw in the same frame draws every window whole');
    assert.deepEqual(frame(() => { axial.ww = 100; core.lut(axial); store(17, 19); }),
      { resliced: ['sagittal'], drawn: ['axial', 'sagittal'], topLines: ['slab'] }, 'a new window (the automatic one) recolours');
    assert.deepEqual(frame(() => { vol.ver++; store(19, 20); }),
      { resliced: ['axial', 'slab', 'sagittal'], drawn: ['axial', 'slab', 'sagittal'], topLines: [] },
      'a change of the volume besides loading (new units) changes every window');
    vol.done = true;
    assert.deepEqual(frame(() => store(20, 21)),
      { resliced: ['axial', 'slab', 'sagittal'], drawn: ['axial', 'slab', 'sagittal'], topLines: [] }, 'the full volume is drawn whole');
    const other = makeVol(core, { si: 1, n: [8, 8, 21] });
    vol.done = false;
    viewer.shown.push(windowOn(core, viewer, other));
    viewer.runFrame();
    assert.deepEqual(frame(() => core.volumeChanged(viewer, vol)).drawn.length + viewer.topLines.length, 3,
      "another series' window is left alone by this one's chunks");
  } finally {
    core.reslice = reslice;
  }
});

test('the loader is told the slices the shown windows show: a slice, a slab, none while a shown window crosses them', () => {
  const vol = makeVol(core, { n: [8, 8, 21] });
  const viewer = makeViewer(core, [vol]);
  const axial = windowOn(core, viewer, vol);
  const under = (vp) => Math.round(core.mm2vox(vol, core.planePoint(vp))[2]);
  assert.deepEqual(core.shownSlices(viewer, vol), [under(axial)]);
  core.setIdx(viewer, axial, 3, true);
  const slab = windowOn(core, viewer, vol);
  slab.slab = new core.Slab('mip', 6);
  const mid = under(slab);
  assert.notEqual(under(axial), mid);
  assert.deepEqual(core.shownSlices(viewer, vol), [under(axial), mid - 3, mid - 2, mid - 1, mid, mid + 1, mid + 2, mid + 3].sort((a, b) => a - b));
  viewer.hidden.add(slab.pane);
  assert.deepEqual(core.shownSlices(viewer, vol), [under(axial)], 'a hidden window asks for nothing');
  const other = makeVol(core, { si: 1, n: [8, 8, 21] });
  windowOn(core, viewer, other, core.planesFor(other).std.find((p) => p.name === 'Coronal'));
  assert.deepEqual(core.shownSlices(viewer, vol), [under(axial)], "another series' window changes nothing");
  windowOn(core, viewer, vol, core.planesFor(vol).std.find((p) => p.name === 'Sagittal'));
  assert.deepEqual(core.shownSlices(viewer, vol), [], 'a window across the slices needs every chunk');
});

test('a redraw asked for can be drawn at once; its animation frame then draws nothing again', () => {
  const vol = makeVol(core, { n: [8, 8, 5] });
  const viewer = makeViewer(core, [vol]);
  windowOn(core, viewer, vol);
  viewer.runFrame();
  viewer.drawn = [];
  core.drawPending(viewer);
  assert.equal(viewer.drawn.length, 0, 'nothing asked for, nothing drawn');
  core.redraw(viewer);
  core.drawPending(viewer);
  assert.equal(viewer.drawn.length, 1);
  viewer.runFrame();
  assert.equal(viewer.drawn.length, 1, 'the animation frame finds it drawn');
  core.redraw(viewer);
  viewer.runFrame();
  assert.equal(viewer.drawn.length, 2, 'a later redraw waits for its frame as before');
});
