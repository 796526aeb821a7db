'use strict';
// Layouts, MPR, Sync, Locate and the input of the viewer page in headless Chromium with the
// generated sample study (2.5 mm CT, 5 mm CT and PET of one frame of reference): mouse
// buttons, the wheel, a two-finger pinch, a series dragged from the list, the keyboard, and
// Sync and Locate checked against the slice pydicom finds nearest.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { pageSession, NO_HANGING } = require('../lib/browser');
const { sampleStudy, filesBelow } = require('../lib/sample');

const session = pageSession({ storage: NO_HANGING });
const SHOTS = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-layout-shots-'));
const PYTHON = '/usr/bin/python3';
const NEAREST = path.join(__dirname, 'nearest_slice.py');

const study = sampleStudy();

// pydicom's nearest slice of a series to a patient point (fails loudly without pydicom).
function nearestSlice(seriesNumber, P) {
  const out = execFileSync(PYTHON, [NEAREST, study.dir, String(seriesNumber), ...P.map(String)], { encoding: 'utf8', timeout: 60000 });
  return JSON.parse(out);
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

async function allLoaded(page) {
  await page.waitForFunction(() => Pexa_x.vps.length && Pexa_x.vps.every((vp) => vp.vol && vp.vol.done), null, { timeout: 60000 });
  await frames(page);
}

async function openSample(page) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#dZip');
  await (await chooser).setFiles(filesBelow(study.dir));
  await page.waitForFunction(() => Pexa_x.vp && document.getElementById('card').hidden, null, { timeout: 60000 });
  await allLoaded(page);
}

