'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage } = require('../../lib/page');
const { fileOf, python, pydicomFile, requireFile, run, tempDir, PYDICOM_DATA } = require('../helpers');
const { viewerStub, loaded } = require('../viewer-stub');
const gen = require('../../../../tools/dicomgen');

const core = loadPage(['js/core.js']).PexaCore;
const { openCase, openMore } = core;

const TEST_FILES = path.join(PYDICOM_DATA, 'test_files');
const MPEG4 = '1.2.840.10008.1.2.4.102';
const OPEN_ANOTHER = 'Open another case';

const quiet = async (fn) => {
  const warn = console.warn;
  console.warn = () => {};
  try { return await fn(); } finally { console.warn = warn; }
};

const blobs = (files) => files.map((f) => fileOf(f.bytes, path.basename(f.name)));
const labels = (viewer) => viewer.casePlans.plans.map((p) => p.meta.label);

// A file whose reads are recorded in `stats` (ranges read, reads in flight, most at once);
// reads of more than 4 bytes take `ms`.
function slowFile(bytes, name, ms, stats) {
  const range = (from, to) => ({
    size: to - from,
    slice: (a = 0, b = to - from) => range(from + a, Math.min(to, from + b)),
    arrayBuffer: async () => {
      (stats.ranges ??= []).push([from, to]);
      stats.inFlight = (stats.inFlight || 0) + 1;
      stats.most = Math.max(stats.most || 0, stats.inFlight);
      if (to - from > 4) await new Promise((r) => setTimeout(r, ms));
      stats.inFlight--;
      return bytes.slice(from, to).buffer;
    },
  });
  return Object.assign(range(0, bytes.length), { name });
}

