'use strict';
// js/mac-bridge over the injected channel, with a fake fetch standing in for
// the host: the bridge objects a page calls and the opening of handed-over files.
const test = require('node:test');
const assert = require('node:assert/strict');
const { INJECTED, MAC_BRIDGE, ManualTimers, fakeDocument, makePage, hostReply } = require('./sandbox');

const plain = (value) => JSON.parse(JSON.stringify(value));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A window of the program: the injected script, then js/mac-bridge. `host`
// answers bridge messages; `files` are served at /__file/<token>/<name>.
function appWindow({ host = () => ({ value: true }), files = {}, delayMs = 0, extra = {} } = {}) {
  const messages = [];
  const fetched = [];
  const traffic = { inFlight: 0, most: 0 };
  const fetch = async (url, init) => {
    const { pathname } = new URL(url);
    if (pathname === '/__native') {
      const message = JSON.parse(init.body);
      messages.push(message);
      return hostReply(host(message));
    }
    const range = init && init.headers && init.headers.Range;
    fetched.push(range ? `${pathname} ${range}` : pathname);
    traffic.inFlight++;
    traffic.most = Math.max(traffic.most, traffic.inFlight);
    await sleep(delayMs);
    traffic.inFlight--;
    const file = files[pathname];
    if (!file) return new Response('Not found', { status: 404 });
    const bytes = new TextEncoder().encode(file.bytes);
    const m = /^bytes=(\d+)-(\d+)$/.exec(range || '');
    if (!m || file.ignoresRanges) return new Response(bytes, { status: 200 });
    if (Number(m[1]) >= bytes.length) return new Response('', { status: 416 });
    return new Response(bytes.subarray(Number(m[1]), Number(m[2]) + 1), { status: 206 });
  };
  const timers = new ManualTimers();
  const { doc, MutationObserver } = fakeDocument();
  const g = makePage({
    globals: { document: doc, MutationObserver, fetch, setInterval: timers.setInterval, clearInterval: timers.clearInterval, ...extra },
    scripts: [INJECTED, MAC_BRIDGE],
  });
  return { g, doc, messages, fetched, traffic };
}

// A stand-in for the viewer's host interface.
function viewerStandIn() {
  const seen = { cards: [], opened: null };
  return {
    seen,
    say: (title, text, button) => seen.cards.push({ title, text, button }),
    open: async (files) => { seen.opened = files; },
  };
}

test('without a host channel OrvelMac is unavailable and the window-only objects are missing', async () => {
  const g = makePage({ scripts: [MAC_BRIDGE] });
  assert.equal(g.OrvelMac.available, false);
  assert.equal(g.OrvelMac.dictate, null);
  for (const op of [() => g.OrvelMac.save(new Blob(['x']), 'a'), () => g.OrvelMac.share(new Blob(['x']), 'a'),
    () => g.OrvelMac.openUrl('https://example.org')]) {
    await assert.rejects(op(), { message: 'not in the app' });
  }
  assert.equal(g.OrvelMacCmd, undefined);
  assert.equal(g.OrvelMacOpen, undefined);
  assert.equal(g.OrvelMacReady, undefined);
});

test('save and share send the bytes as Base64 with the name, share also the type, and resolve with the path', async () => {
  const { g, messages } = appWindow({ host: (m) => ({ value: { save: '/home/dr/Documents/r.docx', share: '', open: true }[m.cmd] }) });
  assert.equal(g.OrvelMac.available, true);
  assert.equal(g.OrvelMacReady, true);
  const bytes = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0xff]);
  assert.equal(await g.OrvelMac.save(new Blob([bytes], { type: 'application/zip' }), 'r.docx'), '/home/dr/Documents/r.docx');
  assert.equal(await g.OrvelMac.share(new Blob([bytes]), 'film.png'), '');
  assert.equal(await g.OrvelMac.openUrl(new URL('https://example.org/a b')), true);
  assert.deepEqual(plain(messages), [
    { cmd: 'save', name: 'r.docx', data: 'UEsDBP8=' },
    { cmd: 'share', name: 'film.png', mime: 'application/octet-stream', data: 'UEsDBP8=' },
    { cmd: 'open', url: 'https://example.org/a%20b' },
  ]);
});

