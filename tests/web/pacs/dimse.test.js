'use strict';
// The DICOM client's codec, upper layer and services against in-memory peers:
// the wire layouts, and the cases a real PACS does not produce on demand.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { socketPair, fakeTransport } = require('./fake-peer');

const P = loadPage(['js/pacs-dimse.js']).OrvelPacs;
const D = P._dimse;
const { dimse } = P;
const tick = () => new Promise((r) => setImmediate(r));
const latin1 = (bytes) => Buffer.from(bytes).toString('latin1');

// ---- codec ------------------------------------------------------------------

test('values are padded to even length by their VR', () => {
  const cases = [
    ['UI', '1.2.3', [0x31, 0x2e, 0x32, 0x2e, 0x33, 0]],
    ['UI', '1.2', [0x31, 0x2e, 0x32, 0]],
    ['PN', 'Abc', [0x41, 0x62, 0x63, 0x20]],
    ['LO', 'Müller', [...Buffer.from('Müller', 'utf8'), 0x20]],
    ['CS', 'é', [0xe9, 0x20]],
    ['US', 0x0101, [1, 1]],
    ['UL', 70000, [0x70, 0x11, 1, 0]],
  ];
  for (const [vr, value, bytes] of cases) assert.deepEqual([...D.encodeValue(vr, value)], bytes, vr + ' ' + value);
});

test('a command set starts with its group length and is sorted by tag', () => {
  const bytes = D.encodeCommand([[0x00000800, 0x0101], [0x00000002, '1.2'], [0x00000000, 99], [0x00000100, 0x30]]);
  const ds = D.parseDataset(bytes, false);
  assert.deepEqual([...ds.keys()], [0x00000000, 0x00000002, 0x00000100, 0x00000800]);
  assert.equal(new DataView(ds.get(0).v.buffer, ds.get(0).v.byteOffset).getUint32(0, true), bytes.length - 12);
  assert.equal(D.dsUI(ds, 0x00000002), '1.2');
  assert.equal(D.dsUS(ds, 0x00000800), 0x0101);
});

test('parsing skips sequences, cuts overlong values and decodes Latin-1 names', () => {
  // (0008,1115) SQ of undefined length with one undefined-length item holding
  // a nested sequence, then (0010,0010).
  const seq = Buffer.concat([
    Buffer.from([0x08, 0x00, 0x15, 0x11, 0x53, 0x51, 0, 0, 0xff, 0xff, 0xff, 0xff]),
    Buffer.from([0xfe, 0xff, 0x00, 0xe0, 0xff, 0xff, 0xff, 0xff]),
    Buffer.from([0x08, 0x00, 0x40, 0x11, 0x53, 0x51, 0, 0, 0xff, 0xff, 0xff, 0xff]),
    Buffer.from([0xfe, 0xff, 0xdd, 0xe0, 0, 0, 0, 0]),
    Buffer.from([0xfe, 0xff, 0x0d, 0xe0, 0, 0, 0, 0]),
    Buffer.from([0xfe, 0xff, 0xdd, 0xe0, 0, 0, 0, 0]),
  ]);
  const name = Buffer.from([0x10, 0x00, 0x10, 0x00, 0x50, 0x4e, 6, 0, 0x4d, 0xfc, 0x6c, 0x6c, 0x65, 0x72]); // Müller in ISO 8859-1
  const overlong = Buffer.from([0x10, 0x00, 0x20, 0x00, 0x4c, 0x4f, 20, 0, 0x41, 0x42]);
  const ds = D.parseDataset(new Uint8Array(Buffer.concat([seq, name, overlong])), true);
  assert.deepEqual([...ds.keys()], [0x00100010, 0x00100020]);
  assert.equal(D.dsStr(ds, 0x00100010), 'Müller');
  assert.equal(D.dsStr(ds, 0x00100020), 'AB');
  const utf8 = D.parseDataset(D.encodeDataset([[0x00100010, 'Müller^Zoë']], true), true);
  assert.equal(D.dsStr(utf8, 0x00100010), 'Müller^Zoë');
  assert.equal(D.parseDataset(new Uint8Array([1, 2, 3]), true).size, 0);
});

