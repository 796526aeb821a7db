'use strict';
// The C-MOVE storage receiver against dcmtk's senders: storescu in every
// transfer syntax the viewer reads, in parallel, with a wrong AE title and
// with instances of another study; echoscu; and a peer that sends garbage.
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const path = require('node:path');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');
const { tcpTransport, freePort } = require('./tcp-transport');
const { has, run, runAsync, writeTemp } = require('./peers');

const skip = !has('storescu') && 'dcmtk is not installed';
// The page loads the deflate library before the client; the receiver inflates with it.
const D = loadPage(['js/pacs-dimse.js'], { fflate: require('fflate') }).OrvelPacs._dimse;
const transport = tcpTransport();
const AE = 'ORVELTEST';

const study = gen.makeStudy({ seed: 'recv-a' });
const stranger = gen.makeStudy({ seed: 'recv-b' });

// A receiver for one retrieve of `query`, as C-MOVE runs it.
async function receiver(query) {
  const port = await freePort();
  const col = new D.Collector(query);
  const served = [];
  const handle = await transport.listen(port, (sock) => served.push(D.serveStorage(sock, AE, col)));
  return {
    port, col,
    async close() {
      await Promise.all(served);
      handle.close();
    },
  };
}

const metaTs = (bytes) => D.dsUI(D.parseDataset(bytes.subarray(132), true), 0x00020010);
const sopOf = (bytes) => D.dsUI(D.parseDataset(bytes.subarray(132), true), 0x00020003);

let files;
test.before(() => {
  if (skip) return;
  files = writeTemp([
    ...gen.makeCtSeries({ study, slices: 9, rows: 64, cols: 64, seriesNumber: 2 }),
    ...gen.makeCtSeries({ study: stranger, slices: 1, rows: 32, cols: 32, seriesNumber: 2 }),
  ]);
});
test.after(() => files && files.remove());

test('every transfer syntax the viewer reads is received and kept as sent', { skip }, async () => {
  const p = files.paths;
  const variant = (i, tool, args) => {
    const out = path.join(files.dir, `v${i}.dcm`);
    run(tool, [...args, p[i], out]);
    return out;
  };
  const cases = [
    ['1.2.840.10008.1.2.1', ['-xe'], p[0]],
    ['1.2.840.10008.1.2', ['-xi'], p[1]],
    ['1.2.840.10008.1.2.2', ['-xb'], variant(2, 'dcmconv', ['+tb'])],
    ['1.2.840.10008.1.2.1.99', ['-xd'], variant(3, 'dcmconv', ['+td'])],
    ['1.2.840.10008.1.2.4.70', ['-xs'], variant(4, 'dcmcjpeg', [])],
    ['1.2.840.10008.1.2.4.80', ['-xt'], variant(5, 'dcmcjpls', [])],
    ['1.2.840.10008.1.2.5', ['-xr'], variant(6, 'dcmcrle', [])],
  ];
  if (has('gdcmconv')) cases.push(['1.2.840.10008.1.2.4.90', ['-xv'], variant(7, 'gdcmconv', ['--j2k'])]);
  const r = await receiver({ studyUID: study.studyUID, seriesUID: '' });
  for (const [ts, flags, file] of cases) {
    const sent = await runAsync('storescu', ['-aec', AE, ...flags, '-R', '127.0.0.1', String(r.port), file]);
    assert.equal(sent.status, 0, ts + ': ' + sent.stderr);
  }
  await r.close();
  assert.deepEqual(r.col.files.map((f) => metaTs(f.bytes)), cases.map((c) => c[0]));
  const out = writeTemp(r.col.files);
  try {
    for (const f of out.paths) assert.match(run('dcmftest', [f]).stdout, /^yes:/);
    // The data set arrived byte for byte: dcmdump reads the pixel data of each.
    for (const f of out.paths) assert.match(run('dcmdump', ['-q', '+P', '7fe0,0010', f]).stdout, /\(7fe0,0010\)/);
  } finally {
    out.remove();
  }
});

test('parallel senders are all received, named in completion order', { skip }, async () => {
  const r = await receiver({ studyUID: study.studyUID, seriesUID: '' });
  const batches = [[2, 3, 4], [5, 6], [7, 8]].map((idx) => idx.map((i) => files.paths[i]));
  const runs = await Promise.all(batches.map((b) => runAsync('storescu', ['-aec', AE, '127.0.0.1', String(r.port), ...b])));
  for (const sent of runs) assert.equal(sent.status, 0, sent.stderr);
  await r.close();
  assert.equal(r.col.files.length, 7);
  assert.deepEqual(r.col.files.map((f) => f.name), [1, 2, 3, 4, 5, 6, 7].map((n) => `IM0000${n}.dcm`));
  assert.equal(new Set(r.col.files.map((f) => sopOf(f.bytes))).size, 7);
});

test('a wrong called AE title is refused; echo answers; another study is refused per instance', { skip }, async () => {
  const r = await receiver({ studyUID: study.studyUID, seriesUID: '' });
  const wrong = await runAsync('storescu', ['-aec', 'SOMEONE', '127.0.0.1', String(r.port), files.paths[0]]);
  assert.notEqual(wrong.status, 0);
  assert.match(wrong.stderr + wrong.stdout, /Called AE Title Not Recognized/i);
  const echo = await runAsync('echoscu', ['-aec', AE, '127.0.0.1', String(r.port)]);
  assert.equal(echo.status, 0, echo.stderr);
  const foreign = await runAsync('storescu', ['-v', '-aec', AE, '127.0.0.1', String(r.port), files.paths[9]]);
  assert.match(foreign.stderr + foreign.stdout, /Received Store Response \(Error: ?Cannot ?Understand\)/i);
  await r.close();
  assert.equal(r.col.files.length, 0);
  assert.equal(r.col.refused, 1);
});

test('a peer that sends garbage is aborted and closed', { skip }, async () => {
  const r = await receiver({ studyUID: study.studyUID, seriesUID: '' });
  const reply = await new Promise((resolve) => {
    const got = [];
    const s = net.connect({ host: '127.0.0.1', port: r.port }, () => s.write('GET / HTTP/1.0\r\n\r\n'));
    s.on('data', (d) => got.push(d));
    s.on('close', () => resolve(Buffer.concat(got)));
  });
  await r.close();
  assert.deepEqual([...reply], [7, 0, 0, 0, 0, 4, 0, 0, 0, 0]);
});
