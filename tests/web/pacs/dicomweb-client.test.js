'use strict';
// The DICOMweb client's own rules against a scripted server: root discovery,
// status sentences, the 406 retry, multipart splitting, progress.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const calls = [];
let routes = {};
const g = loadPage(['js/pacs-web.js'], {
  fetch: async (url, init) => {
    const target = decodeURIComponent(String(url).replace(/^\/__proxy\?u=/, ''));
    const accept = init.headers['X-Orvel-Accept'];
    calls.push({ target, accept, auth: init.headers['X-Orvel-Auth'] });
    const route = Object.keys(routes).find((k) => target.startsWith(k));
    const answer = route ? routes[route](target, accept) : { status: 404, body: 'Not found' };
    const bytes = typeof answer.body === 'string' ? new TextEncoder().encode(answer.body) : answer.body || new Uint8Array(0);
    // A body in pieces of `answer.chunk` bytes streams as a server's would.
    const body = answer.chunk ? new ReadableStream({
      start(c) {
        for (let at = 0; at < bytes.length; at += answer.chunk) c.enqueue(bytes.slice(at, at + answer.chunk));
        c.close();
      },
    }) : bytes;
    return new Response(answer.status === 204 ? null : body,
      { status: answer.status || 200, headers: answer.type ? { 'content-type': answer.type } : {} });
  },
});
g.OrvelPacs._web.proxy = true;
const { web } = g.OrvelPacs;
const reset = (r) => { routes = r; calls.length = 0; };

const json = (list) => ({ type: 'application/dicom+json', body: JSON.stringify(list) });
const study = (uid, extra = {}) => ({ '0020000D': { vr: 'UI', Value: [uid] }, ...extra });
const enc = (text) => new TextEncoder().encode(text);
function multipart(boundary, parts, close = true) {
  const chunks = [];
  for (const p of parts) chunks.push(enc(`--${boundary}\r\nContent-Type: application/dicom\r\n\r\n`), p, enc('\r\n'));
  if (close) chunks.push(enc(`--${boundary}--\r\n`));
  return Buffer.concat(chunks);
}

test('a home page answering HTML is corrected to the first root that answers DICOM JSON', async () => {
  reset({
    'http://pacs:8042/studies': () => ({ type: 'text/html', body: '<html>home</html>' }),
    'http://pacs:8042/dicomweb/studies': () => json([study('1.2')]),
  });
  const server = { url: 'http://pacs:8042/' };
  const rows = await web.findStudies(server, { PatientID: 'P1' });
  assert.deepEqual(rows.map((r) => r.studyUID), ['1.2']);
  assert.equal(server.url, 'http://pacs:8042/dicomweb');
  assert.equal(server.fixed, true);
  assert.deepEqual(calls.map((c) => c.target.split('?')[0]),
    ['http://pacs:8042/studies', 'http://pacs:8042/dicom-web/studies', 'http://pacs:8042/dicomweb/studies']);
  assert.match(calls[0].target, /\?PatientID=P1&limit=201&includefield=00081030&includefield=00080061/);
  assert.equal(rows.cut, false);
  // The row past the limit says the list was cut, and is not shown.
  reset({ 'http://pacs:8042/dicomweb/studies': () => json([study('1.2'), study('1.3')]) });
  const cut = await web.findStudies(server, {}, 1);
  assert.deepEqual([cut.length, cut.cut], [1, true]);
});

test('an address that names its root is not retried elsewhere, and keeps the status with the hint', async () => {
  reset({});
  await assert.rejects(web.test({ url: 'http://pacs/dicom-web' }), (e) =>
    e.status === 404 && e.message.startsWith('The PACS answered 404 for /studies. Check that this is the PACS'));
  assert.equal(calls.length, 1);
});

test('a refused login and an unreachable server end the search at once', async () => {
  reset({ 'http://pacs/': () => ({ status: 401, body: 'no' }) });
  await assert.rejects(web.test({ url: 'http://pacs', token: 't' }), { status: 401 });
  assert.equal(calls.length, 1);
  assert.equal(calls[0].auth, 'Bearer t');
  reset({ 'http://pacs/': () => ({ status: 502, body: 'Connection refused' }) });
  await assert.rejects(web.test({ url: 'http://pacs' }),
    { message: 'Could not reach http://pacs/studies?limit=1 (Connection refused).' });
  assert.equal(calls.length, 1);
});

test('rows read names, several values and empty attributes; 204 is no rows; series sort by number', async () => {
  reset({
    'http://pacs/dicom-web/studies?': () => json([study('1', {
      '00100010': { vr: 'PN', Value: [{ Alphabetic: 'Doe^^Jane' }] }, '00080061': { vr: 'CS', Value: ['CT', 'PT'] },
      '00081030': { vr: 'LO' }, '00201208': { vr: 'IS', Value: [12] },
    })]),
    'http://pacs/dicom-web/studies/1/series': () => json([
      { '00200011': { vr: 'IS', Value: [3] }, '0020000E': { vr: 'UI', Value: ['s3'] } },
      { '0020000E': { vr: 'UI', Value: ['sx'] } },
      { '00200011': { vr: 'IS', Value: [1] }, '0020000E': { vr: 'UI', Value: ['s1'] } },
    ]),
    'http://pacs/dicom-web/studies/2/': () => ({ status: 204 }),
  });
  const [row] = await web.findStudies({ url: 'http://pacs/dicom-web' });
  assert.deepEqual([row.patientName, row.modalities, row.studyDescription, row.nImages], ['Doe Jane', 'CT, PT', '', '12']);
  assert.deepEqual((await web.findSeries({ url: 'http://pacs/dicom-web' }, '1')).map((s) => s.seriesUID), ['sx', 's1', 's3']);
  assert.deepEqual(await web.findSeries({ url: 'http://pacs/dicom-web' }, '2'), []);
});