test('with the viewer\'s decoder on the page, text is read in the set the answer names', () => {
  const viewer = loadPage(['js/core.js', 'js/pacs-dimse.js']).OrvelPacs._dimse;
  const answer = (charset, bytes) => new Map([[0x00080005, { v: new Uint8Array(Buffer.from(charset)) }], [0x00100010, { v: new Uint8Array(bytes) }]]);
  const cases = [
    ['ISO_IR 144', [0xBB, 0xEE, 0xDA, 0x5E, 0xB8], 'Люк^И'], ['ISO_IR 126', [0xC6, 0xF9, 0xDE, 0x20], 'Ζωή'],
    ['ISO_IR 100', [0x4D, 0xFC, 0x6C, 0x6C, 0x65, 0x72], 'Müller'], ['ISO_IR 192', [...Buffer.from('Zoë')], 'Zoë'],
  ];
  for (const [charset, bytes, want] of cases) {
    assert.equal(viewer.dsStr(answer(charset, bytes), 0x00100010), want, charset);
  }
  assert.equal(D.dsStr(answer('ISO_IR 144', [0x41, 0x42]), 0x00100010), 'AB', 'without the viewer: as before');
});

test('the Part 10 file has the preamble, the magic and a right group length', () => {
  const data = new Uint8Array(10).fill(7);
  const file = dimse.part10('1.2.840.10008.5.1.4.1.1.2', '1.2.3.4', D.UID.EXPLICIT, data);
  assert.ok(file.subarray(0, 128).every((b) => b === 0));
  assert.equal(latin1(file.subarray(128, 132)), 'DICM');
  const meta = dimse.parseDataset(file.subarray(132), true);
  const groupLength = new DataView(meta.get(0x00020000).v.buffer, meta.get(0x00020000).v.byteOffset).getUint32(0, true);
  assert.equal(groupLength, file.length - 144 - 10);
  assert.equal(D.dsUI(meta, 0x00020010), D.UID.EXPLICIT);
  assert.equal(D.dsStr(meta, 0x00020013), 'ORVEL_DICOM_1');
  assert.deepEqual([...file.subarray(-10)], [...data]);
});

// ---- upper layer ------------------------------------------------------------------

test('PDUs come out whole and in order however the stream is cut', async () => {
  const [a, b] = socketPair();
  const assoc = new D.Association(a);
  const pdus = [D.releaseRQ(), D.abortPdu(), D.pData(1, 3, new Uint8Array(300).fill(9))];
  const all = Buffer.concat(pdus);
  await b.send(all.subarray(0, 3));
  await b.send(all.subarray(3, 11));
  await b.send(all.subarray(11));
  await tick();
  for (const p of pdus) {
    const got = await assoc.nextPdu(100);
    assert.equal(got.type, p[0]);
    assert.deepEqual([...got.body], [...p.subarray(6)]);
  }
});

test('outgoing fragments follow the peer\'s maximum length, however small', async () => {
  const cases = [[0, 262138], [16384, 16378], [512, 506], [100, 94]];
  for (const [peerMax, size] of cases) {
    const [a] = socketPair();
    const assoc = new D.Association(a);
    assoc.peerMax = peerMax;
    await assoc.sendMessage(1, [[0x00000100, 1], [0x00000800, 0]], new Uint8Array(600000));
    const data = a.sent.slice(1);
    assert.equal(data[0].length - 12, size, 'peer maximum ' + peerMax);
    assert.ok(a.sent.every((pdu) => pdu.length - 6 <= (peerMax || 262144)));
    assert.equal(data.at(-1)[11], 2, 'the last data fragment is marked last');
    assert.equal(data.reduce((n, pdu) => n + pdu.length - 12, 0), 600000);
  }
});

