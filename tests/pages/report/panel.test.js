'use strict';
// The viewer's report panel in headless Chromium: the case identity read from
// the opened files, the case's reports in the panel, the frame messages, key E,
// stored sizes and insertion into the open report.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');
const { sampleStudy } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const session = pageSession();
const KEY = 'PANEL-1|15-03-2024|Roe Jane';
const caseA = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'panel-a', patientName: 'Roe^Jane', patientID: 'PANEL-1' });
  return gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 8, prefix: 'A/' });
});
const caseB = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'panel-b', patientName: 'Poe^Edgar', patientID: 'PANEL-2' });
  return gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 8, prefix: 'B/' });
});

async function openCase(page, study) {
  await page.setInputFiles('#fZip', study.files());
  await page.waitForFunction(() => globalThis.Pexa_x && Pexa_x.vp && Pexa_x.vp.vol && document.getElementById('card').hidden,
    null, { timeout: 60000 });
}

const report = (id, key, updated, name) => ({
  id, name, studyKey: key, updated, created: updated, patient: {}, showTable: false, templateId: '', templateName: name,
  fmt: null, html: '<p>' + name + '</p>',
});

async function viewerWithReports(records) {
  const page = await session.open('/');
  await page.waitForFunction(() => globalThis.Pexa_report && globalThis.Orvel && Orvel.db);
  await page.evaluate(async (list) => { for (const r of list) await Orvel.db.put('reports', r); }, records);
  return page;
}

const frameSrc = (page) => page.evaluate(() => new URL(document.getElementById('rpFrame').src).pathname +
  new URL(document.getElementById('rpFrame').src).search);
const choice = (page) => page.evaluate(() => [...document.getElementById('rpSel').options].map((o) => o.value));

test('the case key and the panel: the case’s reports newest first, E toggles, the hub link opens apart', async () => {
  const page = await viewerWithReports([
    report('rOld', KEY, 1000, 'Old CT'), report('rNew', KEY, 2000, 'New CT'), report('rOther', 'X|Y', 3000, 'Other'),
  ]);
  assert.equal(await page.isVisible('#bReport'), true);
  assert.equal(await page.getAttribute('#bReports', 'target'), '_blank');
  assert.equal(await page.getAttribute('#bReports', 'href'), '/reports/');
  await openCase(page, caseA);
  await page.waitForFunction((k) => Tavik.key === k, KEY);
  assert.deepEqual(await page.evaluate(() => Tavik.patient),
    { name: 'Roe Jane', pid: 'PANEL-1', age: '52Y', sex: 'O', date: '15-03-2024', study: 'CT THORAX ABDOMEN', accession: 'ACC0001',
      institution: 'Synthetic General Hospital', modality: 'CT', uid: await page.evaluate(() => Tavik.patient.uid) });

  assert.equal(await page.evaluate(() => document.body.classList.contains('rp-open')), false);
  await page.keyboard.press('e');
  await page.waitForFunction(() => document.body.classList.contains('rp-open'));
  assert.equal(await page.evaluate(() => document.body.classList.contains('rp-side')), true);
  await page.waitForFunction(() => document.getElementById('rpSel').options.length === 3);
  assert.deepEqual(await choice(page), ['rNew', 'rOld', '__new__']);
  assert.equal(await frameSrc(page), '/report/edit/?embed=1&id=rNew');
  await page.waitForFunction(() => {
    const w = document.getElementById('rpFrame').contentWindow;
    return typeof w.__orvelInsert === 'function';
  }, null, { timeout: 20000 });

  // typing in a viewer field does not toggle; the key in the frame never reaches the viewer
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.id = 'typing';
    document.getElementById('top').appendChild(input);
    input.focus();
  });
  await page.keyboard.press('e');
  assert.equal(await page.evaluate(() => document.body.classList.contains('rp-open')), true);
  assert.equal(await page.inputValue('#typing'), 'e');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('e');
  await page.waitForFunction(() => !document.body.classList.contains('rp-open'));
  assert.deepEqual(page.errors, []);
});

