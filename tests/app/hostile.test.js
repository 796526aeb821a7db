'use strict';
// Hostile input against the real program: a tiny file declaring two billion
// frames opens to a sentence and the program goes on; a page whose process is
// killed from outside comes back with a sentence saying so; and what the
// program keeps for the user (reports, settings, caches) is the user's alone.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, perTestDesktop, userEnv, launch } = require('./lib/host');
const gen = require('../../tools/dicomgen');

const TIMEOUT = { timeout: 180000 };
const DATA = 'in.orvel.dicomviewer';

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

async function scriptResult(host, ms = 170000) {
  const outcome = await Promise.race([
    host.waitFor('script-result', () => true, ms).then((value) => ({ value })),
    host.waitFor('script-error', () => true, ms).then((error) => ({ error })),
  ]);
  if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
  return outcome.value;
}

const UNTIL = `
  const until = async (ok, ms, what) => {
    for (const t0 = Date.now(); !ok(); await new Promise((r) => setTimeout(r, 50))) {
      if (Date.now() - t0 > ms) throw new Error('timed out waiting for ' + what + ': ' + document.getElementById('cardP').textContent);
    }
  };
  const card = () => ({ title: document.getElementById('cardH').textContent, text: document.getElementById('cardP').textContent });`;

// The files declaring huge frame counts, in the order they are opened, and what
// the case then says: the card's sentence, or the one series' slices and note.
const BOMBS = [
  ['huge-2e9.dcm', { rows: 65535, cols: 65535, frames: 2e9, declaredLength: 0xfffffff0 },
    { card: 'Series 1 (OT) not shown: it is too large for the memory the viewer may use' }],
  ['ct-2e7.dcm', { rows: 512, cols: 512, frames: 2e7 },
    { slices: 1, note: 'the file holds 0 of the 20000000 frames it declares', error: 'ct-2e7.dcm is incomplete' }],
  ['seven.dcm', { rows: 8, cols: 8, frames: 2e6, present: 7 },
    { slices: 7, note: 'the file holds 7 of the 2000000 frames it declares', error: null }],
];

test('small files declaring 2e9, 2e7 and 2e6 frames open to a sentence or the frames they hold, and the program goes on to a study', TIMEOUT, async () => {
  const names = BOMBS.map(([name, shape]) => {
    fs.writeFileSync(path.join(home, name), gen.frameCountBomb(shape));
    return name;
  });
  const good = path.join(home, 'ct');
  gen.writeFiles(good, gen.makeCtSeries({ study: gen.makeStudy({ seed: 'after-bomb' }), rows: 32, cols: 32, slices: 6 }));
  // The first file arrives on the command line, each later one from a second launch.
  const script = UNTIL + `
    const host = window.Pexa_host;
    const X = window.Pexa_x;
    const loaded = (meta) => { const a = host.active(); return X.S.meta && X.S.meta !== meta && a && a.vol && a.vol.done; };
    const seen = [];
    let last = null;
    for (const [i, name] of ${JSON.stringify(names)}.entries()) {
      await until(() => (i === 0 && card().title === 'Nothing to show') || loaded(last), 60000, name);
      const a = host.active();
      seen.push(X.S.meta ? { slices: a.vol.n[2], notes: X.S.meta.series[a.vol.si].notes, error: a.vol.error } : { card: card().text });
      last = X.S.meta;
      await fetch('/__test/shown?' + i);
    }
    await until(() => loaded(last), 120000, 'the study after them');
    return { seen, dims: host.active().vol.n };`;
  const env = userEnv(home, bus.address, { ORVEL_TEST_SCRIPT: script });
  const host = launch(TESTHOOKS, { args: [path.join(home, names[0])], cwd: home, env });
  try {
    for (let i = 0; i < names.length; i++) {
      await host.waitFor('request', (r) => r.target === '/__test/shown?' + i, 90000);
      assert.equal(host.running, true, 'the program keeps running');
      const next = i + 1 < names.length ? path.join(home, names[i + 1]) : good;
      const second = launch(TESTHOOKS, { args: [next], cwd: home, env: userEnv(home, bus.address) });
      assert.equal((await second.exited).code, 0, 'the second launch handed its files over');
    }
    const { seen, dims } = await scriptResult(host);
    for (const [i, [name, , want]] of BOMBS.entries()) {
      if (want.card) {
        assert.equal(seen[i].card, want.card, name);
        continue;
      }
      assert.equal(seen[i].slices, want.slices, name);
      assert.ok(seen[i].notes.includes(want.note), name + ': ' + seen[i].notes.join('; '));
      assert.equal(seen[i].error, want.error, name);
    }
    assert.deepEqual(dims, [32, 32, 6]);
    assert.equal(host.events.filter((e) => e.kind === 'notice').length, 0, 'the page never went down');
  } finally {
    await host.stop();
  }
});