test('a message without a data set completes at its command; one with a data set waits for it', async () => {
  const [a, b] = socketPair();
  const assoc = new D.Association(a);
  const peer = new D.Association(b);
  await peer.sendMessage(3, [[0x00000100, 0x8030], [0x00000800, 0x0101], [0x00000900, 0]]);
  await peer.sendMessage(5, [[0x00000100, 0x0001], [0x00000800, 0]], new Uint8Array([1, 2, 3, 4]));
  await tick();
  const first = await assoc.nextMessage(100);
  assert.equal(first.pcid, 3);
  assert.equal(first.data, null);
  const second = await assoc.nextMessage(100);
  assert.equal(second.pcid, 5);
  assert.deepEqual([...second.data], [1, 2, 3, 4]);
});

// P-DATA-TF PDUs of several PDVs each: `pdvs` lists [control, fragment].
function pDataOf(pcid, pdvs) {
  const items = pdvs.map(([control, fragment]) => {
    const item = new Uint8Array(6 + fragment.length);
    new DataView(item.buffer).setUint32(0, fragment.length + 2);
    item[4] = pcid;
    item[5] = control;
    item.set(fragment, 6);
    return item;
  });
  const body = Buffer.concat(items);
  const head = new Uint8Array(6);
  head[0] = D.PDU.P_DATA;
  new DataView(head.buffer).setUint32(2, body.length);
  return Buffer.concat([head, body]);
}

test('a data set over many PDVs and PDUs, cut anywhere, arrives byte-exact', async () => {
  const data = Uint8Array.from({ length: 70001 }, (_, i) => (i * 31 + (i >> 8)) & 0xFF);
  const command = D.encodeCommand([[0x00000002, '1.2.840.10008.5.1.4.1.1.2'], [0x00000100, 0x0001], [0x00000800, 0], [0x00001000, '1.2.3.4.5']]);
  // The command, then the data in fragments of odd sizes, three PDVs to a PDU.
  const pdvs = [[3, command]];
  for (let at = 0, n = 1; at < data.length; n = (n * 7 + 3) % 9001 + 1) {
    const end = Math.min(at + n, data.length);
    pdvs.push([end === data.length ? 2 : 0, data.subarray(at, end)]);
    at = end;
  }
  const pdus = [];
  for (let i = 0; i < pdvs.length; i += 3) pdus.push(pDataOf(1, pdvs.slice(i, i + 3)));
  const stream = Buffer.concat(pdus);
  for (const cut of [1, 5, 6, 7, 4093, 65536, stream.length]) {
    const [a, b] = socketPair();
    const assoc = new D.Association(a);
    for (let at = 0; at < stream.length; at += cut) await b.send(stream.subarray(at, at + cut));
    await tick();
    const msg = await assoc.nextMessage(100);
    assert.equal(D.dsUI(msg.cmd, 0x00001000), '1.2.3.4.5', 'chunks of ' + cut);
    assert.ok(Buffer.from(msg.data).equals(Buffer.from(data)), 'chunks of ' + cut);
  }
});

test('a release request from the peer is answered and ends the wait; an abort fails it', async () => {
  const [a, b] = socketPair();
  const assoc = new D.Association(a);
  await b.send(D.releaseRQ());
  assert.deepEqual(await assoc.nextMessage(1000), { release: true });
  assert.deepEqual([...a.sent[0]], [...D.releaseRP()]);

  const [c, d] = socketPair();
  const other = new D.Association(c);
  await d.send(D.abortPdu());
  await assert.rejects(other.nextMessage(1000), { message: 'The PACS aborted the connection.' });
});

test('a PDU larger than agreed aborts the association instead of being buffered', async () => {
  const [a, b] = socketPair();
  const assoc = new D.Association(a);
  assoc.negotiated = true;
  const head = new Uint8Array([4, 0, 0, 0x10, 0, 0]); // announces 1 MiB
  await b.send(head);
  await tick();
  await assert.rejects(assoc.nextPdu(1000), /larger than the agreed maximum/);
  assert.deepEqual([...a.sent[0]], [...D.abortPdu()]);
  assert.equal(assoc.closed, true);
});

