'use strict';
// The reports hub in headless Chromium: tabs, report rows, templates (Word
// upload, delete and restore), settings that keep what the form does not
// show, and a backup written and restored through the page's own choosers.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pageSession } = require('../lib/browser');

const session = pageSession();
const HOSTILE = '<img src=x onerror="window.pwned=1">';

async function hub(hash = '', seed = null) {
  const page = await session.open('/reports/');
  page.dialogs = [];
  page.on('dialog', (d) => { page.dialogs.push(d.message()); d.accept(); });
  await page.waitForFunction(() => window.Orvel && Orvel.hub);
  if (seed) await page.evaluate(seed);
  await page.goto(session.url + '/reports/' + hash);
  await page.waitForFunction(() => window.Orvel && Orvel.hub);
  return page;
}

// Waits (at most 5 s) until the page function answers a true value; it may be async.
async function until(page, fn, arg) {
  for (let i = 0; i < 100; i++) {
    if (await page.evaluate(fn, arg)) return;
    await page.waitForTimeout(50);
  }
  throw new Error('timed out: ' + fn);
}

// Presses the sheet button labelled `label`.
const sheetButton = (page, label) => page.locator('.sheet .ft .btn', { hasText: label }).click();

test('tabs follow the fragment; rows show hostile names as text; rename changes only the name', async () => {
  const page = await hub();
  await page.evaluate((name) => Orvel.reports.save({ id: 'r1', name: 'Old_name', html: '<p>x</p>', patient: { name, pid: 'P<1>' },
    templateName: 'CT Brain' }), HOSTILE);
  await page.evaluate(() => Orvel.hub.redraw());
  await page.waitForSelector('#recent .row');
  assert.equal(await page.locator('#hTitle').textContent(), 'Reports');
  assert.equal(await page.locator('#recent .row .tt').textContent(), HOSTILE);
  assert.match(await page.locator('#recent .row .nt').textContent(), /^ID P<1> · CT Brain · Today \d\d:\d\d$/);
  await page.click('.tabbar button[data-tab=reports]');
  await page.waitForFunction(() => location.hash === '#reports' && !document.getElementById('reports').hidden);
  assert.equal(await page.locator('#hTitle').textContent(), 'All reports');
  await page.fill('#rq', 'nothing like it');
  await page.waitForSelector('#rlist .empty');
  assert.equal(await page.locator('#rlist .empty').textContent(), 'No report matches.');
  await page.fill('#rq', 'brain');
  await page.locator('#rlist .row .ibtn2[title=More]').click();
  await page.locator('.sheet .btn2', { hasText: 'Rename file' }).click();
  // another window saved the report meanwhile: the rename keeps its text
  await page.evaluate(async () => {
    const r = await Orvel.db.get('reports', 'r1');
    r.html = '<p>newer text</p>';
    await Orvel.reports.save(r);
  });
  await page.fill('.sheet input[data-k=name]', 'New_name');
  await sheetButton(page, 'Save');
  await until(page, async () => (await Orvel.db.get('reports', 'r1')).name === 'New_name');
  assert.equal(await page.evaluate(async () => (await Orvel.db.get('reports', 'r1')).html), '<p>newer text</p>');
  await page.goBack();
  await page.waitForFunction(() => !document.getElementById('home').hidden);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.deepEqual(page.errors, []);
});

