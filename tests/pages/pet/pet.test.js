'use strict';
// The PET add-on on the real viewer page in headless Chromium: the PET/CT layout with its
// fusion, the unit switch, a lesion picked on the PET with references and the table, the
// rotating MIP leading to a hot spot, and a fusion refused across frames of reference.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { pageSession } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const session = pageSession();
const petCt = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'pet-page', studyDescription: 'PET CT WHOLE BODY' });
  return [
    ...gen.makeCtSeries({ study, rows: 96, cols: 96, slices: 40, thickness: 4, seriesNumber: 2, prefix: 'CT/' }),
    ...gen.makePetSeries({ study, rows: 64, cols: 64, slices: 40, thickness: 4, seriesNumber: 3, prefix: 'PT/' }),
  ];
});
const twoFrames = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'pet-frames' });
  const other = Object.assign({}, study, { frameUID: '1.2.826.0.1.3680043.2.1143.999' });
  return [
    ...gen.makeCtSeries({ study: other, rows: 64, cols: 64, slices: 20, thickness: 5, seriesNumber: 2, prefix: 'CT/' }),
    ...gen.makePetSeries({ study, rows: 48, cols: 48, slices: 20, thickness: 5, seriesNumber: 3, prefix: 'PT/' }),
  ];
});

async function open(page, study) {
  await openFiles(page, study.files());
}

const toast = (page) => page.evaluate(() => document.getElementById('zxToast').textContent);
const allLoaded = (page) => page.waitForFunction(() => Pexa_x.vps.every((v) => v.vol && v.vol.done) && [...Pexa_x.vols.values()].every((v) => v.done), null, { timeout: 60000 });

test('PET/CT layout: CT, fused CT and PET; the fusion tints the CT; units rescale the PET window', async () => {
  const page = await session.open('/', { viewport: { width: 1500, height: 900 } });
  await open(page, petCt);
  assert.equal(await page.evaluate(() => document.getElementById('bPet').hidden), false);
  await page.evaluate(() => Pexa_x.petCtLayout());
  await allLoaded(page);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 400)));
  const got = await page.evaluate(() => {
    const [a, b, c] = Pexa_x.vps;
    Pexa_x.drawNow(a);
    Pexa_x.drawNow(b);
    let differ = 0;
    for (let i = 0; i < a.bm.buf.length; i++) if (a.bm.buf[i] !== b.bm.buf[i]) differ++;
    return {
      si: [a.si, b.si, c.si], fused: b.fuse && b.fuse.si, act: Pexa_x.S.act, differ,
      panel: !document.getElementById('zxPet').hidden, mip: !!document.getElementById('petMip'),
      modalities: [a.vol.modality, c.vol.modality], cwin: [c.ww, c.wc], unit: c.vol.unit,
    };
  });
  assert.deepEqual(got.modalities, ['CT', 'PT']);
  assert.equal(got.si[0], got.si[1]);
  assert.equal(got.fused, got.si[2]);
  assert.equal(got.act, 1);
  assert.ok(got.differ > 100, 'the fused window shows the PET on the CT');
  assert.ok(got.panel && got.mip);
  assert.equal(got.unit, 'SUV');

  // A fused window of another patient's CT names that patient and the fusion on lines of their own.
  const lines = await page.evaluate(() => {
    const b = Pexa_x.vps[1];
    const proto = CanvasRenderingContext2D.prototype;
    const fill = proto.fillText;
    const seen = [];
    proto.fillText = function (s, x, y) { seen.push({ s: String(s), y }); return fill.apply(this, arguments); };
    b.vol.otherPatient = { name: 'OTHER^ONE', id: 'X1' };
    try { Pexa_x.drawNow(b); } finally { proto.fillText = fill; b.vol.otherPatient = null; Pexa_x.drawNow(b); }
    return seen;
  });
  const yOf = (start) => lines.find((l) => l.s.startsWith(start)).y;
  assert.ok(Math.abs(yOf('FUSED') - yOf('Other patient')) >= 12, JSON.stringify(lines));

  await page.click('#zxPet [data-unit="raw"]');
  const raw = await page.evaluate(() => { const c = Pexa_x.vps[2]; return { w: [c.ww, c.wc], unit: c.vol.unit, fuse: [Pexa_x.vps[1].fuse.min, Pexa_x.vps[1].fuse.max] }; });
  assert.equal(raw.unit, 'Bq/ml');
  const k = raw.w[0] / got.cwin[0];
  assert.ok(k > 1000, 'SUV to Bq/ml multiplies the window');
  assert.ok(Math.abs(raw.fuse[1] / 6 - k) / k < 1e-9, 'the fusion range follows');
  await page.click('#zxPet [data-unit="bw"]');
  const back = await page.evaluate(() => [Pexa_x.vps[2].ww, Pexa_x.vps[2].wc]);
  assert.ok(Math.abs(back[0] - got.cwin[0]) < 1e-6 && Math.abs(back[1] - got.cwin[1]) < 1e-6);
  await page.screenshot({ path: path.join(require('node:os').tmpdir(), 'orvel-pet-layout.png') });
  assert.deepEqual(page.errors, []);
});