// A PACS on the other end of an in-memory socket: accepts the contexts
// `accept(ctx)` allows and hands each message to `onMessage`.
function scriptedPacs({ onMessage, accept = () => true, answer }) {
  return fakeTransport(async (sock) => {
    const pacs = new D.Association(sock);
    const rq = await pacs.nextPdu(1000);
    const request = D.parseAssociate(rq.body);
    if (answer) return answer(pacs, request);
    const decisions = request.contexts.map((c) => (accept(c) ? { id: c.id, result: 0, ts: c.ts[0] } : { id: c.id, result: 4, ts: c.ts[0] }));
    for (const d of decisions) if (d.result === 0) pacs.ts.set(d.id, d.ts);
    await pacs.send(D.associateAC(request, decisions));
    try {
      while (true) {
        const msg = await pacs.nextMessage(5000);
        if (msg.release) return;
        await onMessage(msg, pacs, request);
      }
    } catch (e) {
      // the client went away
    }
  });
}

const SERVER = { host: 'pacs', port: 104, aet: 'PACS', myAet: '', myPort: '' };
const status = (msg, value, extra = []) => [[0x00000120, D.dsUS(msg.cmd, 0x00000110)], [0x00000800, 0x0101], [0x00000900, value], ...extra];
const withData = (cmd) => cmd.map((e) => (e[0] === 0x00000800 ? [0x00000800, 0] : e));

test('association refusals and silence give their sentences', async () => {
  const refusing = scriptedPacs({ answer: (pacs) => pacs.send(D.associateRJ(7)) });
  await assert.rejects(dimse.echo(refusing, SERVER), {
    message: 'The PACS refused the connection: called AE title not recognised. Check the AE titles (the PACS must know "ORVELVIEWER").',
  });
  const saved = D.TIMEOUT.associate;
  D.TIMEOUT.associate = 50;
  try {
    const silent = scriptedPacs({ answer: () => {} });
    await assert.rejects(dimse.echo(silent, SERVER), { message: 'The PACS did not answer in time.' });
    await tick();
    assert.ok(silent.opened[0].sent.length === 1, 'only the request went out');
  } finally {
    D.TIMEOUT.associate = saved;
  }
  const odd = scriptedPacs({ onMessage: (msg, pacs) => pacs.sendMessage(msg.pcid, [[0x00000100, 0x8030], ...status(msg, 0x0110)]) });
  await assert.rejects(dimse.echo(odd, SERVER), { message: 'C-ECHO answered with status 0x110' });
});

function studyAnswer(uid, extra = []) {
  return D.encodeDataset([[0x0020000D, uid], [0x00100010, 'Doe^^John'], [0x00080061, 'CT\\\\PT'], ...extra], true);
}

test('a PACS that answers once per image yields one row per study with the answers counted', async () => {
  const pacs = scriptedPacs({
    onMessage: async (msg, p) => {
      for (const uid of ['1.1', '1.1', '1.2', '1.1']) await p.sendMessage(1, withData([[0x00000100, 0x8020], ...status(msg, 0xFF00)]), studyAnswer(uid));
      await p.sendMessage(1, [[0x00000100, 0x8020], ...status(msg, 0)]);
    },
  });
  const rows = await dimse.find(pacs, SERVER, 'STUDY', { 0x00100010: 'Doe*', 0x00080020: '' });
  assert.deepEqual(rows.map((r) => [r.studyUID, r.nImages, r.patientName, r.modalities]), [['1.1', '3', 'Doe John', 'CT, PT'], ['1.2', '', 'Doe John', 'CT, PT']]);
});

