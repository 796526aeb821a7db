'use strict';
// Cases reach the viewer in the real program: a study named on the command
// line, or handed over by a second launch, arrives in "main" as /__file/
// addresses once its page is ready, and those addresses give the files' bytes.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { TESTHOOKS, tempDir, perTestDesktop, userEnv, launch } = require('./lib/host');

const TIMEOUT = { timeout: 90000 };
const PYDICOM = '/usr/lib/python3/dist-packages/pydicom/data/test_files';

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// Runs before the page's scripts: records every list handed to OrvelMacOpen
// and every set of files given to Pexa_host.open, whoever defines them.
const WATCH_HANDOVER = `(() => {
  const seen = window.__handover = { lists: [], opened: [], waiters: [] };
  let macOpen, viewer;
  Object.defineProperty(window, 'OrvelMacOpen', { configurable: true, get: () => macOpen,
    set: (fn) => { macOpen = (list) => { seen.lists.push(list); return fn(list); }; } });
  Object.defineProperty(window, 'Pexa_host', { configurable: true, get: () => viewer,
    set: (host) => {
      const open = (files) => { seen.opened.push(files); seen.waiters.splice(0).forEach((w) => w()); return host.open(files); };
      viewer = new Proxy(host, { get: (t, k) => (k === 'open' ? open : Reflect.get(t, k)) });
    } });
})();`;

// Runs after "main" loaded: where the page is not the viewer yet, stand-ins
// for the viewer's Pexa_host and js/mac-bridge; then waits for the hand-over
// and answers what reached the viewer.
const AWAIT_HANDOVER = `
  if (!window.Pexa_host) window.Pexa_host = { say() {}, open: async () => {} };
  if (!window.OrvelMacOpen) {
    await new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = '/js/mac-bridge.js';
      s.onload = resolve;
      s.onerror = () => reject(new Error('js/mac-bridge did not load'));
      document.head.appendChild(s);
    });
  }
  const seen = window.__handover;
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no files reached the viewer')), 40000);
    const check = () => { if (seen.opened.length) { clearTimeout(timer); resolve(); } else seen.waiters.push(check); };
    check();
  });
  const hex = (buf) => Array.from(new Uint8Array(buf), (b) => b.toString(16).padStart(2, '0')).join('');
  const files = await Promise.all(seen.opened[0].map(async (f) =>
    ({ name: f.name, size: f.size, sha256: hex(await crypto.subtle.digest('SHA-256', await f.arrayBuffer())) })));
  return { lists: seen.lists, files };`;

const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

function studyIn(folder) {
  const study = path.join(folder, 'study');
  fs.mkdirSync(path.join(study, 'series 2'), { recursive: true });
  const want = {
    'CT_small.dcm': path.join(study, 'CT_small.dcm'),
    'MR Ärzte #1.dcm': path.join(study, 'series 2', 'MR Ärzte #1.dcm'),
  };
  fs.copyFileSync(path.join(PYDICOM, 'CT_small.dcm'), want['CT_small.dcm']);
  fs.copyFileSync(path.join(PYDICOM, 'MR_small.dcm'), want['MR Ärzte #1.dcm']);
  fs.writeFileSync(path.join(study, 'Thumbs.db'), 'not an image');
  fs.writeFileSync(path.join(study, '.DS_Store'), 'not an image');
  return { study, want };
}

function checkHandover(value, want) {
  assert.equal(value.lists.length, 1, 'one hand-over, one case');
  const list = value.lists[0];
  assert.deepEqual(list.map((r) => r.name).sort(), Object.keys(want).sort());
  for (const record of list) {
    const m = /^\/__file\/([0-9a-f]{32})\/(.+)$/.exec(record.url);
    assert.ok(m, record.url);
    assert.equal(decodeURIComponent(m[2]), record.name);
  }
  assert.deepEqual(value.files.map((f) => f.name), list.map((r) => r.name), 'opened in list order');
  for (const f of value.files) assert.equal(f.sha256, sha256(want[f.name]), `${f.name} arrives byte for byte`);
}

function exitOf(child, timeoutMs) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('the launch did not end')); }, timeoutMs);
    child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal }); });
  });
}

async function scriptResult(host) {
  const outcome = await Promise.race([
    host.waitFor('script-result', () => true, 60000).then((value) => ({ value })),
    host.waitFor('script-error', () => true, 60000).then((error) => ({ error })),
  ]);
  if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
  return outcome.value;
}

