'use strict';
// The 3D view in headless Chromium (software WebGL2), checked against numpy on phantoms
// written as DICOM series: the MIP and the average along the anterior-posterior axis in
// view A (as the view draws them at rest, in pieces), the disc an iso-surface of a sphere
// shows, the full frame in pieces answering keys meanwhile, the scissors' hole and its
// undo, and the window's refusals and messages.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { pageSession } = require('../lib/browser');
const { sampleStudy, filesBelow } = require('../lib/sample');
const phantoms = require('./phantoms');

const session = pageSession();
const SHOTS = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-v3d-shots-'));
const blocks = sampleStudy(phantoms.makeBlocks);
const sphere = sampleStudy(phantoms.makeSphere);
const bodyOnTable = sampleStudy(phantoms.makeBodyOnTable);
const brokenSphere = sampleStudy(() => phantoms.makeSphere({ broken: [40] }));

function reference(files) {
  return JSON.parse(execFileSync('/usr/bin/python3', [path.join(__dirname, 'projections.py'), ...files], { maxBuffer: 1 << 24 }));
}

// The 3D button as a user reaches it: on a narrow window the toolbar keeps it in its More panel.
async function press3d(page) {
  if (!(await page.isVisible('#b3d'))) await page.click('#bMore');
  await page.click('#b3d');
}

async function open3d(page, files) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#dZip');
  await (await chooser).setFiles(files);
  await page.waitForFunction(() => {
    const vp = globalThis.Pexa_x && Pexa_x.vp;
    return vp && vp.vol && vp.vol.done && document.getElementById('card').hidden;
  }, null, { timeout: 60000 });
  await press3d(page);
  await page.waitForFunction(() => { const c = Orvel3D._view.current(); return c && c.ready; }, null, { timeout: 60000 });
}