// The web-view processes the program started itself (children of its process).
function webProcessesOf(pid) {
  const out = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(pid)], { encoding: 'utf8' });
  return out.split('\n').filter((l) => /WebKitWebProcess/.test(l)).map((l) => Number(l.trim().split(/\s+/)[0]));
}

test('a page whose process is killed from outside comes back, and the window says what happened', TIMEOUT, async () => {
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address) });
  try {
    await host.waitFor('loaded', (l) => l.label === 'main', 60000);
    const victims = webProcessesOf(host.child.pid);
    assert.ok(victims.length >= 1, 'the page runs in a process of its own');
    for (const pid of victims) process.kill(pid, 'SIGKILL');
    const notice = await host.waitFor('notice', () => true, 30000);
    assert.equal(notice.label, 'main');
    assert.match(notice.text, /^This window's page stopped unexpectedly and has been opened again\./);
    assert.match(notice.text, /kept as it was last saved automatically; what was typed after that is lost\.$/);
    await host.waitFor('loaded', () => host.events.filter((e) => e.kind === 'loaded' && e.value.label === 'main').length >= 2, 60000);
    assert.equal(host.running, true);
    const fresh = webProcessesOf(host.child.pid);
    assert.ok(fresh.length >= 1 && fresh.every((pid) => !victims.includes(pid)), 'the page has a new process');
  } finally {
    await host.stop();
  }
});

// Every folder and file below `root`, with its permission bits.
function modesBelow(root) {
  const out = [];
  const walk = (p) => {
    const st = fs.lstatSync(p);
    out.push({ path: path.relative(root, p) || '.', dir: st.isDirectory(), mode: st.mode & 0o7777 });
    if (st.isDirectory()) for (const name of fs.readdirSync(p)) walk(path.join(p, name));
  };
  walk(root);
  return out;
}

test('the data and cache folders and every file the program keeps in them are the user\'s alone, an open folder of before too', TIMEOUT, async () => {
  // A data folder an earlier version left readable to everyone.
  const data = path.join(home, 'data', DATA);
  fs.mkdirSync(path.join(data, 'old'), { recursive: true, mode: 0o755 });
  fs.writeFileSync(path.join(data, 'old', 'reports.sqlite3'), 'Patient^Name', { mode: 0o644 });
  fs.chmodSync(data, 0o755);
  fs.chmodSync(path.join(data, 'old'), 0o755);
  const script = `
    await Orvel.reports.save({ id: 'r-private', html: '<p>Private findings</p>', patient: { name: 'Private^Patient' } });
    await Orvel.settings.save(Object.assign(await Orvel.settings.load(), { signText: 'Dr Private' }));
    return 1;`;
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address, { ORVEL_TEST_SCRIPT: script }) });
  try {
    assert.equal(await scriptResult(host, 90000), 1);
  } finally {
    await host.stop();
  }
  for (const root of [data, path.join(home, 'cache', DATA)]) {
    const entries = modesBelow(root);
    assert.ok(entries.some((e) => !e.dir && /IndexedDB\.sqlite3$/.test(e.path)) || root !== data, 'the report database is there');
    const open = entries.filter((e) => (e.dir ? e.mode !== 0o700 : (e.mode & 0o077) !== 0));
    assert.deepEqual(open.map((e) => `${e.path} ${e.mode.toString(8)}`), [], root);
  }
  assert.equal(fs.statSync(path.join(data, 'old', 'reports.sqlite3')).mode & 0o777, 0o600);
});