test('a file past 8 MiB is saved in parts that join to its bytes; a failed part aborts the save', async () => {
  const size = 8 * 1024 * 1024 * 2 + 5;
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7) & 0xff;
  const written = [];
  const { g, messages } = appWindow({
    host: (m) => {
      if (m.cmd !== 'saveParts') return { value: true };
      if (m.act === 'open') return { value: 41 };
      if (m.act === 'write') { written.push(Buffer.from(m.data, 'base64')); return { value: true }; }
      return { value: m.act === 'close' ? '/home/dr/Documents/case.zip' : true };
    },
  });
  assert.equal(await g.OrvelMac.save(new Blob([bytes]), 'case.zip'), '/home/dr/Documents/case.zip');
  assert.deepEqual(plain(messages).map((m) => [m.act, m.id, m.name]),
    [['open', undefined, 'case.zip'], ['write', 41, undefined], ['write', 41, undefined], ['write', 41, undefined], ['close', 41, undefined]]);
  assert.ok(Buffer.concat(written).equals(Buffer.from(bytes)));

  const failing = appWindow({
    host: (m) => (m.act === 'open' ? { value: 7 } : m.act === 'write' ? { error: 'No space left on device' } : { value: true }),
  });
  await assert.rejects(failing.g.OrvelMac.save(new Blob([bytes]), 'case.zip'), { message: 'No space left on device' });
  await sleep(0);
  assert.deepEqual(plain(failing.messages).map((m) => m.act), ['open', 'write', 'abort']);
  const cancelled = appWindow({ host: () => ({ value: '' }) });
  assert.equal(await cancelled.g.OrvelMac.save(new Blob([bytes]), 'case.zip'), '');
  assert.equal(cancelled.messages.length, 1);
});

test('the host sentence of a failed command reaches the caller as the error message', async () => {
  const { g } = appWindow({ host: () => ({ error: 'Permission denied' }) });
  await assert.rejects(g.OrvelMac.save(new Blob(['x']), 'a.txt'), { message: 'Permission denied' });
});

test('dictation goes through this window\'s channel, or from a frame through its parent\'s', async () => {
  const viewer = appWindow({ host: (m) => ({ value: m.act || m.cmd }) });
  assert.equal(await viewer.g.OrvelMac.dictate.start(), 'start');

  const frame = makePage({ globals: { parent: viewer.g, top: viewer.g }, scripts: [MAC_BRIDGE] });
  assert.equal(frame.OrvelMac.available, false);
  assert.equal(frame.OrvelMacOpen, undefined);
  assert.equal(await frame.OrvelMac.dictate.poll(), 'poll');
  assert.equal(await frame.OrvelMac.dictate.openUrl('mailto:dr@example.org'), 'open');
  await assert.rejects(frame.OrvelMac.save(new Blob(['x']), 'a'), { message: 'not in the app' });
  const [start, poll, open] = plain(viewer.messages.slice(-3));
  // Each page is its own dictation session, so the host keeps their events apart.
  assert.equal(typeof start.session, 'string');
  assert.ok(start.session.length >= 8);
  assert.notEqual(poll.session, start.session);
  assert.deepEqual(start, { cmd: 'dictate', act: 'start', session: start.session });
  assert.deepEqual(poll, { cmd: 'dictate', act: 'poll', session: poll.session });
  assert.deepEqual(open, { cmd: 'open', url: 'mailto:dr@example.org', session: open.session });
});