// Chooses a preset by name, sets settings and waits for the full-quality frame the view
// draws at rest (in pieces over several animation frames), after any interactive frames.
async function frame(page, presetName, settings = {}) {
  await page.waitForTimeout(250);
  const done = await page.evaluate(([name, s]) => {
    const menu = document.querySelector('#v3d select');
    menu.selectedIndex = [...menu.options].findIndex((o) => o.textContent === name);
    menu.dispatchEvent(new Event('change'));
    Object.assign(Orvel3D._view.settings, s);
    Orvel3D._view.draw(false);
    return Orvel3D._view.frameStats().full;
  }, [presetName, settings]);
  await page.waitForFunction((n) => Orvel3D._view.frameStats().full > n && !Orvel3D._view.drawing(), done, { timeout: 60000 });
  return page.evaluate(() => {
    const c = document.querySelector('#v3d canvas.v3canvas');
    return { W: c.width, H: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
  });
}

// Grey levels (red channel) of the 3D canvas at integer pixel positions.
function pixels(page, points) {
  return page.evaluate((pts) => {
    const c = document.querySelector('#v3d canvas.v3canvas');
    const t = document.createElement('canvas');
    t.width = c.width;
    t.height = c.height;
    const ctx = t.getContext('2d');
    ctx.drawImage(c, 0, 0);
    const data = ctx.getImageData(0, 0, t.width, t.height).data;
    return pts.map(([x, y]) => data[(y * t.width + x) * 4]);
  }, points);
}

// Where patient (x, z) lands in view A at zoom 1: the volume's centre in the middle,
// scaled so that its bounding sphere fills the shorter side.
function viewA(ref, W, H) {
  const n = phantoms.N;
  const radius = Math.sqrt(3) * n / 2;
  const s = Math.min(W, H) / (2 * radius);
  const cx = (ref.x[0] + ref.x[n - 1]) / 2, cz = (ref.z[0] + ref.z[n - 1]) / 2;
  return { s, at: (x, z) => [Math.floor(W / 2 + (x - cx) * s), Math.floor(H / 2 - (z - cz) * s)] };
}

// Block centres: columns 3.5, 11.5, ... and slices 3.5, 11.5, ... (between two equal voxels).
function blockCentres(ref, W, H) {
  const { at } = viewA(ref, W, H);
  const out = [];
  for (let k = 3; k < phantoms.N; k += 8) for (let i = 3; i < phantoms.N; i += 8) {
    out.push({ i, k, p: at((ref.x[i] + ref.x[i + 1]) / 2, (ref.z[k] + ref.z[k + 1]) / 2) });
  }
  return out;
}

const grey = (v, ref) => 255 * (v - ref.lo) / (ref.hi - ref.lo);

test('MIP and average in view A equal numpy max and mean along the same axis', async () => {
  const ref = reference(blocks.files());
  const page = await session.open('/', { viewport: { width: 1200, height: 900 } });
  await open3d(page, blocks.files());
  const st = await page.evaluate(() => { const c = Orvel3D._view.current(); return { ww0: c.ww0, wc0: c.wc0, lo: c.lo, hi: c.hi, title: document.querySelector('#v3d .v3title').textContent, tags: document.querySelectorAll('#v3d .v3title *').length }; });
  assert.deepEqual([st.ww0, st.wc0], [2000, 0], 'the series window (centre 0) is handed over as it is');
  assert.deepEqual([st.lo, st.hi], [ref.lo, ref.hi]);
  assert.match(st.title, /blocks <i>phantom<\/i>/);
  assert.equal(st.tags, 0, 'the series label goes in as text');
  const full = { ww: ref.hi - ref.lo, wc: (ref.hi + ref.lo) / 2 };

  const mipSize = await frame(page, 'MIP', full);
  assert.equal(mipSize.W, mipSize.cssW);
  const points = blockCentres(ref, mipSize.W, mipSize.H);
  const mip = await pixels(page, points.map((q) => q.p));
  await page.screenshot({ path: path.join(SHOTS, 'mip.png') });
  points.forEach((q, n) => {
    const want = grey(ref.max[q.k][q.i], ref);
    assert.ok(Math.abs(mip[n] - want) <= 1, `MIP at column ${q.i}, slice ${q.k}: ${mip[n]} vs ${want.toFixed(2)}`);
  });

  await frame(page, 'X-ray (average)', full);
  const avg = await pixels(page, points.map((q) => q.p));
  points.forEach((q, n) => {
    const want = grey(ref.mean[q.k][q.i], ref);
    // Half-float voxels, 8-bit output, and the mean taken over samples 0.6 voxels apart.
    assert.ok(Math.abs(avg[n] - want) <= 2, `average at column ${q.i}, slice ${q.k}: ${avg[n]} vs ${want.toFixed(2)}`);
  });
  assert.deepEqual(page.errors, []);
});

test('an iso-surface of a sphere shows a disc of its radius', async () => {
  const ref = reference(sphere.files());
  const page = await session.open('/', { viewport: { width: 1000, height: 800 } });
  await open3d(page, sphere.files());
  const mid = (phantoms.SPHERE_HU[0] + phantoms.SPHERE_HU[1]) / 2;
  const { W, H } = await frame(page, 'Bone · surface', { iso: mid });
  await page.screenshot({ path: path.join(SHOTS, 'sphere.png') });
  const { s, at } = viewA(ref, W, H);
  const [cx, cy] = at((ref.x[0] + ref.x[phantoms.N - 1]) / 2, (ref.z[0] + ref.z[phantoms.N - 1]) / 2);
  const row = await pixels(page, Array.from({ length: W }, (_, x) => [x, cy]));
  const col = await pixels(page, Array.from({ length: H }, (_, y) => [cx, y]));
  const extent = (line) => { const lit = line.map((v, i) => (v > 0 ? i : -1)).filter((i) => i >= 0); return (lit[lit.length - 1] - lit[0] + 1) / 2; };
  const want = phantoms.SPHERE_RADIUS * s;
  assert.ok(Math.abs(extent(row) - want) <= 1, `horizontal radius ${extent(row)} px vs ${want.toFixed(2)}`);
  assert.ok(Math.abs(extent(col) - want) <= 1, `vertical radius ${extent(col)} px vs ${want.toFixed(2)}`);
  // A fast frame (drawn small, in strips gathered again, and stretched over the canvas)
  // shows the same disc, whole, on a canvas of the same size.
  const size = await page.evaluate(() => { Orvel3D._view.render(true); const c = document.querySelector('#v3d canvas.v3canvas'); return [c.width, c.height]; });
  assert.deepEqual(size, [W, H], 'a fast frame keeps the canvas size');
  for (const [name, line] of [['horizontal', await pixels(page, Array.from({ length: W }, (_, x) => [x, cy]))],
    ['vertical', await pixels(page, Array.from({ length: H }, (_, y) => [cx, y]))]]) {
    assert.ok(Math.abs(extent(line) - want) <= 3, `fast frame: ${name} radius ${extent(line)} px vs ${want.toFixed(2)}`);
    assert.equal(line.filter((v) => v > 0).length, 2 * extent(line), `fast frame: the ${name} line through the disc has no gap`);
  }
  assert.deepEqual(page.errors, []);
});

// Keeps every byte of the 3D canvas as the page composites it under `name`; with `than`,
// answers how many bytes differ from the picture kept under that name.
function snapshot(page, name, than) {
  return page.evaluate(([n, t]) => {
    const c = document.querySelector('#v3d canvas.v3canvas');
    const ctx = Object.assign(document.createElement('canvas'), { width: c.width, height: c.height }).getContext('2d');
    ctx.drawImage(c, 0, 0);
    const kept = (globalThis.kept ??= {});
    kept[n] = ctx.getImageData(0, 0, c.width, c.height).data;
    if (!t) return 0;
    const a = kept[n], b = kept[t];
    if (a.length !== b.length) return -1;
    let differ = 0;
    for (let i = 0; i < a.length; i++) differ += a[i] !== b[i];
    return differ;
  }, [name, than]);
}

test('a full frame is drawn in pieces: keys and buttons are answered meanwhile, and the picture at rest is the whole frame', async () => {
  const page = await session.open('/', { viewport: { width: 1200, height: 800 } });
  // Ahead of every other key handler: how long each key press waited for the page.
  await page.evaluate(() => {
    globalThis.keyWaits = [];
    window.addEventListener('keydown', (ev) => keyWaits.push({ ms: performance.now() - ev.timeStamp, drawing: Orvel3D._view.drawing() }), true);
  });
  await open3d(page, sphere.files());
  // (MIP and average through the same path are checked against numpy above.)
  const cases = [['Bone · surface', { iso: (phantoms.SPHERE_HU[0] + phantoms.SPHERE_HU[1]) / 2 }], ['Bone · volume', {}]];
  for (const [name, settings] of cases) {
    await frame(page, name, settings);
    await snapshot(page, 'rest');
    await page.evaluate(() => Orvel3D._view.render(false));
    assert.equal(await snapshot(page, 'once', 'rest'), 0, `${name}: the picture drawn in pieces is the frame drawn at once`);
  }
  // A view button during the full frame of the volume rendering; a key press while it is drawn.
  await frame(page, 'Bone · volume');
  const before = await page.evaluate(() => Orvel3D._view.frameStats().full);
  await page.click('#v3d .v3views button:text-is("P")');
  await page.waitForFunction(() => Orvel3D._view.drawing());
  await page.keyboard.press('x');
  await page.waitForFunction((n) => Orvel3D._view.frameStats().full > n, before, { timeout: 60000 });
  const { stats, waits } = await page.evaluate(() => ({ stats: Orvel3D._view.frameStats(), waits: keyWaits }));
  assert.ok(stats.pieces >= 2, `the full frame took ${stats.pieces} piece(s)`);
  assert.equal(waits.length, 1);
  assert.ok(waits[0].drawing, 'the key came while the full frame was being drawn');
  assert.ok(waits[0].ms < 100, `the key press waited ${waits[0].ms.toFixed(0)} ms`);
  // A new request drops what was left of the frame before it: one full frame comes, of view L.
  const cancelled = await page.evaluate(async () => {
    const v = Orvel3D._view;
    const n = v.frameStats().full;
    const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
    v.resetView('P');
    await nextFrame();
    await nextFrame();
    const midway = v.drawing();
    v.resetView('L');
    while (v.frameStats().full === n) await nextFrame();
    await nextFrame();
    return { midway, added: v.frameStats().full - n, right: document.querySelector('#v3d .v3r').textContent };
  });
  assert.deepEqual(cancelled, { midway: true, added: 1, right: 'P' });
  assert.deepEqual(page.errors, []);
});

// Draws a rectangle with the scissors and waits until it is the `count`th cut.
async function outline(page, box, rect, count) {
  await page.mouse.move(box.x + rect[0], box.y + rect[1]);
  await page.mouse.down();
  for (const [x, y] of [[rect[2], rect[1]], [rect[2], rect[3]], [rect[0], rect[3]], [rect[0], rect[1] + 1]]) {
    await page.mouse.move(box.x + x, box.y + y, { steps: 4 });
  }
  await page.mouse.up();
  await page.waitForFunction((n) => Orvel3D._view.current().ops.length === n, count);
  await page.evaluate(() => Orvel3D._view.queue());
}

test('scissors cut a hole straight through that undo brings back, whatever the camera did since', async () => {
  const ref = reference(blocks.files());
  const page = await session.open('/', { viewport: { width: 1200, height: 900 } });
  await open3d(page, blocks.files());
  const full = { ww: ref.hi - ref.lo, wc: (ref.hi + ref.lo) / 2 };
  const { W, H } = await frame(page, 'MIP', full);
  const box = await page.locator('#v3d canvas.v3canvas').boundingBox();
  // A rectangle in the middle of the picture, 120 x 90 CSS pixels.
  const rect = [W / 2 - 60, H / 2 - 45, W / 2 + 60, H / 2 + 45];
  const grid = [];
  for (let y = rect[1] - 40; y <= rect[3] + 40; y += 10) for (let x = rect[0] - 40; x <= rect[2] + 40; x += 10) grid.push([Math.round(x), Math.round(y)]);
  const before = await pixels(page, grid);

  await page.click('#v3d button:has-text("✂ Remove")');
  assert.match(await page.textContent('#v3d .v3hint'), /^Draw around what to REMOVE — let go to cut · Esc cancels$/);
  await outline(page, box, rect, 1);
  await frame(page, 'MIP', full);
  await page.screenshot({ path: path.join(SHOTS, 'scissors.png') });
  const after = await pixels(page, grid);
  // One voxel is about 4.6 px here: the hole's edge may fall anywhere within it.
  const margin = 6;
  grid.forEach(([x, y], n) => {
    const inside = x > rect[0] + margin && x < rect[2] - margin && y > rect[1] + margin && y < rect[3] - margin;
    const outside = x < rect[0] - margin || x > rect[2] + margin || y < rect[1] - margin || y > rect[3] + margin;
    if (inside) assert.equal(after[n], 0, `(${x}, ${y}) inside the outline is cut away`);
    if (outside) assert.equal(after[n], before[n], `(${x}, ${y}) outside the outline is untouched`);
  });
  const buttons = await page.evaluate(() => ['Undo cut', 'Restore all'].map((t) => [...document.querySelectorAll('#v3d button')].find((b) => b.textContent === t).disabled));
  assert.deepEqual(buttons, [false, false]);

  // A second cut from the left side, then a turn; undoing it keeps the first where it was made.
  await page.click('#v3d .v3views button:text-is("L")');
  await page.click('#v3d button:has-text("✂ Keep only")');
  await outline(page, box, [W / 2 - 60, H / 2 - 60, W / 2 + 60, H / 2 + 60], 2);
  await page.click('#v3d .v3views button:text-is("A")');
  await frame(page, 'MIP', full);
  assert.notDeepEqual(await pixels(page, grid), after, 'the second cut shows in view A');
  await page.mouse.move(box.x + 100, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(box.x + 180, box.y + 130, { steps: 3 });
  await page.mouse.up();
  const undo = async (left) => {
    await page.keyboard.press('Control+z');
    await page.waitForFunction((n) => Orvel3D._view.current().ops.length === n, left);
    await page.evaluate(() => Orvel3D._view.queue());
    await page.click('#v3d .v3views button:text-is("A")');
    await frame(page, 'MIP', full);
    return pixels(page, grid);
  };
  assert.deepEqual(await undo(1), after);
  assert.deepEqual(await undo(0), before);
  assert.deepEqual(page.errors, []);
});

test('3D refuses what it cannot show, closes by key and button, and tells a missing WebGL2', async () => {
  const page = await session.open('/', { viewport: { width: 1000, height: 700 } });
  await open3d(page, sphere.files());
  const refusals = await page.evaluate(async () => {
    const vol = Pexa_x.vp.vol;
    const msg = () => document.querySelector('#v3d .v3msg').textContent;
    const out = [];
    await Orvel3D.open({ vol: { ...vol, rgb: new Uint8Array(3) } });
    out.push(msg());
    await Orvel3D.open({ vol: { ...vol, n: [vol.n[0], vol.n[1], 7] } });
    out.push(msg());
    await Orvel3D.open({ vol: { ...vol, oriented: false } });
    out.push(msg());
    return out;
  });
  assert.deepEqual(refusals, [
    '3D works on CT and MR series (not colour images).',
    '3D needs a series of at least 8 parallel slices (a CT or MR volume). Pick such a series first.',
    '3D needs a series of at least 8 parallel slices (a CT or MR volume). Pick such a series first.',
  ]);
  const b3d = () => page.evaluate(() => [document.querySelector('#b3d span').textContent, document.querySelector('#b3d').classList.contains('on'), Orvel3D.isOpen()]);
  assert.deepEqual(await b3d(), ['Close 3D', true, true]);
  // D typed in the preset menu stays there; D on a slider closes 3D.
  await page.focus('#v3d select');
  await page.keyboard.press('d');
  assert.equal(await page.evaluate(() => Orvel3D.isOpen()), true);
  await page.focus('#v3d input[type=range]');
  await page.keyboard.press('d');
  assert.deepEqual(await b3d(), ['3D', false, false]);
  assert.equal(await page.evaluate(() => Orvel3D._view.current()), null);
  await press3d(page);
  await page.waitForFunction(() => { const c = Orvel3D._view.current(); return c && c.ready; });
  // A reset graphics card is told; the next opening starts the graphics afresh.
  await page.evaluate(() => document.querySelector('#v3d canvas.v3canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext());
  await page.waitForFunction(() => document.querySelector('#v3d .v3msg').textContent === 'The graphics card was reset. Close 3D and open it again.');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => Orvel3D.isOpen()), false);
  await press3d(page);
  await page.waitForFunction(() => { const c = Orvel3D._view.current(); return c && c.ready; });
  assert.equal(await page.evaluate(() => document.querySelectorAll('#v3d').length), 1);
  assert.deepEqual(page.errors, []);

  const refused = await session.open('/', { viewport: { width: 1000, height: 700 } });
  await refused.addInitScript(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : real.call(this, kind, ...rest); };
  });
  await refused.reload();
  const alerts = [];
  refused.on('dialog', (d) => { alerts.push(d.message()); d.dismiss(); });
  const chooser = refused.waitForEvent('filechooser');
  await refused.click('#dZip');
  await (await chooser).setFiles(sphere.files());
  await refused.waitForFunction(() => Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done);
  await press3d(refused);
  await refused.waitForFunction(() => document.querySelector('#b3d span').textContent === '3D');
  assert.deepEqual(alerts, ['This computer’s browser has no WebGL2, which 3D needs.']);
  assert.equal(await refused.evaluate(() => document.getElementById('v3d')), null, 'nothing of the 3D window stays');
});

