'use strict';
// The script the host injects into every window's top document: the channel
// to the host, the title kept in step, and the viewer's readiness.
const test = require('node:test');
const assert = require('node:assert/strict');
const { INJECTED, ManualTimers, fakeDocument, makePage, hostReply } = require('./sandbox');

// A top-level page with the injected script; `answer` gives each reply body.
function page({ answer = () => ({ value: true }), top } = {}) {
  const sent = [];
  const timers = new ManualTimers();
  const { doc, MutationObserver, observers } = fakeDocument();
  const fetch = async (url, init) => {
    const message = JSON.parse(init.body);
    sent.push({ url, method: init.method, type: init.headers['Content-Type'], message });
    const reply = answer(message);
    if (reply instanceof Error) throw reply;
    return hostReply(reply);
  };
  const globals = { document: doc, MutationObserver, fetch, setInterval: timers.setInterval, clearInterval: timers.clearInterval };
  if (top) globals.top = top;
  const g = makePage({ globals, scripts: [INJECTED] });
  return { g, doc, sent, timers, observers, messages: () => sent.map((s) => s.message) };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
// Values made inside the page have the page's own prototypes.
const plain = (value) => JSON.parse(JSON.stringify(value));

test('postMessage posts the message as JSON to /__native and resolves with the reply value', async () => {
  const { g, sent } = page({ answer: (m) => ({ value: { echoed: m.cmd } }) });
  assert.deepEqual(plain(await g.OrvelDesktop.native.postMessage({ cmd: 'save', name: 'a.pdf', data: '' })), { echoed: 'save' });
  assert.deepEqual(sent, [{ url: 'orvelapp://localhost/__native', method: 'POST', type: 'application/json',
    message: { cmd: 'save', name: 'a.pdf', data: '' } }]);
  assert.equal(g.OrvelDesktop.platform, 'windows');
  assert.equal(g.OrvelDesktop.nativePrint, true);
});

test('replies that carry an error, are not JSON or fail on the way reject; a null reply resolves null', async () => {
  const replies = { a: { error: 'no data' }, b: 'Not found', c: new TypeError('Load failed'), d: 'null', e: { value: '' } };
  const { g } = page({ answer: (m) => replies[m.cmd] });
  const post = (cmd) => g.OrvelDesktop.native.postMessage({ cmd });
  await assert.rejects(post('a'), { message: 'no data' });
  await assert.rejects(post('b'), { name: 'SyntaxError' });
  await assert.rejects(post('c'), { message: 'Load failed' });
  assert.equal(await post('d'), null);
  assert.equal(await post('e'), '', 'an empty value is a success (a cancelled save dialog)');
});

test('the title is sent once when the document has loaded, even empty, then once per distinct change', async () => {
  const { doc, messages, observers } = page();
  assert.deepEqual(messages(), [], 'nothing before the document has loaded');
  doc.loaded();
  assert.equal(observers.length, 1);
  assert.deepEqual(plain(observers[0].options), { subtree: true, childList: true, characterData: true });
  doc.setTitle('CT chest');
  doc.setTitle('CT chest');
  doc.setTitle('CT abdomen');
  doc.setTitle('');
  await settle();
  assert.deepEqual(messages().filter((m) => m.cmd === 'title').map((m) => m.title), ['', 'CT chest', 'CT abdomen', '']);
});

test('a failing title reply is ignored and the next change is still sent', async () => {
  const { doc, messages } = page({ answer: () => new Error('host gone') });
  doc.loaded();
  doc.setTitle('x');
  await settle();
  assert.deepEqual(messages().map((m) => m.title), ['', 'x']);
});

test('ready is sent once, as soon as the viewer has defined OrvelMacReady and Pexa_host', async () => {
  const { g, doc, timers, messages } = page();
  doc.loaded();
  timers.tick(5);
  g.OrvelMacReady = true;
  timers.tick(5);
  assert.deepEqual(messages().filter((m) => m.cmd === 'ready'), [], 'Pexa_host is still missing');
  g.Pexa_host = {};
  timers.tick(20);
  assert.deepEqual(messages().filter((m) => m.cmd === 'ready'), [{ cmd: 'ready' }]);
  assert.equal(timers.intervals.size, 0, 'checking stopped');
});

test('a page that never defines Pexa_host stops checking after 601 failed checks and never sends ready', () => {
  const { doc, timers, messages } = page();
  doc.loaded();
  timers.tick(599); // plus the check made at load: 600 failed
  assert.equal(timers.intervals.size, 1);
  timers.tick(1);
  assert.equal(timers.intervals.size, 0);
  assert.deepEqual(messages().filter((m) => m.cmd === 'ready'), []);
});

test('a frame gets no channel of its own', () => {
  const { g, doc, messages } = page({ top: { name: 'the viewer page' } });
  doc.loaded();
  assert.equal(g.OrvelDesktop, undefined);
  assert.deepEqual(messages(), []);
});
