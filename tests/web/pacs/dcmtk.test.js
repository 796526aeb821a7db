'use strict';
// The DICOM client against dcmtk on loopback: dcmqrscp as the archive, and
// findscu, getscu and movescu as the references our answers must equal.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');
const { tcpTransport, freePort } = require('./tcp-transport');
const { has, run, startDcmqrscp, writeTemp, sopInstancesIn } = require('./peers');

const skip = !has('dcmqrscp') && 'dcmtk is not installed';
const { dimse } = loadPage(['js/pacs-dimse.js']).OrvelPacs;
const transport = tcpTransport();

const study = gen.makeStudy({ seed: 'pacs-a', patientName: 'Alpha^Anna', patientID: 'PA-1', accession: 'ACC-A' });
const other = gen.makeStudy({ seed: 'pacs-b', patientName: 'Beta^Bruno', patientID: 'PB-2', accession: 'ACC-B', studyDate: '20230102' });
const ct = gen.makeCtSeries({ study, slices: 12, rows: 64, cols: 64, seriesNumber: 2 });
const thin = gen.makeCtSeries({ study, slices: 5, rows: 64, cols: 64, seriesNumber: 3, thickness: 1 });
const ctB = gen.makeCtSeries({ study: other, slices: 3, rows: 32, cols: 32, seriesNumber: 2 });

let pacs, files, receiverPort, moveDest;

test.before(async () => {
  if (skip) return;
  receiverPort = await freePort();
  moveDest = 'ORVELTEST';
  pacs = await startDcmqrscp({ destinations: { [moveDest]: receiverPort, REFMOVE: receiverPort } });
  files = writeTemp([...ct, ...thin, ...ctB]);
  pacs.store(files.paths);
});

test.after(() => {
  if (pacs) pacs.stop();
  if (files) files.remove();
});

const server = () => ({ host: '127.0.0.1', port: pacs.port, aet: pacs.aet, myAet: moveDest, myPort: receiverPort });

function sopOf(bytes) {
  const ds = dimse.parseDataset(bytes.subarray(132), true);
  const v = ds.get(0x00020003).v;
  return Buffer.from(v).toString('latin1').replace(/\0/g, '');
}

const sopsOf = (list) => list.map((f) => sopOf(f.bytes)).sort();
const uidsIn = (text, tag) => [...text.matchAll(new RegExp('\\(' + tag + '\\) UI \\[([0-9.]+)\\0?\\]', 'g'))].map((m) => m[1]).sort();

test('C-ECHO answers, and a wrong called AE title is refused with the reason', { skip }, async () => {
  assert.equal(await dimse.echo(transport, server()), true);
  await assert.rejects(dimse.echo(transport, { ...server(), aet: 'NOBODY' }),
    /^Error: The PACS refused the connection: called AE title not recognised\. Check the AE titles \(the PACS must know "ORVELTEST"\)\.$/);
  await assert.rejects(dimse.echo(transport, { ...server(), port: await freePort() }), /^Error: Could not connect to 127\.0\.0\.1:\d+ \(Connection refused by 127\.0\.0\.1:\d+\)\.$/);
});

test('C-FIND rows equal findscu\'s at study and series level', { skip }, async () => {
  const rows = await dimse.find(transport, server(), 'STUDY', {});
  const ref = run('findscu', ['-S', '-aec', pacs.aet, '-k', 'QueryRetrieveLevel=STUDY', '-k', 'StudyInstanceUID', '-k', 'PatientName',
    '127.0.0.1', String(pacs.port)]);
  assert.deepEqual(rows.map((r) => r.studyUID).sort(), uidsIn(ref.stderr + ref.stdout, '0020,000d'));
  const alpha = rows.find((r) => r.studyUID === study.studyUID);
  assert.equal(alpha.patientName, 'Alpha Anna');
  assert.equal(alpha.patientId, 'PA-1');
  assert.equal(alpha.accession, 'ACC-A');

  const named = await dimse.find(transport, server(), 'STUDY', { 0x00100010: 'Beta*' });
  assert.deepEqual(named.map((r) => r.studyUID), [other.studyUID]);

  const series = await dimse.find(transport, server(), 'SERIES', { 0x0020000D: study.studyUID });
  const refSeries = run('findscu', ['-S', '-aec', pacs.aet, '-k', 'QueryRetrieveLevel=SERIES', '-k', `StudyInstanceUID=${study.studyUID}`,
    '-k', 'SeriesInstanceUID', '127.0.0.1', String(pacs.port)]);
  assert.deepEqual(series.map((r) => r.seriesUID).sort(), uidsIn(refSeries.stderr + refSeries.stdout, '0020,000e'));
  assert.equal(series.length, 2);
  const limited = await dimse.find(transport, server(), 'STUDY', {}, 1);
  assert.equal(limited.length, 1);
});