// One image of an unreadable video syntax.
function videoFile(k) {
  const els = [
    [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.77.1.4.1'], [0x00080018, 'UI', '2.25.77' + k],
    [0x00080060, 'CS', 'XC'], [0x0020000d, 'UI', '2.25.1'], [0x0020000e, 'UI', '2.25.2'],
    [0x00280002, 'US', 3], [0x00280004, 'CS', 'YBR_PARTIAL_420'], [0x00280008, 'IS', 10],
    [0x00280010, 'US', 16], [0x00280011, 'US', 16], [0x00280100, 'US', 8], [0x00280101, 'US', 8],
    [0x7fe00010, 'OB', { fragments: [new Uint8Array([0, 0, 1, 0xb3, 1, 2, 3, 4])], offsets: null }],
  ];
  return { name: `video${k}.dcm`, bytes: gen.writePart10(els, { ts: MPEG4 }) };
}

test('a real multi-series case opens to the series, counts and order pydicom reads, as files, a folder and a zip', async () => {
  const dir = tempDir('open-real-');
  try {
    const caseDir = path.join(dir, 'case');
    fs.cpSync(path.join(TEST_FILES, 'dicomdirtests'), path.join(caseDir, 'dicomdirtests'), { recursive: true });
    fs.copyFileSync(pydicomFile('test_files/rtdose.dcm'), path.join(caseDir, 'rtdose.dcm'));
    fs.copyFileSync(pydicomFile('test_files/reportsi.dcm'), path.join(caseDir, 'reportsi.dcm'));
    fs.writeFileSync(path.join(caseDir, 'notes.txt'), 'a hundred bytes of text that no reader should parse '.repeat(2).slice(0, 100));
    const study = gen.makeStudy({ seed: 'open-real' });
    gen.writeFiles(caseDir, gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 320, thickness: 1, richHeader: false }));
    const rel = (f) => path.relative(caseDir, f);
    const all = fs.readdirSync(caseDir, { recursive: true }).map((f) => path.join(caseDir, f))
      .filter((f) => fs.statSync(f).isFile()).sort();
    const images = all.filter((f) => !/DICOMDIR|README|notes\.txt/.test(f));

    // The reference: pydicom's reading of every DICOM file, grouped and planned.
    const refs = JSON.parse(python('pydicom-headers.py', images));
    const refItems = refs.map((r, i) => ({ file: { id: i + 1, ent: { name: rel(r.path) }, T: r.T }, frame: 0, T: r.T }));
    const refNotes = [];
    const expected = await quiet(() => core.groupSeries(refItems, refNotes));
    const shape = (plans) => plans.map((p) => ({
      label: p.meta.label, modality: p.meta.modality, dims: p.meta.dims, oriented: p.meta.oriented,
      spacing: p.meta.spacing, sop: p.src.map((s) => s.file.T.sopUID + '#' + s.frame),
    }));
    assert.equal(expected.length, 25);

    // The generated CT: 320 slices, feet first by pydicom's z.
    const ctRefs = refs.filter((r) => r.T.seriesUID === refs.find((x) => x.path.includes('CT2/IM')).T.seriesUID);
    const byZ = ctRefs.slice().sort((a, b) => a.T.ipp[2] - b.T.ipp[2]).map((r) => r.T.sopUID + '#0');

    const zip = path.join(dir, 'case.zip');
    // The zip holds the files in the same order as the loose list.
    run('/usr/bin/python3', ['-c', `import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for rel in sys.stdin.read().split('\\n'):
        z.write(os.path.join(sys.argv[2], rel), rel)`, zip, caseDir], { input: all.map(rel).join('\n') });

    const forms = [
      ['loose files', async () => Promise.all(all.map(async (f) => {
        const b = await fs.openAsBlob(f);
        Object.defineProperty(b, 'name', { value: path.basename(f) });
        return b;
      }))],
      ['a folder', async () => Promise.all(all.map(async (f) => {
        const b = await fs.openAsBlob(f);
        Object.defineProperty(b, 'name', { value: path.basename(f) });
        Object.defineProperty(b, 'webkitRelativePath', { value: 'case/' + rel(f) });
        return b;
      }))],
      ['a zip', async () => {
        const b = await fs.openAsBlob(zip);
        Object.defineProperty(b, 'name', { value: 'case.zip' });
        return [b];
      }],
      ['a zip not named so', async () => {
        const b = await fs.openAsBlob(zip);
        Object.defineProperty(b, 'name', { value: 'CASE' });
        return [b];
      }],
    ];
    for (const [form, files] of forms) {
      const viewer = viewerStub(core);
      const opened = await files();
      await quiet(() => openCase(viewer, opened));
      const plans = viewer.casePlans && viewer.casePlans.plans;
      assert.ok(plans, `${form}: ${JSON.stringify(viewer.card)}`);
      assert.deepEqual(shape(plans), shape(expected), form);
      const meta = viewer.S.meta;
      assert.deepEqual(meta.skipNotes, refNotes, form);
      assert.deepEqual(meta.skipNotes, ['Series 1 (RTDOSE) not shown: its images store 32 bits per pixel, more than the viewer can show']);
      const ct = plans.find((p) => p.meta.dims[2] === 320);
      assert.deepEqual(ct.src.map((s) => s.file.T.sopUID + '#0'), byZ, `${form}: generated CT order`);
      // The default series is the latest study's first of at least 5 slices; patient and study come from it.
      const latest = plans.map((p) => p.src[0].file.T.studyDate).sort().pop();
      const first5 = plans.findIndex((p) => p.src[0].file.T.studyDate === latest && p.meta.dims[2] >= 5);
      assert.equal(meta.default_series, first5);
      const main = plans[first5].src[0].file.T;
      assert.deepEqual(meta.patient, { name: main.patName, id: main.patID, age: main.patAge, sex: main.patSex });
      assert.deepEqual(meta.study, { description: main.studyDesc, date: main.studyDate, uid: main.studyUID });
      // Three patients' studies and ours: every series of another study than the main one says
      // so (naming the zip only when it came from one), and one of another patient names them.
      const otherStudy = form.startsWith('a zip') ? 'from another study in this zip' : 'from another study';
      let others = 0;
      for (const p of plans) {
        assert.equal(p.meta.notes.includes(otherStudy), p.meta.study !== main.studyUID, `${form}: ${p.meta.label}`);
        const T = p.src[0].file.T;
        const other = T.patName !== main.patName || T.patID !== main.patID;
        assert.deepEqual(p.meta.otherPatient, other ? { name: T.patName, id: T.patID } : undefined, `${form}: ${p.meta.label}`);
        if (other) {
          others++;
          assert.equal(p.meta.notes[0], 'another patient than the case title');
        }
      }
      assert.ok(others > 0, 'the case holds series of other patients');
      assert.equal(viewer.named('opened').length, 1);
      assert.equal(viewer.named('opened')[0].args[0], meta);
      assert.equal(viewer.card, null, `${form}: the card is hidden once the case shows`);
      viewer.closeCase();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the page is told in order: report side, close, reading card, title, list, side list, views, hooks', async () => {
  const order = [];
  globalThis.Pexa_onOpen = (files) => { order.push('Pexa_onOpen:' + files.length); throw new Error('report side broke'); };
  try {
    const viewer = viewerStub(core);
    for (const name of ['closeCase', 'showStartScreen', 'say', 'showCaseTitle', 'buildSeriesList', 'showSideList', 'resetViews', 'opened']) {
      const fn = viewer[name];
      viewer[name] = function (...args) { order.push(name); return fn.apply(this, args); };
    }
    const study = gen.makeStudy({ seed: 'open-order' });
    const files = blobs(gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 6, richHeader: false }));
    await openCase(viewer, files);
    assert.deepEqual(order.filter((n, i) => n !== order[i - 1]),
      ['Pexa_onOpen:6', 'closeCase', 'showStartScreen', 'say', 'showCaseTitle', 'buildSeriesList', 'showSideList', 'resetViews', 'say', 'opened']);
    assert.deepEqual(viewer.cards()[0], ['Reading case…', 'Nothing is uploaded: the files are read here, inside your browser.']);
    assert.deepEqual(viewer.named('showSideList')[0].args, [false], 'one series: no side list');
    assert.deepEqual(viewer.S.files, files);
  } finally {
    delete globalThis.Pexa_onOpen;
  }
});

