'use strict';
// The PACS window end to end in headless Chromium: a DICOMweb server record
// made through the form (its home address corrected to the DICOMweb root),
// a search, a study's series, and a retrieve that opens in the viewer, all
// through the router's /__proxy against Orthanc with its DICOMweb plugin.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pageSession } = require('../lib/browser');
const gen = require('../../../tools/dicomgen');
const { DICOMWEB_PLUGIN, has, startOrthanc, writeTemp } = require('../../web/pacs/peers');

const skip = !(has('Orthanc') && has('storescu') && fs.existsSync(DICOMWEB_PLUGIN)) && 'Orthanc with its DICOMweb plugin is not installed';
const session = pageSession();
const EVIL = '<img src=x onerror="window.__pwned=1">';
const study = gen.makeStudy({ seed: 'pacs-ui', patientID: 'UI-7', patientName: 'Markup^<b>Evil</b>', studyDescription: 'CT <b>bold</b>', studyDate: '20240612' });
const bigStudy = gen.makeStudy({ seed: 'pacs-ui-big', patientID: 'UI-BIG', patientName: 'Large^Study', studyDate: '20240613' });
let pacs, files;

test.before(async () => {
  if (skip) return;
  pacs = await startOrthanc({ dicomWeb: true });
  files = writeTemp([
    ...gen.makeCtSeries({ study, slices: 8, rows: 64, cols: 64, seriesNumber: 2 }),
    ...gen.makeCtSeries({ study, slices: 3, rows: 64, cols: 64, seriesNumber: 5 }),
    ...gen.makeCtSeries({ study: bigStudy, slices: 12, rows: 256, cols: 256, seriesNumber: 2 }),
  ]);
  pacs.store(files.paths);
});

test.after(async () => {
  if (pacs) await pacs.stop();
  if (files) files.remove();
});

test('a DICOMweb server is added, searched and a study opened in the viewer', { skip }, async () => {
  const page = await session.open('/');
  await page.evaluate(() => { OrvelPacs._web.proxy = true; });
  await page.click('#dPacs');
  const status = page.locator('#pacsWin .pst');
  assert.equal(await status.textContent(), 'Add your PACS: a DICOMweb address. (DICOM C-GET / C-MOVE need the Orvel DICOM Viewer app.)');

  const form = page.locator('#pacsWin .pf');
  await form.getByLabel('Name', { exact: true }).fill(EVIL);
  assert.equal(await form.locator('select').inputValue(), 'web'); // no sockets in a browser
  await form.getByLabel('DICOMweb address', { exact: true }).fill(`http://127.0.0.1:${pacs.httpPort}/`);
  await form.getByLabel('User name', { exact: true }).fill('reader');
  // Basic over plain http is offered only with a warning.
  await form.locator('label.ck input').check();
  assert.match(await form.locator('.warn').textContent(), /password travels unencrypted/);
  await form.getByLabel('Password', { exact: true }).fill('secret-pw');
  await form.getByRole('button', { name: 'Save' }).click();
  assert.equal(await status.textContent(), 'Saved ' + EVIL + '.');
  const stored = await page.evaluate(() => localStorage.getItem('orvel_pacs_servers'));
  assert.doesNotMatch(stored, /secret-pw/);
  assert.equal(JSON.parse(stored)[0].plainLogin, '1');

  await page.locator('#pacsWin .ps select').nth(1).selectOption('any');
  await page.locator('#pacsWin .ps').getByLabel('Patient ID', { exact: true }).fill('UI-7');
  await page.locator('#pacsWin .ps input').first().press('Enter');
  await page.waitForFunction(() => /stud/.test(document.querySelector('#pacsWin .pst').textContent) && !/Searching/.test(document.querySelector('#pacsWin .pst').textContent));
  assert.equal(await status.textContent(), '1 study · click one to see its series');
  // The corrected address was kept.
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('orvel_pacs_servers')))[0].url, `http://127.0.0.1:${pacs.httpPort}/dicom-web`);
  const row = page.locator('#pacsWin tr.st');
  assert.match(await row.textContent(), /Markup <b>Evil<\/b>.*CT <b>bold<\/b>/);
  assert.match(await row.textContent(), /12 Jun 2024/);
  assert.equal(await page.locator('#pacsWin img, #pacsWin td b b').count(), 0);

  await row.click();
  await page.waitForFunction(() => document.querySelectorAll('#pacsWin tr.se').length === 2 &&
    !/Loading/.test(document.querySelector('#pacsWin tr.se').textContent));
  assert.deepEqual(await page.locator('#pacsWin tr.se').evaluateAll((rows) => rows.map((r) => r.cells[0].textContent)),
    ['2  Thorax Abdomen 2.5mm', '5  Thorax Abdomen 2.5mm']);
  await page.screenshot({ path: path.join(require('node:os').tmpdir(), 'orvel-pacs-window.png') });

  await row.getByRole('button', { name: 'Open study' }).click();
  await page.waitForFunction(() => document.getElementById('pacsWin').hidden && Pexa_x.vp && Pexa_x.vp.vol, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // Orthanc's plugin answers 400 to transfer-syntax=*; the client asks again without it.
  assert.deepEqual(page.errors.filter((e) => !/status of 400/.test(e)), []);
});

