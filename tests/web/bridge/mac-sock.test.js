'use strict';
// OrvelMacSock over the injected channel: what it asks the host, and how the
// host's _accept/_data/_closed calls reach the sockets and listeners.
const test = require('node:test');
const assert = require('node:assert/strict');
const { INJECTED, MAC_BRIDGE, ManualTimers, fakeDocument, makePage, hostReply } = require('./sandbox');

function appWindow(host, relay) {
  const messages = [];
  const fetch = async (url, init) => {
    const message = JSON.parse(init.body);
    messages.push(message);
    return hostReply(host(message));
  };
  const timers = new ManualTimers();
  const { doc, MutationObserver } = fakeDocument();
  const g = makePage({
    globals: { document: doc, MutationObserver, fetch, btoa, atob, setInterval: timers.setInterval, clearInterval: timers.clearInterval,
      ...(relay ? { __orvelSockets: relay } : {}) },
    scripts: [INJECTED, MAC_BRIDGE],
  });
  return { g, messages, sent: (cmd) => messages.filter((m) => m.cmd === cmd) };
}

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

test('a connection holds early chunks, delivers them in order and reports its end once', async () => {
  const { g, messages, sent } = appWindow((m) => (m.cmd === 'sockConnect' ? { value: 7 } : { value: true }));
  assert.equal(g.OrvelMacSock.available, true);
  const sock = await g.OrvelMacSock.connect({ toString: () => 'pacs.local' }, '4242');
  assert.deepEqual(messages[0], { cmd: 'sockConnect', host: 'pacs.local', port: 4242 });
  for (const chunk of [[1], [2, 3], [4]]) g.OrvelMacSock._data(7, b64(chunk));
  g.OrvelMacSock._data(99, b64([9])); // unknown id: ignored
  const got = [];
  sock.onData = (bytes) => got.push(...bytes);
  assert.deepEqual(got, [1, 2, 3, 4]);
  g.OrvelMacSock._data(7, b64([5]));
  assert.deepEqual(got, [1, 2, 3, 4, 5]);

  let ends = 0;
  sock.onClose = () => ends++;
  g.OrvelMacSock._closed(7);
  g.OrvelMacSock._closed(7);
  g.OrvelMacSock._data(7, b64([6]));
  assert.equal(ends, 1);
  assert.deepEqual(got, [1, 2, 3, 4, 5]);
  sock.close(); // already ended: the host is not asked
  assert.equal(sent('sockClose').length, 0);
  let late = 0;
  sock.onClose = () => late++;
  assert.equal(late, 1, 'an onClose set after the end runs at once');
});

test('send carries the bytes as Base64 in pieces and rejects with the host sentence', async () => {
  let refuse = false;
  const { g, sent } = appWindow((m) => {
    if (m.cmd === 'sockConnect') return { value: 3 };
    return refuse ? { error: 'The connection is closed.' } : { value: true };
  });
  const sock = await g.OrvelMacSock.connect('127.0.0.1', 104);
  const bytes = new Uint8Array(100000).map((_, i) => (i * 31) & 255);
  assert.equal(await sock.send(bytes), true);
  assert.deepEqual(Buffer.from(sent('sockSend')[0].data, 'base64'), Buffer.from(bytes));
  assert.equal(sent('sockSend')[0].id, 3);
  refuse = true;
  await assert.rejects(sock.send(new Uint8Array([1])), { message: 'The connection is closed.' });
  sock.close();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(sent('sockClose'), [{ cmd: 'sockClose', id: 3 }]);
});

test('a listener hands accepted sockets to its callback until it is closed', async () => {
  const { g, sent } = appWindow((m) => (m.cmd === 'sockListen' ? { value: 11 } : m.cmd === 'sockConnect' ? { error: 'bad port' } : { value: true }));
  await assert.rejects(g.OrvelMacSock.connect('h', 0), { message: 'bad port' });
  const accepted = [];
  const handle = await g.OrvelMacSock.listen('11113', (sock) => accepted.push(sock));
  assert.deepEqual(sent('sockListen'), [{ cmd: 'sockListen', port: 11113 }]);
  g.OrvelMacSock._accept(11, 12);
  g.OrvelMacSock._data(12, b64([42]));
  assert.equal(accepted.length, 1);
  assert.equal(accepted[0].id, 12);
  const got = [];
  accepted[0].onData = (bytes) => got.push(...bytes);
  assert.deepEqual(got, [42]);

  handle.close();
  g.OrvelMacSock._accept(11, 13);
  await new Promise((r) => setImmediate(r));
  assert.equal(accepted.length, 1);
  assert.deepEqual(sent('sockUnlisten'), [{ cmd: 'sockUnlisten', id: 11 }]);
  assert.deepEqual(sent('sockClose'), [{ cmd: 'sockClose', id: 13 }], 'a late connection is closed at once');
});

// The page's own process holds the sockets the host handed it (the relay):
// their bytes come as ArrayBuffers and go out through the relay, never as
// Base64 through the host; a socket the relay does not hold still goes through the host.
test('sockets the page\'s process holds are read and written there, not through the host', async () => {
  const calls = [];
  let broken = false;
  const relay = {
    start: (id) => calls.push(['start', id]) && id !== 8,
    send: (id, bytes) => {
      if (broken) throw new Error('Broken pipe');
      calls.push(['send', id, [...bytes]]);
      return id !== 8;
    },
    close: (id) => calls.push(['close', id]) && id !== 8,
  };
  let next = 7;
  const { g, sent } = appWindow((m) => (m.cmd === 'sockConnect' ? { value: next++ } : m.cmd === 'sockListen' ? { value: 20 } : { value: true }), relay);
  const sock = await g.OrvelMacSock.connect('127.0.0.1', 104);
  assert.deepEqual(calls, [['start', 7]], 'the bytes may come once the page knows the socket');
  const got = [];
  sock.onData = (bytes) => got.push(bytes);
  g.OrvelMacSock._data(7, Uint8Array.of(1, 2, 3).buffer);
  g.OrvelMacSock._data(7, b64([4]));
  assert.deepEqual(got.map((b) => [...b]), [[1, 2, 3], [4]]);
  assert.equal(Object.prototype.toString.call(got[0]), '[object Uint8Array]');
  assert.equal(await sock.send(Uint8Array.of(9, 9)), true);
  broken = true;
  await assert.rejects(sock.send(Uint8Array.of(1)), { message: 'Broken pipe' });
  broken = false;
  sock.close();
  assert.deepEqual(calls.slice(1), [['send', 7, [9, 9]], ['close', 7]]);
  assert.equal(sent('sockSend').length + sent('sockClose').length, 0, 'nothing went through the host');

  const accepted = [];
  await g.OrvelMacSock.listen(11113, (s) => accepted.push(s));
  g.OrvelMacSock._accept(20, 30);
  assert.equal(accepted[0].id, 30);
  assert.deepEqual(calls.at(-1), ['start', 30]);

  const carried = await g.OrvelMacSock.connect('127.0.0.1', 104); // id 8: not the relay's
  assert.equal(await carried.send(Uint8Array.of(5)), true);
  carried.close();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(sent('sockSend').map((m) => [m.id, m.data]), [[8, 'BQ==']]);
  assert.deepEqual(sent('sockClose'), [{ cmd: 'sockClose', id: 8 }]);
});
