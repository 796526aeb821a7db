'use strict';
// Whose studies a case holds, in headless Chromium: only the open patient's own
// studies are priors (another patient's is listed apart and never compared),
// and with a prior opened beside it the latest study is the case everywhere:
// title, report panel, new-report page and the layout. Compare from a window
// turned to another plane links at once, both windows on that plane.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');
const { openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');
const { writeTemp } = require('../../web/pacs/peers');

const session = pageSession();
const study = (seed, id, name, date, birth = '19600101') =>
  gen.makeStudy({ seed, patientID: id, patientName: name, studyDate: date, birthDate: birth, studyDescription: 'CT CHEST ' + date.slice(0, 4) });
const ct = (st, slices, prefix) => gen.makeCtSeries({ study: st, slices, rows: 40, cols: 40, seriesNumber: 2, prefix });

const priorsOf = (page) => page.evaluate(() => ({
  priors: Pexa_x.priorState.list.map((e) => e.studyDate),
  others: Pexa_x.priorState.others.map((e) => e.studyDate),
  button: document.getElementById('bPrior').hidden ? '' : document.getElementById('bPrior').textContent.trim(),
}));

test('another patient\'s study is never a prior: listed apart, not counted, not compared', async () => {
  // [case, files, priors, others]
  const cases = [
    ['two patients with IDs', [ct(study('id-a', 'AAA-111', 'Alpha^Ann', '20240301'), 12, 'A/'),
      ct(study('id-b', 'BBB-222', 'Beta^Bob', '20210301'), 12, 'B/')], [], ['20210301']],
    ['one patient without IDs: name and birth date agree', [ct(study('id-c', '', 'Gamma^Gil', '20240301'), 12, 'A/'),
      ct(study('id-d', '', 'Gamma^Gil^^', '20210301'), 12, 'B/')], ['20210301'], []],
    ['no IDs and another birth date', [ct(study('id-e', '', 'Gamma^Gil', '20240301'), 12, 'A/'),
      ct(study('id-f', '', 'Gamma^Gil', '20210301', '19610101'), 12, 'B/')], [], ['20210301']],
    ['one pseudonym for two people', [ct(study('id-g', 'ANON-1234', 'Anonymous', '20240301', ''), 12, 'A/'),
      ct(study('id-h', 'ANON-1234', 'Anonymous', '20210301', ''), 12, 'B/')], [], ['20210301']],
  ];
  for (const [name, series, priors, others] of cases) {
    const files = writeTemp(series.flat(), 'orvel-prior-who-');
    try {
      const page = await session.open('/');
      await openFiles(page, files.paths);
      const got = await priorsOf(page);
      assert.deepEqual(got, { priors, others, button: priors.length ? 'Priors ' + priors.length : '' }, name);
      if (others.length) {
        await page.evaluate(() => Pexa_x.panel('zxPrior').show(true));
        const panel = await page.locator('#zxPrior').textContent();
        assert.match(panel, /Other patients in this case/, name);
        assert.equal(await page.locator('#zxPrior button', { hasText: 'Compare' }).count(), priors.length, name);
      }
      assert.deepEqual(page.errors, [], name);
      await page.close();
    } finally {
      files.remove();
    }
  }
});

test('with its prior opened first, the latest study is the case: title, report, layout; Compare from a coronal window links at once', { timeout: 90000 }, async () => {
  const old = study('when-2021', 'WHEN-1', 'Doe^Jane', '20210610');
  const now = study('when-2024', 'WHEN-1', 'Doe^Jane', '20240610');
  // The prior's files come first and its series is the longer one.
  const files = writeTemp([...ct(old, 24, 'A/'), ...ct(now, 16, 'B/')], 'orvel-prior-when-');
  try {
    const page = await session.open('/', { viewport: { width: 1400, height: 900 } });
    await openFiles(page, files.paths, { allWindows: true });
    const title = await page.locator('#ctitle').textContent();
    assert.match(title, /10 Jun 2024/);
    assert.doesNotMatch(title, /2021/);
    const shown = await page.evaluate(() => ({
      date: Pexa_x.meta.study.date, current: Pexa_x.priorState.current,
      windows: Pexa_x.gridVps.map((vp) => Pexa_x.meta.series[vp.si].study),
    }));
    assert.equal(shown.date, '20240610');
    assert.equal(shown.current, now.studyUID);
    assert.ok(shown.windows.every((uid) => uid === now.studyUID), 'the chest layout hangs the 2024 study: ' + shown.windows);

    // The report panel and its new-report page name the 2024 study.
    await page.waitForFunction(() => Tavik.patient && Tavik.patient.date === '10-06-2024', null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => Tavik.key), 'WHEN-1|10-06-2024|Doe Jane');
    await page.keyboard.press('e');
    const frame = page.frameLocator('#rpFrame');
    await frame.locator('#pLine', { hasText: '10-06-2024' }).waitFor({ timeout: 10000 });

    // V in the left window, then Compare: linked on the first press, both on that plane and level.
    await page.keyboard.press('e');
    await page.evaluate(() => { Pexa_x.setLayout(1, 1); Pexa_x.setActive(0); });
    await page.keyboard.press('v');
    const plane = await page.evaluate(() => Pexa_x.vp.plane.name);
    assert.notEqual(plane, 'Axial');
    await page.click('#bPrior');
    await page.locator('#zxPrior button', { hasText: 'Compare' }).click();
    await page.waitForFunction(() => Pexa_x.priorState.link && Pexa_x.gridVps.every((vp) => vp.vol && vp.vol.done), null, { timeout: 20000 });
    const linked = await page.evaluate(() => {
      const [a, b] = Pexa_x.gridVps;
      const level = (vp) => Pexa_x.vec.dot(Pexa_x.planePoint(vp), vp.plane.N);
      return { planes: [a.plane.name, b.plane.name], apart: Math.abs(level(a) - level(b)), studies: [a, b].map((vp) => Pexa_x.meta.series[vp.si].study) };
    });
    assert.deepEqual(linked.planes, [plane, plane]);
    assert.ok(linked.apart < 1, 'same level: ' + linked.apart);
    assert.deepEqual(linked.studies, [now.studyUID, old.studyUID]);
    assert.deepEqual(page.errors, []);
  } finally {
    files.remove();
  }
});
