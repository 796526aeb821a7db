'use strict';
// Calcium scoring on the real viewer page in headless Chromium, on a generated heart CT with
// two plaques of known size and density: the Calcium button and its panel, a click per
// calcification, the refusal of a second click, the pink tint, per-series totals and the table
// handed to the report.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const SOFT = 40;
// Patient points (mm) of the plaques: a 3 x 3 mm plate of 450 HU on the slice at z = 1.5 (on
// 3 mm slices: Agatston 36) and a 4 x 4 mm block of 250 HU through the slices at z = 1.5 and
// z = -1.5 (2 x 16 mm² at weight 2: 64).
const PLATE = [1.5, 1.5, 1.5];
const BLOCK = [-8, -8, 1.5];
function heartHU(x, y, z) {
  if (x > 0 && x < 3 && y > 0 && y < 3 && Math.abs(z - 1.5) < 1) return 450;
  if (x > -10 && x < -6 && y > -10 && y < -6 && z > -3 && z < 3) return 250;
  return SOFT;
}

const session = pageSession();
const heart = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'cac-heart', studyDescription: 'CT HEART CALCIUM SCORE' });
  return [
    ...gen.makeCtSeries({ study, rows: 64, cols: 64, spacing: 1, slices: 10, thickness: 3, seriesNumber: 2, seriesDesc: 'CaSc 3mm', bodyPart: 'HEART', hu: heartHU, prefix: 'A/' }),
    ...gen.makeCtSeries({ study, rows: 64, cols: 64, spacing: 1, slices: 20, thickness: 1.5, seriesNumber: 3, seriesDesc: 'CaSc 1.5mm', bodyPart: 'HEART', hu: heartHU, prefix: 'B/' }),
  ];
});
const pet = sampleStudy(() => gen.makePetSeries({ study: gen.makeStudy({ seed: 'cac-pet' }), rows: 32, cols: 32, slices: 8 }));

