'use strict';
// The DICOMweb client through the host's real /__proxy route (the router's
// loopback server) against Orthanc with Debian's DICOMweb plugin, with curl
// and getscu as the references.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');
const { startServer } = require('../../pages/lib/browser');
const { freePort } = require('./tcp-transport');
const { DICOMWEB_PLUGIN, has, run, startOrthanc, writeTemp, sopInstancesIn } = require('./peers');

const skip = !(has('Orthanc') && has('getscu') && has('curl') && fs.existsSync(DICOMWEB_PLUGIN)) &&
  'Orthanc with its DICOMweb plugin, dcmtk or curl is not installed';

let host;
const g = loadPage(['js/pacs-dimse.js', 'js/pacs-web.js'], {
  // Page-relative requests go to the router's server, as the page's own origin.
  fetch: (url, init) => globalThis.nodeFetch(String(url).startsWith('/') ? host.url + url : url, init),
  nodeFetch: globalThis.fetch,
});
const { web, dimse } = g.OrvelPacs;
g.OrvelPacs._web.proxy = true;

const AE = 'ORVELWEB';
const ct = gen.makeStudy({ seed: 'web-ct', patientID: 'W-1', patientName: 'Web^Alice', studyDate: '20240110', accession: 'WA1' });
const pet = gen.makeStudy({ seed: 'web-pet', patientID: 'W-1', patientName: 'Web^Alice', studyDate: '20230505', accession: 'WA2' });
const bob = gen.makeStudy({ seed: 'web-bob', patientID: 'W-2', patientName: 'Web^Bob', studyDate: '20220202', accession: 'WB1' });
let open, locked, files, getPort;

test.before(async () => {
  if (skip) return;
  host = await startServer();
  getPort = await freePort();
  [open, locked] = await Promise.all([
    startOrthanc({ dicomWeb: true, modalities: { [AE]: getPort } }),
    startOrthanc({ dicomWeb: true, users: { reader: 'sésame' } }),
  ]);
});

test.after(async () => {
  if (host) host.stop();
  await Promise.all([open && open.stop(), locked && locked.stop()]);
  if (files) files.remove();
});

const home = (o) => `http://127.0.0.1:${o.httpPort}`;
const root = (o) => `${home(o)}/dicom-web`;
const curl = (url, ...args) => run('curl', ['-sS', '--fail', ...args, url], { encoding: 'buffer', maxBuffer: 1 << 28 }).stdout;
const digest = (bytes) => require('node:crypto').createHash('sha1').update(bytes).digest('hex');
const sopOf = (bytes) => Buffer.from(dimse.parseDataset(bytes.subarray(132), true).get(0x00020003).v).toString('latin1').replace(/\0/g, '');

test('an empty Orthanc at its home address is not taken for a DICOMweb root', { skip }, async () => {
  const server = { url: home(open) + '/' };
  assert.equal(await web.test(server), true);
  assert.equal(server.url, root(open));
  assert.equal(server.fixed, true);
});

