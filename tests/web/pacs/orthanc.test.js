'use strict';
// The DICOM client against Orthanc on loopback, with findscu, getscu and
// movescu as the references, and a patient name outside ASCII.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');
const { tcpTransport, freePort } = require('./tcp-transport');
const { has, run, startOrthanc, writeTemp, sopInstancesIn } = require('./peers');

const skip = !(has('Orthanc') && has('findscu')) && 'Orthanc or dcmtk is not installed';
const { dimse } = loadPage(['js/pacs-dimse.js']).OrvelPacs;
const transport = tcpTransport();
const AE = 'ORVELTEST';

const study = gen.makeStudy({ seed: 'orthanc-a', patientID: 'OA-1' });
const other = gen.makeStudy({ seed: 'orthanc-b', patientName: 'Plain^Peter', patientID: 'OB-2' });
let pacs, files, receiverPort;

test.before(async () => {
  if (skip) return;
  receiverPort = await freePort();
  pacs = await startOrthanc({ modalities: { [AE]: receiverPort, REFMOVE: receiverPort } });
  files = writeTemp([
    ...gen.makeCtSeries({ study, slices: 10, rows: 64, cols: 64, seriesNumber: 2 }),
    ...gen.makeCtSeries({ study, slices: 4, rows: 64, cols: 64, seriesNumber: 3 }),
    ...gen.makeCtSeries({ study: other, slices: 2, rows: 32, cols: 32, seriesNumber: 2 }),
  ]);
  // A name outside ASCII, declared as UTF-8.
  for (const p of files.paths.slice(0, 14)) run('dcmodify', ['-nb', '-i', '(0008,0005)=ISO_IR 192', '-i', '(0010,0010)=Müller^Zoë', p]);
  pacs.store(files.paths);
});

test.after(async () => {
  if (pacs) await pacs.stop();
  if (files) files.remove();
});

const server = () => ({ host: '127.0.0.1', port: pacs.port, aet: pacs.aet, myAet: AE, myPort: receiverPort });
const sopOf = (bytes) => dimse.parseDataset(bytes.subarray(132), true).get(0x00020003).v;
const sopsOf = (list) => list.map((f) => Buffer.from(sopOf(f.bytes)).toString('latin1').replace(/\0/g, '')).sort();
const uidsIn = (text, tag) => [...text.matchAll(new RegExp('\\(' + tag + '\\) UI \\[([0-9.]+)\\0?\\]', 'g'))].map((m) => m[1]).sort();
const peer = () => ['-aet', AE, '-aec', pacs.aet, '127.0.0.1', String(pacs.port)];

test('echo, and a wrong called AE title refused', { skip }, async () => {
  assert.equal(await dimse.echo(transport, server()), true);
  await assert.rejects(dimse.echo(transport, { ...server(), aet: 'WRONG' }), /^Error: The PACS refused the connection: called AE title not recognised\./);
});

test('study and series rows equal findscu\'s, and a name outside ASCII matches', { skip }, async () => {
  const rows = await dimse.find(transport, server(), 'STUDY', {});
  const ref = run('findscu', ['-S', '-k', 'QueryRetrieveLevel=STUDY', '-k', 'StudyInstanceUID', ...peer()]);
  assert.deepEqual(rows.map((r) => r.studyUID).sort(), uidsIn(ref.stderr + ref.stdout, '0020,000d'));
  const named = await dimse.find(transport, server(), 'STUDY', { 0x00100010: 'Müller*' });
  assert.deepEqual(named.map((r) => [r.studyUID, r.patientName, r.nImages]), [[study.studyUID, 'Müller Zoë', '14']]);
  const series = await dimse.find(transport, server(), 'SERIES', { 0x0020000D: study.studyUID });
  assert.deepEqual(series.map((r) => r.nSeriesImages).sort(), ['10', '4']);
});

test('C-GET and C-MOVE bring the same instances as getscu and movescu', { skip }, async () => {
  const q = { studyUID: study.studyUID, seriesUID: '' };
  const got = await dimse.get(transport, server(), q);
  const moved = await dimse.move(transport, server(), q);
  const getDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-getscu-'));
  const moveDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-movescu-'));
  try {
    run('getscu', ['-S', '-k', 'QueryRetrieveLevel=STUDY', '-k', `StudyInstanceUID=${study.studyUID}`, '-od', getDir, ...peer()]);
    run('movescu', ['-S', '-aem', AE, '--port', String(receiverPort), '-od', moveDir, '-k', 'QueryRetrieveLevel=STUDY',
      '-k', `StudyInstanceUID=${study.studyUID}`, ...peer()]);
    assert.equal(got.length, 14);
    assert.deepEqual(sopsOf(got), sopInstancesIn(getDir));
    assert.deepEqual(sopsOf(moved), sopInstancesIn(moveDir));
    assert.deepEqual(sopsOf(moved), sopsOf(got));
    assert.equal(moved.outcome.complete, true);
  } finally {
    fs.rmSync(getDir, { recursive: true, force: true });
    fs.rmSync(moveDir, { recursive: true, force: true });
  }
});

// Orthanc cannot turn JPEG 2000 into another syntax: a study it keeps so comes only on a
// context offering JPEG 2000 itself, and arrives byte for byte as kept.
test('C-GET of a study Orthanc keeps in JPEG 2000 arrives as it is kept', { skip: skip || (!has('gdcmconv') && 'gdcmconv is not installed') }, async () => {
  const j2kStudy = gen.makeStudy({ seed: 'orthanc-j2k', patientID: 'OJ-3' });
  const plain = writeTemp(gen.makeCtSeries({ study: j2kStudy, slices: 3, rows: 64, cols: 64, seriesNumber: 4 }));
  try {
    const j2k = plain.paths.map((p) => {
      const out = p.replace(/\.dcm$/, '-j2k.dcm');
      run('gdcmconv', ['--j2k', p, out]);
      return out;
    });
    pacs.store(j2k, ['-xv']);
    const got = await dimse.get(transport, server(), { studyUID: j2kStudy.studyUID, seriesUID: '' });
    assert.equal(got.length, 3);
    assert.equal(got.outcome.complete, true);
    const tsOf = (bytes) => Buffer.from(dimse.parseDataset(bytes.subarray(132), true).get(0x00020010).v).toString('latin1').replace(/\0/g, '');
    assert.deepEqual(got.map((f) => tsOf(f.bytes)), ['1.2.840.10008.1.2.4.90', '1.2.840.10008.1.2.4.90', '1.2.840.10008.1.2.4.90']);
  } finally {
    plain.remove();
  }
});
