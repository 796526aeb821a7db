'use strict';
// The Export dialog's runs without a page: which files a choice covers, their names,
// and the archives read back by Info-ZIP (unzip -t, zipinfo) and dcmtk (dcmdump);
// copies "as it is" compared byte for byte with their sources (cmp).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');

const X = loadPage(['js/export.js']).OrvelExport;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-exportdlg-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

const study = gen.makeStudy({ seed: 'export-dialog', patientName: 'Doe^Jane', patientID: 'PID-77', birthDate: '19610203' });
const chest = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 6, seriesNumber: 2, seriesDesc: 'Chest 2.5mm' });
const evil = gen.makeCtSeries({ study, rows: 16, cols: 16, slices: 3, seriesNumber: 5, seriesUID: '1.2.826.0.1.3680043.10.999.5', prefix: 'EVIL/IM', seriesDesc: '../../../etc' });

// An ExportInfo and host over two series; series 1 has no number and a hostile label.
function caseOf({ acq = true, idx = 2 } = {}) {
  const series = [
    { i: 0, label: 'Chest 2.5mm', number: 2, modality: 'CT', n: chest.length, stack: false },
    { i: 1, label: '../../../etc', number: 0, modality: 'CT', n: evil.length, stack: false },
  ];
  const files = [chest, evil];
  const info = {
    patient: { name: 'Doe^Jane', id: 'PID-77' }, study: {}, si: 0, idx, count: chest.length, acq, plane: 'Axial',
    srcOf: (q) => (acq ? q : -1), series,
  };
  const host = {
    sources: (si) => files[si].map((f, k) => ({ id: si * 100 + k, read: async () => f.bytes.slice().buffer })),
    picture: async () => new Blob([new Uint8Array([0x89, 0x50])], { type: 'image/png' }),
  };
  return { info, host };
}

function env(host, uidMap) {
  return {
    host, anonymize: X.anonymize, uidMap: uidMap || new Map(), zipStream: () => X.zipStream(),
    status: () => {}, pause: () => Promise.resolve(),
  };
}

const anonOpts = { name: 'Anonymous', id: 'ANON-1234', keepAgeSex: true, keepDates: false };

async function write(name, blob) {
  const file = path.join(tmp, name);
  fs.writeFileSync(file, Buffer.from(await blob.arrayBuffer()));
  return file;
}

const dump = (file) => execFileSync('dcmdump', ['+U8', file], { encoding: 'utf8' });
const tag = (text, t) => { const m = new RegExp('\\(' + t + '\\) \\w\\w \\[([^\\]]*)\\]').exec(text); return m ? m[1] : null; };

test('safe names: the allowed set, runs, the 60-character cut, "case", and no way out of the folder', () => {
  const cases = [
    ['Doe^Jane', 'Doe_Jane'], ['  a  b  ', '_a_b_'], ['', 'case'], ['日本語', '_'], ['x'.repeat(70), 'x'.repeat(60)],
    ['..', '_'], ['../../etc', '_etc'], ['a/b\\c', 'a_b_c'], ['.hidden', '_hidden'], ['v1.2-final', 'v1.2-final'],
  ];
  for (const [text, want] of cases) assert.equal(X.safe(text), want, text);
  assert.equal(X.seriesFolder({ number: 3, label: 'T2 ax' }), 'S3_T2_ax');
  assert.equal(X.seriesFolder({ number: 0, label: '..' }), '_');
});

test('choices offered: reformats only as pictures or whole series; the whole case only as DICOM', () => {
  const acq = { acq: true };
  const mpr = { acq: false };
  assert.deepEqual(X.offered(mpr, 'anon'), { image: false, range: false, series: true, case: true });
  assert.deepEqual(X.offered(mpr, 'png'), { image: true, range: true, series: true, case: false });
  assert.deepEqual(X.offered(acq, 'raw'), { image: true, range: true, series: true, case: true });
  assert.equal(X.settle('range', mpr, 'anon'), 'series');
  assert.equal(X.settle('case', acq, 'jpeg'), 'image');
  const ranges = [[[3, 9, 5], [3, 5]], [[7, 2, 5], [5, 5]], [['x', '', 5], [1, 1]], [[0, 4, 5], [1, 4]], [[4, 2, 10], [4, 4]]];
  for (const [[from, to, count], want] of ranges) assert.deepEqual(X.clampRange(from, to, count), want, String([from, to, count]));
});

