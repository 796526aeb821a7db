'use strict';
// The Export dialog on the real viewer page: opened from its button and Ctrl+S, its
// choices following the window (a reformat is no stored image), its keys kept from the
// viewer, and a run that downloads an anonymised series read back by unzip and dcmdump.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { pageSession } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const session = pageSession();
const ct = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'export-page', patientName: 'Roe^Richard', patientID: 'EXP-1', studyDescription: 'CT CHEST' });
  return [
    ...gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 12, thickness: 2.5, seriesNumber: 2, seriesDesc: 'Chest 2.5mm' }),
    ...gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 4, thickness: 5, seriesNumber: 3, seriesDesc: 'Chest 5mm' }),
  ];
});
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-exportpage-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

async function openCase(page) {
  await openFiles(page, ct.files());
}

const dialogState = (page) => page.evaluate(() => {
  const root = document.getElementById('orvelx');
  const labels = (name) => [...root.querySelectorAll('input[name=' + name + ']')].map((i) => ({
    text: i.parentNode.textContent.trim(), disabled: i.disabled, checked: i.checked,
  }));
  return {
    open: !root.hidden, what: labels('oxWhat'), as: labels('oxAs'),
    anonHidden: root.querySelectorAll('section')[2].hidden, picsHidden: root.querySelectorAll('section')[3].hidden,
    id: root.querySelectorAll('section')[2].querySelectorAll('input[type=text]')[1].value,
  };
});

test('the dialog follows the window, keeps the viewer\'s keys away, and downloads a checked anonymised series', async () => {
  const page = await session.open('/');
  assert.equal(await page.evaluate(() => document.getElementById('bExport').hidden), false);
  await page.evaluate(() => OrvelExport.openDialog());
  assert.equal(await page.evaluate(() => document.getElementById('cardH').textContent), 'Nothing to export');
  await openCase(page);

  await page.keyboard.press('Control+s');
  let s = await dialogState(page);
  assert.equal(s.open, true);
  assert.deepEqual(s.what.map((w) => w.text), ['This image (Axial 7 of 12)', 'Images to  of 12',
    'This series (Chest 2.5mm, 12 images)', 'The whole case (2 series, 16 images)']);
  assert.equal(s.what[0].checked, true);
  assert.equal(s.as[0].checked, true);
  assert.equal(s.anonHidden, false);
  assert.equal(s.picsHidden, true);
  assert.match(s.id, /^ANON-\d{4}$/);

  // Viewer keys do nothing behind it; Escape closes it.
  const before = await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp));
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp)), before);
  await page.keyboard.press('Escape');
  assert.equal((await dialogState(page)).open, false);

  // A reformatted window: DICOM falls to the series; pictures offer single images again.
  await page.evaluate(() => {
    const vp = Pexa_x.vp;
    Pexa_x.setPlane(vp, Pexa_x.planesFor(vp.vol).std.find((p) => p.name === 'Coronal'));
  });
  await page.click('#bExport');
  s = await dialogState(page);
  assert.deepEqual(s.what.map((w) => [w.disabled, w.checked]), [[true, false], [true, false], [false, true], [false, false]]);
  await page.click('#orvelx input[value=png]');
  s = await dialogState(page);
  assert.deepEqual(s.what.map((w) => w.disabled), [false, false, false, true]);
  assert.equal(s.picsHidden, false);
  assert.equal(s.anonHidden, true);
  await page.screenshot({ path: path.join(tmp, 'dialog.png') });
  if (process.env.ORVEL_KEEP_SHOTS) fs.copyFileSync(path.join(tmp, 'dialog.png'), process.env.ORVEL_KEEP_SHOTS);

  // Back to DICOM, anonymised: the series as one archive.
  await page.click('#orvelx input[value=anon]');
  await page.click('#orvelx input[value=series]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#orvelx footer .pri')]);
  assert.equal(download.suggestedFilename(), 'Anonymous_Chest_2.5mm.zip');
  const zip = path.join(tmp, 'series.zip');
  await download.saveAs(zip);
  assert.match(execFileSync('unzip', ['-t', zip], { encoding: 'utf8' }), /No errors detected/);
  const names = execFileSync('zipinfo', ['-1', zip], { encoding: 'utf8' }).trim().split('\n');
  assert.equal(names.length, 12);
  assert.equal(names[0], 'Anonymous/S2_Chest_2.5mm/IM00001.dcm');
  const dir = path.join(tmp, 'unz');
  execFileSync('unzip', ['-q', zip, '-d', dir]);
  const text = execFileSync('dcmdump', [path.join(dir, names[0])], { encoding: 'utf8' });
  assert.doesNotMatch(text, /Roe|Richard|EXP-1/);
  assert.match(text, new RegExp('\\(0010,0020\\) LO \\[' + s.id + '\\]'));
  assert.equal(await page.evaluate(() => document.querySelector('#orvelx .st').textContent), 'Downloaded Anonymous_Chest_2.5mm.zip');
  await page.waitForFunction(() => document.getElementById('orvelx').hidden, null, { timeout: 5000 });
  assert.deepEqual(page.errors, []);
});

