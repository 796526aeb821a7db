'use strict';
// Measurements, the label box and ViewSpec records in the real viewer page (headless
// Chromium) on a generated CT and PET study: labels as the page draws them, Enter, Escape
// and blur in the label box, the Delete button, an off-screen render that matches the
// screen pixel for pixel, and waiting for a series that was let go.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pageSession, NO_HANGING } = require('../lib/browser');
const gen = require('../../../tools/dicomgen');

const session = pageSession({ storage: NO_HANGING });
let sampleDir;
let files;

test.before(() => {
  sampleDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-measure-sample-'));
  const study = gen.makeStudy({ seed: 'orvel-measure' });
  gen.writeFiles(sampleDir, [
    ...gen.makeCtSeries({ study, seriesNumber: 2, rows: 128, cols: 128, slices: 24, thickness: 2.5 }),
    ...gen.makePetSeries({ study, seriesNumber: 3, rows: 64, cols: 64, slices: 16 }),
  ]);
  files = [];
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const p = path.join(dir, name);
      if (fs.statSync(p).isDirectory()) walk(p);
      else files.push(p);
    }
  };
  walk(sampleDir);
});
test.after(() => fs.rmSync(sampleDir, { recursive: true, force: true }));

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Opens the study and shows the CT series in the one window.
async function openStudy(page) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#dZip');
  await (await chooser).setFiles(files);
  await page.waitForFunction(() => {
    const vp = globalThis.Pexa_x && Pexa_x.vp;
    return vp && vp.vol && vp.vol.done && document.getElementById('card').hidden;
  }, null, { timeout: 60000 });
  await page.evaluate(() => Pexa_x.show(Pexa_x.meta.series.findIndex((s) => s.modality === 'CT')));
  await page.waitForFunction(() => Pexa_x.vp.vol.done, null, { timeout: 60000 });
  await frames(page);
}

