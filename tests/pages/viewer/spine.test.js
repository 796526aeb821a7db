'use strict';
// The spine add-on on the real viewer page in headless Chromium: labels by hand on a
// sagittal reformat of a generated CT, kept per study across a reload, the level shown on
// the axials of the same frame of reference only, dragging and undo, a storage failure told
// to the user, the panel and its keys, and the Cobb angle tool.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const session = pageSession();
const spine = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'spine-page', studyDescription: 'CT LS SPINE' });
  // Another acquisition of the same study in its own frame of reference (the patient moved).
  const moved = Object.assign({}, study, { frameUID: gen.uid('spine-page', 'other frame') });
  return [
    ...gen.makeCtSeries({ study, rows: 96, cols: 96, slices: 80, thickness: 2.5, seriesNumber: 2, seriesDesc: 'Bone 2.5', bodyPart: 'LSPINE', prefix: 'A/' }),
    ...gen.makeCtSeries({ study: moved, rows: 64, cols: 64, slices: 40, thickness: 5, seriesNumber: 3, seriesDesc: 'Repeat 5mm', bodyPart: 'LSPINE', prefix: 'B/' }),
  ];
});

async function open(page) {
  await openFiles(page, spine.files(), { allWindows: true });
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Shows series si in one window on the named standard plane.
async function showPlane(page, si, name) {
  await page.evaluate(([si, name]) => {
    Pexa_x.setLayout(1, 1);
    Pexa_x.show(si);
  }, [si, name]);
  await page.waitForFunction(() => Pexa_x.vp.vol.done, null, { timeout: 60000 });
  await page.evaluate((name) => {
    const vp = Pexa_x.vp;
    const ps = Pexa_x.planesFor(vp.vol);
    const plane = [ps.acq, ...ps.std.map((s) => s.plane || s)].find((p) => p.name === name);
    Pexa_x.setPlane(vp, plane);
    Pexa_x.drawNow(vp);
  }, name);
  await frames(page);
}

// Page position of a point given as fractions of the active window.
async function at(page, fx, fy) {
  return page.evaluate(([fx, fy]) => {
    const r = Pexa_x.vp.pane.canvas.getBoundingClientRect();
    return [r.left + r.width * fx, r.top + r.height * fy];
  }, [fx, fy]);
}

// Page position of a label of the active window's key.
async function labelAt(page, name) {
  return page.evaluate((name) => {
    const vp = Pexa_x.vp;
    const l = Pexa_x.spineLabels(Pexa_x.spineKey(vp.vol)).find((q) => q.name === name);
    const s = Pexa_x.p2s(vp, Pexa_x.geom(vp), l.P);
    const r = vp.pane.canvas.getBoundingClientRect();
    return [r.left + s[0], r.top + s[1]];
  }, name);
}

const toast = (page) => page.evaluate(() => document.getElementById('zxToast').textContent);
const names = (page) => page.evaluate(() => Pexa_x.spineLabels(Pexa_x.spineKey(Pexa_x.vp.vol)).map((l) => l.name));

test('labels by hand on a sagittal, stored per study, shown as levels on the axials of their frame only', async () => {
  const page = await session.open('/', { viewport: { width: 1300, height: 900 } });
  await open(page);
  assert.equal(await page.evaluate(() => document.getElementById('bSpine').hidden), false);
  await showPlane(page, 0, 'Sagittal');
  await page.keyboard.press('j');
  assert.equal(await page.evaluate(() => !document.getElementById('zxSpine').hidden && Pexa_x.S.tool), 'spine');
  await page.click('#zxSpine .zxseg button:text("By hand")');
  await page.selectOption('#zxSpine select', 'L3');
  for (const fy of [0.35, 0.5, 0.65]) {
    const [px, py] = await at(page, 0.5, fy);
    await page.mouse.click(px, py);
  }
  assert.deepEqual(await names(page), ['L3', 'L4', 'L5']);
  assert.match(await page.textContent('#zxSpine'), /Next label/);
  assert.equal(await page.evaluate(() => Pexa_x.spineSettings.name), 'S1');
  const stored = await page.evaluate(() => {
    const k = Object.keys(localStorage).filter((k) => k.startsWith('pexa-spine:'));
    return { keys: k, list: JSON.parse(localStorage.getItem(k[0])), set: JSON.parse(localStorage.getItem('pexa-spine-set')) };
  });
  assert.equal(stored.keys.length, 1);
  assert.deepEqual(stored.list.map((l) => l.name), ['L3', 'L4', 'L5']);
  assert.equal(stored.set.mode, 'manual');

  // The axial through L4 reads "L4"; halfway between L4 and L5 it reads "L4-5".
  const levels = await page.evaluate(() => {
    const key = Pexa_x.spineKey(Pexa_x.vp.vol);
    const [l3, l4, l5] = Pexa_x.spineLabels(key);
    const mid = l4.P.map((v, k) => (v + l5.P[k]) / 2);
    return [Pexa_x.spineLevelAt(key, l4.P), Pexa_x.spineLevelAt(key, mid), Pexa_x.spineLevelAt(key, l3.P.map((v, k) => k === 2 ? v + 40 : v))];
  });
  assert.deepEqual(levels, ['L4', 'L4-5', null]);
  await showPlane(page, 0, 'Axial');
  const axial = await page.evaluate(() => {
    const vp = Pexa_x.vp;
    const l4 = Pexa_x.spineLabels(Pexa_x.spineKey(vp.vol)).find((l) => l.name === 'L4');
    Pexa_x.locate(vp, l4.P);
    return { level: Pexa_x.spineLevel(vp) };
  });
  assert.equal(axial.level, 'L4');
  // The labelling tool on an axial says where labels go, and places nothing.
  await page.evaluate(() => Pexa_x.setTool('spine'));
  const [ax, ay] = await at(page, 0.5, 0.5);
  await page.mouse.click(ax, ay);
  assert.equal(await toast(page), 'Labels go on a sagittal or coronal image of the spine (or a sagittal reformat, V)');
  assert.deepEqual(await names(page), ['L3', 'L4', 'L5']);

  // The repeat series has another frame of reference: no labels, no level there.
  await showPlane(page, 1, 'Axial');
  assert.deepEqual(await names(page), []);
  assert.equal(await page.evaluate(() => Pexa_x.spineLevel(Pexa_x.vp)), null);

  // A reload brings the labels back from storage.
  await page.reload();
  await open(page);
  await showPlane(page, 0, 'Sagittal');
  assert.deepEqual(await names(page), ['L3', 'L4', 'L5']);
  assert.deepEqual(page.errors, []);
});

test('dragging a label with the window tool, undo, clearing, and a storage that refuses', async () => {
  const page = await session.open('/', { viewport: { width: 1300, height: 900 } });
  await open(page);
  await showPlane(page, 0, 'Sagittal');
  await page.keyboard.press('j');
  await page.click('#zxSpine .zxseg button:text("By hand")');
  await page.selectOption('#zxSpine select', 'L1');
  for (const fy of [0.4, 0.6]) {
    const [px, py] = await at(page, 0.5, fy);
    await page.mouse.click(px, py);
  }
  await page.evaluate(() => Pexa_x.setTool('wl'));
  const before = await page.evaluate(() => Pexa_x.vp.ww);
  const [lx, ly] = await labelAt(page, 'L1');
  await page.mouse.move(lx + 2, ly + 1);
  await page.mouse.down();
  await page.mouse.move(lx + 30, ly + 10, { steps: 4 });
  await page.mouse.up();
  const [nx, ny] = await labelAt(page, 'L1');
  assert.ok(Math.abs(nx - (lx + 30)) < 1.5 && Math.abs(ny - (ly + 10)) < 1.5, 'the label follows the pointer');
  assert.equal(await page.evaluate(() => Pexa_x.vp.ww), before, 'the window is left alone');

  // Undo (Ctrl+Z with the panel open) puts it back; a press without moving leaves no step.
  const [mx, my] = await labelAt(page, 'L2');
  await page.mouse.click(mx, my);
  await page.keyboard.press('Control+z');
  const [ux, uy] = await labelAt(page, 'L1');
  assert.ok(Math.abs(ux - lx) < 1.5 && Math.abs(uy - ly) < 1.5, 'undo moved it back');

  // Clearing removes the storage key; undo brings the labels back and stores them again.
  await page.click('#zxSpine button:text("Clear")');
  assert.deepEqual(await names(page), []);
  const storedKeys = () => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('pexa-spine:')).length);
  assert.equal(await storedKeys(), 0);
  await page.click('#zxSpine button:text("Undo")');
  assert.deepEqual(await names(page), ['L1', 'L2']);
  assert.equal(await storedKeys(), 1);

  // A storage that refuses is told, and the label still stands for the session.
  await page.evaluate(() => { Storage.prototype.setItem = () => { throw new Error('QuotaExceededError'); }; });
  await page.evaluate(() => Pexa_x.setTool('spine'));
  const [px, py] = await at(page, 0.5, 0.75);
  await page.mouse.click(px, py);
  assert.match(await toast(page), /could not be saved/);
  assert.deepEqual(await names(page), ['L1', 'L2', 'L3']);

  // Delete removes the selected label; J closes the panel with the tool on.
  await page.keyboard.press('Delete');
  assert.deepEqual(await names(page), ['L1', 'L2']);
  await page.keyboard.press('j');
  assert.equal(await page.evaluate(() => document.getElementById('zxSpine').hidden), true);
  assert.equal(await page.evaluate(() => Pexa_x.S.tool), 'wl');
  assert.deepEqual(page.errors, []);
});