test('frame messages come only from the panel’s frame; "deleted" shows the next report; insertion goes in', async () => {
  const page = await viewerWithReports([report('rOld', KEY, 1000, 'Old CT'), report('rNew', KEY, 2000, 'New CT')]);
  await openCase(page, caseA);
  await page.waitForFunction((k) => Tavik.key === k, KEY);
  await page.click('#bReport');
  await page.waitForFunction(() => typeof document.getElementById('rpFrame').contentWindow.__orvelInsert === 'function',
    null, { timeout: 20000 });

  // the viewer page itself (same origin, wrong window) is not listened to
  await page.evaluate(() => window.postMessage({ orvel: 'deleted', id: 'rNew' }, location.origin));
  await page.waitForTimeout(200);
  assert.equal(await frameSrc(page), '/report/edit/?embed=1&id=rNew');

  assert.equal(await page.evaluate(() => Pexa_report.insert('<p>Lesion 12 mm</p>')), true);
  const inFrame = await page.evaluate(() => document.getElementById('rpFrame').contentWindow.__orvelHtml());
  assert.match(inFrame, /Lesion 12 mm/);

  // the editor deletes its report: the panel shows the next one of the case
  await page.evaluate(async () => {
    const w = document.getElementById('rpFrame').contentWindow;
    await Orvel.db.del('reports', 'rNew');
    // posted by the editor's own window
    w.eval("parent.postMessage({ orvel: 'deleted', id: 'rNew' }, location.origin)");
  });
  await page.waitForFunction(() => document.getElementById('rpFrame').src.endsWith('id=rOld'));
  assert.deepEqual(await choice(page), ['rOld', '__new__']);
  assert.deepEqual(page.errors, []);
});

test('a new case waits for the save; a failed save keeps the report, says so and refuses inserts for the new case', async () => {
  const page = await viewerWithReports([report('rA', KEY, 1000, 'Case A report')]);
  await openCase(page, caseA);
  await page.waitForFunction((k) => Tavik.key === k, KEY);
  await page.click('#bReport');
  await page.waitForFunction(() => typeof document.getElementById('rpFrame').contentWindow.__orvelInsert === 'function',
    null, { timeout: 20000 });
  // the report cannot be written any more
  await page.evaluate(() => {
    const w = document.getElementById('rpFrame').contentWindow;
    w.__orvelDirty = () => true;
    w.__orvelSave = async () => false;
  });
  await openCase(page, caseB);
  await page.waitForFunction(() => Tavik.key.startsWith('PANEL-2|'));
  await page.waitForFunction(() => /could not be saved/.test((document.getElementById('orvelToast') || {}).textContent || ''));
  assert.equal(await frameSrc(page), '/report/edit/?embed=1&id=rA');
  assert.equal(await page.evaluate(() => Pexa_report.insert('<p>B finding</p>')), false);
  assert.match(await page.evaluate(() => document.getElementById('orvelToast').textContent), /another case/);
  // closing stays open too
  await page.click('#rpX');
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => document.body.classList.contains('rp-open')), true);
});

test('a late patient-details answer of an earlier case is dropped', async () => {
  const page = await viewerWithReports([]);
  const key = await page.evaluate(async () => {
    const real = Orvel.dicom.readPatient;
    let releaseFirst;
    Orvel.dicom.readPatient = (files) => (files[0] === 'slow'
      ? new Promise((r) => { releaseFirst = () => r({ name: 'Earlier Patient', pid: 'E1' }); })
      : Promise.resolve({ name: 'Current Patient', pid: 'C1' }));
    const events = [];
    document.addEventListener('orvel-study', (e) => events.push(e.detail.name));
    const first = Pexa_onOpen(['slow']);
    await Pexa_onOpen(['fast']);
    releaseFirst();
    await first;
    Orvel.dicom.readPatient = real;
    return [Tavik.key, Tavik.patient.name, events];
  });
  assert.deepEqual(key, ['C1|Current Patient', 'Current Patient', ['Current Patient']]);
  assert.deepEqual(await page.evaluate(() => [
    Orvel.reportCase.caseKey({ date: '01-02-2024', name: 'A B' }), Orvel.reportCase.caseKey({ uid: '1.2.3' }),
    Orvel.reportCase.caseKey({}, 42)]), ['01-02-2024|A B', 'uid:1.2.3', 'case-42']);
});