test('the search limit counts merged rows and the cancel goes out once', async () => {
  const seen = [];
  const pacs = scriptedPacs({
    onMessage: async (msg, p) => {
      seen.push(D.dsUS(msg.cmd, 0x00000100));
      if (D.dsUS(msg.cmd, 0x00000100) !== 0x0020) return;
      const identifier = D.parseDataset(msg.data, true);
      assert.equal(D.dsStr(identifier, 0x00080005), 'ISO_IR 192');
      assert.equal(D.dsStr(identifier, 0x00100010), 'Zoë*');
      for (let i = 0; i < 12; i++) {
        // every study twice, as per-image answers
        await p.sendMessage(1, withData([[0x00000100, 0x8020], ...status(msg, 0xFF00)]), studyAnswer('2.' + (i >> 1)));
      }
      await p.sendMessage(1, [[0x00000100, 0x8020], ...status(msg, 0xFE00)]);
    },
  });
  const rows = await dimse.find(pacs, SERVER, 'STUDY', { 0x00100010: 'Zoë*' }, 5);
  assert.equal(rows.length, 5);
  assert.equal(rows.cut, true, 'the list says it was cut');
  await tick();
  assert.deepEqual(seen.filter((c) => c === 0x0FFF), [0x0FFF]);
  // Exactly as many studies as the limit: nothing was cut, nothing cancelled.
  seen.length = 0;
  const all = await dimse.find(pacs, SERVER, 'STUDY', { 0x00100010: 'Zoë*' }, 6);
  assert.deepEqual([all.length, all.cut], [6, false]);
  await tick();
  assert.deepEqual(seen.filter((c) => c === 0x0FFF), []);
});

// A C-GET PACS that sends `files` (data sets of study `study`) then a final status.
function getPacs({ datasets, final = 0, counts = [], pending = false }) {
  return scriptedPacs({
    onMessage: async (msg, p, request) => {
      if (D.dsUS(msg.cmd, 0x00000100) !== 0x0010) return;
      const ctx = request.contexts.find((c) => c.as === '1.2.840.10008.5.1.4.1.1.2');
      getPacs.answers = [];
      for (const [i, ds] of datasets.entries()) {
        await p.sendMessage(ctx.id, [[0x00000002, ctx.as], [0x00000100, 0x0001], [0x00000110, 100 + i], [0x00000800, 0],
          [0x00001000, '1.9.' + i]], ds);
        const rsp = await p.nextMessage(1000);
        p.storeAnswers = (p.storeAnswers || []).concat(D.dsUS(rsp.cmd, 0x00000900));
        getPacs.answers = p.storeAnswers;
        // With `pending`, the counts go out after each image, as a PACS reports its progress.
        if (pending) await p.sendMessage(1, [[0x00000100, 0x8010], ...status(msg, 0xFF00, counts)]);
      }
      await p.sendMessage(1, [[0x00000100, 0x8010], ...status(msg, final, counts)]);
    },
  });
}

const instance = (study, series = '1.2.2') => D.encodeDataset([[0x0020000D, study], [0x0020000E, series], [0x00080018, '1.9']], false);
const Q = { studyUID: '1.2.1', seriesUID: '' };