test('the side list shows for two series in a wide window only', async () => {
  const study = gen.makeStudy({ seed: 'open-side' });
  const files = blobs([
    ...gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 3, seriesNumber: 2, richHeader: false }),
    ...gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 6, seriesNumber: 3, richHeader: false }),
  ]);
  for (const [width, shown] of [[1400, true], [821, true], [820, false]]) {
    const viewer = viewerStub(core, { width });
    await openCase(viewer, files);
    assert.deepEqual(viewer.named('showSideList')[0].args, [shown], `width ${width}`);
  }
});

test('a DICOMDIR, a 100-byte file and a text file are skipped, the first two before any parsing', async () => {
  const study = gen.makeStudy({ seed: 'open-skip' });
  const stats = {};
  const images = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 4, richHeader: false });
  const dicomdir = fs.readFileSync(path.join(TEST_FILES, 'dicomdirtests/DICOMDIR'));
  const dirStats = {};
  const smallStats = {};
  const files = [
    ...blobs(images),
    slowFile(new Uint8Array(dicomdir), 'dicomdir', 0, dirStats),
    slowFile(new Uint8Array(100), 'tiny.dcm', 0, smallStats),
    fileOf(new TextEncoder().encode('not an image\n'.repeat(40)), 'readme.txt'),
  ];
  const viewer = viewerStub(core);
  await openCase(viewer, files);
  assert.deepEqual(viewer.casePlans.plans.map((p) => p.meta.dims[2]), [4]);
  assert.equal(viewer.S.meta.skipNotes.length, 0);
  // The DICOMDIR is never read; the small file once, for a zip signature.
  assert.equal(dirStats.ranges, undefined);
  assert.deepEqual(smallStats.ranges, [[0, 100]]);
});