// The DICOM client is tested against real peers elsewhere; here it stands in with the
// answer of a retrieve that ended early (the PACS dropped the connection after two of five
// images), to show what the window makes of it.
test('a retrieve that ends short opens what arrived and says what is missing', async () => {
  const short = gen.makeCtSeries({ study: gen.makeStudy({ seed: 'pacs-short', patientID: 'SHORT-1' }), slices: 5, rows: 32, cols: 32 })
    .slice(0, 2).map((f) => Array.from(f.bytes));
  const page = await session.open('/');
  await page.evaluate((images) => {
    window.OrvelMacSock = { available: true };
    localStorage.setItem('orvel_pacs_servers', JSON.stringify([{ id: 's1', name: 'Ward PACS', kind: 'get', host: '127.0.0.1', port: '104', aet: 'PACS', myAet: 'ORVELVIEWER' }]));
    const row = { patientName: 'Short Retrieve', patientId: 'SHORT-1', studyUID: '1.2.3', nImages: '5', studyDate: '20240101', studyTime: '', modalities: 'CT' };
    OrvelPacs.dimse.find = async () => [row];
    OrvelPacs.dimse.get = async () => {
      const files = images.map((b, i) => ({ name: 'IM0000' + (i + 1) + '.dcm', bytes: Uint8Array.from(b) }));
      files.outcome = { complete: false, received: 2, expected: 5, message: 'Only 2 of 5 images arrived (the PACS closed the connection).' };
      return files;
    };
  }, short);
  await page.click('#dPacs');
  await page.locator('#pacsWin .ps select').nth(1).selectOption('any');
  await page.locator('#pacsWin .ps input').first().press('Enter');
  await page.locator('#pacsWin tr.st').getByRole('button', { name: 'Open study' }).click();
  await page.waitForFunction(() => document.getElementById('pacsWin').hidden && Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done, null, { timeout: 60000 });
  const card = await page.evaluate(() => ({
    shown: !document.getElementById('card').hidden,
    title: document.getElementById('cardH').textContent,
    text: document.getElementById('cardP').textContent,
    images: Pexa_host.exportInfo().series.map((s) => s.n),
  }));
  assert.deepEqual(card, { shown: true, title: 'Not every image arrived', text: 'Only 2 of 5 images arrived (the PACS closed the connection).', images: [2] });
  await page.click('#cardB');
  assert.equal(await page.evaluate(() => document.getElementById('card').hidden), true);
  assert.deepEqual(page.errors, []);
});

// Rows found on one server belong to it: once another server is saved and chosen, its
// "Open study" would ask the wrong PACS for them.
test('saving a new server leaves no rows of the old one and no stale hint', async () => {
  const page = await session.open('/');
  await page.evaluate(() => {
    localStorage.setItem('orvel_pacs_servers', JSON.stringify([{ id: 'sa', name: 'First PACS', kind: 'web', url: 'http://127.0.0.1:9/dicom-web' }]));
    OrvelPacs.web.findStudies = async () => [{ patientName: 'Row Of First', patientId: 'A-1', studyUID: '1.2.3', studyDate: '20240101', studyTime: '', modalities: 'CT', nImages: '3' }];
  });
  await page.click('#dPacs');
  await page.locator('#pacsWin .ps select').nth(1).selectOption('any');
  await page.locator('#pacsWin .ps input').first().press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('#pacsWin tr.st').length === 1);
  await page.getByRole('button', { name: 'Servers…' }).click();
  await page.getByRole('button', { name: 'New server' }).click();
  const form = page.locator('#pacsWin .pf');
  await form.getByLabel('Name', { exact: true }).fill('Second PACS');
  await form.getByLabel('DICOMweb address', { exact: true }).fill('http://127.0.0.1:10/dicom-web');
  await form.getByRole('button', { name: 'Save' }).click();
  assert.equal(await page.locator('#pacsWin .pst').textContent(), 'Saved Second PACS.');
  assert.equal(await page.locator('#pacsWin tr.st').count(), 0);
  assert.equal(await page.locator('#pacsWin .pl').textContent(), 'No studies to show. Search above.');
  assert.deepEqual(page.errors, []);
});