test('the Cobb tool measures the angle between the lines as drawn, past 90°, and refuses a line without length', async () => {
  const page = await session.open('/', { viewport: { width: 1300, height: 900 } });
  await open(page);
  await showPlane(page, 0, 'Sagittal');
  await page.click('#tools [data-tool="cobb"]');
  // Points are pixel offsets from the window's centre.
  const [cx, cy] = await at(page, 0.5, 0.5);
  const drag = async (a, b) => {
    await page.mouse.move(cx + a[0], cy + a[1]);
    await page.mouse.down();
    await page.mouse.move(cx + b[0], cy + b[1], { steps: 5 });
    await page.mouse.up();
  };
  // End plates tilted 55° either way from square to the column (a 110° curve), the second
  // drawn the other way round; the expected angle comes from the screen end points.
  const t = Math.tan(55 * Math.PI / 180) * 60;
  const first = [[-60, -150 - t], [60, -150 + t]], second = [[60, 150 - t], [-60, 150 + t]];
  await drag(...first);
  assert.equal(await toast(page), 'Now drag the second line, along the other end plate');
  await drag(...second);
  const tilt = ([a, b]) => {
    let deg = Math.atan2(b[1] - a[1], b[0] - a[0]) * 180 / Math.PI;
    if (deg > 90) deg -= 180;
    if (deg <= -90) deg += 180;
    return deg;
  };
  const want = Math.abs(tilt(first) - tilt(second));
  assert.ok(want > 100, 'the figure is a curve past 90°: ' + want);
  const shown = await toast(page);
  const m = /^Cobb angle (\d+\.\d)°$/.exec(shown);
  assert.ok(m, shown);
  assert.ok(Math.abs(Number(m[1]) - want) < 0.6, shown + ' against ' + want.toFixed(1));

  // A line dragged back onto its start is refused with a word, and nothing stays.
  const [sx, sy] = await at(page, 0.2, 0.5);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  await page.mouse.move(sx + 40, sy, { steps: 3 });
  await page.mouse.move(sx, sy, { steps: 3 });
  await page.mouse.up();
  assert.match(await toast(page), /needs two different ends/);
  assert.deepEqual(page.errors, []);
});