test('a series with slices that did not load opens with a note, and closing its case closes 3D', async () => {
  const page = await session.open('/', { viewport: { width: 1000, height: 700 } });
  page.on('console', () => {});
  await open3d(page, brokenSphere.files());
  const note = await page.evaluate(() => { const n = document.querySelector('#v3d .v3note'); return n.hidden ? '' : n.textContent; });
  assert.match(note, /^Some images of this series did not load; 3D shows the others\. 1 image could not be decoded: /);
  // Opening another case takes the 3D view away with the old one.
  const chooser = page.waitForEvent('filechooser');
  await page.click('#bOpen');
  await (await chooser).setFiles(sphere.files());
  await page.waitForFunction(() => Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done);
  assert.deepEqual(await page.evaluate(() => [Orvel3D.isOpen(), Orvel3D._view.current(), document.querySelector('#b3d span').textContent]),
    [false, null, '3D']);
});

test('Save picture downloads a PNG named after the series, and a failed save is told', async () => {
  const page = await session.open('/', { viewport: { width: 1000, height: 700 } });
  await open3d(page, sphere.files());
  const download = page.waitForEvent('download');
  await page.click('#v3d button:has-text("Save picture")');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'sphere _i_phantom_i_ 3D.png');
  const bytes = fs.readFileSync(await file.path());
  assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
  const told = await page.evaluate(async () => {
    OrvelMac = { available: true, save: () => Promise.reject(new Error('the disk is full')) };
    await Orvel3D._view.savePicture();
    return document.querySelector('#v3d .v3msg').textContent;
  });
  assert.equal(told, 'The picture could not be saved: the disk is full');
});