test('the header pass reads each loose file once, and that read also tells an archive by its signature', async () => {
  const study = gen.makeStudy({ seed: 'open-once' });
  const loose = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 6, richHeader: false });
  const zipped = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, seriesNumber: 3, seriesDesc: 'Zipped', richHeader: false });
  const dir = tempDir('open-once-');
  try {
    gen.writeFiles(path.join(dir, 'z'), zipped);
    run('/usr/bin/zip', ['-q', '-r', '-0', path.join(dir, 'archive.zip'), '.'], { cwd: path.join(dir, 'z') });
    const stats = loose.map(() => ({}));
    const zipStats = {};
    const files = [
      ...loose.slice(0, 3).map((f, i) => slowFile(f.bytes, path.basename(f.name), 5, stats[i])),
      slowFile(new Uint8Array(fs.readFileSync(path.join(dir, 'archive.zip'))), 'CDROM.DAT', 0, zipStats),
      ...loose.slice(3).map((f, i) => slowFile(f.bytes, path.basename(f.name), 5, stats[i + 3])),
    ];
    const viewer = viewerStub(core);
    await openCase(viewer, files);
    assert.deepEqual(labels(viewer), ['Thorax Abdomen 2.5mm', 'Zipped']);
    assert.deepEqual(viewer.casePlans.plans.map((p) => p.meta.dims[2]), [6, 5]);
    assert.equal(zipStats.ranges[0][0], 0, 'the archive is found by its first read');
    // One read in the header pass, one by the loader: nothing else.
    await loaded(viewer.vps[0].vol, 20000);
    for (const [i, s] of stats.entries()) {
      assert.deepEqual(s.ranges, [[0, loose[i].bytes.length], [0, loose[i].bytes.length]], `file ${i}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a loose file that cannot be read stops the opening and is named', async () => {
  const study = gen.makeStudy({ seed: 'open-unreadable' });
  const files = blobs(gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 8, richHeader: false }));
  const gone = { name: 'gone.dcm', size: 4000, slice: () => ({ arrayBuffer: async () => { throw new Error('Could not read gone.dcm'); } }) };
  files.splice(4, 0, gone);
  const viewer = viewerStub(core);
  await openCase(viewer, files);
  assert.equal(viewer.casePlans, null);
  assert.deepEqual([viewer.card.title, viewer.card.text], ['Could not open this file', 'Could not read gone.dcm']);
  assert.equal(viewer.named('opened').length, 0);
});

test('what cannot be shown ends in the "Nothing to show" card with its reason', async () => {
  const study = gen.makeStudy({ seed: 'open-nothing' });
  const ct = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, richHeader: false });
  const sr = fs.readFileSync(pydicomFile('test_files/reportsi.dcm'));
  const dose = fs.readFileSync(pydicomFile('test_files/rtdose.dcm'));
  const doseParts = ['rtdose.dcm', 'rtdose_1frame.dcm', 'rtdose_expb.dcm', 'rtdose_rle_1frame.dcm']
    .map((name) => ({ name, bytes: fs.readFileSync(pydicomFile('test_files/' + name)) }));
  // Archives whose entries Debian's zip wrote in a way the reader cannot unpack.
  requireFile('/usr/bin/zip', 'zip');
  const dir = tempDir('open-nothing-');
  const zipOf = (options) => {
    const out = path.join(dir, options.join('') + '.zip');
    run('/usr/bin/zip', ['-q', ...options, out, pydicomFile('test_files/CT_small.dcm')]);
    return [{ name: 'case.zip', bytes: fs.readFileSync(out) }];
  };
  const encrypted = zipOf(['-P', 'secret']);
  const bzip2 = zipOf(['-Z', 'bzip2']);
  fs.rmSync(dir, { recursive: true, force: true });
  const cases = [
    ['video only', [videoFile(1), videoFile(2)], 'The images use a compression the viewer cannot read (MPEG-4 video).'],
    ['reports only', [{ name: 'sr.dcm', bytes: sr }], 'The DICOM files in it hold no images (reports or documents only).'],
    ['a 32-bit dose grid only', [{ name: 'dose.dcm', bytes: dose }],
      'Series 1 (RTDOSE) not shown: its images store 32 bits per pixel, more than the viewer can show'],
    ['a dose grid split into parts of one series, said once', doseParts,
      'Series 1 (RTDOSE) not shown: its images store 32 bits per pixel, more than the viewer can show'],
    ['text only', [{ name: 'a.txt', bytes: new Uint8Array(400).fill(65) }], 'No DICOM images were found in what you opened.'],
    ['a password-protected zip', encrypted, 'This zip is password-protected. Please make an unprotected zip.'],
    ['a zip compressed with bzip2', bzip2, 'Unsupported zip compression (method 12). Use a normal zip.'],
  ];
  for (const [name, files, text] of cases) {
    const viewer = viewerStub(core);
    await quiet(() => openCase(viewer, blobs(files)));
    assert.deepEqual(viewer.card && [viewer.card.title, viewer.card.text, viewer.card.button.text],
      ['Nothing to show', text, OPEN_ANOTHER], name);
    assert.equal(viewer.casePlans, null, name);
    assert.equal(viewer.named('opened').length, 0, name);
    viewer.card.button.onclick();
    assert.deepEqual(viewer.named('openPicker').map((c) => c.args), [[false]], name);
  }

  // The same videos beside a CT: the CT opens and the case says what was left out.
  const viewer = viewerStub(core);
  await openCase(viewer, blobs([videoFile(1), ...ct, videoFile(2)]));
  assert.deepEqual(labels(viewer), ['Thorax Abdomen 2.5mm']);
  assert.deepEqual(viewer.S.meta.skipNotes, ['2 images skipped (MPEG-4 video)']);
});

test('an empty zip and a damaged one end in their cards', async () => {
  const empty = new Uint8Array(22);
  empty.set([0x50, 0x4b, 0x05, 0x06]);
  const damaged = new Uint8Array(200);
  damaged.set([0x50, 0x4b, 0x03, 0x04]);
  const cases = [
    ['empty.zip', empty, ['The zip is empty', '', OPEN_ANOTHER]],
    ['damaged.zip', damaged, ['Could not open this file', 'Not a zip file (or the zip is damaged / incomplete).', OPEN_ANOTHER]],
  ];
  for (const [name, bytes, card] of cases) {
    const viewer = viewerStub(core);
    await openCase(viewer, [fileOf(bytes, name)]);
    assert.deepEqual([viewer.card.title, viewer.card.text, viewer.card.button.text], card, name);
  }
});

test('an empty or missing file list does nothing', async () => {
  for (const files of [[], null, undefined]) {
    const viewer = viewerStub(core);
    await openCase(viewer, files);
    assert.equal(viewer.calls.length, 0);
  }
});

test('enhanced multi-frame files split into frames only when every frame is placed', async () => {
  const study = gen.makeStudy({ seed: 'open-enhanced' });
  const cases = [
    ['per-frame positions and rescale', { perFrameRescale: true }, true],
    ['one shared position', { sharedPosition: true }, false],
  ];
  for (const [name, opts, split] of cases) {
    const viewer = viewerStub(core);
    await openCase(viewer, blobs(gen.makeEnhancedCt({ study, rows: 16, cols: 16, frames: 8, ...opts })));
    const [plan] = viewer.casePlans.plans;
    assert.equal(plan.meta.dims[2], 8, name);
    assert.equal(plan.meta.oriented, split, name);
    assert.deepEqual(plan.src.map((s) => s.frame), split ? [7, 6, 5, 4, 3, 2, 1, 0] : [0, 1, 2, 3, 4, 5, 6, 7], name);
    if (split) {
      // Each frame keeps its own rescale; the slices differ, so the recipe scales.
      assert.deepEqual(plan.recipe.ri, [-1031, -1030, -1029, -1028, -1027, -1026, -1025, -1024]);
      assert.deepEqual(plan.meta.spacing[2], 3);
    }
  }
  const T = {
    frames: 2, iop: null, slope: 2, intercept: -5,
    perFrame: [
      { ipp: [0, 0, 0], iop: [1, 0, 0, 0, 1, 0], slope: null, intercept: 1, temporal: 3, stack: 2 },
      { ipp: [0, 0, 1], iop: [1, 0, 0, 0, 1, 0], slope: 4, intercept: null, temporal: 0, stack: 0 },
    ],
  };
  const items = core.caseItemsOf({ id: 1, T });
  assert.deepEqual(items.map((it) => [it.frame, it.T.frames, it.T.slope, it.T.intercept, it.T.instNum, it.T.acqNum, it.T.tempPos, it.T.perFrame]),
    [[0, 1, 2, 1, 1, 2, 3, null], [1, 1, 4, -5, 2, 0, 0, null]]);
  assert.equal(T.frames, 2, 'the file header stays whole');
  T.perFrame[1].iop = null;
  assert.equal(core.caseItemsOf({ id: 1, T }).length, 1, 'a frame without orientation, none in the file: one image');
});

test('the default series is the first of at least 5 slices, else the first', async () => {
  const study = gen.makeStudy({ seed: 'open-default', patientName: 'Main^Patient' });
  const other = gen.makeStudy({ seed: 'open-default', patientName: 'Other^Name', patientID: 'X' });
  const three = gen.makeCtSeries({ study: other, rows: 16, cols: 16, slices: 3, seriesNumber: 1, richHeader: false, prefix: 'A/' });
  const forty = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 40, seriesNumber: 2, richHeader: false, prefix: 'B/' });
  let viewer = viewerStub(core);
  await openCase(viewer, blobs([...three, ...forty]));
  assert.deepEqual(viewer.casePlans.plans.map((p) => p.meta.dims[2]), [3, 40]);
  assert.equal(viewer.S.meta.default_series, 1);
  assert.equal(viewer.S.meta.patient.name, 'Main Patient');
  assert.deepEqual(viewer.vps.map((vp) => vp.si), [1], 'the default series is shown');

  viewer = viewerStub(core);
  await openCase(viewer, blobs([...three, ...gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 4, seriesNumber: 2, richHeader: false, prefix: 'C/' })]));
  assert.equal(viewer.S.meta.default_series, 0);
  assert.equal(viewer.S.meta.patient.name, 'Other Name');
});

test('opened with its prior, the latest study is the case\'s study wherever it lies in the files', async () => {
  const make = (date, slices, seriesNumber) => gen.makeCtSeries({
    study: gen.makeStudy({ seed: 'open-latest-' + date, patientID: 'LAT-1', studyDate: date }),
    rows: 16, cols: 16, slices, seriesNumber, richHeader: false, prefix: date + '/',
  });
  // The 2021 study comes first and has the longer series; a 2024 scout of 3 slices precedes its CT.
  for (const files of [[...make('20210610', 40, 1), ...make('20240610', 3, 2), ...make('20240610', 12, 3)],
    [...make('20240610', 12, 3), ...make('20210610', 40, 1)]]) {
    const viewer = viewerStub(core);
    await openCase(viewer, blobs(files));
    const S = viewer.S.meta;
    const shown = viewer.casePlans.plans[S.default_series].meta;
    assert.equal(S.study.date, '20240610');
    assert.equal(shown.dims[2], 12, 'the default series is the latest study\'s CT');
    assert.equal(S.study.uid, shown.study);
    for (const p of viewer.casePlans.plans) {
      assert.equal(p.meta.notes.includes('from another study'), p.src[0].file.T.studyDate === '20210610', p.meta.label);
    }
  }
});

test('six readers share the queue and progress shows at most every 120 ms', async () => {
  const study = gen.makeStudy({ seed: 'open-readers' });
  const stats = {};
  const files = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 60, richHeader: false })
    .map((f) => slowFile(f.bytes, path.basename(f.name), 40, stats));
  const viewer = viewerStub(core);
  // Counted over the header pass: the volume loader reads on its own once the list is shown.
  let headerMost = 0;
  const listed = viewer.buildSeriesList;
  viewer.buildSeriesList = function () { headerMost = stats.most; return listed.call(this); };
  await openCase(viewer, files);
  assert.equal(headerMost, 6);
  assert.equal(viewer.casePlans.plans[0].meta.dims[2], 60);
  viewer.closeCase();
  const progress = viewer.named('say').filter((c) => / files · nothing is uploaded$/.test(c.args[1] || ''));
  assert.ok(progress.length >= 2, 'progress was shown');
  for (let i = 1; i < progress.length; i++) assert.ok(progress[i].at - progress[i - 1].at > 120);
  assert.match(progress[0].args[1], /^\d+ of 60 files · nothing is uploaded$/);
});

test('a newer opening cancels an older one, whose readers stop and whose cards never show', async () => {
  const study = gen.makeStudy({ seed: 'open-cancel' });
  const slowStats = {};
  const slow = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 40, seriesNumber: 2, richHeader: false })
    .map((f) => slowFile(f.bytes, path.basename(f.name), 30, slowStats));
  const fast = blobs(gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, seriesNumber: 9, seriesDesc: 'Newer', richHeader: false }));
  const viewer = viewerStub(core);
  const first = openCase(viewer, slow);
  await new Promise((r) => setTimeout(r, 80));
  const second = openCase(viewer, fast);
  await Promise.all([first, second]);
  const headerReads = slowStats.ranges.filter(([from, to]) => to - from > 4).length;
  assert.deepEqual(labels(viewer), ['Newer']);
  assert.equal(viewer.named('opened').length, 1);
  assert.ok(headerReads < 30, `the first opening stopped reading after ${headerReads} files`);
  const secondOpen = viewer.named('closeCase')[1].at;
  const late = viewer.calls.filter((c) => c.at > secondOpen && c.name === 'say' && / of 40 files/.test(c.args[1] || ''));
  assert.deepEqual(late, []);
});

test('openMore opens the case again with the old and the new files', async () => {
  const study = gen.makeStudy({ seed: 'open-more' });
  const a = blobs(gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, seriesNumber: 2, richHeader: false }));
  const b = blobs(gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 6, seriesNumber: 3, richHeader: false, seriesDesc: 'Prior' }));
  const viewer = viewerStub(core);
  await openCase(viewer, a);
  await openMore(viewer, b);
  assert.deepEqual(labels(viewer), ['Thorax Abdomen 2.5mm', 'Prior']);
  assert.equal(viewer.S.files.length, 11);
  assert.equal(viewer.named('closeCase').length, 2);
});

test('a fault of the page while opening ends in a card, never in a rejection', async () => {
  const study = gen.makeStudy({ seed: 'open-fault' });
  const viewer = viewerStub(core);
  viewer.buildSeriesList = () => { throw new Error('list broke'); };
  await quiet(() => openCase(viewer, blobs(gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, richHeader: false }))));
  assert.deepEqual([viewer.card.title, viewer.card.text], ['Could not open this file', 'list broke']);
});

// Debian's zip as a second archiver: stored entries and a nested archive.
test('a zip made by Debian\'s zip with a nested zip opens every image in it', async () => {
  requireFile('/usr/bin/zip', 'zip');
  const dir = tempDir('open-zip-');
  try {
    const study = gen.makeStudy({ seed: 'open-zip' });
    gen.writeFiles(path.join(dir, 'outer'), gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, seriesNumber: 2, richHeader: false }));
    gen.writeFiles(path.join(dir, 'inner'), gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 7, seriesNumber: 3, richHeader: false, seriesDesc: 'Inner' }));
    run('/usr/bin/zip', ['-q', '-r', '-0', path.join(dir, 'outer', 'inner.zip'), '.'], { cwd: path.join(dir, 'inner') });
    run('/usr/bin/zip', ['-q', '-r', path.join(dir, 'case.zip'), '.'], { cwd: path.join(dir, 'outer') });
    const viewer = viewerStub(core);
    await openCase(viewer, [fileOf(fs.readFileSync(path.join(dir, 'case.zip')), 'case.zip')]);
    assert.deepEqual(viewer.casePlans.plans.map((p) => [p.meta.label, p.meta.dims[2]]), [['Thorax Abdomen 2.5mm', 5], ['Inner', 7]]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// One 4 x 4 frame of 8-bit RLE: one segment, one literal run of 16 bytes of value k.
function rleFrame(k) {
  const frame = new Uint8Array(64 + 1 + 16);
  const view = new DataView(frame.buffer);
  view.setUint32(0, 1, true);
  view.setUint32(4, 64, true);
  frame[64] = 15;
  frame.fill(k, 65);
  return frame;
}

test('a small file declaring a huge frame count opens only the frames it holds, or is refused with a sentence', async () => {
  const bombs = [
    // [name, file, what the case shows]
    ['65535 x 65535 x 2e9 frames', gen.frameCountBomb({ rows: 65535, cols: 65535, frames: 2e9, declaredLength: 0xfffffff0 }),
      { card: 'Series 1 (OT) not shown: it is too large for the memory the viewer may use' }],
    ['512 x 512 x 2e9 frames', gen.frameCountBomb({ rows: 512, cols: 512, frames: 2e9, declaredLength: 0xfffffff0 }),
      { slices: 1, note: 'the file holds 0 of the 2000000000 frames it declares', error: 'bomb.dcm is incomplete' }],
    ['512 x 512 x 2e7 frames', gen.frameCountBomb({ rows: 512, cols: 512, frames: 2e7 }),
      { slices: 1, note: 'the file holds 0 of the 20000000 frames it declares', error: 'bomb.dcm is incomplete' }],
    ['8 x 8 x 2e6 frames, 7 present', gen.frameCountBomb({ rows: 8, cols: 8, frames: 2e6, present: 7 }),
      { slices: 7, note: 'the file holds 7 of the 2000000 frames it declares' }],
    // Encapsulated: a frame is one fragment at least.
    ['RLE, 2e9 frames, 3 fragments', gen.writePart10([
      [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.7'], [0x00080060, 'CS', 'OT'], [0x0020000e, 'UI', '2.25.9'],
      [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280008, 'IS', '2000000000'],
      [0x00280010, 'US', 4], [0x00280011, 'US', 4], [0x00280100, 'US', 8], [0x00280101, 'US', 8],
      [0x7fe00010, 'OB', { fragments: [1, 2, 3].map((k) => rleFrame(k)), offsets: null }],
    ], { ts: '1.2.840.10008.1.2.5' }), { slices: 3, note: 'the file holds 3 of the 2000000000 frames it declares' }],
  ];
  for (const [name, bytes, want] of bombs) {
    assert.ok(bytes.length < 1536, name);
    const viewer = viewerStub(core);
    await quiet(() => openCase(viewer, [fileOf(bytes, 'bomb.dcm')]));
    if (want.card) {
      assert.deepEqual(viewer.card && [viewer.card.title, viewer.card.text], ['Nothing to show', want.card], name);
      continue;
    }
    const [plan] = viewer.casePlans.plans;
    assert.equal(viewer.casePlans.plans.length, 1, name);
    assert.equal(plan.src.length, want.slices, name);
    assert.deepEqual(plan.meta.dims.slice(2), [want.slices], name);
    assert.ok(plan.meta.notes.includes(want.note), name + ': ' + plan.meta.notes.join('; '));
    const vol = await loaded(viewer.vps[0].vol);
    assert.equal(vol.error, want.error ?? null, name);
  }
});

test('images already in memory (a retrieved study) open as Files do, read in place and left as they came', async () => {
  const study = gen.makeStudy({ seed: 'open-in-memory', patientName: 'Yamada^Tarou', patientID: 'MEM-1' });
  const files = [
    ...gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 7, seriesNumber: 2, richHeader: false }),
    ...gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 5, seriesNumber: 3, seriesDesc: 'Big endian', ts: gen.TS.explicitBE, richHeader: false }),
  ];
  // As a multipart answer leaves them: parts of one buffer, some starting at an odd place.
  const whole = new Uint8Array(files.reduce((n, f) => n + f.bytes.length + 1, 0));
  let at = 1;
  const parts = files.map((f) => {
    whole.set(f.bytes, at);
    const part = whole.subarray(at, at + f.bytes.length);
    at += f.bytes.length + 1;
    return part;
  });
  const before = whole.slice();
  const shapeOf = async (list) => {
    const viewer = viewerStub(core);
    await openCase(viewer, list);
    const vols = [];
    for (const si of viewer.casePlans.plans.keys()) vols.push(Array.from((await loaded(core.loadVolume(viewer, si))).data));
    return { viewer, meta: viewer.S.meta, plans: viewer.casePlans.plans.map((p) => [p.meta, p.src.map((s) => s.file.T)]), vols };
  };
  const fromFiles = await shapeOf(blobs(files));
  const inMemory = files.map((f, i) => new core.BytesFile(parts[i], path.basename(f.name), 'application/dicom'));
  const fromMemory = await shapeOf(inMemory);
  assert.deepEqual(labels(fromMemory.viewer), ['Thorax Abdomen 2.5mm', 'Big endian']);
  assert.deepEqual(fromMemory.plans, fromFiles.plans);
  assert.deepEqual(fromMemory.vols, fromFiles.vols);
  assert.equal(fromMemory.meta.patient.name, fromFiles.meta.patient.name);
  assert.deepEqual(whole, before, 'the retrieved bytes are not written to');

  // Every read is a view of the bytes that arrived, the header pass's and the loader's alike.
  const src = fromMemory.viewer.casePlans.plans[0].src[0];
  for (const limit of [0, 132]) {
    const got = await src.file.ent.read(limit);
    assert.equal(got.buffer, whole.buffer);
    assert.deepEqual(got, limit ? src.file.ent.file.bytes.subarray(0, limit) : src.file.ent.file.bytes);
  }
  // A blob's reads for whoever wants one: the report side reads the patient from its head.
  const [file] = inMemory;
  assert.deepEqual(new Uint8Array(await file.slice(-4).arrayBuffer()), parts[0].subarray(-4));
  assert.deepEqual(new Uint8Array(await file.slice(10, 4).arrayBuffer()), new Uint8Array(0));
  const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
  assert.deepEqual(await Orvel.dicom.readPatient(inMemory), await Orvel.dicom.readPatient(blobs(files)));
  assert.equal((await Orvel.dicom.readPatient(inMemory)).pid, 'MEM-1');
});
