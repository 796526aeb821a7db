'use strict';
// Films on the real viewer page in headless Chromium: boxes added from a generated CT,
// a scout with the filmed axials' lines, pages rendered at print resolution, and each
// output read back by tools nobody here wrote: the PDF by qpdf and poppler against the
// page canvas, the Secondary Capture by dciodvfy and dcm2pnm against the canvas, the
// DICOM zip by Info-ZIP; printing through the hidden frame; file names while anonymous.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { pageSession } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const session = pageSession();
const ct = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'film-ct', patientName: 'Müller^Zoë', patientID: 'FILM-1', studyDescription: 'CT CHEST' });
  return gen.makeCtSeries({ study, rows: 64, cols: 64, slices: 40, thickness: 2.5, seriesNumber: 2, seriesDesc: 'Chest 2.5mm' });
});
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-filmpage-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

async function openCase(page) {
  await openFiles(page, ct.files());
}

// A film of a text box, four axials of a run, and a sagittal scout.
function buildFilm(page) {
  return page.evaluate(() => {
    const x = Pexa_x;
    x.filmAdd();
    const vp = x.vp;
    const axial = x.snap(vp);
    x.filmAddSeries(axial, 10, 40, 10);
    const sag = x.planesFor(vp.vol).std.find((p) => p.name === 'Sagittal');
    const scout = Object.assign(x.snap(vp), {
      plane: { name: sag.name, U: sag.U.slice(), V: sag.V.slice(), N: sag.N.slice(), acq: false, obl: false },
      cur: vp.vol.center.slice(), idx: null, count: null, scout: true,
    });
    PexaFilm.placeBoxes(x.film, [{ id: 900, spec: PexaFilm.specCopy(scout), err: '' },
      { id: 901, txt: 'Findings: no focal lesion. Reference lines on the sagittal scout.', fs: 'l', b: true }], false);
    x.filmChanged();
    return {
      pages: x.film.pages.map((p) => [p.lay, p.cells.length]),
      label: document.querySelector('#bFilm span').textContent,
      toast: document.getElementById('zxToast').textContent,
    };
  });
}

// The first page at dpi as PNG (base64) and its size.
function pagePng(page, dpi) {
  return page.evaluate(async (d) => {
    for await (const c of Pexa_x.filmPages(d)) return { w: c.width, h: c.height, png: c.toDataURL('image/png').split(',')[1] };
    return null;
  }, dpi);
}