// Canvas position (CSS px, page coordinates) of a point given as fractions of the window.
async function canvasBox(page) {
  return page.evaluate(() => {
    const r = Pexa_x.vp.pane.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
}

test('items made in the page show their labels and draw in the window', async () => {
  const page = await session.open('/', { viewport: { width: 1200, height: 800 } });
  await openStudy(page);
  const got = await page.evaluate(() => {
    const core = PexaCore;
    const viewer = core.viewer;
    const vp = Pexa_x.vp;
    const g = Pexa_x.geom(vp);
    const at = (fx, fy) => Pexa_x.s2p(vp, g, g.W * fx, g.H * fy);
    const length = core.makeMeasurement(viewer, vp, 'length', [at(0.3, 0.5), at(0.7, 0.5)]);
    const roi = core.makeMeasurement(viewer, vp, 'roi', [at(0.45, 0.45), at(0.55, 0.55)]);
    const probe = core.makeMeasurement(viewer, vp, 'probe', [at(0.5, 0.5)]);
    const angle = core.makeMeasurement(viewer, vp, 'angle', [at(0.3, 0.3), at(0.5, 0.3), at(0.5, 0.1)]);
    core.makeMeasurement(viewer, vp, 'arrow', [at(0.2, 0.8), at(0.35, 0.65)], 'cyst');
    core.makeMeasurement(viewer, vp, 'pen', [at(0.1, 0.1), at(0.15, 0.12), at(0.2, 0.1)]);
    Pexa_x.drawNow(vp);
    const mm = Math.hypot(...[0, 1, 2].map((k) => length.pts[1][k] - length.pts[0][k]));
    const label = (m) => core.measText(vp, m);
    return {
      length: label(length), mm, roi: label(roi), probe: label(probe), angle: label(angle),
      next: (() => { Pexa_x.step(vp, 1); return Pexa_x.S.meas.filter((m) => core.measVisible(vp, m)).length; })(),
    };
  });
  assert.deepEqual(got.length, [got.mm.toFixed(1) + ' mm']);
  assert.match(got.roi[0], /^Mean \u2212?\d+\.\d HU {2}SD \d+\.\d$/);
  assert.match(got.roi[1], /^Min \u2212?\d+ {2}Max \u2212?\d+$/);
  assert.match(got.roi[2], /^Area \d+\.\d\d cm\u00b2$/);
  assert.match(got.probe[0], /^\u2212?\d+ HU$/);
  assert.deepEqual(got.angle, ['90.0\u00b0']);
  assert.equal(got.next, 0, 'the next slice shows none of them');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the label box answers on Enter, nothing on Escape, its text on blur, and keeps its keys', async () => {
  const page = await session.open('/', { viewport: { width: 1200, height: 800 } });
  await openStudy(page);
  const ask = (initial) => page.evaluate((initial) => {
    window.answers = window.answers || [];
    const box = PexaCore.askText(Pexa_x.vp, 120, 8, initial, (t) => window.answers.push(t), undefined);
    const s = box.style;
    return { left: s.left, top: s.top, width: s.width, border: s.border, placeholder: box.placeholder, value: box.value };
  }, initial);
  const boxFocused = () => page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('labelBox'));

  const shown = await ask('');
  assert.deepEqual(shown, {
    left: '120px', top: '4px', width: '220px', border: '1px solid rgb(255, 212, 0)', placeholder: 'Type the label, Enter', value: '',
  });
  await boxFocused();
  await page.keyboard.type('  wide lesion ');
  assert.equal(await page.evaluate(() => Pexa_x.S.tool), 'wl', 'the letters went into the box, not to the shortcuts');
  await page.keyboard.press('Enter');
  await ask('keep me');
  await boxFocused();
  await page.keyboard.press('Escape');
  await ask('');
  await boxFocused();
  await page.keyboard.type('on blur');
  await page.click('#ctitle');
  const after = await page.evaluate(() => ({ answers: window.answers, boxes: document.querySelectorAll('.labelBox').length }));
  assert.deepEqual(after, { answers: ['wide lesion', '', 'on blur'], boxes: 0 });

  // The text tool: a press opens the box at the pointer; the answer makes a selected label there.
  const box = await canvasBox(page);
  await page.evaluate(() => Pexa_x.setTool('text'));
  await page.mouse.click(box.x + 200, box.y + 150);
  await boxFocused();
  await page.keyboard.type('Lesion A');
  await page.keyboard.press('Enter');
  await page.evaluate(() => Pexa_x.setTool('text'));
  await page.mouse.click(box.x + 300, box.y + 150);
  await boxFocused();
  await page.keyboard.type('dropped');
  await page.keyboard.press('Escape');
  const made = await page.evaluate(() => Pexa_x.S.meas.map((m) => [m.type, m.text, m.id === Pexa_x.S.sel]));
  assert.deepEqual(made, [['text', 'Lesion A', true]]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the Delete button removes the selected item, then every item of the shown series', async () => {
  const page = await session.open('/', { viewport: { width: 1200, height: 800 } });
  await openStudy(page);
  const counts = [];
  await page.evaluate(() => {
    const vp = Pexa_x.vp;
    const c = vp.vol.center;
    for (const type of ['probe', 'probe', 'probe']) PexaCore.makeMeasurement(PexaCore.viewer, vp, type, [c]);
    Pexa_x.S.meas.push(new PexaCore.Measurement('probe', vp.si + 1, vp.plane.N, [c]));
  });
  for (let i = 0; i < 2; i++) {
    // On a narrow window the toolbar keeps the button in its More panel.
    if (!(await page.isVisible('#bDel'))) await page.click('#bMore');
    await page.click('#bDel');
    counts.push(await page.evaluate(() => [Pexa_x.S.meas.length, Pexa_x.S.sel]));
  }
  assert.deepEqual(counts, [[3, null], [1, null]], 'the selected one, then the rest of this series; the other series keeps its own');
  await page.context().close();
});

test('an off-screen render of a window equals its on-screen pixels', async () => {
  const page = await session.open('/', { viewport: { width: 1100, height: 760 } });
  await openStudy(page);
  const diff = await page.evaluate(() => {
    const core = PexaCore;
    const viewer = core.viewer;
    const vp = Pexa_x.vp;
    vp.zoom = 1.3;
    vp.pan = [23, -17];
    Pexa_x.applyWL(350, 45);
    const g = Pexa_x.geom(vp);
    const at = (fx, fy) => Pexa_x.s2p(vp, g, g.W * fx, g.H * fy);
    core.makeMeasurement(viewer, vp, 'length', [at(0.3, 0.5), at(0.92, 0.5)]);
    core.makeMeasurement(viewer, vp, 'roi', [at(0.4, 0.4), at(0.55, 0.6)]);
    core.makeMeasurement(viewer, vp, 'arrow', [at(0.2, 0.8), at(0.35, 0.65)], 'cyst');
    core.makeMeasurement(viewer, vp, 'text', [at(0.6, 0.2)], 'Lesion A');
    Pexa_x.S.sel = null;
    Pexa_x.S.hover = null;
    Pexa_x.drawNow(vp);
    const screen = vp.pane.canvas;
    const W = screen.width, H = screen.height;
    const off = Pexa_x.render(Pexa_x.snap(vp), W, H, { text: Math.min(g.W, g.H) });
    const a = screen.getContext('2d').getImageData(0, 0, W, H).data;
    const b = off.getContext('2d').getImageData(0, 0, W, H).data;
    // The zoom text is the one mark of the screen that a picture leaves out.
    const zoomText = (x, y) => x < 140 && y > H - 60 && y < H - 36;
    let differ = 0, worst = 0, checked = 0;
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        if (zoomText(x, y)) continue;
        checked++;
        const p = 4 * (y * W + x);
        const d = Math.max(Math.abs(a[p] - b[p]), Math.abs(a[p + 1] - b[p + 1]), Math.abs(a[p + 2] - b[p + 2]));
        if (d) differ++;
        if (d > worst) worst = d;
      }
    }
    const lit = (data) => { let n = 0; for (let p = 0; p < data.length; p += 4) if (data[p] > 200 && data[p + 1] > 180 && data[p + 2] < 120) n++; return n; };
    return { size: [off.width, off.height, W, H], differ, worst, checked, marks: lit(b) };
  });
  assert.deepEqual(diff.size.slice(0, 2), diff.size.slice(2));
  assert.ok(diff.marks > 200, 'the yellow marks are drawn off screen too');
  assert.equal(diff.differ, 0, `${diff.differ} of ${diff.checked} pixels differ (worst ${diff.worst})`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('waiting for a series that was let go loads it again', async () => {
  const page = await session.open('/', { viewport: { width: 1000, height: 700 } });
  await openStudy(page);
  const got = await page.evaluate(async () => {
    const si = Pexa_x.meta.series.findIndex((s) => s.modality === 'PT');
    const first = await Pexa_x.ready(si);
    first.ctl.abort();
    Pexa_x.vols.delete(si);
    const again = await Pexa_x.ready(si);
    let failed = null;
    await Pexa_x.ready(99).catch((err) => { failed = err.message; });
    return { done: [first.done, again.done], fresh: first !== again, cached: Pexa_x.vols.get(si) === again, failed };
  });
  assert.deepEqual(got, { done: [true, true], fresh: true, cached: true, failed: 'Not enough memory for this series.' });
  await page.context().close();
});