test('Basic logins: UTF-8 in Base64, and over plain http only when the record allows it', async () => {
  reset({ 'http': () => json([]) });
  await assert.rejects(web.test({ url: 'http://pacs/dicom-web', user: 'zoë', pass: 'pw' }), /plain http/);
  assert.equal(calls.length, 0);
  await web.test({ url: 'http://pacs/dicom-web', user: 'zoë', pass: 'pw', plainLogin: '1' });
  await web.test({ url: 'https://pacs/dicom-web', user: 'zoë' });
  assert.deepEqual(calls.map((c) => c.auth), ['Basic ' + Buffer.from('zoë:pw').toString('base64'), 'Basic ' + Buffer.from('zoë:').toString('base64')]);
});

test('multipart bodies split on their boundary, without the CR LF before each delimiter', () => {
  const parts = [enc('a'.repeat(200)), enc('b\r\n'), enc('c')];
  const body = multipart('xyz', parts);
  const got = web.parseMultipart(body, 'multipart/related; type="application/dicom"; boundary="xyz"');
  assert.deepEqual(got.map((p) => Buffer.from(p).toString()), ['a'.repeat(200), 'b\r\n', 'c']);
  assert.equal(web.parseMultipart(body, 'multipart/related; boundary=xyz; type=x').length, 3);
  assert.equal(web.parseMultipart(new Uint8Array(132), 'application/dicom').length, 0);
  assert.equal(web.parseMultipart(new Uint8Array(133), 'application/dicom').length, 1);
});

test('retrieve asks again without transfer-syntax=* on 406, fetches a study without series whole, and reports progress', async () => {
  const file = new Uint8Array(300).fill(7);
  reset({
    'http://pacs/dicom-web/studies/9/series?': () => json([]),
    'http://pacs/dicom-web/studies/9': (t, accept) => (/transfer-syntax/.test(accept)
      ? { status: 406, body: '' } : { type: 'multipart/related; boundary=b', body: multipart('b', [file, file]) }),
  });
  const reports = [];
  const files = await web.retrieve({ url: 'http://pacs/dicom-web' }, { studyUID: '9', seriesUID: '' }, (p) => reports.push(p));
  assert.deepEqual(files.map((f) => [f.name, f.bytes.length]), [['IM00001.dcm', 300], ['IM00002.dcm', 300]]);
  assert.deepEqual(calls.slice(1).map((c) => c.accept), [
    'multipart/related; type="application/dicom"; transfer-syntax=*', 'multipart/related; type="application/dicom"']);
  assert.ok(reports.some((p) => p.bytes > 0 && p.nSeries === 0));
  assert.deepEqual(reports.at(-1), { received: 2, series: 1, nSeries: 0 });
});

test('a study whose announced images will not fit stops after the first ones, before the rest is fetched', async () => {
  const file = new Uint8Array(1000).fill(7);
  const series = (uid, n) => ({ '0020000E': { vr: 'UI', Value: [uid] }, '00201209': { vr: 'IS', Value: [n] } });
  const g2 = g.OrvelPacs._web;
  g2.budget = 12000;
  try {
    // Chunks of one and two bytes cut every delimiter ("--b") between chunks.
    for (const chunk of [700, 1, 2]) {
      reset({
        'http://pacs/dicom-web/studies/9/series?': () => json([series('9.1', 20)]),
        'http://pacs/dicom-web/studies/9/series/9.1': () => ({ type: 'multipart/related; boundary=b', body: multipart('b', Array(20).fill(file)), chunk }),
      });
      const seen = [];
      await assert.rejects(web.retrieve({ url: 'http://pacs/dicom-web' }, { studyUID: '9', seriesUID: '' }, (p) => seen.push(p.bytes || 0)),
        { message: /^This study has 20 images, about 0 MB: more than the 0 MB this computer can keep in memory\. Retrieve one series at a time\.$/ });
      assert.ok(Math.max(...seen) < 3000, `stopped within the first images, at ${Math.max(...seen)} bytes (chunks of ${chunk})`);
    }
    // Counted by the search answer when the series give no count; one that fits is fetched whole.
    reset({
      'http://pacs/dicom-web/studies/9/series?': () => json([]),
      'http://pacs/dicom-web/studies/9': () => ({ type: 'multipart/related; boundary=b', body: multipart('b', Array(10).fill(file)), chunk: 700 }),
    });
    await assert.rejects(web.retrieve({ url: 'http://pacs/dicom-web' }, { studyUID: '9', seriesUID: '' }, null, { expected: 20 }),
      { message: /^This study has 20 images/ });
    assert.equal((await web.retrieve({ url: 'http://pacs/dicom-web' }, { studyUID: '9', seriesUID: '' }, null, { expected: 10 })).length, 10);
  } finally {
    g2.budget = 0;
  }
});