test('a study named on the command line reaches the viewer in "main" after it reports ready', TIMEOUT, async () => {
  const { study, want } = studyIn(home);
  const env = userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: WATCH_HANDOVER, ORVEL_TEST_SCRIPT: AWAIT_HANDOVER });
  const host = launch(TESTHOOKS, { args: [path.relative(home, study)], cwd: home, env });
  try {
    const queued = await host.waitFor('pending-open');
    assert.deepEqual(queued.sort(), Object.values(want).map((p) => path.relative(home, p)).sort(),
      'queued at start-up as named (relative to the launch folder), desktop files skipped');
    const value = await scriptResult(host);
    checkHandover(value, want);
    // The request's own report follows the host's answer, which may come after the hand-over
    // it starts; its arrival is reported before the host acts on it.
    const ready = host.events.findIndex((e) => e.kind === 'request-arrived' && e.value.body === '{"cmd":"ready"}' && e.value.label === 'main');
    const shared = host.events.findIndex((e) => e.kind === 'files-shared' && e.value.label === 'main');
    assert.ok(ready >= 0 && shared > ready, 'files are handed over only after the page reported ready');
    assert.deepEqual(host.events[shared].value.paths.sort(), Object.values(want).sort(), 'shared as absolute paths');
    const routed = host.events.filter((e) => e.kind === 'request' && e.value.target.startsWith('/__file/')).map((e) => e.value);
    assert.ok(routed.every((r) => r.status === 206), 'what goes through the file route is read by ranges');
  } finally {
    await host.stop();
  }
});

test('a second launch with a relative path from another folder hands the file to the running viewer', TIMEOUT, async () => {
  const first = tempDir('orvel-first-');
  const second = tempDir('orvel-second-');
  try {
    const { want } = studyIn(second);
    const decoy = path.join(first, 'study', 'series 2');
    fs.mkdirSync(decoy, { recursive: true });
    fs.copyFileSync(path.join(PYDICOM, 'JPEG2000.dcm'), path.join(decoy, 'MR Ärzte #1.dcm'));
    const env = userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: WATCH_HANDOVER, ORVEL_TEST_SCRIPT: AWAIT_HANDOVER });
    const primary = launch(TESTHOOKS, { cwd: first, env });
    try {
      await primary.waitFor('request', (r) => r.body === '{"cmd":"ready"}');
      await primary.waitFor('loaded', (v) => v.label === 'main');
      const later = spawn(TESTHOOKS, [path.join('study', 'series 2', 'MR Ärzte #1.dcm'), '--verbose'],
        { cwd: second, env: userEnv(home, bus.address), stdio: 'ignore' });
      assert.deepEqual(await exitOf(later, 20000), { code: 0, signal: null });
      const value = await scriptResult(primary);
      checkHandover(value, { 'MR Ärzte #1.dcm': want['MR Ärzte #1.dcm'] });
    } finally {
      await primary.stop();
    }
  } finally {
    fs.rmSync(first, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    fs.rmSync(second, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

// As a file manager drops a selection on the window: a text/uri-list of file: addresses.
test('files and a folder dropped on a viewer window open there as one case; other addresses are left out', TIMEOUT, async () => {
  const { study, want } = studyIn(home);
  const loose = path.join(home, 'loose');
  fs.mkdirSync(loose);
  const files = { 'ct one.dcm': path.join(loose, 'ct one.dcm'), 'Ärzte.dcm': path.join(loose, 'Ärzte.dcm') };
  fs.copyFileSync(path.join(PYDICOM, 'CT_small.dcm'), files['ct one.dcm']);
  fs.copyFileSync(path.join(PYDICOM, 'JPEG2000.dcm'), files['Ärzte.dcm']);
  const { pathToFileURL } = require('node:url');
  const uriList = (paths) => ['# dragged from the file manager', 'https://example.org/case.zip',
    ...paths.map((p) => pathToFileURL(p).href), ''].join('\r\n');
  const drop = (host, label, paths) => host.chooseMenu('test:drop ' + JSON.stringify({ label, uris: uriList(paths) }));

  const env = userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: WATCH_HANDOVER, ORVEL_TEST_SCRIPT: AWAIT_HANDOVER });
  const host = launch(TESTHOOKS, { cwd: home, env });
  try {
    await host.waitFor('request', (r) => r.body === '{"cmd":"ready"}' && r.label === 'main');
    drop(host, 'main', [files['ct one.dcm'], files['Ärzte.dcm'], study]);
    checkHandover(await scriptResult(host), { ...files, ...want });

    host.chooseMenu('newWin');
    await host.waitFor('request', (r) => r.body === '{"cmd":"ready"}' && r.label === 'viewer1');
    drop(host, 'viewer1', [files['ct one.dcm']]);
    const shared = await host.waitFor('files-shared', (v) => v.label === 'viewer1');
    assert.deepEqual(shared.paths, [files['ct one.dcm']], 'into the window it was dropped on');
    assert.equal(host.events.filter((e) => e.kind === 'files-shared').length, 2, 'main is not handed it again');
  } finally {
    await host.stop();
  }
});