test('OrvelMacOpen hands the files to the viewer at once and each read fetches only its bytes', async () => {
  const files = {};
  const list = [];
  for (let i = 0; i < 40; i++) {
    const name = `IM ${i}.dcm`;
    const url = `/__file/${String(i).padStart(32, '0')}/${encodeURIComponent(name)}`;
    files[url] = { bytes: `DICM-${String(i).padStart(2, '0')}-0123456789` };
    list.push({ url, name, size: 18 });
  }
  files[list[3].url].ignoresRanges = true;
  const viewer = viewerStandIn();
  const { g, fetched } = appWindow({ files, extra: { Pexa_host: viewer } });
  await g.OrvelMacOpen(list);
  assert.deepEqual(plain(viewer.seen.cards), [{ title: 'Reading case…', text: 'Opening 40 files' }]);
  assert.deepEqual(fetched, [], 'nothing is fetched before the viewer reads');
  const opened = viewer.seen.opened;
  assert.deepEqual(plain(opened.map((f) => [f.name, f.size])), list.map((r) => [r.name, 18]));

  const head = new Uint8Array(await opened[7].slice(0, 4).arrayBuffer());
  assert.equal(new TextDecoder().decode(head), 'DICM');
  assert.equal(await opened[7].slice(5, 7).text(), '07');
  assert.equal(await opened[7].slice(-3).text(), '789');
  assert.equal(await opened[7].slice(8).slice(2, 4).text(), '23', 'a slice of a slice');
  assert.equal(await opened[7].text(), 'DICM-07-0123456789');
  assert.equal(await opened[7].slice(30, 40).text(), '', 'an empty slice asks for nothing');
  assert.equal(await opened[3].slice(5, 7).text(), '03', 'a whole answer is cut to the range');
  const chunks = [];
  for (const reader = opened[9].slice(8).stream().getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(...value);
  }
  assert.equal(new TextDecoder().decode(new Uint8Array(chunks)), '0123456789');
  const base = list[7].url;
  assert.deepEqual(fetched.filter((f) => f.startsWith(base)), [
    `${base} bytes=0-3`, `${base} bytes=5-6`, `${base} bytes=15-17`, `${base} bytes=10-11`, `${base} bytes=0-17`,
  ]);
});

test('a file gone before or after hand-over is named in what the user is told', async () => {
  const files = { '/__file/a/a.dcm': { bytes: 'DICM' } };
  const viewer = viewerStandIn();
  const { g } = appWindow({ files, extra: { Pexa_host: viewer } });
  // Gone before: the host found no size for it, and nothing is opened.
  await g.OrvelMacOpen([{ url: '/__file/a/a.dcm', name: 'a.dcm', size: 4 }, { url: '/__file/gone/b.dcm', name: 'b.dcm' }]);
  assert.equal(viewer.seen.opened, null);
  const [reading, failure] = viewer.seen.cards;
  assert.deepEqual(plain(reading), { title: 'Reading case…', text: 'Opening 2 files' });
  assert.equal(failure.title, 'Could not open the file');
  assert.equal(failure.text, 'Could not read b.dcm');
  assert.equal(failure.button.text, 'OK');
  failure.button.onclick();
  assert.equal(viewer.seen.cards.at(-1).title, '', 'OK hides the card');
  // Gone after: its reads fail with its name, whatever the route answered.
  await g.OrvelMacOpen([{ url: '/__file/gone/c.dcm', name: 'c.dcm', size: 10 }, { url: '/__file/a/a.dcm', name: 'a.dcm', size: 9 }]);
  const [c, a] = viewer.seen.opened;
  await assert.rejects(c.slice(0, 4).arrayBuffer(), { message: 'Could not read c.dcm' });
  await assert.rejects(a.slice(6, 9).arrayBuffer(), { message: 'Could not read a.dcm' }, 'shrunk below the range: 416');
});

test('with the program\'s file reader, reads take the token and span from it; a refused read falls back to the route', async () => {
  const token = 'ab'.repeat(16);
  const files = { [`/__file/${token}/a%20b.dcm`]: { bytes: 'DICM-from-route' } };
  const asked = [];
  const disk = { [token]: new TextEncoder().encode('DICM-from-disk!') };
  const __orvelFiles = {
    read(t, offset, length) {
      asked.push([t, offset, length]);
      const bytes = disk[t];
      if (!bytes || offset + length > bytes.length) throw new Error('refused');
      return bytes.slice(offset, offset + length).buffer;
    },
  };
  const viewer = viewerStandIn();
  const { g, fetched } = appWindow({ files, extra: { Pexa_host: viewer, __orvelFiles } });
  await g.OrvelMacOpen([{ url: `/__file/${token}/a%20b.dcm`, name: 'a b.dcm', size: 15 }]);
  const [file] = viewer.seen.opened;
  assert.equal(file.rangeRequest(), null, 'not lent to the read worker');
  assert.equal(await file.slice(5, 9).text(), 'from');
  assert.equal(await file.slice(10).text(), 'disk!');
  assert.deepEqual(fetched, []);
  delete disk[token];
  assert.equal(await file.slice(5, 9).text(), 'from', 'refused by the reader: the route answers');
  assert.deepEqual(asked, [[token, 5, 4], [token, 10, 5], [token, 5, 4]]);
  assert.deepEqual(fetched, [`/__file/${token}/a%20b.dcm bytes=5-8`]);
});