test('DICOM sources: each file once (a multi-frame file for many slices), no "all levels" stack, no reformat', () => {
  const refs = [{ id: 5 }, { id: 5 }, { id: 5 }, { id: 6 }];
  const info = {
    si: 0, idx: 1, count: 4, srcOf: (q) => q,
    series: [{ i: 0, label: 'a' }, { i: 1, label: 'stack', stack: true }, { i: 2, label: 'b' }],
  };
  const sourcesOf = (si) => (si === 0 ? refs : si === 1 ? [{ id: 5 }, { id: 9 }] : [{ id: 7 }]);
  assert.deepEqual(X.dicomSources(info, 'range', 1, 3, sourcesOf).map((s) => s.ref.id), [5]);
  assert.deepEqual(X.dicomSources(info, 'case', 1, 1, sourcesOf).map((s) => [s.ref.id, s.si]), [[5, 0], [6, 0], [7, 2]]);
  assert.deepEqual(X.dicomSources(Object.assign({}, info, { srcOf: () => -1 }), 'image', 1, 1, sourcesOf), []);
});

test('a new anonymous ID per patient, kept for that patient; a typed one stays with its patient', () => {
  let r = 0;
  const ids = X.patientIds(() => [0.1, 0.1, 0.5, 0.9][r++ % 4]);
  const a = ids.of(X.patientKey({ id: '1', name: 'A' }));
  const b = ids.of(X.patientKey({ id: '2', name: 'B' }));
  assert.match(a, /^ANON-\d{4}$/);
  assert.notEqual(a, b, 'two patients never share an ID, even when the random number repeats');
  assert.equal(ids.of(X.patientKey({ id: '1', name: 'A' })), a);
  ids.set(X.patientKey({ id: '2', name: 'B' }), 'STUDY-9');
  assert.equal(ids.of(X.patientKey({ id: '2', name: 'B' })), 'STUDY-9');
});

test('one image as it is: one .dcm named after the patient, byte-identical (cmp)', async () => {
  const { info, host } = caseOf();
  const out = await X.buildExport(env(host), { info, what: 'image', as: 'raw', from: 1, to: 1, opts: anonOpts });
  assert.equal(out.name, 'Doe_Jane.dcm');
  assert.equal(out.blob.type, 'application/dicom');
  const file = await write(out.name, out.blob);
  const src = path.join(tmp, 'src.dcm');
  fs.writeFileSync(src, chest[2].bytes);
  execFileSync('cmp', [file, src]);
  const anonymous = await X.buildExport(env(host), { info: Object.assign({}, info, { patient: {} }), what: 'image', as: 'raw', from: 1, to: 1, opts: anonOpts });
  assert.equal(anonymous.name, 'case.dcm');
});