test('Remove table takes the table away and keeps the body', async () => {
  const ref = reference(bodyOnTable.files());
  const page = await session.open('/', { viewport: { width: 1000, height: 800 } });
  await open3d(page, bodyOnTable.files());
  await page.click('#v3d .v3views button:text-is("L")');
  const full = { ww: ref.hi - ref.lo, wc: (ref.hi + ref.lo) / 2 };
  const { W, H } = await frame(page, 'MIP', full);
  // View L: posterior to the right, head at the top; the picture's centre is the volume's.
  const s = Math.min(W, H) / (Math.sqrt(3) * phantoms.N);
  const column = (row) => Math.floor(W / 2 + (row - (phantoms.N - 1) / 2) * s);
  const points = [];
  for (let z = -20; z <= 20; z += 10) {
    const y = Math.floor(H / 2 - z * s);
    points.push([column((phantoms.TABLE_Y[0] + phantoms.TABLE_Y[1]) / 2), y], [column(28), y]);
  }
  const before = await pixels(page, points);
  await page.click('#v3d button:has-text("Remove table")');
  await page.waitForFunction(() => Orvel3D._view.current().ops.length === 1);
  await page.evaluate(() => Orvel3D._view.queue());
  await frame(page, 'MIP', full);
  const after = await pixels(page, points);
  const tableGrey = Math.round(255 * (300 - ref.lo) / (ref.hi - ref.lo));
  for (let n = 0; n < points.length; n += 2) {
    assert.ok(Math.abs(before[n] - tableGrey) <= 1, `the table shows before: ${before[n]} vs ${tableGrey}`);
    assert.equal(after[n], 0, 'the table is gone');
    assert.ok(before[n + 1] > 0);
    assert.equal(after[n + 1], before[n + 1], 'the body stays');
  }
  assert.deepEqual(page.errors, []);
});
