'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { Document } = require('./fake-dom');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);

const blob = new Blob(['PK\u0003\u0004 report'], { type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' });

// Puts a fresh page around each case: a document, a bridge (or none), a
// navigator (or none), and records downloads and opened windows.
function page(t, { mac, nav } = {}) {
  const seen = { downloads: [], revoked: [], opened: [] };
  const document = new Document();
  document.body.listeners.click = [(e) => {
    if (e.target.tagName === 'A') seen.downloads.push({ href: e.target.href, name: e.target.download, inPage: !!e.target.parentNode });
  }];
  t.mock.method(URL, 'createObjectURL', () => 'blob:orvelapp://localhost/1');
  t.mock.method(URL, 'revokeObjectURL', (u) => seen.revoked.push(u));
  t.mock.timers.reset();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  Object.assign(globalThis, { document, OrvelMac: mac, open: (...args) => seen.opened.push(args) });
  Object.defineProperty(globalThis, 'navigator', { value: nav, configurable: true, writable: true });
  return seen;
}

function bridge(answers = {}) {
  const calls = [];
  const mac = { available: true, calls };
  for (const name of ['save', 'share', 'openUrl']) {
    mac[name] = async (...args) => {
      calls.push([name, ...args]);
      const a = answers[name];
      if (a instanceof Error) throw a;
      return a;
    };
  }
  return mac;
}

test('in the desktop app share and save go through the bridge and never download', async (t) => {
  const mac = bridge({ share: 'C:\\Users\\dr\\Documents\\A.docx', save: 'C:\\Users\\dr\\Documents\\A.docx' });
  const seen = page(t, { mac, nav: { share: async () => assert.fail('no web share in the app'), canShare: () => true } });
  assert.equal(await Orvel.native.shareFile(blob, 'A.docx', 'A'), 'shared');
  assert.equal(await Orvel.native.saveFile(blob, 'A.docx'), 'Saved to C:\\Users\\dr\\Documents\\A.docx');
  assert.deepEqual(mac.calls.map(([name, b, n]) => [name, b === blob, n]), [['share', true, 'A.docx'], ['save', true, 'A.docx']]);
  assert.deepEqual(seen.downloads, []);
});

test('a cancelled save dialog fails with "cancelled" and a bridge failure with the host sentence, without a download', async (t) => {
  const seen = page(t, { mac: bridge({ save: '' }) });
  await assert.rejects(Orvel.native.saveFile(blob, 'A.docx'), { message: 'cancelled' });
  page(t, { mac: bridge({ save: new Error('The file could not be written: disk full'), share: new Error('Sharing failed') }) });
  await assert.rejects(Orvel.native.saveFile(blob, 'A.docx'), { message: 'The file could not be written: disk full' });
  await assert.rejects(Orvel.native.shareFile(blob, 'A.docx'), { message: 'Sharing failed' });
  assert.deepEqual(seen.downloads, []);
});

test('in the report panel\'s frame share and save go through the viewer window\'s bridge', async (t) => {
  const mac = bridge({ share: '/home/dr/A.docx', save: '/home/dr/A.docx' });
  const seen = page(t, { mac: { available: false } });
  globalThis.parent = { OrvelMac: mac };
  try {
    assert.equal(await Orvel.native.saveFile(blob, 'A.docx'), 'Saved to /home/dr/A.docx');
    assert.equal(await Orvel.native.shareFile(blob, 'A.docx'), 'shared');
    assert.deepEqual(mac.calls.map(([name]) => name), ['save', 'share']);
    assert.deepEqual(seen.downloads, []);
    // a parent of another origin cannot be reached: the page downloads
    globalThis.parent = { get OrvelMac() { throw new Error('SecurityError'); } };
    assert.equal(await Orvel.native.saveFile(blob, 'A.docx'), 'Downloaded A.docx');
  } finally {
    delete globalThis.parent;
  }
});

test('in a plain browser (no bridge anywhere) saveFile downloads and says so', async (t) => {
  for (const mac of [undefined, { available: false, save: () => assert.fail('no bridge in a frame') }]) {
    const seen = page(t, { mac });
    assert.equal(await Orvel.native.saveFile(blob, 'Smith_CT.docx'), 'Downloaded Smith_CT.docx');
    assert.deepEqual(seen.downloads, [{ href: 'blob:orvelapp://localhost/1', name: 'Smith_CT.docx', inPage: true }]);
    assert.equal(document.body.children.length, 0, 'the temporary link is removed');
    t.mock.timers.tick(4999);
    assert.deepEqual(seen.revoked, []);
    t.mock.timers.tick(1);
    assert.deepEqual(seen.revoked, ['blob:orvelapp://localhost/1']);
  }
});

test('without a bridge shareFile uses the share sheet when it takes the file, else downloads', async (t) => {
  const shared = [];
  const nav = { canShare: ({ files }) => files[0].name.endsWith('.docx'), share: async (data) => shared.push(data) };
  let seen = page(t, { nav });
  assert.equal(await Orvel.native.shareFile(blob, 'A.docx', 'Report A'), 'shared');
  assert.equal(await Orvel.native.shareFile(blob, 'B.docx'), 'shared');
  assert.deepEqual(shared.map((d) => [d.title, d.files[0].name, d.files[0].type]), [
    ['Report A', 'A.docx', blob.type], ['B.docx', 'B.docx', blob.type]]);
  assert.equal(await Orvel.native.shareFile(blob, 'C.bin'), 'downloaded');
  assert.deepEqual(seen.downloads.map((d) => d.name), ['C.bin']);
  seen = page(t, { nav: undefined });
  assert.equal(await Orvel.native.shareFile(blob, 'D.docx'), 'downloaded');
  assert.deepEqual(seen.downloads.map((d) => d.name), ['D.docx']);
});

test('a share sheet the user closes rejects with its abort error', async (t) => {
  const abort = Object.assign(new Error('Share canceled'), { name: 'AbortError' });
  page(t, { nav: { canShare: () => true, share: async () => { throw abort; } } });
  await assert.rejects(Orvel.native.shareFile(blob, 'A.docx'), abort);
});

test('openUrl uses the bridge in the app and a new browsing context without opener elsewhere', async (t) => {
  const mac = bridge({ openUrl: true });
  page(t, { mac });
  await Orvel.native.openUrl(new URL('https://example.org/help'));
  assert.deepEqual(mac.calls, [['openUrl', 'https://example.org/help']]);
  const seen = page(t, {});
  await Orvel.native.openUrl('mailto:desk@example.org');
  assert.deepEqual(seen.opened, [['mailto:desk@example.org', '_blank', 'noopener']]);
});

test('blobToBase64 gives standard Base64 of the bytes, also past one chunk', async () => {
  const bytes = new Uint8Array(70000).map((_, i) => (i * 7) & 255);
  assert.equal(await Orvel.native.blobToBase64(new Blob([bytes])), Buffer.from(bytes).toString('base64'));
  assert.equal(await Orvel.native.blobToBase64(new Blob([])), '');
  assert.equal(Orvel.native.isNative, false);
  assert.deepEqual(Orvel.native.incoming(), []);
});

test('toast shows text (never markup) in one element and fades after the given time', (t) => {
  page(t, {});
  Orvel.toast('<img src=x onerror=alert(1)> saved');
  const el = document.getElementById('orvelToast');
  assert.equal(el.textContent, '<img src=x onerror=alert(1)> saved');
  assert.equal(el.children.length, 0);
  assert.equal(el.style.opacity, '1');
  Orvel.toast('Second', 1000);
  assert.equal(document.body.children.length, 1);
  assert.equal(el.textContent, 'Second');
  t.mock.timers.tick(999);
  assert.equal(el.style.opacity, '1');
  t.mock.timers.tick(1);
  assert.equal(el.style.opacity, '0');
  Orvel.toast('Third');
  t.mock.timers.tick(3199);
  assert.equal(el.style.opacity, '1');
  t.mock.timers.tick(1);
  assert.equal(el.style.opacity, '0');
});