test('a wrong root, a closed port and a refused login each give their sentence', { skip }, async () => {
  await assert.rejects(web.test({ url: root(open) + '/nope' }), (e) => {
    assert.equal(e.status, 404);
    assert.match(e.message, /^The PACS answered 404 for \/studies\. Check that this is the PACS's DICOMweb address — for Orthanc it ends in \/dicom-web \(e\.g\. http/);
    return true;
  });
  const closed = await freePort();
  await assert.rejects(web.test({ url: `http://127.0.0.1:${closed}/dicom-web` }),
    new RegExp(`^Error: Could not reach http://127\\.0\\.0\\.1:${closed}/dicom-web/studies\\?limit=1 \\(.+\\)\\.$`));
  await assert.rejects(web.test({ url: 'ftp://127.0.0.1/dicom-web' }), /must start with http:\/\/ or https:\/\//);
  const refused = { status: 401, message: 'The PACS refused the login (check user name / password or token).' };
  await assert.rejects(web.test({ url: root(locked) }), refused);
  await assert.rejects(web.test({ url: root(locked), user: 'reader', pass: 'wrong', plainLogin: '1' }), refused);
  // Basic over plain http only when the record allows it.
  await assert.rejects(web.test({ url: root(locked), user: 'reader', pass: 'sésame' }), /plain http/);
  assert.equal(await web.test({ url: root(locked), user: 'reader', pass: 'sésame', plainLogin: '1' }), true);
});

test('QIDO filters find what curl finds', { skip }, async () => {
  files = writeTemp([
    ...gen.makeCtSeries({ study: ct, slices: 6, rows: 32, cols: 32, seriesNumber: 3 }),
    ...gen.makeCtSeries({ study: ct, slices: 3, rows: 32, cols: 32, seriesNumber: 2 }),
    ...gen.makePetSeries({ study: pet, slices: 3, rows: 16, cols: 16 }),
    ...gen.makeCtSeries({ study: bob, slices: 2, rows: 16, cols: 16, seriesNumber: 1 }),
  ]);
  open.store(files.paths);
  const server = { url: root(open) };
  const cases = [
    [{ PatientID: 'W-1' }, [ct, pet]],
    [{ PatientName: '*Bob*' }, [bob]],
    [{ ModalitiesInStudy: 'PT' }, [pet]],
    [{ StudyDate: '20230101-20241231' }, [ct, pet]],
    [{ AccessionNumber: 'WB1' }, [bob]],
    [{ PatientID: 'W-1', StudyDate: '20240110' }, [ct]],
  ];
  for (const [match, want] of cases) {
    const rows = await web.findStudies(server, match);
    const uids = rows.map((r) => r.studyUID).sort();
    assert.deepEqual(uids, want.map((s) => s.studyUID).sort(), JSON.stringify(match));
    const ref = JSON.parse(curl(`${root(open)}/studies?${new URLSearchParams(match)}`, '-H', 'Accept: application/dicom+json'));
    assert.deepEqual(uids, ref.map((r) => r['0020000D'].Value[0]).sort(), JSON.stringify(match));
  }
  const [row] = await web.findStudies(server, { AccessionNumber: 'WA1' });
  assert.deepEqual([row.patientName, row.patientId, row.studyDate, row.modalities, row.nSeries, row.nImages, row.sex],
    ['Web Alice', 'W-1', '20240110', 'CT', '2', '9', 'O']);
  const series = await web.findSeries(server, ct.studyUID);
  assert.deepEqual(series.map((s) => [s.seriesNumber, s.nSeriesImages, s.modality]), [['2', '3', 'CT'], ['3', '6', 'CT']]);
});

test('WADO study and series bring what getscu and curl bring, with progress', { skip }, async () => {
  const server = { url: root(open) };
  const reports = [];
  const study = await web.retrieve(server, { studyUID: ct.studyUID, seriesUID: '' }, (p) => reports.push(p));
  assert.equal(study.length, 9);
  assert.deepEqual(study.map((f) => f.name).slice(0, 2), ['IM00001.dcm', 'IM00002.dcm']);
  assert.ok(reports.some((p) => p.bytes > 0 && p.series === 1 && p.nSeries === 2));
  assert.deepEqual(reports.at(-1), { received: 9, series: 2, nSeries: 2 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-getscu-'));
  try {
    run('getscu', ['-S', '-k', 'QueryRetrieveLevel=STUDY', '-k', `StudyInstanceUID=${ct.studyUID}`, '-od', dir,
      '-aet', AE, '-aec', open.aet, '127.0.0.1', String(open.port)]);
    assert.deepEqual(study.map((f) => sopOf(f.bytes)).sort(), sopInstancesIn(dir));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const [, second] = await web.findSeries(server, ct.studyUID);
  const one = await web.retrieve(server, { studyUID: ct.studyUID, seriesUID: second.seriesUID });
  const accept = 'Accept: multipart/related; type="application/dicom"; transfer-syntax=*';
  const url = `${root(open)}/studies/${ct.studyUID}/series/${second.seriesUID}`;
  // One request (each answer has its own boundary): head and body to files.
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-curl-'));
  let ref;
  try {
    run('curl', ['-sS', '--fail', '-D', path.join(tmp, 'head'), '-o', path.join(tmp, 'body'), '-H', accept, url]);
    const type = /content-type:\s*(.+)\r?\n/i.exec(fs.readFileSync(path.join(tmp, 'head'), 'latin1'))[1].trim();
    ref = web.parseMultipart(new Uint8Array(fs.readFileSync(path.join(tmp, 'body'))), type);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  assert.equal(one.length, 6);
  assert.deepEqual(one.map((f) => digest(f.bytes)).sort(), ref.map(digest).sort());
});

test('a retrieve larger than the memory budget stops with a sentence', { skip }, async () => {
  g.OrvelPacs._web.budget = 20000;
  try {
    await assert.rejects(web.retrieve({ url: root(open) }, { studyUID: ct.studyUID, seriesUID: '' }),
      /^Error: This study has 9 images, about 0 MB: more than the 0 MB this computer can keep in memory\. Retrieve one series at a time\.$/);
  } finally {
    g.OrvelPacs._web.budget = 0;
  }
});
