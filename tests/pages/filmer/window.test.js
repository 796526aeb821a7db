'use strict';
// The film window on the real viewer page: opened from its button, filled from its
// panel, boxes selected, dragged and scrolled on the page, the viewer's keys held back
// behind it, and a box shown back in the viewer.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pageSession } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const session = pageSession();
const ct = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'film-window', patientName: 'Window^Wanda', studyDescription: 'CT CHEST' });
  return gen.makeCtSeries({ study, rows: 48, cols: 48, slices: 20, thickness: 2.5, seriesNumber: 2, seriesDesc: '<b>Chest</b> 2.5mm' });
});
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-filmwin-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

const buttonByText = (page, text) => page.locator('#zxFilm button', { hasText: text }).first();
const film = (page) => page.evaluate(() => ({
  pages: Pexa_x.film.pages.map((p) => p.cells.map((c) => (c && c.spec ? c.spec.idx : c ? 't' : null))),
  cur: Pexa_x.film.cur, sel: Pexa_x.film.sel, open: Pexa_x.filmIsOpen(),
}));

test('the film window is composed by hand and gives the viewer its image back', async () => {
  const page = await session.open('/');
  assert.equal(await page.evaluate(() => Pexa_x.filmShow(true)), false);
  assert.equal(await page.evaluate(() => document.getElementById('zxToast').textContent), 'Open a case first');
  await openFiles(page, ct.files());
  assert.equal(await page.evaluate(() => document.getElementById('bAddFilm').hidden), false);

  await page.click('#bFilm');
  assert.equal((await film(page)).open, true);
  await buttonByText(page, '+ This image').click();
  const fields = page.locator('#zxFilm .fs input[type=number]');
  await fields.nth(0).fill('1');
  await fields.nth(1).fill('20');
  await fields.nth(2).fill('5');
  await buttonByText(page, '+ Images').click();
  let f = await film(page);
  assert.deepEqual(f.pages, [[10], [0, 5, 10, 15]]);
  assert.equal(await page.evaluate(() => document.querySelector('#bFilm span').textContent), 'Film 5');

  // The series label is shown as text, never as markup.
  await page.evaluate(() => { Pexa_x.film.cur = 1; Pexa_x.film.sel = 0; Pexa_x.filmChanged(); });
  const label = await page.evaluate(() => [...document.querySelectorAll('#zxFilm .fs div')].map((d) => d.textContent)
    .find((t) => t.includes('image 1')));
  assert.equal(label, '<b>Chest</b> 2.5mm · image 1');
  assert.equal(await page.evaluate(() => document.querySelector('#zxFilm .fs b')), null);

  // Drag the first box onto the last; the wheel scrolls a box; keys stay in the film.
  await page.waitForFunction(() => !document.querySelector('#zxFilm .fh canvas') || true);
  await page.waitForTimeout(300);
  const box = await page.locator('#zxFilm .fh canvas').boundingBox();
  const at = (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy];
  await page.mouse.move(...at(0.25, 0.3));
  await page.mouse.down();
  await page.mouse.move(...at(0.5, 0.5), { steps: 4 });
  await page.mouse.move(...at(0.75, 0.7), { steps: 4 });
  await page.mouse.up();
  f = await film(page);
  assert.deepEqual(f.pages[1], [5, 10, 15, 0]);
  assert.equal(f.sel, 3);
  await page.mouse.move(...at(0.25, 0.3));
  await page.mouse.wheel(0, 100);
  await page.waitForTimeout(100);
  assert.equal((await film(page)).pages[1][0], 6);
  const slice = await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp));
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp)), slice);
  await page.keyboard.press('PageUp');
  assert.equal((await film(page)).cur, 0);
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(tmp, 'film-window.png') });
  if (process.env.ORVEL_KEEP_SHOTS) fs.copyFileSync(path.join(tmp, 'film-window.png'), process.env.ORVEL_KEEP_SHOTS);

  // Double-click: the viewer shows the box's slice.
  await page.mouse.dblclick(...at(0.15, 0.15));
  f = await film(page);
  assert.equal(f.open, false);
  assert.equal(await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp)), 10);
  assert.match(await page.evaluate(() => document.getElementById('zxToast').textContent), /^This is the film image\./);
  assert.deepEqual(page.errors, []);
});

// The element on top at the centre of an add-on panel: while the film is open the panel
// must not cover the film's page or the Smart film dialog.
const onTopOfPanel = (page) => page.evaluate(() => {
  const r = document.getElementById('qaPanel').getBoundingClientRect();
  const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return top.closest('#zxSmart') ? 'smart' : top.closest('#zxFilm') ? 'film' : top.closest('#qaPanel') ? 'panel' : top.id;
});

test('Smart film makes the usual chest film from its dialog', async () => {
  const page = await session.open('/');
  await openFiles(page, ct.files());
  await page.evaluate(() => { const p = Pexa_x.panel('qaPanel', 'Add-on'); p.body.textContent = 'tall '.repeat(200); p.show(true); });
  await page.click('#bFilm');
  assert.equal(await onTopOfPanel(page), 'film');
  await buttonByText(page, 'Smart film').click();
  assert.equal(await onTopOfPanel(page), 'smart');
  const dialog = await page.evaluate(() => {
    const d = document.getElementById('zxSmart');
    return {
      chosen: d.querySelector('select').selectedOptions[0].textContent,
      rows: [...d.querySelectorAll('tr')].slice(1).map((tr) => [...tr.children].slice(1, 4).map((td) => td.textContent)),
    };
  });
  assert.equal(dialog.chosen, 'CT Chest / HRCT  (detected)');
  assert.deepEqual(dialog.rows, [
    ['Axial · lung window', '<b>Chest</b> 2.5mm · 20 img · 2.5 mm', 'Lung 1500/−600'],
    ['Axial · mediastinal window', '<b>Chest</b> 2.5mm · 20 img · 2.5 mm', 'Mediastinum 350/50'],
    ['Coronal · lung window', 'not in this study', 'Lung 1500/−600 · 5 mm slab'],
  ]);
  // Keys go to the dialog, not to the film behind it; Escape closes only the dialog.
  await page.keyboard.press('PageDown');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [!!document.getElementById('zxSmart'), Pexa_x.filmIsOpen(), Pexa_x.film.cur]), [false, true, 0]);
  await buttonByText(page, 'Smart film').click();
  await page.locator('#zxSmart button', { hasText: 'Create film' }).click();
  await page.waitForFunction(() => !document.getElementById('zxSmart'), null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => document.getElementById('zxToast').textContent), 'Smart film: 20 images on 2 pages');
  const f = await film(page);
  assert.deepEqual(f.pages.map((p) => p.length), [10, 10]);
  assert.deepEqual(f.pages[0], [0, 2, 4, 6, 8, 10, 12, 14, 16, 18]);
  assert.deepEqual(await page.evaluate(() => Pexa_x.film.pages[0].cells.map((c) => [c.spec.ww, c.spec.wc])[0]), [1500, -600]);
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(tmp, 'smart.png') });
  if (process.env.ORVEL_KEEP_SMART) fs.copyFileSync(path.join(tmp, 'smart.png'), process.env.ORVEL_KEEP_SMART);
  await buttonByText(page, 'Close').click();
  assert.equal(await onTopOfPanel(page), 'panel');
  assert.deepEqual(page.errors, []);
});