// A search belongs to the server it was sent to; a Search pressed while one runs starts it
// again; a list the PACS had more rows for says so and how to narrow it.
test('a server switch drops the running search; Search again restarts it; a cut list says so', async () => {
  const page = await session.open('/');
  await page.evaluate(() => {
    localStorage.setItem('orvel_pacs_servers', JSON.stringify([
      { id: 'sa', name: 'First PACS', kind: 'web', url: 'http://127.0.0.1:9/dicom-web' },
      { id: 'sb', name: 'Second PACS', kind: 'web', url: 'http://127.0.0.1:10/dicom-web' }]));
    localStorage.setItem('orvel_pacs_last', 'sa');
    window.__answers = [];
    OrvelPacs.web.findStudies = (server) => new Promise((resolve) => window.__answers.push({ server: server.id, resolve }));
  });
  const answer = (i, rows, cut) => page.evaluate(([i, rows, cut]) => {
    const list = rows.map((name, k) => ({ patientName: name, patientId: 'P' + k, studyUID: '1.2.' + k, studyDate: '20240101', studyTime: '', modalities: 'CT', nImages: '1' }));
    list.cut = cut;
    window.__answers[i].resolve(list);
  }, [i, rows, cut]);
  const status = page.locator('#pacsWin .pst');
  await page.click('#dPacs');
  await page.locator('#pacsWin .ps select').nth(1).selectOption('any');
  await page.locator('#pacsWin .ps input').first().press('Enter');
  assert.equal(await status.textContent(), 'Searching First PACS…');
  await page.locator('#pacsWin .ph select').selectOption('sb');
  await answer(0, ['Row Of First'], false);
  await page.waitForTimeout(50);
  assert.equal(await page.locator('#pacsWin tr.st').count(), 0, 'the first server\'s rows are not shown under the second');
  assert.equal(await status.textContent(), '');
  assert.equal(await page.locator('#pacsWin .pl').textContent(), 'No studies to show. Search above.');

  await page.locator('#pacsWin .ps input').first().press('Enter');
  await page.locator('#pacsWin .ps input').first().press('Enter');
  assert.equal(await status.textContent(), 'Searching Second PACS again…');
  assert.deepEqual(await page.evaluate(() => window.__answers.map((a) => a.server)), ['sa', 'sb', 'sb']);
  await answer(2, ['Row B', 'Row C'], true);
  await page.waitForFunction(() => document.querySelectorAll('#pacsWin tr.st').length === 2);
  assert.equal(await status.textContent(), '2 studies · click one to see its series. The list stops there and the PACS has more: ' +
    'narrow the search by patient name, ID, accession, modality or date.');
  await answer(1, ['Stale Row'], false);
  await page.waitForTimeout(50);
  assert.equal(await page.locator('#pacsWin tr.st').count(), 2, 'the restarted search\'s older answer is dropped');
  assert.deepEqual(page.errors, []);
});

// The search counted the study's images; once the first ones show they cannot all be kept,
// the window says so instead of fetching the rest.
test('a study that cannot fit the memory budget is refused before the rest is fetched', { skip }, async () => {
  const page = await session.open('/');
  await page.evaluate((url) => {
    OrvelPacs._web.proxy = true;
    OrvelPacs._web.budget = 600000;
    localStorage.setItem('orvel_pacs_servers', JSON.stringify([{ id: 'so', name: 'Orthanc', kind: 'web', url }]));
  }, `http://127.0.0.1:${pacs.httpPort}/dicom-web`);
  await page.click('#dPacs');
  await page.locator('#pacsWin .ps select').nth(1).selectOption('any');
  await page.locator('#pacsWin .ps').getByLabel('Patient ID', { exact: true }).fill('UI-BIG');
  await page.locator('#pacsWin .ps input').first().press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('#pacsWin tr.st').length === 1);
  await page.locator('#pacsWin tr.st').getByRole('button', { name: 'Open study' }).click();
  await page.waitForFunction(() => document.querySelector('#pacsWin .pst.err'));
  assert.match(await page.locator('#pacsWin .pst').textContent(),
    /^This study has 12 images, about 2 MB: more than the 1 MB this computer can keep in memory\. Retrieve one series at a time\.$/);
  assert.equal(await page.evaluate(() => document.getElementById('pacsWin').hidden), false);
  assert.deepEqual(page.errors.filter((e) => !/status of 400/.test(e)), []);
});