test('sizes: the grip clamps and stores the width, a double click restores the defaults, bottom mode on narrow windows', async () => {
  const page = await viewerWithReports([]);
  await page.click('#bReport');
  await page.waitForTimeout(300);
  const grip = await page.locator('#rpGrip').boundingBox();
  await page.mouse.move(grip.x + grip.width / 2, 400);
  await page.mouse.down();
  await page.mouse.move(5, 400, { steps: 4 });
  await page.mouse.up();
  assert.equal(await page.evaluate(() => localStorage.getItem('orvel_rp_w')), '90');
  const width = await page.evaluate(() => document.getElementById('rp').getBoundingClientRect().width);
  assert.ok(Math.abs(width - 1280 * 0.9) < 2, String(width));
  await page.dblclick('#rpGrip', { position: { x: 5, y: 300 } });
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('orvel_rp_w'), localStorage.getItem('orvel_rp_h')]), ['46', '60']);
  await page.setViewportSize({ width: 600, height: 900 });
  await page.waitForFunction(() => document.body.classList.contains('rp-bottom'));
  assert.equal(await page.locator('#rpX').textContent(), '⌄');
  assert.deepEqual(page.errors.filter((e) => !/404/.test(e)), []);
});

test('the panel’s new-report page: CT folder preselected, a report from a template joins the choice without reloading the editor', async () => {
  const page = await viewerWithReports([]);
  await openCase(page, caseA);
  await page.waitForFunction((k) => Tavik.key === k, KEY);
  await page.click('#bReport');
  const frame = page.frameLocator('#rpFrame');
  await frame.locator('#chips .chip.on').waitFor();
  assert.equal(await frame.locator('#chips .chip.on').textContent(), 'CT');
  assert.equal(await frame.locator('#pName').textContent(), 'Roe Jane');
  assert.match(await frame.locator('#pLine').textContent(), /^ID PANEL-1 · 52Y\/O · 15-03-2024 · CT THORAX ABDOMEN$/);
  assert.equal(await frame.locator('#list .row .tt').first().textContent(), 'Blank report');
  await frame.locator('#q').fill('ct brain');
  const first = frame.locator('#list .row').first();
  const name = await first.locator('.tt').textContent();
  assert.notEqual(name, 'Blank report');
  // the viewer's insertion waits for the editor the new report opens in
  const inserted = page.evaluate(() => Pexa_report.insert('<p>Measured 14 mm</p>'));
  await first.click();
  await page.waitForFunction(() => document.getElementById('rpSel').options.length === 2);
  const rec = await page.evaluate(async () => (await Orvel.reports.list())[0]);
  assert.equal(rec.studyKey, 'PANEL-1|15-03-2024|Roe Jane');
  assert.equal(rec.templateName, name);
  assert.equal(rec.patient.name, 'Roe Jane');
  assert.equal(await page.evaluate(() => document.getElementById('rpSel').value), rec.id);
  assert.equal(await inserted, true);
  // the frame went to the editor once, through the new page itself
  assert.equal(await frameSrc(page), '/report/new/?embed=1&from=viewer');
  const html = await page.evaluate(() => document.getElementById('rpFrame').contentWindow.__orvelHtml());
  assert.match(html, /Measured 14 mm/);
  assert.deepEqual(await page.evaluate(() => Orvel.kv.get('recentTpl')), [rec.templateId]);
  assert.deepEqual(page.errors, []);
});