test('a handed-over file reads into a lent buffer through the reader\'s readInto, when it has one', async () => {
  const token = 'cd'.repeat(16);
  const disk = { [token]: new TextEncoder().encode('DICM-from-disk!') };
  const asked = [];
  const read = (t, offset, length) => disk[t].slice(offset, offset + length).buffer;
  const readInto = (t, offset, length, buffer) => {
    asked.push([t, offset, length, buffer.byteLength]);
    new Uint8Array(buffer).set(disk[t].subarray(offset, offset + length));
    return length;
  };
  const list = [{ url: `/__file/${token}/a.dcm`, name: 'a.dcm', size: 15 }];
  for (const [reader, into] of [[{ read, readInto }, true], [{ read }, false], [null, false]]) {
    const viewer = viewerStandIn();
    const { g } = appWindow({ extra: { Pexa_host: viewer, ...(reader ? { __orvelFiles: reader } : {}) } });
    await g.OrvelMacOpen(list);
    const [file] = viewer.seen.opened;
    assert.equal(file.readsInto(), into, reader ? Object.keys(reader).join(' ') : 'no reader');
    if (!into) continue;
    const buffer = new ArrayBuffer(8);
    assert.equal(file.slice(5, 9).readInto(buffer), 4);
    assert.equal(new TextDecoder().decode(new Uint8Array(buffer, 0, 4)), 'from');
    assert.deepEqual(asked, [[token, 5, 4, 8]]);
  }
});

test('a single file reads "Opening 1 file", and without the viewer nothing is fetched', async () => {
  const viewer = viewerStandIn();
  const one = appWindow({ files: { '/__file/t/x': { bytes: 'x' } }, extra: { Pexa_host: viewer } });
  await one.g.OrvelMacOpen([{ url: '/__file/t/x', name: 'x', size: 1 }]);
  assert.equal(viewer.seen.cards[0].text, 'Opening 1 file');
  assert.equal(await viewer.seen.opened[0].text(), 'x');

  const none = appWindow();
  await none.g.OrvelMacOpen([{ url: '/__file/t/x', name: 'x', size: 1 }]);
  assert.deepEqual(none.fetched, []);
});

test('print acts on the focused frame and presses its own print button when it has one', () => {
  const { g, doc } = appWindow();
  const printed = [];
  g.print = () => printed.push('viewer');
  assert.equal(g.OrvelMacCmd('print'), true);
  const frameDoc = fakeDocument().doc;
  const frame = { document: frameDoc, print: () => printed.push('frame') };
  doc.activeElement = { tagName: 'IFRAME', contentWindow: frame };
  g.OrvelMacCmd('print');
  frameDoc.elements.bPrint = { click: () => printed.push('frame button') };
  g.OrvelMacCmd('print');
  assert.deepEqual(printed, ['viewer', 'frame', 'frame button']);
});

test('undo uses the editor\'s own history unless a text field has the focus', () => {
  const { g, doc } = appWindow();
  const calls = [];
  g.__orvelUndo = () => calls.push('editor undo');
  doc.activeElement = { tagName: 'DIV' };
  assert.equal(g.OrvelMacCmd('undo'), true);
  doc.activeElement = { tagName: 'INPUT' };
  g.OrvelMacCmd('undo');
  g.OrvelMacCmd('redo');
  assert.deepEqual(calls, ['editor undo']);
  assert.deepEqual(doc.commands, ['undo', 'redo']);
});
