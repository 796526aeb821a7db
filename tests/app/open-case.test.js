'use strict';
// A case handed to the real program on its command line opens in the viewer
// to the same series and voxels as the same files given to the page as its
// picker gives them (File objects), read lazily through the program's file
// reader; and a file deleted after hand-over is reported by its name.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { TESTHOOKS, perTestDesktop, userEnv, launch } = require('./lib/host');
const gen = require('../../tools/dicomgen');

const TIMEOUT = { timeout: 180000 };

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// Before the page's scripts: records what reaches OrvelMacOpen and the viewer,
// and the tokens the program's file reader is asked for.
// With window.__holdFor set to a file name, the hand-over is held back until
// the page has told the test (a request for /__test/handed-over) and that
// file's address answers "not found".
const WATCH = `(() => {
  const seen = window.__handover = { lists: [], opened: [], direct: [], reader: !!window.__orvelFiles };
  const reader = window.__orvelFiles;
  if (reader) Object.defineProperty(window, '__orvelFiles', { configurable: true,
    value: { read: (token, at, n) => { seen.direct.push(token); return reader.read(token, at, n); } } });
  let macOpen, viewer;
  Object.defineProperty(window, 'OrvelMacOpen', { configurable: true, get: () => macOpen,
    set: (fn) => { macOpen = async (list) => {
      seen.lists.push(list);
      const held = list.find((r) => r.name === window.__holdFor);
      if (held) {
        await fetch('/__test/handed-over');
        while ((await fetch(held.url, { headers: { Range: 'bytes=0-0' }, cache: 'no-store' })).status !== 404) {
          await new Promise((r) => setTimeout(r, 50));
        }
      }
      return fn(list);
    }; } });
  Object.defineProperty(window, 'Pexa_host', { configurable: true, get: () => viewer,
    set: (host) => {
      const open = (files) => { seen.opened.push(files); return host.open(files); };
      viewer = new Proxy(host, { get: (t, k) => (k === 'open' ? open : Reflect.get(t, k)) });
    } });
})();`;

const HELPERS = `
  const host = window.Pexa_host;
  const seen = window.__handover;
  const until = async (ok, ms, what) => {
    for (const t0 = Date.now(); !ok(); await new Promise((r) => setTimeout(r, 50))) {
      if (Date.now() - t0 > ms) throw new Error('timed out waiting for ' + what + ': ' + document.getElementById('cardP').textContent);
    }
  };
  const hex = (buf) => Array.from(new Uint8Array(buf), (b) => b.toString(16).padStart(2, '0')).join('');`;

// Opens the handed-over case, then the same bytes as File objects, and
// answers what each showed once its volume was full.
const COMPARE = HELPERS + `
  await until(() => seen.opened.length === 1, 60000, 'the hand-over');
  const shown = async (previous) => {
    await until(() => { const a = host.active(); return a && a.vol !== previous && a.vol.done; }, 120000, 'the volume');
    const vol = host.active().vol;
    const info = host.exportInfo();
    return { vol, series: info.series, dims: vol.n, spacing: vol.sp, origin: vol.origin, loaded: vol.nLoaded,
      error: vol.error, voxels: hex(await crypto.subtle.digest('SHA-256', vol.data)) };
  };
  const handed = await shown(null);
  const files = [];
  // The test's own copies: plain requests, told from the viewer's ranges by their status.
  for (const f of seen.opened[0]) files.push(new File([await (await fetch(f.href)).arrayBuffer()], f.name));
  host.open(files);
  const picked = await shown(handed.vol);
  delete handed.vol;
  delete picked.vol;
  return { handed, picked, kinds: [seen.opened[0][0].constructor.name, seen.opened[1][0].constructor.name],
    reader: seen.reader, direct: seen.direct };`;

const REPORTED = HELPERS + `
  await until(() => seen.lists.length && document.getElementById('cardH').textContent === 'Could not open this file',
    60000, 'the failure');
  return { title: document.getElementById('cardH').textContent, text: document.getElementById('cardP').textContent };`;

async function scriptResult(host) {
  const outcome = await Promise.race([
    host.waitFor('script-result', () => true, 170000).then((value) => ({ value })),
    host.waitFor('script-error', () => true, 170000).then((error) => ({ error })),
  ]);
  if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
  return outcome.value;
}

test('a 300-slice CT handed over on the command line opens to the same series and voxels as through the picker', TIMEOUT, async () => {
  const study = gen.makeStudy({ seed: 'handed-over-ct' });
  const folder = path.join(home, 'ct');
  gen.writeFiles(folder, gen.makeCtSeries({ study, rows: 192, cols: 192, slices: 300, thickness: 1 }));
  const env = userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: WATCH, ORVEL_TEST_SCRIPT: COMPARE });
  const host = launch(TESTHOOKS, { args: [folder], cwd: home, env });
  try {
    const { handed, picked, kinds, reader, direct } = await scriptResult(host);
    assert.deepEqual(kinds.map((k) => k === 'File'), [false, true], 'handed-over files are not read into Files');
    assert.equal(handed.error, null);
    assert.deepEqual(handed.dims, [192, 192, 300]);
    assert.equal(handed.loaded, 300);
    assert.deepEqual(handed, picked);
    // The program's own reader takes every read of the viewer: none crosses the file route.
    assert.equal(reader, true, 'the page has the file reader');
    const routed = host.events.filter((e) => e.kind === 'request' && e.value.target.startsWith('/__file/') && e.value.status !== 200);
    assert.deepEqual(routed.map((e) => e.value.target), []);
    // Two reads of each file: the header pass, the loader. The report side also reads the
    // patient's details from the head of the first image it can, once.
    const perFile = new Map();
    for (const token of direct) perFile.set(token, (perFile.get(token) || 0) + 1);
    assert.equal(perFile.size, 300);
    const more = [...perFile.values()].filter((n) => n !== 2);
    assert.ok(more.length <= 1 && more.every((n) => n <= 3), `reads per file: ${JSON.stringify([...perFile.values()])}`);
    assert.ok([...perFile.values()].every((n) => n >= 2), 'the header pass and the loader read every file');
  } finally {
    await host.stop();
  }
});

test('a file deleted after hand-over is reported by its name', TIMEOUT, async () => {
  const folder = path.join(home, 'few');
  gen.writeFiles(folder, gen.makeCtSeries({ study: gen.makeStudy({ seed: 'few' }), rows: 32, cols: 32, slices: 3 }));
  const names = fs.readdirSync(folder, { recursive: true }).filter((f) => fs.statSync(path.join(folder, f)).isFile());
  const victim = names[1];
  const early = `window.__holdFor = ${JSON.stringify(path.basename(victim))};\n` + WATCH;
  const env = userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: early, ORVEL_TEST_SCRIPT: REPORTED });
  const host = launch(TESTHOOKS, { args: [folder], cwd: home, env });
  try {
    await host.waitFor('request', (r) => r.target === '/__test/handed-over', 60000);
    fs.rmSync(path.join(folder, victim));
    const card = await scriptResult(host);
    assert.deepEqual(card, { title: 'Could not open this file', text: `Could not read ${path.basename(victim)}` });
  } finally {
    await host.stop();
  }
});