const { sagittalSeries } = require('../../web/spine/phantom');
let sag = null;
const sagStudy = sampleStudy(() => {
  sag = sagittalSeries({ contrast: 'mr', first: 'T6', w: 384, h: 384, px: 1.2 });
  return sag.files;
});

test('the tracker from one click on a sagittal MR labels the column, the panel lists it, and the levels go to the report', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 950 } });
  await openFiles(page, sagStudy.files());
  await frames(page);
  assert.equal(await page.evaluate(() => Pexa_x.vp.plane.name), 'Sagittal');
  await page.click('#bSpine');
  await page.click('#zxSpine .zxseg button:text("both")');
  await page.click('#zxSpine .zxchips button:text("L1")');
  const seed = await page.evaluate((P) => {
    const vp = Pexa_x.vp;
    const Q = [Pexa_x.planePoint(vp)[0], P[1], P[2]];
    const s = Pexa_x.p2s(vp, Pexa_x.geom(vp), Q);
    const r = vp.pane.canvas.getBoundingClientRect();
    return [r.left + s[0], r.top + s[1]];
  }, sag.P('L1'));
  await page.mouse.click(seed[0], seed[1]);
  assert.match(await toast(page), /^L1 placed · \d+ more levels labelled above and below\. Drag any label to correct it\.$/);
  const placed = await page.evaluate(() => Pexa_x.spineLabels(Pexa_x.spineKey(Pexa_x.vp.vol)));
  const want = sag.truth.map((t) => t.name);
  assert.deepEqual(placed.map((l) => l.name), want);
  for (const l of placed) {
    const T = sag.P(l.name);
    const off = Math.hypot(l.P[1] - T[1], l.P[2] - T[2]);
    assert.ok(off <= 3, `${l.name} is ${off.toFixed(1)} mm from the body centre`);
  }
  const rows = await page.$$eval('#zxSpine table.zxt tr[data-i]', (trs) => trs.map((tr) => tr.textContent.replace('✕', '')));
  assert.deepEqual(rows, want);

  // Level measures on this sagittal, their table, and the table to the clipboard (no report open).
  await page.click('#zxSpine button:text("Measure levels")');
  assert.equal(await toast(page), (want.length - 1) + ' levels measured');
  const table = await page.$$eval('#zxSpine table.zxt', (ts) => ts[1].rows.length);
  assert.equal(table, want.length);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.click('#zxSpine button:text("Levels → report")');
  await page.waitForFunction(() => /Copied|Could not copy/.test(document.getElementById('zxToast').textContent));
  const text = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(text, /^Spine levels \(measured on /);
  assert.match(text, /\nL5-S1\t\d+\.\d\t/);
  assert.deepEqual(page.errors, []);
});