test('the whole case as it is: a checked archive whose files equal their sources, names inside its folder', async () => {
  const { info, host } = caseOf();
  const out = await X.buildExport(env(host), { info, what: 'case', as: 'raw', from: 1, to: 1, opts: anonOpts });
  assert.equal(out.name, 'Doe_Jane_case.zip');
  const zip = await write(out.name, out.blob);
  assert.match(execFileSync('unzip', ['-t', zip], { encoding: 'utf8' }), /No errors detected/);
  const names = execFileSync('zipinfo', ['-1', zip], { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(names, [
    ...chest.map((f, k) => 'Doe_Jane/S2_Chest_2.5mm/IM' + String(k + 1).padStart(5, '0') + '.dcm'),
    ...evil.map((f, k) => 'Doe_Jane/_etc/IM' + String(chest.length + k + 1).padStart(5, '0') + '.dcm'),
  ]);
  const dir = path.join(tmp, 'raw');
  execFileSync('unzip', ['-q', zip, '-d', dir]);
  [...chest, ...evil].forEach((f, k) => {
    const src = path.join(tmp, 'src' + k + '.dcm');
    fs.writeFileSync(src, f.bytes);
    execFileSync('cmp', [path.join(dir, names[k]), src]);
  });
});

test('series anonymised one by one: nothing identifying left (dcmdump), and UIDs that fit together again', async () => {
  const { info, host } = caseOf();
  const uidMap = new Map();
  const first = await X.buildExport(env(host, uidMap), { info, what: 'series', as: 'anon', from: 1, to: 1, opts: anonOpts });
  const second = await X.buildExport(env(host, uidMap), { info: Object.assign({}, info, { si: 1, count: evil.length }), what: 'series', as: 'anon', from: 1, to: 1, opts: anonOpts });
  assert.equal(first.name, 'Anonymous_Chest_2.5mm.zip');
  assert.equal(second.name, 'Anonymous__etc.zip');
  const seen = { study: new Set(), frame: new Set(), series: new Set() };
  for (const [k, out] of [first, second].entries()) {
    const zip = await write('anon' + k + '.zip', out.blob);
    assert.match(execFileSync('unzip', ['-t', zip], { encoding: 'utf8' }), /No errors detected/);
    const dir = path.join(tmp, 'anon' + k);
    execFileSync('unzip', ['-q', zip, '-d', dir]);
    for (const name of execFileSync('zipinfo', ['-1', zip], { encoding: 'utf8' }).trim().split('\n')) {
      assert.ok(name.startsWith('Anonymous/'), name);
      const text = dump(path.join(dir, name));
      assert.equal(tag(text, '0010,0010'), 'Anonymous');
      assert.equal(tag(text, '0010,0020'), 'ANON-1234');
      assert.doesNotMatch(text, /Doe|Jane|PID-77|19610203|ACC0001|20240315/);
      assert.equal(tag(text, '0012,0062'), 'YES');
      seen.study.add(tag(text, '0020,000d'));
      seen.frame.add(tag(text, '0020,0052'));
      seen.series.add(tag(text, '0020,000e'));
    }
  }
  assert.equal(seen.study.size, 1, 'one study across both exports');
  assert.ok(![...seen.study][0].startsWith(study.studyUID));
  assert.equal(seen.series.size, 2);
});

test('pictures: one picture as it is, several stored in one archive; a failed picture names the fault', async () => {
  const { info, host } = caseOf({ acq: false });
  const one = await X.buildExport(env(host), { info, what: 'image', as: 'png', from: 1, to: 1, opts: anonOpts, corners: true });
  assert.equal(one.name, 'Doe_Jane_Chest_2.5mm_0003.png');
  const many = await X.buildExport(env(host), { info, what: 'range', as: 'jpeg', from: 2, to: 4, opts: anonOpts, corners: false });
  assert.equal(many.name, 'Doe_Jane_pictures.zip');
  const zip = await write(many.name, many.blob);
  const info2 = execFileSync('zipinfo', [zip], { encoding: 'utf8' });
  assert.deepEqual(execFileSync('zipinfo', ['-1', zip], { encoding: 'utf8' }).trim().split('\n'),
    ['Doe_Jane_Chest_2.5mm_0002.jpg', 'Doe_Jane_Chest_2.5mm_0003.jpg', 'Doe_Jane_Chest_2.5mm_0004.jpg']);
  assert.match(info2, /stor/);
  const broken = Object.assign({}, host, { picture: async () => null });
  await assert.rejects(X.buildExport(env(broken), { info, what: 'image', as: 'png', from: 1, to: 1, opts: anonOpts }),
    { message: 'The picture could not be made.' });
});

// A case of two patients: Able's two series and Baker's one, each source carrying its
// file's patient as the viewer's host gives it. The active window shows Able's chest.
function twoPatients() {
  const able = gen.makeStudy({ seed: 'export-able', patientName: 'Able^Ann', patientID: 'AAA-111' });
  const baker = gen.makeStudy({ seed: 'export-baker', patientName: 'Baker^Bob', patientID: 'BBB-222' });
  const files = [
    gen.makeCtSeries({ study: able, rows: 8, cols: 8, slices: 2, seriesNumber: 2, seriesDesc: 'Chest' }),
    gen.makeCtSeries({ study: baker, rows: 8, cols: 8, slices: 3, seriesNumber: 3, seriesDesc: 'Thorax' }),
    gen.makeCtSeries({ study: able, rows: 8, cols: 8, slices: 2, seriesNumber: 4, seriesDesc: 'Head' }),
  ];
  const who = [able, baker, able].map((s) => ({ name: s.patientName.replace(/\^/g, ' '), id: s.patientID }));
  const series = files.map((f, i) => ({ i, label: ['Chest', 'Thorax', 'Head'][i], number: i + 2, modality: 'CT', n: f.length, stack: false, patient: who[i] }));
  const info = { patient: who[0], study: {}, si: 0, idx: 0, count: 2, acq: true, plane: 'Axial', srcOf: (q) => q, series };
  const host = { sources: (si) => files[si].map((f, k) => ({ id: si * 100 + k, read: async () => f.bytes.slice().buffer, patient: who[si] })) };
  return { info, host, who };
}

test('a case of two patients anonymised: one pseudonym per patient, kept across its series; a typed ID is its own patient\'s', async () => {
  const { info, host, who } = twoPatients();
  const sourcesOf = (si) => host.sources(si);
  assert.equal(X.patientCount(info, 'case', 'anon', 1, 1, sourcesOf), 2);
  assert.equal(X.patientCount(info, 'series', 'anon', 1, 1, sourcesOf), 1);
  const opts = { name: 'Study case', id: 'TEACH-1', keepAgeSex: true, keepDates: false };
  const pseudonym = (key) => (key === X.patientKey(who[1]) ? { name: 'Anonymous', id: 'ANON-5555' } : null);
  const out = await X.buildExport(env(host), { info, what: 'case', as: 'anon', from: 1, to: 1, opts, pseudonym });
  assert.equal(out.name, '2_patients_case.zip');
  const zip = await write('two.zip', out.blob);
  const dir = path.join(tmp, 'two');
  execFileSync('unzip', ['-q', zip, '-d', dir]);
  const got = execFileSync('zipinfo', ['-1', zip], { encoding: 'utf8' }).trim().split('\n').map((name) => {
    const text = dump(path.join(dir, name));
    assert.doesNotMatch(text, /Able|Baker|AAA-111|BBB-222/);
    return [name.split('/').slice(0, 2).join('/'), tag(text, '0010,0010'), tag(text, '0010,0020')];
  });
  assert.deepEqual(got, [
    ['Study_case_TEACH-1/S2_Chest', 'Study case', 'TEACH-1'], ['Study_case_TEACH-1/S2_Chest', 'Study case', 'TEACH-1'],
    ['Anonymous_ANON-5555/S3_Thorax', 'Anonymous', 'ANON-5555'], ['Anonymous_ANON-5555/S3_Thorax', 'Anonymous', 'ANON-5555'],
    ['Anonymous_ANON-5555/S3_Thorax', 'Anonymous', 'ANON-5555'],
    ['Study_case_TEACH-1/S4_Head', 'Study case', 'TEACH-1'], ['Study_case_TEACH-1/S4_Head', 'Study case', 'TEACH-1'],
  ]);
  // Without names given for the others they still get IDs of their own.
  const plain = await X.buildExport(env(host), { info, what: 'case', as: 'anon', from: 1, to: 1, opts: anonOpts });
  const ids = new Set();
  const pdir = path.join(tmp, 'plain');
  execFileSync('unzip', ['-q', await write('plain.zip', plain.blob), '-d', pdir]);
  for (const name of execFileSync('zipinfo', ['-1', path.join(tmp, 'plain.zip')], { encoding: 'utf8' }).trim().split('\n')) {
    ids.add(tag(dump(path.join(pdir, name)), '0010,0020'));
  }
  assert.equal(ids.size, 2);
  assert.ok(ids.has('ANON-1234'));
  // Baker's series alone, from Baker's window, takes Baker's typed ID; two patients never share one.
  const bakers = await X.buildExport(env(host), { info: Object.assign({}, info, { si: 1, count: 3 }), what: 'image', as: 'anon', from: 1, to: 1, opts: Object.assign({}, opts, { id: 'B-7' }) });
  assert.equal(bakers.name, 'Study_case.dcm');
  assert.equal(tag(dump(await write(bakers.name, bakers.blob)), '0010,0020'), 'B-7');
  await assert.rejects(X.buildExport(env(host), { info, what: 'case', as: 'anon', from: 1, to: 1, opts, pseudonym: () => ({ name: 'Anonymous', id: 'TEACH-1' }) }),
    { message: X.DIALOG_TEXTS.sharedId('TEACH-1') });
  // As it is, each patient has a folder of their own under their own name.
  const raw = await X.buildExport(env(host), { info, what: 'case', as: 'raw', from: 1, to: 1, opts: anonOpts });
  const rawNames = execFileSync('zipinfo', ['-1', await write('raw2.zip', raw.blob)], { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual([...new Set(rawNames.map((n) => n.split('/')[0]))], ['Able_Ann_AAA-111', 'Baker_Bob_BBB-222']);
});