// The centre of window i's canvas on the page.
async function centreOf(page, i) {
  const box = await page.evaluate((i) => {
    const r = Pexa_x.vps[i].pane.canvas.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, i);
  return [box.x, box.y];
}

// Shows the series of these numbers side by side, window 0 active.
async function showSeries(page, numbers) {
  await page.evaluate((numbers) => {
    Pexa_x.setLayout(1, numbers.length);
    numbers.forEach((n, i) => Pexa_x.showIn(Pexa_x.vps[i], Pexa_x.meta.series.findIndex((s) => s.number === n)));
    Pexa_x.setActive(0);
  }, numbers);
  await allLoaded(page);
}

test('mouse buttons zoom and pan whatever the tool, the wheel steps slices and keys drive the windows', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 } });
  await openSample(page);
  const [cx, cy] = await centreOf(page, 0);
  await page.keyboard.press('l');
  assert.equal(await page.evaluate(() => Pexa_x.S.tool), 'length');

  await page.mouse.move(cx, cy);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(cx, cy - 50, { steps: 4 });
  await page.mouse.move(cx, cy - 100, { steps: 4 });
  await page.mouse.up({ button: 'right' });
  const zoom = await page.evaluate(() => Pexa_x.vp.zoom);
  assert.ok(Math.abs(zoom - Math.E) < 1e-6, 'up 100 px with the right button: zoom e, got ' + zoom);
  const pan0 = await page.evaluate(() => Pexa_x.vp.pan.slice());
  await page.mouse.down({ button: 'middle' });
  await page.mouse.move(cx + 40, cy - 70, { steps: 5 });
  await page.mouse.up({ button: 'middle' });
  const pan = await page.evaluate(() => Pexa_x.vp.pan);
  assert.deepEqual(pan.map((v, i) => Math.round(v - pan0[i])), [40, 30]);
  assert.equal(await page.evaluate(() => Pexa_x.S.meas.length), 0, 'no length from the right or middle button');

  const idx = () => page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp));
  const start = await idx();
  await page.mouse.wheel(0, 100);
  await frames(page);
  assert.equal(await idx(), start + 1, 'a notch is one slice');
  for (let i = 0; i < 3; i++) await page.mouse.wheel(0, 10);
  await frames(page);
  assert.equal(await idx(), start + 2, 'three 10 px deltas gather into one slice');

  await page.focus('#wc');
  await page.keyboard.press('w');
  assert.equal(await page.evaluate(() => Pexa_x.S.tool), 'length', 'a letter typed in a field changes no tool');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), '', 'Enter leaves the field');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.vp.zoom, Pexa_x.vp.pan]), [1, [0, 0]], 'Escape resets the view');

  await page.mouse.move(cx - 40, cy);
  await page.mouse.down();
  await page.mouse.move(cx + 40, cy, { steps: 4 });
  await page.mouse.up();
  await page.mouse.click(cx, cy + 60);
  assert.deepEqual(await page.evaluate(() => Pexa_x.S.meas.map((m) => m.type)), ['length'], 'a left drag with the length tool measures; a click does not');

  await page.keyboard.press('g');
  await page.keyboard.press('Tab');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.S.layout, Pexa_x.vps.length, Pexa_x.S.act]), [[1, 2], 2, 1]);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('m');
  await allLoaded(page);
  const mpr = await page.evaluate(() => ({
    mode: Pexa_x.S.mode, planes: Pexa_x.vps.map((vp) => vp.plane.name), shared: Pexa_x.vps.every((vp) => vp.cur === Pexa_x.vps[0].cur),
    stage: document.getElementById('stage').className, big: Pexa_x.vps[0].pane.el.classList.contains('p0'),
    sizes: Pexa_x.vps.map((vp) => Math.round(vp.pane.canvas.getBoundingClientRect().width)),
  }));
  assert.deepEqual([mpr.mode, mpr.planes, mpr.shared, mpr.stage, mpr.big], ['mpr', ['Axial', 'Coronal', 'Sagittal'], true, 'mpr', true]);
  assert.ok(mpr.sizes[0] > mpr.sizes[1] * 1.3, 'the acquired plane has the large pane: ' + mpr.sizes);

  // Drag the coronal line on the axial window: the coronal slice follows, the others stay.
  const slices = () => page.evaluate(() => Pexa_x.vps.map((vp) => [Pexa_x.sliceIdx(vp), Pexa_x.planePoint(vp), vp.ext.step]));
  const before = await slices();
  const line = await page.evaluate(() => {
    const vp = Pexa_x.vps[0];
    const g = Pexa_x.geom(vp);
    const [x, y] = Pexa_x.p2s(vp, g, vp.cur);
    const r = vp.pane.canvas.getBoundingClientRect();
    return { x: r.left + x + 60, y: r.top + y, ppm: g.ppm };
  });
  await page.keyboard.press('w');
  await page.mouse.move(line.x, line.y);
  await page.mouse.down();
  await page.mouse.move(line.x, line.y + 10 * 1.0 * line.ppm, { steps: 5 });
  await page.mouse.up();
  const after = await slices();
  assert.deepEqual([after[0][0], after[2][0]], [before[0][0], before[2][0]], 'the axial and sagittal slices stay');
  const movedMm = Math.hypot(...after[1][1].map((v, i) => v - before[1][1][i]));
  assert.ok(Math.abs(movedMm - 10) <= after[1][2], 'the coronal plane followed the pointer by about 10 mm: ' + movedMm);
  await frames(page);
  await page.screenshot({ path: path.join(SHOTS, 'mpr.png') });

  await page.keyboard.press('m');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.S.mode, Pexa_x.vps.length, Pexa_x.S.act]), ['grid', 2, 0]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('two fingers pinch to zoom through touch events', async () => {
  const page = await session.open('/', { viewport: { width: 1200, height: 800 } });
  await openSample(page);
  const [cx, cy] = await centreOf(page, 0);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  await touch('touchStart', [[cx - 50, cy]]);
  await touch('touchStart', [[cx - 50, cy], [cx + 50, cy]]);
  for (let d = 60; d <= 100; d += 10) await touch('touchMove', [[cx - d, cy], [cx + d, cy]]);
  await touch('touchEnd', []);
  await frames(page);
  const zoom = await page.evaluate(() => Pexa_x.vp.zoom);
  assert.ok(Math.abs(zoom - 2) < 0.02, 'fingers twice as far apart zoom twice: ' + zoom);
  assert.equal(await page.evaluate(() => Pexa_x.S.meas.length), 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a series dragged from the list shows in that window, a double-click enlarges it and the layout menu sets the grid', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 } });
  await openSample(page);
  await page.keyboard.press('g');
  await allLoaded(page);
  const target = await page.evaluate(() => {
    const shown = Pexa_x.vps.map((vp) => vp.si);
    return Pexa_x.meta.series.findIndex((s, i) => !shown.includes(i));
  });
  assert.ok(target >= 0);
  const paneBox = await page.evaluate(() => {
    const r = Pexa_x.vps[1].pane.el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.dragAndDrop(`#list .ser[data-si="${target}"]`, 'body', { targetPosition: paneBox });
  await allLoaded(page);
  const got = await page.evaluate(() => ({
    si: Pexa_x.vps[1].si, act: Pexa_x.S.act, dropping: document.querySelectorAll('.pane.dropping').length,
    overlay: document.body.classList.contains('dragging'),
  }));
  assert.deepEqual(got, { si: target, act: 1, dropping: 0, overlay: false });

  const [x1, y1] = await centreOf(page, 1);
  await page.mouse.dblclick(x1, y1);
  assert.deepEqual(await page.evaluate(() => [Pexa_x.S.max, [...document.querySelectorAll('.pane')].filter((p) => !p.hidden).length]), [1, 1],
    'a double-click enlarges the window');
  await page.mouse.dblclick(x1, y1);
  assert.deepEqual(await page.evaluate(() => [Pexa_x.S.max, [...document.querySelectorAll('.pane')].filter((p) => !p.hidden).length]), [null, 2]);

  await page.click('#bLayout');
  const menu = await page.evaluate(() => [...document.querySelectorAll('#layMenu [data-layout]')].map((b) => [b.dataset.layout, b.textContent, b.classList.contains('on')]));
  assert.deepEqual(menu, [['1x1', '1 × 1', false], ['1x2', '1 × 2', true], ['2x1', '2 × 1', false], ['2x2', '2 × 2', false], ['1x3', '1 × 3', false], ['2x3', '2 × 3', false]]);
  await page.mouse.click(5, 300);
  assert.equal(await page.isVisible('#layMenu'), false, 'a press outside closes the menu');
  await page.click('#bLayout');
  await page.click('#layMenu [data-layout="2x2"]');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.S.layout, Pexa_x.vps.length, document.getElementById('layMenu').hidden]), [[2, 2], 4, true]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('Sync and Locate land on the slice pydicom finds nearest', async () => {
  const page = await session.open('/', { viewport: { width: 1500, height: 800 } });
  await openSample(page);
  await showSeries(page, [2, 4, 3]);
  const along = (P, n) => P[0] * n[0] + P[1] * n[1] + P[2] * n[2];
  const shownPoints = () => page.evaluate(() => Pexa_x.vps.map((vp) => Pexa_x.planePoint(vp)));
  const check = async (P, what) => {
    const points = await shownPoints();
    for (const [i, number] of [[1, 4], [2, 3]]) {
      const ref = nearestSlice(number, P);
      assert.ok(Math.abs(along(points[i], ref.normal) - ref.nearest) < 1e-3,
        `${what}: series ${number} shows ${along(points[i], ref.normal)}, pydicom's nearest is ${ref.nearest}`);
    }
  };

  const [cx, cy] = await centreOf(page, 0);
  await page.mouse.move(cx, cy);
  for (const notches of [3, 7, -15]) {
    for (let i = 0; i < Math.abs(notches); i++) await page.mouse.wheel(0, Math.sign(notches) * 100);
    await frames(page);
    await check((await shownPoints())[0], 'Sync after ' + notches + ' notches');
  }

  await page.keyboard.press('v');
  await page.keyboard.press('c');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.vp.plane.name, Pexa_x.S.tool]), ['Coronal', 'cross']);
  for (const [fx, fy] of [[0.5, 0.3], [0.45, 0.62]]) {
    const box = await page.evaluate(() => Pexa_x.vps[0].pane.canvas.getBoundingClientRect().toJSON());
    await page.mouse.click(box.left + box.width * fx, box.top + box.height * fy);
    await frames(page);
    const mark = await page.evaluate(() => Pexa_x.S.mark);
    assert.ok(mark && mark.P.length === 3);
    await check(mark.P, 'Locate at ' + mark.P.map((v) => v.toFixed(1)));
  }

  await page.keyboard.press('y');
  await page.keyboard.press('v');
  await page.keyboard.press('v');
  assert.equal(await page.evaluate(() => Pexa_x.vp.plane.name), 'Axial');
  const held = await shownPoints();
  await page.mouse.move(cx, cy);
  for (let i = 0; i < 4; i++) await page.mouse.wheel(0, 100);
  await frames(page);
  const now = await shownPoints();
  assert.deepEqual(now.slice(1), held.slice(1), 'Sync off: the other windows stay');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the value readout under a still pointer follows the shown slice: wheel, keys, slider, cine and Sync', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 800 } });
  await openSample(page);
  await showSeries(page, [2, 4]);
  // Every slice of both CTs one constant value of its own, so a value names its slice.
  await page.evaluate(() => {
    for (const vp of Pexa_x.vps) {
      const vol = vp.vol;
      for (let k = 0; k < vol.n[2]; k++) {
        const raw = Math.round((100 + 7 * k - vol.icpt) / vol.slope);
        for (let j = 0; j < vol.n[1]; j++) for (let i = 0; i < vol.n[0]; i++) vol.data[i * vol.stride[0] + j * vol.stride[1] + k * vol.stride[2]] = raw;
      }
    }
    // The corner texts each window's canvas drew last.
    window.drawnTexts = new Map();
    const fill = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (s, ...rest) {
      const list = window.drawnTexts.get(this.canvas) || [];
      if (/^Im /.test(s)) list.length = 0;
      list.push(String(s));
      window.drawnTexts.set(this.canvas, list);
      return fill.call(this, s, ...rest);
    };
  });
  // What window i's readout says against what lies under the pointer on its shown slice.
  const readout = (i, x, y) => page.evaluate(([i, x, y]) => {
    const vp = Pexa_x.vps[i];
    const r = vp.pane.canvas.getBoundingClientRect();
    const P = Pexa_x.s2p(vp, Pexa_x.geom(vp), x - r.left, y - r.top);
    const v = Pexa_x.mm2vox(vp.vol, P);
    const texts = window.drawnTexts.get(vp.pane.canvas) || [];
    return {
      drawn: texts.filter((s) => / HU$|^x-?\d+ y-?\d+ z-?\d+$/.test(s)).join(' | '),
      want: Pexa_x.unitText(vp.vol, Pexa_x.valueAt(vp.vol, P)) + ' | x' + Math.round(v[0]) + ' y' + Math.round(v[1]) + ' z' + Math.round(v[2]),
      idx: Pexa_x.sliceIdx(vp),
    };
  }, [i, x, y]);
  const check = async (i, x, y, what, before) => {
    await frames(page);
    const r = await readout(i, x, y);
    assert.equal(r.drawn, r.want, what);
    if (before) assert.notEqual(r.idx, before.idx, what + ': the slice changed');
    return r;
  };

  const [cx, cy] = await centreOf(page, 0);
  await page.mouse.move(cx, cy);
  let last = await check(0, cx, cy, 'after the move');
  await page.mouse.wheel(0, 100);
  last = await check(0, cx, cy, 'one wheel notch', last);
  await page.keyboard.press('PageDown');
  last = await check(0, cx, cy, 'PageDown', last);
  await page.keyboard.press('ArrowUp');
  last = await check(0, cx, cy, 'ArrowUp', last);
  await page.evaluate(() => {
    const s = Pexa_x.vps[0].pane.slider;
    s.value = String(Number(s.value) + 5);
    s.dispatchEvent(new Event('input'));
  });
  last = await check(0, cx, cy, 'the slider', last);
  await page.evaluate(() => Pexa_x.cine.toggle());
  await page.waitForFunction((idx) => Pexa_x.sliceIdx(Pexa_x.vps[0]) !== idx, last.idx);
  await page.evaluate(() => Pexa_x.cine.stop());
  last = await check(0, cx, cy, 'cine', last);

  // The pointer over the second window while keys step the first: Sync moves the second.
  const [dx, dy] = await centreOf(page, 1);
  await page.mouse.move(dx, dy);
  let other = await check(1, dx, dy, 'over the second window');
  await page.keyboard.press('PageDown');
  other = await check(1, dx, dy, 'the second window moved by Sync', other);
  await page.keyboard.press('End');
  await check(1, dx, dy, 'the second window moved to the end by Sync', other);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