test('Ctrl+S reaches the dialog from the film window; Escape waits for a run to end', async () => {
  const page = await session.open('/');
  await openCase(page);
  await page.click('#bFilm');
  await page.keyboard.press('Control+s');
  assert.equal((await dialogState(page)).open, true);
  // A slow anonymiser: the run is still going when Escape is pressed.
  await page.evaluate(() => {
    const real = OrvelExport.anonymize;
    globalThis.releaseRun = null;
    const gate = new Promise((resolve) => { globalThis.releaseRun = resolve; });
    OrvelExport.anonymize = async (...a) => { await gate; return real(...a); };
  });
  await page.click('#orvelx input[value=image]');
  const download = page.waitForEvent('download');
  await page.click('#orvelx footer .pri');
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 795);
  assert.equal((await dialogState(page)).open, true, 'no closing while it runs');
  assert.equal(await page.evaluate(() => document.querySelector('#orvelx footer .pri').disabled), true);
  await page.evaluate(() => globalThis.releaseRun());
  assert.equal((await download).suggestedFilename(), 'Anonymous.dcm');
  await page.waitForFunction(() => !document.querySelector('#orvelx footer .pri').disabled);
  await page.keyboard.press('Escape');
  assert.equal((await dialogState(page)).open, false);
  assert.equal(await page.evaluate(() => Pexa_x.filmIsOpen()), true, 'the film window stays behind it');
  assert.deepEqual(page.errors, []);
});

// Debian's deflated sample ends with bytes after its DEFLATE stream, as deflated DICOM
// often does (the body is padded to even length); the browser's decompression stream
// refuses them where Node's does not.
const DEFLATED = '/usr/lib/python3/dist-packages/pydicom/data/test_files/image_dfl.dcm';
test('a deflated file with bytes after its stream is anonymised on the page', { skip: !fs.existsSync(DEFLATED) && 'pydicom\'s samples are not installed' }, async () => {
  const page = await session.open('/');
  const out = await page.evaluate(async (src) => {
    try {
      return Array.from(await OrvelExport.anonymize(Uint8Array.from(src), {}, new Map()));
    } catch (err) {
      return err.message;
    }
  }, Array.from(fs.readFileSync(DEFLATED)));
  assert.ok(Array.isArray(out), out);
  const file = path.join(tmp, 'deflated-anon.dcm');
  fs.writeFileSync(file, Buffer.from(out));
  const same = execFileSync('/usr/bin/python3', ['-c', `
import sys, pydicom
a, b = pydicom.dcmread(sys.argv[1]), pydicom.dcmread(sys.argv[2])
print(b.file_meta.TransferSyntaxUID, b.PatientName, a.PixelData == b.PixelData)`, DEFLATED, file], { encoding: 'utf8' }).trim();
  assert.equal(same, '1.2.840.10008.1.2.1 Anonymous True');
  assert.deepEqual(page.errors, []);
});