function meanDiff(a, b) {
  const out = execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
import numpy as np
a = np.asarray(Image.open(sys.argv[1]).convert('RGB'), dtype=np.int16)
b = np.asarray(Image.open(sys.argv[2]).convert('RGB').resize((a.shape[1], a.shape[0])), dtype=np.int16)
print(float(np.abs(a - b).mean()))`, a, b], { encoding: 'utf8' });
  return Number(out);
}

test('a film renders at print size with its header, boxes, scout lines and text, and saves as a checked PDF', async () => {
  const page = await session.open('/');
  await openCase(page);
  const built = await buildFilm(page);
  assert.deepEqual(built.pages, [[[3, 4], 1], [[2, 2], 4], [[2, 2], 2]]);
  assert.equal(built.label, 'Film 6');
  const first = await pagePng(page, 200);
  assert.deepEqual([first.w, first.h], [1654, 2338]);
  // The scout page, small enough to look at.
  const scout = await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = 827; c.height = 1169;
    Pexa_x.film.cur = 2;
    await Pexa_x.ready(0);
    const picture = (cell, w, h) => Pexa_x.render(Object.assign({}, cell.spec), Math.round(w), Math.round(h),
      { text: 400, info: true, refs: [] });
    Pexa_x.filmRenderPage(c.getContext('2d'), 827, 1169, 2, false, (cell, w, h) => Pexa_x.filmPicture(cell, w, h) || picture(cell, w, h));
    return c.toDataURL('image/png').split(',')[1];
  });
  fs.writeFileSync(path.join(tmp, 'scout-page.png'), Buffer.from(scout, 'base64'));
  if (process.env.ORVEL_KEEP_SHOTS) fs.copyFileSync(path.join(tmp, 'scout-page.png'), process.env.ORVEL_KEEP_SHOTS);

  const pdf = await page.evaluate(async () => {
    const blob = await Pexa_x.filmPdf(Pexa_x.filmPages(200));
    const b = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
    return { type: blob.type, data: btoa(s) };
  });
  assert.equal(pdf.type, 'application/pdf');
  const file = path.join(tmp, 'film.pdf');
  fs.writeFileSync(file, Buffer.from(pdf.data, 'base64'));
  execFileSync('qpdf', ['--check', file]);
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  assert.match(info, /Pages:\s+3/);
  assert.match(info, /Page size:\s+595\.44 x 841\.68 pts \(A4\)/);
  assert.equal(execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).split('\n').filter((l) => / 1654\s+2338\s+rgb\s+3\s+8\s+jpeg/.test(l)).length, 3);
  // Poppler's rendering of page 1 matches the page canvas (JPEG at quality 0.93 apart).
  execFileSync('pdftoppm', ['-r', '200', '-f', '1', '-l', '1', '-png', file, path.join(tmp, 'pdfpage')]);
  const canvasPng = path.join(tmp, 'canvas-p1.png');
  fs.writeFileSync(canvasPng, Buffer.from(first.png, 'base64'));
  const rendered = fs.readdirSync(tmp).find((n) => n.startsWith('pdfpage'));
  assert.ok(meanDiff(canvasPng, path.join(tmp, rendered)) < 3);
  assert.deepEqual(page.errors, []);
});

test('DICOM films match the canvas in dcm2pnm, pass dciodvfy, and zip several pages; names stay anonymous', async () => {
  const page = await session.open('/');
  await openCase(page);
  await buildFilm(page);
  const sc = await page.evaluate(async () => {
    for await (const c of Pexa_x.filmPages(150)) {
      const bytes = Pexa_x.filmDicom(c, { T: Pexa_x.header(0), series: '2.25.77', number: 901, inst: 1, desc: 'Orvel Film test' });
      const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const rgb = new Uint8Array(3 * c.width * c.height);
      for (let i = 0, j = 0; i < rgba.length; i += 4) { rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2]; }
      const b64 = (b) => { let s = ''; for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000)); return btoa(s); };
      return { w: c.width, h: c.height, dcm: b64(bytes), rgb: b64(rgb) };
    }
    return null;
  });
  assert.deepEqual([sc.w, sc.h], [1241, 1754]);
  const file = path.join(tmp, 'film.dcm');
  fs.writeFileSync(file, Buffer.from(sc.dcm, 'base64'));
  const dump = execFileSync('dcmdump', ['+U8', file], { encoding: 'utf8' });
  assert.match(dump, /\(0010,0010\) PN \[Müller\^Zoë\]/);
  assert.match(dump, /\(0008,0030\) TM \[083000\]/);
  assert.match(dump, /\(0008,0005\) CS \[ISO_IR 192\]/);
  const v = spawnSync('dciodvfy', [file], { encoding: 'utf8' });
  assert.deepEqual((v.stderr + v.stdout).split('\n').filter((l) => /^Error/.test(l) && !/<Laterality>/.test(l)), []);
  const ppm = path.join(tmp, 'film.ppm');
  execFileSync('dcm2pnm', ['+op', file, ppm]);
  const img = fs.readFileSync(ppm);
  assert.ok(Buffer.compare(img.subarray(img.length - 3 * sc.w * sc.h), Buffer.from(sc.rgb, 'base64')) === 0, 'dcm2pnm pixels equal the canvas');

  // The DICOM button's path: three pages in one zip, downloaded under an anonymous name.
  await page.evaluate(() => document.getElementById('bAnon').click());
  const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => Pexa_x.filmOutput.dicom())]);
  assert.equal(download.suggestedFilename(), 'film_film_dicom.zip');
  const zip = path.join(tmp, 'films.zip');
  await download.saveAs(zip);
  assert.match(execFileSync('unzip', ['-t', zip], { encoding: 'utf8' }), /No errors detected/);
  assert.deepEqual(execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8' }).trim().split('\n'), ['FILM_001.dcm', 'FILM_002.dcm', 'FILM_003.dcm']);
  const out = path.join(tmp, 'unz');
  execFileSync('unzip', ['-q', zip, '-d', out]);
  const series = ['FILM_001.dcm', 'FILM_003.dcm'].map((n) => /\(0020,000e\) UI \[([^\]]+)\]/.exec(execFileSync('dcmdump', [path.join(out, n)], { encoding: 'utf8' }))[1]);
  assert.equal(series[0], series[1]);
  const [png] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => {
    Pexa_x.film.pages.length = 1;
    return Pexa_x.filmOutput.png();
  })]);
  assert.equal(png.suggestedFilename(), 'film_film_p1.png');
  // One page is one .dcm file of its own.
  const [single] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => Pexa_x.filmOutput.dicom())]);
  assert.equal(single.suggestedFilename(), 'film_FILM_001.dcm');
  const one = path.join(tmp, 'one.dcm');
  await single.saveAs(one);
  assert.match(execFileSync('dcmdump', [one], { encoding: 'utf8' }), /\(0020,0013\) IS \[1\]/);
  assert.deepEqual(page.errors, []);
});

test('printing writes every page into a hidden frame at the paper size; an empty film says so', async () => {
  const page = await session.open('/');
  await openCase(page);
  const empty = await page.evaluate(async () => {
    await Pexa_x.filmOutput.print();
    return document.getElementById('zxToast').textContent;
  });
  assert.equal(empty, 'Add images to the film first');
  await buildFilm(page);
  const frame = await page.evaluate(async () => {
    Pexa_x.film.land = true;
    Pexa_x.film.bg = 'white';
    const started = Pexa_x.filmOutput.print();
    await started;
    const f = [...document.querySelectorAll('iframe')].pop();
    const d = f.contentDocument;
    const imgs = [...d.images];
    return {
      style: d.querySelector('style').textContent, title: d.title, pages: d.querySelectorAll('.pg').length,
      loaded: imgs.every((i) => i.complete && i.naturalWidth > 0), size: [imgs[0].naturalWidth, imgs[0].naturalHeight],
      box: [f.style.width, f.style.height, f.style.position], busy: !!document.querySelector('.busy'),
    };
  });
  assert.match(frame.style, /@page\{size:11\.69in 8\.27in;margin:0\}/);
  assert.match(frame.style, /background:#fff/);
  assert.equal(frame.title, 'M_ller_Zo__20240315');
  assert.equal(frame.pages, 3);
  assert.ok(frame.loaded);
  assert.deepEqual(frame.size, [2338, 1654]);
  assert.deepEqual(frame.box, ['0px', '0px', 'fixed']);
  assert.equal(frame.busy, false);
  assert.deepEqual(page.errors, []);
});

// Two patients in one folder, Able's series first and Able's study the later: the case is
// titled with Able.
const twoPatients = sampleStudy(() => {
  const able = gen.makeStudy({ seed: 'film-able', patientName: 'Able^Ann', patientID: 'AAA-111', studyDate: '20240610', studyDescription: 'CT HEAD' });
  const baker = gen.makeStudy({ seed: 'film-baker', patientName: 'Baker^Bob', patientID: 'BBB-222', studyDate: '20230105', studyDescription: 'CT CHEST' });
  return [
    ...gen.makeCtSeries({ study: able, rows: 32, cols: 32, slices: 8, seriesNumber: 2, seriesDesc: 'Head', prefix: 'A/IM' }),
    ...gen.makeCtSeries({ study: baker, rows: 32, cols: 32, slices: 8, seriesNumber: 3, seriesDesc: 'Chest', prefix: 'B/IM' }),
  ];
});

test('in a case of two patients a film names the patient of its images on its header and every file; a mix is refused', async () => {
  const page = await session.open('/');
  await openFiles(page, twoPatients.files());
  // Baker's image on the film, from a case titled with Able.
  const setup = await page.evaluate(async () => {
    const x = Pexa_x;
    const baker = x.meta.series.findIndex((s) => s.label === 'Chest');
    x.showIn(x.vp, baker);
    await x.ready(baker);
    x.filmAdd();
    return { casePatient: x.meta.patient.name, baker };
  });
  assert.equal(setup.casePatient, 'Able Ann');
  // The texts drawn on a page at print resolution.
  const drawn = () => page.evaluate(async () => {
    const texts = [];
    const fill = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (t, ...rest) { texts.push(String(t)); return fill.call(this, t, ...rest); };
    try {
      for await (const c of Pexa_x.filmPages(50)) void c;
    } finally {
      CanvasRenderingContext2D.prototype.fillText = fill;
    }
    return texts;
  });
  const texts = await drawn();
  assert.ok(texts.includes('Baker Bob   ·   052Y / O   ·   ID BBB-222   ·   CT CHEST   ·   05/01/2023'), texts.join(' | '));
  assert.ok(!texts.some((t) => /Able|AAA-111/.test(t)));

  const saved = async (kind) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate((k) => Pexa_x.filmOutput[k](), kind)]);
    const file = path.join(tmp, 'two-' + download.suggestedFilename());
    await download.saveAs(file);
    return { name: download.suggestedFilename(), file };
  };
  const pdf = await saved('pdf');
  assert.equal(pdf.name, 'Baker_Bob_20230105_film.pdf');
  execFileSync('qpdf', ['--check', pdf.file]);
  assert.equal((await saved('png')).name, 'Baker_Bob_20230105_film_p1.png');
  const sc = await saved('dicom');
  assert.equal(sc.name, 'Baker_Bob_20230105_FILM_001.dcm');
  const dump = execFileSync('dcmdump', ['+U8', sc.file], { encoding: 'utf8' });
  assert.match(dump, /\(0010,0010\) PN \[Baker\^Bob\]/);
  assert.match(dump, /\(0010,0020\) LO \[BBB-222\]/);
  const title = await page.evaluate(async () => {
    await Pexa_x.filmOutput.print();
    return [...document.querySelectorAll('iframe')].pop().contentDocument.title;
  });
  assert.equal(title, 'Baker_Bob_20230105');

  // Able's image beside Baker's: the page names no one and no output takes it.
  const refused = () => page.evaluate(async () => {
    const toasts = [];
    for (const kind of ['pdf', 'png', 'print', 'dicom']) {
      await Pexa_x.filmOutput[kind]();
      toasts.push(document.getElementById('zxToast').textContent);
    }
    return toasts;
  });
  await page.evaluate(async () => {
    const x = Pexa_x;
    const able = x.meta.series.findIndex((s) => s.label === 'Head');
    x.showIn(x.vp, able);
    await x.ready(able);
    x.filmAdd();
  });
  const mixed = await page.evaluate(() => PexaFilm.PATIENT_TEXTS);
  const mixedTexts = await drawn();
  assert.ok(mixedTexts.includes(mixed.MIXED_PAGE_LINE));
  // No header line names either (Baker's box still says whose it is in its corner text).
  assert.ok(!mixedTexts.some((t) => /^(Able|Baker)/.test(t)), mixedTexts.join(' | '));
  assert.deepEqual(await refused(), Array(4).fill(await page.evaluate(() => PexaFilm.PATIENT_TEXTS.mixedPage(1))));
  // Each patient on a page of their own is still a film of two patients.
  await page.evaluate(() => {
    const f = Pexa_x.film;
    const able = f.pages[0].cells.pop();
    f.pages.push({ lay: f.pages[0].lay.slice(), cells: [able] });
    Pexa_x.filmChanged();
  });
  assert.deepEqual(await refused(), Array(4).fill(mixed.MIXED_FILM));
  assert.deepEqual(page.errors, []);
});

// Smart film of a case opened with an older study listed first (the better match for the
// protocol, the lower series number): the other patient's, or the same patient's prior.
// The usual film is of the case's current study, the latest, and of its patient alone.
const olderFirst = (older) => sampleStudy(() => {
  const now = gen.makeStudy({ seed: 'smart-now', patientName: 'Able^Ann', patientID: 'AAA-111', studyDate: '20240610', studyDescription: 'CT CHEST' });
  const then = gen.makeStudy(Object.assign({ seed: 'smart-then', patientName: 'Able^Ann', patientID: 'AAA-111', studyDate: '20210610', studyDescription: 'CT CHEST' }, older));
  return [
    ...gen.makeCtSeries({ study: then, rows: 32, cols: 32, slices: 24, thickness: 5, seriesNumber: 2, seriesDesc: 'Chest then', prefix: 'A/IM' }),
    ...gen.makeCtSeries({ study: now, rows: 32, cols: 32, slices: 16, thickness: 5, seriesNumber: 3, seriesDesc: 'Chest now', prefix: 'B/IM' }),
  ];
});
const smartCases = [
  ['the same patient\'s 2021 prior', olderFirst({})],
  ['another patient\'s 2021 study', olderFirst({ patientName: 'Baker^Bob', patientID: 'BBB-222' })],
];

test('Smart film takes the current study of the case\'s patient, never a prior nor another patient', async () => {
  for (const [name, fixture] of smartCases) {
    const page = await session.open('/');
    await openFiles(page, fixture.files());
    await page.evaluate(() => Pexa_x.filmShow(true));
    await page.locator('#zxFilm button', { hasText: 'Smart film' }).click();
    const offered = await page.locator('#zxSmart table').textContent();
    assert.match(offered, /Chest now/, name);
    assert.doesNotMatch(offered, /Chest then/, name);
    await page.locator('#zxSmart button', { hasText: 'Create film' }).click();
    await page.waitForFunction(() => !document.getElementById('zxSmart') && PexaFilm.imageCount(Pexa_x.film) > 0, null, { timeout: 20000 });
    const filmed = await page.evaluate(() => {
      const x = Pexa_x;
      const series = new Set();
      for (const p of x.film.pages) for (const c of p.cells) if (c && c.spec) for (const si of PexaFilm.boxSeries(c.spec)) series.add(x.meta.series[si].label);
      return [...series];
    });
    assert.deepEqual(filmed, ['Chest now'], name);
    const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => Pexa_x.filmOutput.pdf())]);
    assert.equal(download.suggestedFilename(), 'Able_Ann_20240610_film.pdf', name);
    const file = path.join(tmp, 'smart.pdf');
    await download.saveAs(file);
    execFileSync('qpdf', ['--check', file]);
    assert.deepEqual(page.errors, [], name);
    await page.close();
  }
});