test('a lesion picked on the PET, the references, the table and a click on the MIP', async () => {
  const page = await session.open('/', { viewport: { width: 1500, height: 900 } });
  await open(page, petCt);
  await page.evaluate(() => Pexa_x.petCtLayout());
  await allLoaded(page);
  // The liver lesion of the phantom: 15 000 Bq/ml in a 12 mm sphere at (-50, 5, -30).
  const pick = (tool, P) => page.evaluate(([tool, P]) => {
    Pexa_x.setActive(2);
    const vp = Pexa_x.vps[2];
    Pexa_x.locate(vp, P);
    const g = Pexa_x.geom(vp);
    const s = Pexa_x.p2s(vp, g, P);
    Pexa_x.tools[tool](vp, g, s[0], s[1], {});
  }, [tool, P]);
  await pick('petvoi', [-50, 5, -30]);
  await page.waitForFunction(() => Pexa_x.petState.lesions.length === 1);
  const lesion = await page.evaluate(() => Object.assign({}, Pexa_x.petState.lesions[0]));
  assert.match(await toast(page), /^Lesion 1: SUVmax \d+\.\d\d$/);
  assert.ok(Math.hypot(lesion.Pmax[0] + 50, lesion.Pmax[1] - 5, lesion.Pmax[2] + 30) < 12);
  assert.ok(lesion.mtv > 3 && lesion.mtv < 15, 'about the 7 ml sphere: ' + lesion.mtv);
  await pick('petliver', [-60, -10, -60]);
  await pick('petmbp', [18, 42, 20]);
  await page.waitForFunction(() => Pexa_x.petState.mbp);
  const panel = await page.evaluate(() => document.getElementById('zxPet').textContent);
  assert.match(panel, /PERCIST threshold \(1\.5 × liver SULmean \+ 2 SD\)/);
  assert.match(panel, /DS/);
  await pick('petliver', [400, 0, -30]);
  assert.match(await toast(page), /outside the PET/);
  assert.ok(await page.evaluate(() => Pexa_x.petState.liver.n > 0), 'the old reference stays');

  // The MIP: wait for its 36 frames, then click its hottest pixel.
  await page.waitForFunction(() => PexaPet.api.mip.frames.length === 36 && !PexaPet.api.mip.busy, null, { timeout: 30000 });
  const target = await page.evaluate(() => {
    const m = PexaPet.api.mip;
    m.play = false;
    m.ang = 0;
    PexaPet.api.mipDraw();
    const f = m.frames[0];
    let best = 0;
    for (let p = 1; p < f.val.length; p++) if (f.val[p] > f.val[best]) best = p;
    const col = best % m.dim[0], row = Math.floor(best / m.dim[0]);
    const r = m.cv.getBoundingClientRect();
    const k = r.width / m.cv.width;
    return { x: r.left + (m.place.ox + col * m.place.sx) * k, y: r.top + (m.place.oy + row * m.place.sy) * k };
  });
  await page.mouse.click(target.x, target.y);
  const mark = await page.evaluate(() => Pexa_x.S.mark && Pexa_x.S.mark.P);
  assert.ok(mark, 'the click located the windows');
  await page.screenshot({ path: path.join(require('node:os').tmpdir(), 'orvel-pet-lesion.png') });
  assert.deepEqual(page.errors, []);
});

test('a CT of another frame of reference is shown beside the PET but not fused', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 900 } });
  await open(page, twoFrames);
  await page.evaluate(() => Pexa_x.petCtLayout());
  await allLoaded(page);
  const got = await page.evaluate(() => ({ fused: Pexa_x.vps.map((v) => !!v.fuse), toast: document.getElementById('zxToast').textContent }));
  assert.deepEqual(got.fused, [false, false, false]);
  assert.match(got.toast, /do not share a frame of reference/);
  assert.deepEqual(page.errors, []);
});

test('a saved layout keeps its PET window in the unit it was saved in', async () => {
  const page = await session.open('/', { viewport: { width: 1500, height: 900 } });
  await open(page, petCt);
  await page.evaluate(() => { localStorage.clear(); Pexa_x.petCtLayout(); });
  await allLoaded(page);
  await page.evaluate(() => { const c = Pexa_x.vps[2]; c.ww = 8; c.wc = 4; c.wlSet = true; Pexa_x.lut(c); });
  await page.click('#bLayout');
  await page.click('#layMenu .zxhang button:has-text("Save this as the layout")');
  const si = await page.evaluate(() => Pexa_x.vps[2].si);
  await page.evaluate((si) => Pexa_x.petSetUnit(si, 'raw'), si);
  const k = await page.evaluate(() => Pexa_x.vps[2].ww / 8);
  assert.ok(k > 1000);
  await page.evaluate(() => Pexa_x.hang(Pexa_x.studyType()));
  const w = await page.evaluate(() => { const c = Pexa_x.vps.find((v) => v.vol && v.vol.pet && !v.fuse); return [c.ww, c.wc, c.vol.unit]; });
  assert.equal(w[2], 'Bq/ml');
  assert.ok(Math.abs(w[0] / (8 * k) - 1) < 1e-9 && Math.abs(w[1] / (4 * k) - 1) < 1e-9, 'the saved SUV window in Bq/ml: ' + w);
  assert.deepEqual(page.errors, []);
});
