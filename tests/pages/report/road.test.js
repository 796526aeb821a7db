'use strict';
// The whole road of a report in headless Chromium, on a real case: open the
// case, open the panel, create a report from a template, send a measurement
// table from the viewer, save, reload, export the Word file (read back by
// LibreOffice), back up, wipe and restore.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pageSession } = require('../lib/browser');
const { sampleStudy } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');
const T = require('../../web/report/fixtures/word-tools');

const session = pageSession();
const study = sampleStudy(() => {
  const s = gen.makeStudy({ seed: 'road', patientName: 'Kaur^Simran^^Ms', patientID: 'RD-42', studyDescription: 'CT HEAD' });
  return gen.makeCtSeries({ study: s, rows: 64, cols: 64, slices: 12, prefix: 'HEAD/IM' });
});

const frameWin = 'document.getElementById("rpFrame").contentWindow';

test('case → panel → template → measurement table → save → reload → Word → backup → wipe → restore', { timeout: 240000 }, async () => {
  const out = T.tempDir('road');
  try {
    const page = await session.open('/', { viewport: { width: 1500, height: 900 } });
    page.on('dialog', (d) => d.accept());
    await page.setInputFiles('#fZip', study.files());
    await page.waitForFunction(() => globalThis.Pexa_x && Pexa_x.vp && Pexa_x.vp.vol && Tavik.key, null, { timeout: 60000 });
    assert.equal(await page.evaluate(() => Tavik.key), 'RD-42|15-03-2024|Kaur Simran Ms');

    await page.click('#bReport');
    const frame = page.frameLocator('#rpFrame');
    await frame.locator('#chips .chip.on', { hasText: 'CT' }).waitFor();
    await frame.locator('#q').fill('CT Brain – Normal');
    await frame.locator('#list .row').first().click();
    await page.waitForFunction((w) => typeof eval(w).__orvelInsert === 'function' &&
      document.getElementById('rpSel').options.length === 2, frameWin, { timeout: 20000 });

    // a measurement table from the viewer's add-on kit
    const table = '<table><tr><td><p><b>Lesion</b></p></td><td><p>Length</p></td></tr><tr><td><p>1</p></td><td><p>12.4 mm</p></td></tr></table>';
    assert.equal(await page.evaluate((h) => Pexa_x.toReport(h, 'Lesion 1 12.4 mm'), table), true);
    assert.equal(await page.evaluate((w) => eval(w).__orvelSave(), frameWin), true);

    // reload the viewer: opening the same case lists the report again
    await page.reload();
    await page.setInputFiles('#fZip', study.files());
    await page.waitForFunction(() => globalThis.Tavik && Tavik.key, null, { timeout: 60000 });
    await page.keyboard.press('e');
    await page.waitForFunction((w) => document.getElementById('rpSel').options.length === 2 &&
      typeof eval(w).__orvelHtml === 'function', frameWin, { timeout: 20000 });
    const html = await page.evaluate((w) => eval(w).__orvelHtml(), frameWin);
    assert.match(html, /12\.4 mm/);
    assert.match(html, /Kaur Simran Ms/);
    const record = await page.evaluate(async () => (await Orvel.reports.list())[0]);
    assert.equal(record.studyKey, 'RD-42|15-03-2024|Kaur Simran Ms');

    // the hub: Word export, read back by LibreOffice
    const hub = await page.context().newPage();
    hub.on('dialog', (d) => d.accept());
    await hub.goto(session.url + '/reports/');
    await hub.waitForSelector('#recent .row');
    await hub.locator('#recent .row .ibtn2[title=More]').click();
    const [word] = await Promise.all([hub.waitForEvent('download'), hub.locator('.sheet .btn2', { hasText: 'Download as Word file' }).click()]);
    const docx = path.join(out, 'report.docx');
    await word.saveAs(docx);
    const [txt] = await T.soffice([docx], 'txt:Text', out);
    const text = fs.readFileSync(txt, 'utf8');
    assert.match(text, /Kaur Simran Ms/);
    assert.match(text, /12\.4 mm/);
    assert.match(text, /CT OF THE HEAD|BRAIN/i);

    // backup, wipe, restore
    await hub.goto(session.url + '/reports/#settings');
    await hub.waitForSelector('#sFont');
    const [backup] = await Promise.all([hub.waitForEvent('download'), hub.click('text=Download backup')]);
    const file = path.join(out, backup.suggestedFilename());
    await backup.saveAs(file);
    await hub.evaluate(async () => { for (const s of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(s); });
    await hub.setInputFiles('#sBackupFile', file);
    await hub.locator('.sheet .ft .btn', { hasText: 'Restore' }).click();
    await hub.waitForFunction(() => /Backup restored/.test((document.getElementById('orvelToast') || {}).textContent || ''));
    const back = await hub.evaluate(async (id) => Orvel.reports.get(id), record.id);
    assert.equal(back.html, record.html);
    assert.equal(back.studyKey, record.studyKey);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(hub.errors || [], []);
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