test('the new-report page on its own: typed details, a referring doctor remembered, blank report, recent formats first', async () => {
  const page = await session.open('/report/new/');
  await page.waitForSelector('#list .row');
  assert.equal(await page.locator('#pName').textContent(), 'No patient details');
  assert.equal(await page.isVisible('#pForm'), true);
  assert.equal(await page.locator('#pEdit').textContent(), 'Done');
  await page.fill('#pForm [data-k=name]', '<img src=x onerror=alert(1)>');
  await page.fill('#pForm [data-k=ref]', 'Dr Mehta');
  await page.click('#pEdit');
  assert.equal(await page.locator('#pName').textContent(), '<img src=x onerror=alert(1)>');
  assert.equal(await page.locator('#chips .chip.on').textContent(), 'All');
  await page.locator('#list .row').first().click();
  await page.waitForURL(/\/report\/edit\/\?id=/);
  await page.waitForFunction(() => typeof window.__orvelHtml === 'function');
  assert.doesNotMatch(page.url(), /embed/);
  const rec = await page.evaluate(async () => (await Orvel.reports.list())[0]);
  assert.equal(rec.templateId, '');
  assert.equal(rec.studyKey, '');
  assert.deepEqual(await page.evaluate(() => Orvel.kv.get('refs')), ['Dr Mehta']);
  assert.equal(await page.evaluate(() => Orvel.kv.get('recentTpl', null)), null);
  await page.evaluate(() => Orvel.kv.set('recentTpl', ['b0000']));
  await page.goto(session.url + '/report/new/?tpl=b0000');
  await page.waitForSelector('#list .row');
  assert.equal(await page.locator('#chips .chip.on').textContent(), 'Recent');
  assert.equal(await page.inputValue('#q'), 'MRI Brain – Normal');
  assert.equal(await page.locator('#refList option').first().getAttribute('value'), 'Dr Mehta');
  assert.deepEqual(page.errors, []);
});

// A 1600 x 1200 JPEG drawn by the page.
async function drawnJpeg(page) {
  return Buffer.from(await page.evaluate(async () => {
    const c = new OffscreenCanvas(1600, 1200);
    const g = c.getContext('2d');
    g.fillStyle = '#2a6';
    g.fillRect(0, 0, 1600, 1200);
    g.fillStyle = '#fff';
    g.fillRect(400, 300, 800, 600);
    const bytes = new Uint8Array(await (await c.convertToBlob({ type: 'image/jpeg', quality: 0.9 })).arrayBuffer());
    return btoa(String.fromCharCode(...bytes));
  }), 'base64');
}

// The picture grown to exactly `size` bytes by metadata segments before its
// frame header, as a camera's details and colour profile come first.
function padded(jpeg, size) {
  const parts = [jpeg.subarray(0, 2)];
  let room = size - jpeg.length;
  while (room > 0) {
    const length = Math.min(65535, room - 2);
    const segment = Buffer.alloc(2 + length);
    segment.writeUInt16BE(0xFFE3, 0);
    segment.writeUInt16BE(length, 2);
    parts.push(segment);
    room -= segment.length;
  }
  parts.push(jpeg.subarray(2));
  return Buffer.concat(parts);
}

test('pictures of 100 KB, 1 MB and 5 MB go into the report from the panel\'s own Insert picture', { timeout: 120000 }, async (t) => {
  const page = await viewerWithReports([report('rPic', 'PIC|KEY', 1000, 'Pictures')]);
  await page.evaluate(() => { Tavik.key = 'PIC|KEY'; });
  await page.click('#bReport');
  await page.waitForFunction(() => typeof document.getElementById('rpFrame').contentWindow.__orvelInsert === 'function',
    null, { timeout: 20000 });
  const frame = page.frame({ url: /\/report\/edit\// });
  frame.page().on('dialog', (d) => { page.errors.push('dialog: ' + d.message()); d.dismiss(); });
  const jpeg = await drawnJpeg(page);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-panel-pictures-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const [label, size] of [['100 KB', 100 * 1024], ['1 MB', 1024 * 1024], ['5 MB', 5 * 1024 * 1024]]) {
    const file = path.join(dir, label.replace(' ', '') + '.jpg');
    fs.writeFileSync(file, padded(jpeg, size));
    const before = await frame.locator('#ed .keep img').count();
    const chooser = page.waitForEvent('filechooser');
    await frame.locator('#bPic').evaluate((b) => b.scrollIntoView({ inline: 'center' }));
    await frame.locator('#bPic').click();
    await (await chooser).setFiles(file);
    await frame.waitForFunction((n) => document.querySelectorAll('#ed .keep img').length > n, before, { timeout: 30000 });
    const shown = await frame.evaluate(async () => {
      const img = [...document.querySelectorAll('#ed .keep img')].pop();
      const probe = new Image();
      probe.src = img.src;
      await probe.decode();
      return [probe.naturalWidth, probe.naturalHeight];
    });
    assert.deepEqual(shown, [1200, 900], label);
  }
  assert.deepEqual(page.errors, []);
});
