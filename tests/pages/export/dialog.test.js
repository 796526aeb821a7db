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