async function open(page, study) {
  await openFiles(page, study.files(), { allWindows: true });
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Shows series si in the active window on the slice through z; waits until it is loaded.
async function showSlice(page, label, z) {
  await page.evaluate(async ([label, z]) => {
    const si = Pexa_x.meta.series.findIndex((s) => s.label === label);
    Pexa_x.show(si);
    await Pexa_x.ready(si);
    const vp = Pexa_x.vp;
    const count = vp.ext.count;
    for (let i = 0; i < count; i++) {
      Pexa_x.setIdx(vp, i);
      if (Math.abs(Pexa_x.planePoint(vp)[2] - z) < 0.01) return;
    }
    throw new Error('no slice at z = ' + z);
  }, [label, z]);
  await frames(page);
}

// Clicks the active window at a patient point.
async function clickAt(page, P) {
  const [x, y] = await page.evaluate((P) => {
    const vp = Pexa_x.vp;
    const [cx, cy] = Pexa_x.p2s(vp, Pexa_x.geom(vp), P);
    const r = vp.pane.canvas.getBoundingClientRect();
    return [r.left + cx, r.top + cy];
  }, P);
  await page.mouse.click(x, y);
  await frames(page);
}

const toast = (page) => page.evaluate(() => document.getElementById('zxToast').textContent);
const panelText = (page) => page.evaluate(() => document.querySelector('#zxCac .zxb').innerText);
const totalRow = (page) => page.evaluate(() => {
  const rows = [...document.querySelectorAll('#zxCac table.zxt')[0].rows];
  return rows.map((r) => [...r.cells].map((c) => c.textContent));
});

// The colour of the window's canvas at a patient point, in device pixels.
const pixelAt = (page, P) => page.evaluate((P) => {
  const vp = Pexa_x.vp;
  const [cx, cy] = Pexa_x.p2s(vp, Pexa_x.geom(vp), P);
  const canvas = vp.pane.canvas;
  const k = canvas.width / canvas.clientWidth;
  return [...canvas.getContext('2d').getImageData(Math.round(cx * k), Math.round(cy * k), 1, 1).data.slice(0, 3)];
}, P);

test('scoring a heart CT: button, panel, clicks, tint, per-series totals and the report table', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 900 } });
  await open(page, heart);
  assert.equal(await page.evaluate(() => document.getElementById('bCac').hidden), false, 'a CT case shows the Calcium button');

  await showSlice(page, 'CaSc 3mm', 1.5);
  await page.click('#bCac');
  assert.equal(await page.evaluate(() => [Pexa_x.S.tool, document.getElementById('bCac').classList.contains('on')].join()), 'cac,true');
  assert.match(await panelText(page), /Artery/);
  assert.doesNotMatch(await panelText(page), /Slices here are/, '3 mm slices need no note');

  // The tint: calcium pink-ish, soft tissue grey.
  const plate = await pixelAt(page, PLATE);
  const soft = await pixelAt(page, [20, 20, 1.5]);
  assert.ok(plate[0] > plate[1] + 60 && plate[2] > plate[1] + 30, 'calcium is tinted: ' + plate);
  assert.ok(Math.abs(soft[0] - soft[1]) < 3, 'soft tissue is not: ' + soft);

  // A volume still loading is not scored: its missing slices would read as air.
  await page.evaluate(() => { Pexa_x.vp.vol.done = false; });
  await clickAt(page, PLATE);
  assert.equal(await toast(page), 'The series is still loading: click again when it is complete');
  await page.evaluate(() => { Pexa_x.vp.vol.done = true; });
  await clickAt(page, PLATE);
  assert.equal(await toast(page), 'LAD: Agatston 36.0 (1 slice, max 450 HU)');
  await clickAt(page, [PLATE[0] + 1, PLATE[1], PLATE[2]]);
  assert.equal(await toast(page), 'Already counted');
  await clickAt(page, [20, -20, 1.5]);
  assert.equal(await toast(page), 'No calcium (≥ 130 HU) here');

  await page.click('#zxCac .zxseg button:has-text("RCA")');
  await clickAt(page, BLOCK);
  assert.equal(await toast(page), 'RCA: Agatston 64.0 (2 slices, max 250 HU)');
  const rows = await totalRow(page);
  assert.deepEqual(rows[0], ['Artery', 'Agatston', 'Volume mm³', 'n']);
  assert.deepEqual(rows[2], ['LAD', '36.0', '27.0', '1']);
  assert.deepEqual(rows[4], ['RCA', '64.0', '96.0', '1']);
  assert.deepEqual(rows[5], ['Total', '100.0', '123.0', '2']);
  assert.match(await panelText(page), /CAC-DRS A2 \(moderate\)/);
  const shot = await page.screenshot({ path: require('node:path').join(require('node:os').tmpdir(), 'orvel-calcium.png') });
  assert.ok(shot.length > 0);

  // The 1.5 mm reconstruction of the same scan: its own totals, the same score for the plate.
  await showSlice(page, 'CaSc 1.5mm', 0.75);
  assert.match(await panelText(page), /Slices here are 1\.5 mm: scores are scaled to 3 mm\./);
  assert.match(await panelText(page), /Totals of CaSc 3mm\./, 'nothing scored here yet: the scored series shows');
  await clickAt(page, [1.5, 1.5, 0.75]);
  assert.equal(await toast(page), 'RCA: Agatston 36.0 (2 slices, max 450 HU)');
  assert.deepEqual((await totalRow(page))[5], ['Total', '36.0', '27.0', '1'], 'never added to the 3 mm totals');
  assert.match(await panelText(page), /Also scored on CaSc 3mm/);

  // Films draw the circles unless their annotations are off.
  const blue = await page.evaluate(() => {
    const spec = Pexa_x.snap(Pexa_x.vp);
    const rcaPixels = (c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] < 140 && d[i + 1] > 130 && d[i + 1] < 200 && d[i + 2] > 200) n++;
      return n;
    };
    return [rcaPixels(Pexa_x.render(spec, 400, 400, {})), rcaPixels(Pexa_x.render(spec, 400, 400, { ann: false }))];
  });
  assert.ok(blue[0] > 0 && blue[1] === 0, 'RCA circle pixels with and without annotations: ' + blue);

  // The report: the totals of the shown series in the shared table form.
  await page.evaluate(() => {
    globalThis.got = [];
    globalThis.Pexa_report = { insert: async (h) => { got.push(h); return true; } };
  });
  await page.click('#zxCac button:has-text("Score → report")');
  await page.waitForFunction(() => got.length === 1);
  const html = await page.evaluate(() => got[0]);
  assert.match(html, /^<p><b>Coronary artery calcium score \(Agatston\)<\/b><\/p><table style="border-collapse:collapse">/);
  assert.match(html, /<td style="border:1px solid #999;padding:2px 6px">RCA<\/td><td style="border:1px solid #999;padding:2px 6px">36\.0<\/td>/);
  assert.match(html, /<p>CAC-DRS A1 \(mild\)\.<\/p>$/);
  assert.equal(await toast(page), 'Added to the report');

  // Locate from a row, removing one, and closing the panel.
  await showSlice(page, 'CaSc 3mm', 13.5);
  await page.click('#zxCac table.zxt tr[data-i="1"]');
  await frames(page);
  assert.ok(Math.abs(await page.evaluate(() => Pexa_x.planePoint(Pexa_x.vp)[2]) - 0) < 1.6, 'the window went to the block');
  await page.click('#zxCac table.zxt tr[data-i="0"] button.x');
  assert.deepEqual((await totalRow(page))[5], ['Total', '64.0', '96.0', '1']);
  await page.click('#bCac');
  assert.equal(await page.evaluate(() => Pexa_x.S.tool), 'wl');
  const untinted = await pixelAt(page, BLOCK);
  assert.ok(Math.abs(untinted[0] - untinted[1]) < 3, 'the tint goes with the panel: ' + untinted);
  assert.deepEqual(page.errors, []);
});

test('opening a case without CT clears the scores, closes the panel and hides the button; the tool only says what it is for', async () => {
  const page = await session.open('/', { viewport: { width: 1200, height: 800 } });
  await open(page, heart);
  await showSlice(page, 'CaSc 3mm', 1.5);
  await page.click('#bCac');
  await clickAt(page, PLATE);
  assert.equal(await page.evaluate(() => Pexa_x.cacTotals().ag), 36);
  await page.setInputFiles('#fZip', pet.files());
  await page.waitForFunction(() => Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done && document.getElementById('card').hidden, null, { timeout: 60000 });
  assert.deepEqual(await page.evaluate(() => [document.getElementById('bCac').hidden, document.getElementById('zxCac').hidden, Pexa_x.S.tool]),
    [true, true, 'wl']);
  await page.evaluate(() => Pexa_x.setTool('cac'));
  await clickAt(page, [0, 0, 0]);
  assert.equal(await toast(page), 'Calcium scoring is for CT');
  assert.deepEqual(await page.evaluate(() => Pexa_x.cacState.les.length), 0);
  assert.deepEqual(page.errors, []);
});
