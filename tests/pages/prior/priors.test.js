'use strict';
// Prior studies in headless Chromium: studies opened together are compared at
// once; earlier studies on the PACS (Orthanc's DICOMweb through the router's
// /__proxy) are found for exactly this patient, fetched and compared side by
// side with linked windows; an ID holding wildcards searches nothing.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pageSession } = require('../lib/browser');
const { openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');
const { DICOMWEB_PLUGIN, has, startOrthanc, writeTemp } = require('../../web/pacs/peers');

const skip = !(has('Orthanc') && has('storescu') && fs.existsSync(DICOMWEB_PLUGIN)) && 'Orthanc with its DICOMweb plugin is not installed';
const session = pageSession();
const make = (seed, date, id = 'PR-1', zTop = 0) => gen.makeStudy({ seed, patientID: id, patientName: 'Prior^Pat', studyDate: date, studyDescription: 'CT ' + date.slice(0, 4) });
const s2024 = make('p2024', '20240301');
const s2021 = make('p2021', '20210301');
const s2019 = make('p2019', '20190301');
const other = make('p-other', '20200101', 'PR-10');
const wild = make('p-wild', '20240101', 'PR*');
const series = (study, slices = 12) => gen.makeCtSeries({ study, slices, rows: 48, cols: 48, seriesNumber: 2 });
let pacs, pacsFiles, local;

test.before(async () => {
  if (skip) return;
  pacs = await startOrthanc({ dicomWeb: true });
  pacsFiles = writeTemp([...series(s2019), ...series(other), ...series(make('p-wild-old', '20200101', 'PR*'))]);
  pacs.store(pacsFiles.paths);
  local = writeTemp([...series(s2024), ...series(s2021)], 'orvel-prior-case-');
});

test.after(async () => {
  if (pacs) await pacs.stop();
  for (const f of [pacsFiles, local]) if (f) f.remove();
});

async function openWithPacs() {
  const page = await session.open('/');
  await page.evaluate((url) => {
    OrvelPacs._web.proxy = true;
    OrvelPacs.servers.store([{ id: 'sweb', name: 'Orthanc', kind: 'web', url }]);
    OrvelPacs.servers.setLast('sweb');
  }, `http://127.0.0.1:${pacs.httpPort}/dicom-web`);
  return page;
}

const ready = (page) => page.waitForFunction(() => Pexa_x.vps.length && Pexa_x.vps.every((vp) => vp.vol && vp.vol.done), null, { timeout: 60000 });

test('studies of the case and on the PACS are listed, fetched and compared, linked', { skip, timeout: 120000 }, async () => {
  const page = await openWithPacs();
  await page.setInputFiles('#fZip', local.paths);
  await ready(page);
  await page.waitForFunction(() => Pexa_x.priorState.list.length === 2);
  const state = () => page.evaluate(() => Pexa_x.priorState.list.map((e) => [e.studyDate, e.loaded]));
  assert.deepEqual(await state(), [['20210301', true], ['20190301', false]]);
  assert.equal(await page.locator('#bPrior span').textContent(), 'Priors 2');
  assert.match(await page.locator('#zxToast').textContent(), /^1 earlier study of this patient on the PACS/);

  await page.click('#bPrior');
  const rows = page.locator('#zxPrior tr');
  assert.deepEqual(await rows.evaluateAll((r) => r.map((tr) => tr.cells[0].textContent)), ['01/03/2021', '01/03/2019']);
  // The loaded 2021 study: compared at once, current (2024) on the left.
  await rows.nth(0).getByRole('button', { name: 'Compare' }).click();
  await page.waitForFunction(() => Pexa_x.priorState.link && Pexa_x.gridVps.length === 2 && Pexa_x.gridVps.every((vp) => vp.vol));
  const studies = await page.evaluate(() => Pexa_x.gridVps.map((vp) => Pexa_x.meta.series[vp.si].study));
  assert.deepEqual(studies, [s2024.studyUID, s2021.studyUID]);
  const follows = await page.evaluate(() => {
    const [a, b] = Pexa_x.gridVps;
    const before = Pexa_x.planePoint(b)[2];
    Pexa_x.step(a, 3);
    return [Pexa_x.planePoint(a)[2], Pexa_x.planePoint(b)[2], before];
  });
  assert.ok(Math.abs(follows[0] - follows[1]) < 3, `the prior window followed: ${follows}`);
  assert.notEqual(follows[1], follows[2]);

  // The 2019 study from the PACS: fetched (same patient checked) and compared.
  await page.locator('#zxPrior tr').nth(1).getByRole('button', { name: 'Compare' }).click();
  await page.waitForFunction((uid) => Pexa_x.meta && Pexa_x.meta.series.some((s) => s.study === uid) &&
    Pexa_x.priorState.link && Pexa_x.gridVps.every((vp) => vp.vol), s2019.studyUID, { timeout: 60000 });
  assert.equal(await page.evaluate(() => Pexa_x.meta.series[Pexa_x.gridVps[1].si].study), s2019.studyUID);
  await page.screenshot({ path: path.join(require('node:os').tmpdir(), 'orvel-priors.png') });
  assert.deepEqual(page.errors.filter((e) => !/status of 400/.test(e)), []);
});

test('a Patient ID holding wildcards lists no other patient and asks the PACS nothing', { skip, timeout: 60000 }, async () => {
  const page = await openWithPacs();
  await page.evaluate(() => {
    window.__asked = [];
    const real = window.fetch;
    window.fetch = (url, init) => { window.__asked.push(String(url)); return real(url, init); };
  });
  const files = writeTemp(series(wild, 4), 'orvel-prior-wild-');
  try {
    await page.setInputFiles('#fZip', files.paths);
    await ready(page);
    await page.waitForTimeout(1000);
    assert.deepEqual(await page.evaluate(() => Pexa_x.priorState.list.length), 0);
    assert.deepEqual(await page.evaluate(() => window.__asked.filter((u) => u.includes('__proxy'))), []);
  } finally {
    files.remove();
  }
});

test('only the patient\'s own earlier study is stamped PRIOR, never another patient\'s', { timeout: 60000 }, async () => {
  const files = writeTemp([...series(s2024, 4), ...series(s2021, 4), ...series(other, 4)], 'orvel-prior-stamp-');
  try {
    const page = await session.open('/');
    await openFiles(page, files.paths);
    // Every drawing hook run on each series' window, with a context that keeps the texts.
    const stamps = await page.evaluate(() => {
      const out = {};
      const vp = Pexa_x.vp;
      for (const [si, s] of Pexa_x.meta.series.entries()) {
        const texts = [];
        const ctx = new Proxy({ canvas: { clientWidth: 400, width: 400 }, fillText: (t) => texts.push(String(t)),
          measureText: () => ({ width: 10 }) }, { get: (o, k) => (k in o ? o[k] : () => {}), set: () => true });
        for (const hook of Pexa_x.draw) hook(ctx, { ...vp, si }, {});
        out[s.study] = texts.filter((t) => t.startsWith('PRIOR')).join('|');
      }
      return { out, current: Pexa_x.priorState.current };
    });
    // Whichever of the patient's two studies is current, the other one is its prior.
    const [mine, prior] = stamps.current === s2024.studyUID ? [s2024, s2021] : [s2021, s2024];
    assert.equal(stamps.out[mine.studyUID], '');
    assert.equal(stamps.out[prior.studyUID], 'PRIOR · ' + prior.studyDate.replace(/(\d{4})(\d\d)(\d\d)/, '$3/$2/$1'));
    assert.equal(stamps.out[other.studyUID], '');
  } finally {
    files.remove();
  }
});