test('C-GET keeps only the study asked for and reports a short retrieve with counts', async () => {
  const files = await dimse.get(getPacs({ datasets: [instance('1.2.1'), instance('6.6.6'), instance('1.2.1')], final: 0xB000,
    counts: [[0x00001021, 2], [0x00001022, 1], [0x00001023, 0]] }), SERVER, Q);
  assert.deepEqual(getPacs.answers, [0, 0xC000, 0]);
  assert.deepEqual(files.map((f) => f.name), ['IM00001.dcm', 'IM00002.dcm']);
  assert.equal(files.outcome.complete, false);
  assert.equal(files.outcome.received, 2);
  assert.match(files.outcome.message, /^Only 2 images arrived \(1 failed on the PACS; 1 refused as not part of the study/);

  const whole = await dimse.get(getPacs({ datasets: [instance('1.2.1')], counts: [[0x00001021, 1]] }), SERVER, Q);
  assert.deepEqual(whole.outcome, { complete: true, received: 1, expected: 1, failed: 0, warning: 0, status: 0, message: '' });
});

test('C-GET failures: nothing sent, no GET context, memory budget exceeded', async () => {
  await assert.rejects(dimse.get(getPacs({ datasets: [], final: 0xA702 }), SERVER, Q),
    { message: 'The PACS could not send the images (C-GET status 0xa702).' });
  await assert.rejects(dimse.get(getPacs({ datasets: [], final: 0 }), SERVER, Q),
    { message: 'The PACS found no images to send for this study.' });
  const noGet = scriptedPacs({ accept: (c) => c.id !== 1, onMessage: () => {} });
  await assert.rejects(dimse.get(noGet, SERVER, Q), { message: 'The PACS does not offer C-GET. Use C-MOVE for this PACS.' });
  const big = instance('1.2.1');
  await assert.rejects(dimse.get(getPacs({ datasets: [big, big, big] }), SERVER, Q, null, { budget: big.length * 2 }),
    { message: 'The images are too large to keep in memory (more than 0 MB after 2 images). Retrieve one series at a time.' });
  // The third image passed the budget as it arrived: its association was aborted, unanswered.
  assert.deepEqual(getPacs.answers, [0, 0]);
});

test('C-MOVE that reports images but delivers none says so', async () => {
  const pacs = scriptedPacs({
    onMessage: (msg, p) => p.sendMessage(1, [[0x00000100, 0x8021], ...status(msg, 0, [[0x00001021, 3]])]),
  });
  pacs.listen = async () => ({ close() {} });
  await assert.rejects(dimse.move(pacs, { ...SERVER, myPort: 4006 }, Q),
    { message: 'The PACS reported 3 images but none arrived (C-MOVE). Check that the PACS sends to "ORVELVIEWER" at this computer\'s IP address, port 4006.' });
});

// A peer calling the receiver during a C-MOVE with an image whose data never
// ends: the receiver counts its fragments as they arrive and, at the budget,
// aborts that association and ends the retrieve with the budget sentence.
test('an endless image sent to the receiver is cut at the budget, its association aborted', async () => {
  const BUDGET = 1000000;
  const CHUNK = new Uint8Array(16384).fill(0x55);
  let accept = null;
  let flood = null;
  const pacs = scriptedPacs({
    onMessage: (msg) => {
      if (D.dsUS(msg.cmd, 0x00000100) !== 0x0021) return;
      flood = (async () => {
        const [receiving, sending] = socketPair();
        accept(receiving);
        const peer = await D.associate({ connect: async () => sending }, { host: 'viewer', port: 4006, aet: 'ORVELVIEWER', myAet: 'PACS' },
          [{ id: 1, as: '1.2.840.10008.5.1.4.1.1.2', ts: [D.UID.EXPLICIT] }]);
        await peer.send(D.pData(1, 3, D.encodeCommand([[0x00000002, '1.2.840.10008.5.1.4.1.1.2'], [0x00000100, 0x0001],
          [0x00000110, 9], [0x00000800, 0], [0x00001000, '1.9.9']])));
        let sent = 0;
        try {
          // Never the last fragment; a sender that is not stopped gives up at 64 times the budget.
          while (sent < 64 * BUDGET) {
            await peer.send(D.pData(1, 0, CHUNK));
            sent += CHUNK.length;
            await new Promise((r) => setImmediate(r));
          }
        } catch (e) {
          // the receiver ended the connection
        }
        return { sent, receiverSent: receiving.sent };
      })();
    },
  });
  pacs.listen = async (port, onAccept) => {
    accept = onAccept;
    return { close() {} };
  };
  await assert.rejects(dimse.move(pacs, { ...SERVER, myPort: 4006 }, Q, null, { budget: BUDGET }),
    { message: 'The images are too large to keep in memory (more than 1 MB after 0 images). Retrieve one series at a time.' });
  const { sent, receiverSent } = await flood;
  assert.ok(sent > BUDGET && sent < BUDGET + 8 * CHUNK.length, `the stream was cut at ${sent} bytes`);
  assert.equal(receiverSent.at(-1)[0], 0x07, 'the receiver aborted the association (A-ABORT)');
  const commands = pacs.opened[0].sent.filter((pdu) => pdu[0] === 0x04 && pdu[11] & 1)
    .map((pdu) => D.dsUS(D.parseDataset(pdu.subarray(12), false), 0x00000100));
  assert.deepEqual(commands, [0x0021, 0x0FFF], 'the retrieve was cancelled on the PACS');
  assert.equal(pacs.opened[0].sent.at(-1)[0], 0x07, 'and its association ended');
});

test('a query answer that never ends is cut at the room a data set has, its association aborted', async () => {
  const saved = D.ROOM.answer;
  D.ROOM.answer = 100000;
  try {
    let sent = 0;
    const pacs = scriptedPacs({
      onMessage: async (msg, p) => {
        await p.send(D.pData(1, 3, D.encodeCommand([[0x00000100, 0x8020], ...withData(status(msg, 0xFF00))])));
        try {
          while (sent < 64 * D.ROOM.answer) {
            await p.send(D.pData(1, 0, new Uint8Array(4096)));
            sent += 4096;
            await new Promise((r) => setImmediate(r));
          }
        } catch (e) {
          // the client ended the connection
        }
      },
    });
    await assert.rejects(dimse.find(pacs, SERVER, 'STUDY', {}, 5),
      { message: 'The PACS sent a data set larger than there is room for, so the connection was ended.' });
    await tick();
    assert.ok(sent > D.ROOM.answer && sent < D.ROOM.answer + 16 * 4096, `cut at ${sent} bytes`);
    assert.equal(pacs.opened[0].sent.at(-1)[0], 0x07, 'the association was aborted');
  } finally {
    D.ROOM.answer = saved;
  }
});

test('a PACS that releases in the middle of a C-GET leaves a short retrieve, not a success', async () => {
  const pacs = scriptedPacs({
    onMessage: async (msg, p, request) => {
      if (D.dsUS(msg.cmd, 0x00000100) !== 0x0010) return;
      const ctx = request.contexts.find((c) => c.as === '1.2.840.10008.5.1.4.1.1.2');
      await p.sendMessage(ctx.id, [[0x00000002, ctx.as], [0x00000100, 0x0001], [0x00000110, 7], [0x00000800, 0], [0x00001000, '1.9']], instance('1.2.1'));
      await p.nextMessage(1000);
      await p.send(D.releaseRQ());
    },
  });
  const files = await dimse.get(pacs, SERVER, Q);
  assert.equal(files.length, 1);
  assert.equal(files.outcome.complete, false);
  assert.equal(files.outcome.message, 'Only 1 image arrived (the PACS ended the retrieve without a final answer).');
});

test('a PACS that drops the connection mid C-GET: its own sentence, and a clean card sentence with the count', async () => {
  const pacs = scriptedPacs({
    onMessage: async (msg, p, request) => {
      if (D.dsUS(msg.cmd, 0x00000100) !== 0x0010) return;
      const ctx = request.contexts.find((c) => c.as === '1.2.840.10008.5.1.4.1.1.2');
      await p.sendMessage(1, [[0x00000100, 0x8010], ...status(msg, 0xFF00, [[0x00001020, 3], [0x00001021, 0]])]);
      // Gone before our answer: the host refuses the write before it reports the end.
      pacs.opened[0].send = async () => { throw new Error('The connection is closed.'); };
      await p.sendMessage(ctx.id, [[0x00000002, ctx.as], [0x00000100, 0x0001], [0x00000110, 7], [0x00000800, 0], [0x00001000, '1.9']], instance('1.2.1'));
    },
  });
  const files = await dimse.get(pacs, SERVER, Q);
  assert.equal(files.length, 1);
  assert.equal(files.outcome.message, 'Only 1 of 3 images arrived (the PACS closed the connection).');
});

test('names leave out empty trailing component groups; filled ones stay', async () => {
  const names = ['Yamada^Tarou=^=^', 'Yamada^Tarou==', 'Yamada^Tarou=山田^太郎=', 'Doe^^John'];
  const pacs = scriptedPacs({
    onMessage: async (msg, p) => {
      for (const [i, name] of names.entries()) {
        await p.sendMessage(1, withData([[0x00000100, 0x8020], ...status(msg, 0xFF00)]),
          D.encodeDataset([[0x0020000D, '3.' + i], [0x00100010, name], [0x00080090, name]], true));
      }
      await p.sendMessage(1, [[0x00000100, 0x8020], ...status(msg, 0)]);
    },
  });
  const rows = await dimse.find(pacs, SERVER, 'STUDY', {});
  const want = ['Yamada Tarou', 'Yamada Tarou', 'Yamada Tarou=山田 太郎', 'Doe John'];
  assert.deepEqual(rows.map((r) => r.patientName), want);
  assert.deepEqual(rows.map((r) => r.referring), want);
});

test('C-GET offers each compressed syntax in a context of its own, and an image kept compressed arrives as it is', async () => {
  const J2K = '1.2.840.10008.1.2.4.90';
  const CT = '1.2.840.10008.5.1.4.1.1.2';
  let request;
  // A PACS that cannot transcode: it sends on the context whose one syntax is the image's own.
  const pacs = scriptedPacs({
    onMessage: async (msg, p, rq) => {
      request = rq;
      if (D.dsUS(msg.cmd, 0x00000100) !== 0x0010) return;
      const ctx = rq.contexts.find((c) => c.as === CT && c.ts.length === 1 && c.ts[0] === J2K);
      await p.sendMessage(ctx.id, [[0x00000002, CT], [0x00000100, 0x0001], [0x00000110, 7], [0x00000800, 0], [0x00001000, '1.9']],
        D.encodeDataset([[0x0020000D, '1.2.1'], [0x0020000E, '1.2.2']], true));
      await p.nextMessage(1000);
      await p.sendMessage(1, [[0x00000100, 0x8010], ...status(msg, 0, [[0x00001021, 1]])]);
    },
  });
  const files = await dimse.get(pacs, SERVER, Q);
  const meta = D.parseDataset(files[0].bytes.subarray(132), true);
  assert.equal(D.dsUI(meta, 0x00020010), J2K, 'kept in the syntax it came in');

  const ids = request.contexts.map((c) => c.id);
  assert.ok(ids.length <= 128 && ids.every((id) => id % 2 === 1) && new Set(ids).size === ids.length, 'at most 128 odd ids, each once');
  const ofCt = request.contexts.filter((c) => c.as === CT);
  assert.deepEqual(ofCt[0].ts.slice(0, 2), ['1.2.840.10008.1.2.1', '1.2.840.10008.1.2'], 'uncompressed first where the PACS may choose');
  assert.deepEqual(ofCt.slice(1).map((c) => c.ts).flat().sort(), ['1.2.840.10008.1.2.4.50', '1.2.840.10008.1.2.4.57',
    '1.2.840.10008.1.2.4.70', '1.2.840.10008.1.2.4.80', '1.2.840.10008.1.2.4.81', J2K, '1.2.840.10008.1.2.4.91', '1.2.840.10008.1.2.5']);
  assert.equal(request.roles.filter((r) => r.uid === CT).length, 1, 'one role selection per class');
  assert.deepEqual(new Set(request.contexts.slice(1).map((c) => c.as)).size, 24, 'every storage class still offered');
});

test('a retrieve whose announced images will not fit stops after the first, before the PACS sends the rest', async () => {
  const big = instance('1.2.1');
  // The PACS announces 10 images with its first answer; 3 fit the budget.
  const announced = await dimse.get(getPacs({ datasets: Array(10).fill(big), counts: [[0x00001020, 9], [0x00001021, 1]], pending: true }),
    SERVER, Q, null, { budget: big.length * 3 }).catch((e) => e);
  assert.equal(announced.message, 'This study has 10 images, about 0 MB: more than the 0 MB this computer can keep in memory. Retrieve one series at a time.');
  assert.ok(getPacs.answers.length <= 2, 'the PACS sent ' + getPacs.answers.length + ' images');
  // Counted by the search answer alone, for one series.
  const counted = await dimse.get(getPacs({ datasets: Array(10).fill(big) }), SERVER, { studyUID: '1.2.1', seriesUID: '1.2.2' }, null,
    { budget: big.length * 3, expected: 10 }).catch((e) => e);
  assert.equal(counted.message, 'This series has 10 images, about 0 MB: more than the 0 MB this computer can keep in memory.');
  assert.ok(getPacs.answers.length <= 2);
  // What fits is fetched whole.
  assert.equal((await dimse.get(getPacs({ datasets: Array(3).fill(big) }), SERVER, Q, null, { budget: big.length * 3, expected: 3 })).length, 3);
});