// Two patients in one folder, each with a series; Able's has two.
const twoPatients = sampleStudy(() => {
  const able = gen.makeStudy({ seed: 'export-able', patientName: 'Able^Ann', patientID: 'AAA-111' });
  const baker = gen.makeStudy({ seed: 'export-baker', patientName: 'Baker^Bob', patientID: 'BBB-222' });
  return [
    ...gen.makeCtSeries({ study: able, rows: 16, cols: 16, slices: 6, seriesNumber: 2, seriesDesc: 'Head', prefix: 'A2/IM' }),
    ...gen.makeCtSeries({ study: able, rows: 16, cols: 16, slices: 3, seriesNumber: 3, seriesDesc: 'Neck', prefix: 'A3/IM' }),
    ...gen.makeCtSeries({ study: baker, rows: 16, cols: 16, slices: 6, seriesNumber: 4, seriesDesc: 'Chest', prefix: 'B4/IM' }),
  ];
});

test('the whole case of two patients, anonymised: the dialog says so, and each patient keeps an ID of their own', async () => {
  const page = await session.open('/');
  await openFiles(page, twoPatients.files());
  await page.click('#bExport');
  const hints = () => page.evaluate(() => [...document.querySelectorAll('#orvelx .hint')].filter((e) => !e.hidden && !e.closest('[hidden]')).map((e) => e.textContent));
  assert.deepEqual(await hints(), ['This export holds 1 patient.']);
  await page.click('#orvelx input[value=case]');
  const each = await page.evaluate(() => OrvelExport.DIALOG_TEXTS.each(2));
  assert.deepEqual(await hints(), ['This export holds 2 patients.', each]);
  // An ID typed for the patient on screen stays theirs: the other patient's window shows another.
  const idField = '#orvelx section:nth-of-type(3) input[type=text] >> nth=1';
  await page.fill(idField, 'TEACH-1');
  const showOther = () => page.evaluate(async () => {
    const x = Pexa_x;
    const mine = x.header(x.vp.si).patID;
    const other = x.meta.series.findIndex((s, si) => x.header(si).patID !== mine);
    x.showIn(x.vp, other);
    await x.ready(other);
  });
  const reopen = async () => {
    await page.keyboard.press('Escape');
    await showOther();
    await page.click('#bExport');
    return (await dialogState(page)).id;
  };
  assert.match(await reopen(), /^ANON-\d{4}$/);
  assert.equal(await reopen(), 'TEACH-1');
  await page.click('#orvelx input[value=case]');
  const typed = (await dialogState(page)).id;
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#orvelx footer .pri')]);
  assert.equal(download.suggestedFilename(), '2_patients_case.zip');
  const zip = path.join(tmp, 'two.zip');
  await download.saveAs(zip);
  const dir = path.join(tmp, 'two');
  execFileSync('unzip', ['-q', zip, '-d', dir]);
  const byId = new Map();
  for (const name of execFileSync('zipinfo', ['-1', zip], { encoding: 'utf8' }).trim().split('\n')) {
    const text = execFileSync('dcmdump', [path.join(dir, name)], { encoding: 'utf8' });
    assert.doesNotMatch(text, /Able|Baker|AAA-111|BBB-222/);
    const id = /\(0010,0020\) LO \[([^\]]*)\]/.exec(text)[1];
    const series = /\(0008,103e\) LO \[([^\]]*)\]/.exec(text)[1];
    if (!byId.has(id)) byId.set(id, new Set());
    byId.get(id).add(series);
    assert.ok(name.startsWith('Anonymous_' + id + '/'), name);
  }
  // The typed ID is the active window's patient's; the other patient has one of their own.
  const active = await page.evaluate(() => Pexa_x.meta.series[Pexa_x.vp.si].label);
  const patients = [['Chest'], ['Head', 'Neck']];
  assert.equal(byId.size, 2);
  assert.deepEqual([...byId.get(typed)].sort(), patients.find((p) => p.includes(active)));
  assert.deepEqual([...[...byId.values()].find((s) => !s.has(active))].sort(), patients.find((p) => !p.includes(active)));
  assert.deepEqual(page.errors, []);
});