test('C-GET brings the same instances as getscu, for a study and for one series', { skip }, async () => {
  const progress = [];
  const got = await dimse.get(transport, server(), { studyUID: study.studyUID, seriesUID: '' }, (p) => progress.push(p));
  const refDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-getscu-'));
  try {
    run('getscu', ['-S', '-aec', pacs.aet, '-k', 'QueryRetrieveLevel=STUDY', '-k', `StudyInstanceUID=${study.studyUID}`, '-od', refDir,
      '127.0.0.1', String(pacs.port)]);
    assert.deepEqual(sopsOf(got), sopInstancesIn(refDir));
  } finally {
    fs.rmSync(refDir, { recursive: true, force: true });
  }
  assert.equal(got.length, 17);
  assert.equal(got[0].name, 'IM00001.dcm');
  assert.equal(got[16].name, 'IM00017.dcm');
  assert.equal(got.outcome.complete, true);
  assert.equal(progress.at(-1).received, 17);

  const series = await dimse.find(transport, server(), 'SERIES', { 0x0020000D: study.studyUID });
  const thinRow = series.find((r) => r.seriesNumber === '3');
  const one = await dimse.get(transport, server(), { studyUID: study.studyUID, seriesUID: thinRow.seriesUID });
  assert.equal(one.length, 5);
});

test('our Part 10 files read cleanly in dcmdump and dcmftest', { skip }, async () => {
  const got = await dimse.get(transport, server(), { studyUID: other.studyUID, seriesUID: '' });
  const out = writeTemp(got);
  try {
    for (const p of out.paths) {
      assert.match(run('dcmftest', [p]).stdout, /^yes:/);
      const dump = run('dcmdump', ['-q', p]).stdout;
      assert.match(dump, /\(0002,0013\) SH \[ORVEL_DICOM_1 ?\]/);
      assert.match(dump, /\(0010,0010\) PN \[Beta\^Bruno\]/);
    }
  } finally {
    out.remove();
  }
});

test('C-MOVE to the built-in receiver brings the same instances as movescu', { skip }, async () => {
  const got = await dimse.move(transport, server(), { studyUID: study.studyUID, seriesUID: '' });
  const refDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-movescu-'));
  try {
    run('movescu', ['-S', '-aet', 'REFMOVE', '-aem', 'REFMOVE', '-aec', pacs.aet, '--port', String(receiverPort), '-od', refDir,
      '-k', 'QueryRetrieveLevel=STUDY', '-k', `StudyInstanceUID=${study.studyUID}`, '127.0.0.1', String(pacs.port)]);
    assert.deepEqual(sopsOf(got), sopInstancesIn(refDir));
  } finally {
    fs.rmSync(refDir, { recursive: true, force: true });
  }
  assert.equal(got.length, 17);
  assert.equal(got.outcome.complete, true);
  // The receiver's port is free again at once for the next retrieve.
  const again = await dimse.move(transport, server(), { studyUID: other.studyUID, seriesUID: '' });
  assert.equal(again.length, 3);
});

test('C-MOVE to a destination the PACS does not know names it and the port', { skip }, async () => {
  await assert.rejects(dimse.move(transport, { ...server(), myAet: 'UNKNOWNAE' }, { studyUID: study.studyUID, seriesUID: '' }),
    { message: `The PACS does not know the destination "UNKNOWNAE". Add it on the PACS with this computer's IP address and port ${receiverPort}.` });
});