test('templates: Word upload with a PDF beside it, delete hides a built-in one, restore brings it back', async () => {
  const page = await hub('#templates');
  await page.waitForSelector('#tlist .row');
  const docx = await page.evaluate(async () => {
    const blob = await Orvel.htmlToDocx('<p><b>USG ABDOMEN</b></p><p>Liver normal.</p>', await Orvel.settings.load(), { title: 'x' });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  await page.setInputFiles('#fTpl', [
    { name: 'USG_Abdomen_Normal.docx', mimeType: 'application/octet-stream', buffer: Buffer.from(docx) },
    { name: 'scan.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4') },
  ]);
  await page.waitForFunction(() => /added/.test((document.getElementById('orvelToast') || {}).textContent || ''));
  assert.equal(await page.locator('#orvelToast').textContent(), '1 template added · could not read: scan.pdf (not a .docx)');
  assert.equal(await page.locator('#tchips .chip.on').evaluate((c) => c.firstChild.textContent), 'My templates');
  assert.equal(await page.locator('#tlist .row .tt').first().textContent(), 'USG Abdomen Normal');

  await page.click('#tchips .chip >> text=All');
  await page.fill('#tq', 'MRI Brain – Normal');
  await page.locator('#tlist .row').first().click();
  await sheetButton(page, 'Delete');
  await sheetButton(page, 'Delete');
  await page.waitForFunction(() => !document.getElementById('tRestore').hidden);
  assert.equal(await page.locator('#tRestore').textContent(), 'Restore deleted (1)');
  await page.click('#tRestore');
  await sheetButton(page, 'Restore');
  await page.waitForFunction(() => document.getElementById('tRestore').hidden);
  assert.deepEqual(page.errors, []);
});

test('settings: stored picture and last template survive a change; margins stay exact unless changed', async () => {
  const page = await hub('#settings', async () => {
    await Orvel.settings.save(Object.assign(await Orvel.settings.load(),
      { signImg: 'data:image/png;base64,iVBORw0KGgo=', lastTemplate: 'b0003', mTop: 72, mLeft: 54 }));
  });
  await page.waitForSelector('#sFont');
  assert.equal(await page.inputValue('#s_mTop'), '2.5');
  await page.selectOption('#sFont', 'Georgia');
  await until(page, async () => (await Orvel.settings.load()).font === 'Georgia');
  let s = await page.evaluate(() => Orvel.settings.load());
  assert.deepEqual([s.signImg, s.lastTemplate, s.mTop, s.mLeft], ['data:image/png;base64,iVBORw0KGgo=', 'b0003', 72, 54]);
  await page.fill('#s_mLeft', '2');
  await page.fill('#s_mRight', '');
  await page.locator('#s_mRight').dispatchEvent('change');
  await until(page, async () => (await Orvel.settings.load()).mRight !== 54);
  s = await page.evaluate(() => Orvel.settings.load());
  assert.deepEqual([s.mTop, s.mLeft, s.mRight], [72, 56.69, 53.86]);
  await page.uncheck('#sRow_pid');
  await until(page, async () => !(await Orvel.settings.load()).tableRows.includes('pid'));
  assert.deepEqual(page.errors, []);
});

test('a restore shows its progress; a flood of records or an oversize body is refused as a bad backup before anything is asked', async () => {
  const page = await hub('#settings', async () => {
    for (const s of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(s);
  });
  await page.waitForSelector('#sFont');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-restore-'));
  try {
    const write = (name, reports) => {
      const file = path.join(dir, name);
      fs.writeFileSync(file, JSON.stringify({ app: 'orvel-reports', v: 1, reports }));
      return file;
    };
    const many = Array.from({ length: 3000 }, (_, i) => ({ id: 'm' + i, name: 'Many_' + i, html: '<p>Report ' + i + '</p>', updated: 1 }));
    await page.evaluate(() => {
      window.toasts = [];
      new MutationObserver(() => window.toasts.push(document.getElementById('orvelToast').textContent))
        .observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.setInputFiles('#sBackupFile', write('many.json', many));
    await page.waitForSelector('.sheet');
    await sheetButton(page, 'Restore');
    await page.waitForFunction(() => /Backup restored/.test((document.getElementById('orvelToast') || {}).textContent || ''), null, { timeout: 60000 });
    const toasts = await page.evaluate(() => window.toasts);
    assert.ok(toasts.some((t) => /^Restoring the backup… \d+ of 3000 items$/.test(t)), toasts.join(' | '));
    assert.equal(await page.evaluate(async () => (await Orvel.db.all('reports')).length), 3000);

    const refused = [
      ['flood.json', Array.from({ length: 100001 }, (_, i) => ({ id: 'f' + i })), 'malformed backup (more than 100000 records)'],
      ['huge.json', [{ id: 'h1', name: 'Huge', html: '<p>' + 'x'.repeat(20000001) + '</p>' }],
        'malformed backup (report 1: html larger than a report can be)'],
    ];
    for (const [name, reports, why] of refused) {
      page.dialogs.length = 0;
      await page.setInputFiles('#sBackupFile', write(name, reports));
      for (let i = 0; i < 200 && !page.dialogs.length; i++) await page.waitForTimeout(50);
      assert.deepEqual(page.dialogs, ['Could not read ' + name + ': ' + why]);
      assert.equal(await page.locator('.sheet').count(), 0, name + ': nothing was asked');
    }
    assert.equal(await page.evaluate(async () => (await Orvel.db.all('reports')).length), 3000, 'nothing more was written');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a backup downloaded, the store wiped and the backup restored brings everything back', async () => {
  const page = await hub('#settings', async () => {
    await Orvel.reports.save({ id: 'rB', name: 'Backed_up', html: '<p>Impression: normal.</p>', patient: { name: 'B' } });
    await Orvel.kv.set('refs', ['Dr Backup']);
  });
  await page.waitForSelector('#sFont');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=Download backup')]);
  assert.match(download.suggestedFilename(), /^Orvel-reports-backup-\d{4}-\d\d-\d\d\.json$/);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-backup-'));
  try {
    const file = path.join(dir, download.suggestedFilename());
    await download.saveAs(file);
    const before = await page.evaluate(async () => [await Orvel.db.all('reports'), await Orvel.kv.get('refs')]);
    await page.evaluate(async () => { for (const s of ['reports', 'templates', 'overrides', 'kv']) await Orvel.db.clear(s); });
    await page.setInputFiles('#sBackupFile', file);
    await page.waitForSelector('.sheet');
    assert.equal(await page.locator('.sheet .bd').textContent(),
      '1 report and 0 templates will be restored. One already here with the same id (the same report or template, even if' +
      ' renamed since) is replaced by the backup\u2019s copy, unless that report was saved here more recently; nothing else is deleted.');
    await sheetButton(page, 'Restore');
    await page.waitForFunction(() => /Backup restored/.test((document.getElementById('orvelToast') || {}).textContent || ''));
    assert.deepEqual(await page.evaluate(async () => [await Orvel.db.all('reports'), await Orvel.kv.get('refs')]), before);

    fs.writeFileSync(path.join(dir, 'other.json'), JSON.stringify({ app: 'something-else' }));
    await page.setInputFiles('#sBackupFile', path.join(dir, 'other.json'));
    for (let i = 0; i < 40 && !page.dialogs.length; i++) await page.waitForTimeout(50);
    assert.deepEqual(page.dialogs, ['Could not read other.json: not a reports backup']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(page.errors, []);
});

test('a signature picture is stored at most 600 px wide and turns the signature on; Remove image empties it', async () => {
  const page = await hub('#settings');
  await page.waitForSelector('#sFont');
  const png = (w) => page.evaluate(async (width) => {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = 100;
    c.getContext('2d').fillRect(0, 0, width, 100);
    const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  }, w);
  const width = () => page.evaluate(async () => {
    const img = new Image();
    img.src = (await Orvel.settings.load()).signImg;
    await img.decode();
    return [img.naturalWidth, img.naturalHeight];
  });
  for (const [w, want] of [[1200, [600, 50]], [400, [400, 100]]]) {
    await page.setInputFiles('#sSignFile', { name: 'sign.png', mimeType: 'image/png', buffer: Buffer.from(await png(w)) });
    await page.waitForFunction((n) => document.querySelector('.signPic') && document.querySelector('.signPic').naturalWidth === n, want[0]);
    assert.deepEqual(await width(), want);
  }
  assert.equal(await page.evaluate(async () => (await Orvel.settings.load()).signOn), true);
  await page.click('text=Remove image');
  await page.waitForFunction(() => !document.querySelector('.signPic'));
  assert.equal(await page.evaluate(async () => (await Orvel.settings.load()).signImg), '');
  assert.deepEqual(page.errors, []);
});
