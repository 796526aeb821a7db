'use strict';
// The DICOM client in the real program: the viewer page echoes, searches and
// retrieves a study from dcmtk's archive through the host's sockets, by C-GET
// and by C-MOVE with its own receiver listening through the bridge.
const test = require('node:test');
const assert = require('node:assert/strict');
const gen = require('../../tools/dicomgen');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');
const { freePort } = require('../web/pacs/tcp-transport');
const { has, startDcmqrscp, writeTemp } = require('../web/pacs/peers');

const skip = !has('dcmqrscp') && 'dcmtk is not installed';
let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

test('the viewer page echoes, finds, gets and moves a study through the host sockets', { skip, timeout: 120000 }, async () => {
  const receiverPort = await freePort();
  const pacs = await startDcmqrscp({ destinations: { ORVELAPP: receiverPort } });
  const study = gen.makeStudy({ seed: 'app-pacs', patientName: 'App^Test' });
  const files = writeTemp(gen.makeCtSeries({ study, slices: 20, rows: 128, cols: 128 }));
  try {
    pacs.store(files.paths);
    const server = { host: '127.0.0.1', port: pacs.port, aet: pacs.aet, myAet: 'ORVELAPP', myPort: receiverPort };
    const script = `
      const d = OrvelPacs.dimse, server = ${JSON.stringify(server)}, q = { studyUID: ${JSON.stringify(study.studyUID)}, seriesUID: '' };
      const sop = (f) => d.parseDataset(f.bytes.subarray(132), true).get(0x00020003).v.length;
      // How the bytes reached the page: read in its own process, or carried by the host as Base64.
      const chunks = new Set();
      const data = OrvelMacSock._data;
      OrvelMacSock._data = function (id, chunk) { chunks.add(typeof chunk === 'string' ? 'Base64' : 'ArrayBuffer'); return data.call(this, id, chunk); };
      const echo = await d.echo(OrvelMacSock, server);
      const rows = await d.find(OrvelMacSock, server, 'STUDY', { 0x00100010: 'App*' });
      let progress = 0;
      const got = await d.get(OrvelMacSock, server, q, (p) => { progress = p.received; });
      const moved = await d.move(OrvelMacSock, server, q);
      const refused = await OrvelMacSock.connect('127.0.0.1', ${await freePort()}).then(() => 'connected', (e) => e.message);
      return { echo, rows: rows.map((r) => [r.studyUID, r.patientName]), got: got.length, progress, complete: got.outcome.complete,
        moved: moved.length, movedComplete: moved.outcome.complete, sizes: got.map((f) => f.bytes.length), sop: sop(got[0]), refused,
        chunks: [...chunks] };`;
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
    try {
      assert.equal(value.echo, true);
      assert.deepEqual(value.rows, [[study.studyUID, 'App Test']]);
      assert.equal(value.got, 20);
      assert.equal(value.progress, 20);
      assert.equal(value.complete, true);
      assert.equal(value.moved, 20);
      assert.equal(value.movedComplete, true);
      assert.ok(value.sizes.every((n) => n > 128 * 128 * 2), 'whole images arrived');
      assert.match(value.refused, /^Connection refused by 127\.0\.0\.1:\d+$/);
      assert.deepEqual(value.chunks, ['ArrayBuffer'], 'the page\'s own process read the connections it opened and accepted');
    } finally {
      await host.stop();
    }
  } finally {
    pacs.stop();
    files.remove();
  }
});

test('a reload closes the page\'s connections and listeners', { timeout: 60000 }, async () => {
  const net = require('node:net');
  const peerClosed = new Promise((resolve) => {
    const server = net.createServer((s) => s.on('close', () => { server.close(); resolve(true); }));
    server.listen(0, '127.0.0.1', () => { peerClosed.port = server.address().port; });
  });
  while (!peerClosed.port) await new Promise((r) => setTimeout(r, 10));
  const listenPort = await freePort();
  const script = `
    await OrvelMacSock.connect('127.0.0.1', ${peerClosed.port});
    await OrvelMacSock.listen(${listenPort}, () => {});
    setTimeout(() => location.reload(), 300);
    return true;`;
  const dial = () => new Promise((resolve) => {
    const s = net.connect({ host: '127.0.0.1', port: listenPort }, () => { s.destroy(); resolve(true); });
    s.on('error', () => resolve(false));
  });
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.equal(value, true);
    assert.equal(await peerClosed, true, 'the connection ended with the page');
    let open = true;
    for (let i = 0; i < 50 && open; i++) {
      open = await dial();
      if (open) await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(open, false, 'the listener stopped with the page');
  } finally {
    await host.stop();
  }
});
