'use strict';
// The real program under the test display: pages come from the embedded
// application through the web view, launches hand over, storage persists, and
// page content cannot crash or misuse the host.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { ROOT, SHIPPED, TESTHOOKS, tempDir, perTestDesktop, userEnv, launch, runScript } = require('./lib/host');

const TIMEOUT = { timeout: 90000 };

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

function exitOf(child, timeoutMs) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('the launch did not end')); }, timeoutMs);
    child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal }); });
  });
}

test('the viewer page loads from orvelapp://localhost/ through the web view', TIMEOUT, async () => {
  const script = `return { href: location.href, title: document.title, type: document.contentType,
    secure: isSecureContext, css: getComputedStyle(document.body).backgroundColor };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    const loaded = await host.waitFor('loaded', (v) => v.label === 'main');
    assert.equal(loaded.uri, 'orvelapp://localhost/');
    const indexTitle = /<title>([^<]*)<\/title>/.exec(fs.readFileSync(path.join(ROOT, 'web/index.html'), 'utf8'))[1];
    assert.equal(value.href, 'orvelapp://localhost/');
    assert.equal(value.title, indexTitle);
    assert.equal(value.type, 'text/html');
    assert.equal(value.secure, true);
    assert.deepEqual(host.requests((r) => r.target === '/').map((r) => [r.method, r.status, r.label]), [['GET', 200, 'main']]);
    assert.ok(host.requests((r) => r.target.endsWith('.css') && r.status === 200).length > 0, 'stylesheet served');
  } finally {
    await host.stop();
  }
});

// The web process is the slowest part of a start: the first launch starts the main
// window's page before it registers on the bus and builds the window around it.
test('a first launch starts its main page before registering and building the window, and loads it once', TIMEOUT, async () => {
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address) });
  try {
    await host.waitFor('loaded', (v) => v.label === 'main');
    const marks = host.events.filter((e) => e.kind === 'start-mark').map((e) => e.value);
    const at = (name) => {
      const mark = marks.find((m) => m.name === name);
      assert.ok(mark, `start mark "${name}" among ${marks.map((m) => m.name).join(', ')}`);
      return mark.at;
    };
    assert.ok(at('display open') <= at('main page started'));
    assert.ok(at('main page started') <= at('dark theme chosen'));
    assert.ok(at('dark theme chosen') <= at('application registered'));
    assert.ok(at('application registered') <= at('main window opened'));
    assert.deepEqual(host.requests((r) => r.target === '/').map((r) => [r.method, r.status, r.label]), [['GET', 200, 'main']]);
    assert.equal(host.events.filter((e) => e.kind === 'loaded').length, 1);
  } finally {
    await host.stop();
  }
});

function childProcesses(pid) {
  const out = [];
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    const text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
    if (text) out.push(...text.split(/\s+/).map(Number));
  }
  return out.map((child) => ({ comm: fs.readFileSync(`/proc/${child}/comm`, 'utf8').trim(),
    env: fs.readFileSync(`/proc/${child}/environ`, 'utf8').split('\0') }));
}

// Without a GPU the web views paint on the CPU and GDK's GL probe (which loads the
// software rasteriser through GLX) is skipped in the program itself; its web processes
// get the environment unchanged. A GDK_GL the user set, or compositing the user asked
// for (which may draw through GDK's GL), keeps the probe.
test('painting on the CPU, the program opens its display without GDK probing GL; the user\'s choices are left alone', TIMEOUT, async (t) => {
  const gpu = fs.existsSync('/dev/dri') && fs.readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));
  if (gpu) return t.skip('this machine has a GPU render node: the program keeps GDK\'s probe');
  const cases = [
    { user: {}, probe: false },
    { user: { GDK_GL: 'always' }, probe: true },
    { user: { WEBKIT_DISABLE_COMPOSITING_MODE: '0' }, probe: true },
  ];
  for (const { user, probe } of cases) {
    const env = userEnv(home, bus.address, user);
    for (const name of ['GDK_GL', 'WEBKIT_DISABLE_COMPOSITING_MODE']) if (!(name in user)) delete env[name];
    const host = launch(TESTHOOKS, { cwd: home, env });
    try {
      await host.waitFor('loaded', (v) => v.label === 'main');
      const glx = /libGLX_mesa/.test(fs.readFileSync(`/proc/${host.child.pid}/maps`, 'utf8'));
      assert.equal(glx, probe, `GLX loaded by the program with ${JSON.stringify(user)}`);
      const web = childProcesses(host.child.pid).filter((c) => /WebProces/.test(c.comm));
      assert.ok(web.length > 0, 'a web process');
      for (const w of web) {
        assert.deepEqual(w.env.filter((v) => v.startsWith('GDK_GL=')), user.GDK_GL ? [`GDK_GL=${user.GDK_GL}`] : []);
      }
    } finally {
      await host.stop();
    }
  }
});

// Through the session bus, and without one through the lock and socket in the runtime folder;
// `laterEnv` is the later launch's own (a script or a remote shell may have no display).
async function secondLaunchHandsOver(env, laterEnv = env) {
  const first = tempDir('orvel-first-');
  const second = tempDir('orvel-second-');
  fs.mkdirSync(path.join(second, 'study'));
  // Large enough for the viewer to read it (it skips files too small to be DICOM).
  fs.writeFileSync(path.join(second, 'study', 'ct.dcm'), 'DICM'.padEnd(400, '-'));
  fs.writeFileSync(path.join(first, 'ct.dcm'), 'wrong folder');
  const primary = launch(TESTHOOKS, { cwd: first, env });
  try {
    await primary.waitFor('loaded', (v) => v.label === 'main');
    const later = spawn(TESTHOOKS, [path.join('study', 'ct.dcm'), '-v', '', 'missing.dcm'], { cwd: second, env: laterEnv, stdio: 'ignore' });
    const ended = await exitOf(later, 20000);
    assert.deepEqual(ended, { code: 0, signal: null });
    // Queued for a page that is not ready yet, or handed to a ready viewer at once.
    const handed = await Promise.race([
      primary.waitFor('pending-open', (paths) => paths.length > 0),
      primary.waitFor('files-shared', (v) => v.label === 'main').then((v) => v.paths),
    ]);
    assert.deepEqual(handed, [path.join(second, 'study', 'ct.dcm')]);
    assert.ok(primary.running, 'the first instance keeps running');
    assert.equal(primary.events.filter((e) => e.kind === 'loaded' && e.value.label === 'main').length, 1,
      'main is brought forward, not reloaded');
  } finally {
    await primary.stop();
    fs.rmSync(first, { recursive: true, force: true });
    fs.rmSync(second, { recursive: true, force: true });
  }
}

test('a second launch hands its relative path over from its own folder and ends with 0', TIMEOUT, async () => {
  await secondLaunchHandsOver(userEnv(home, bus.address));
});

test('without a session bus a second launch hands over through the runtime folder', TIMEOUT, async () => {
  const runtime = tempDir('orvel-runtime-');
  try {
    await secondLaunchHandsOver(userEnv(home, `unix:path=${path.join(runtime, 'no-bus')}`, { XDG_RUNTIME_DIR: runtime }));
    assert.equal(fs.statSync(path.join(runtime, 'in.orvel.dicomviewer')).mode & 0o777, 0o700);
  } finally {
    fs.rmSync(runtime, { recursive: true, force: true });
  }
});

function withoutDisplay(env) {
  const out = { ...env };
  delete out.DISPLAY;
  delete out.WAYLAND_DISPLAY;
  return out;
}

test('a second launch without a display hands over and ends with 0, with and without a session bus', TIMEOUT, async () => {
  const withBus = userEnv(home, bus.address);
  await secondLaunchHandsOver(withBus, withoutDisplay(withBus));
  const runtime = tempDir('orvel-runtime-');
  try {
    const noBus = userEnv(home, `unix:path=${path.join(runtime, 'no-bus')}`, { XDG_RUNTIME_DIR: runtime });
    await secondLaunchHandsOver(noBus, withoutDisplay(noBus));
  } finally {
    fs.rmSync(runtime, { recursive: true, force: true });
  }
});

test('a value a page writes to local storage survives a restart, in the program\'s own folder', TIMEOUT, async () => {
  const stamp = `kept-${Date.now()}`;
  const write = await runScript(TESTHOOKS, { home, bus,
    script: `localStorage.setItem('orvel-test-value', ${JSON.stringify(stamp)}); return localStorage.getItem('orvel-test-value');` });
  assert.equal(write.value, stamp);
  assert.deepEqual(await write.host.stop(), { code: 0, signal: null });

  const read = await runScript(TESTHOOKS, { home, bus, script: `return localStorage.getItem('orvel-test-value');` });
  await read.host.stop();
  assert.equal(read.value, stamp);
  assert.ok(fs.existsSync(path.join(home, 'data', 'in.orvel.dicomviewer')), 'storage lives under the identifier');
});

test('Blob and FormData-with-file posts reach the host as bytes and do not crash it', TIMEOUT, async () => {
  const script = `
    const json = JSON.stringify({ cmd: 'blobcheck', n: 1 });
    const out = {};
    let r = await fetch('/__native', { method: 'POST', body: new Blob([json], { type: 'application/json' }) });
    out.blob = [r.status, await r.json()];
    const form = new FormData();
    form.append('note', 'CT chest');
    form.append('file', new File([new Uint8Array([0x44, 0x49, 0x43, 0x4d, 0x2a])], 'scan.dcm', { type: 'application/dicom' }));
    r = await fetch('/__native', { method: 'POST', body: form });
    out.form = [r.status, await r.json()];
    out.xhr = await new Promise((resolve) => {
      const x = new XMLHttpRequest();
      x.open('POST', '/__native');
      x.setRequestHeader('Content-Type', 'application/json');
      x.onload = () => resolve([x.status, JSON.parse(x.responseText)]);
      x.onerror = () => resolve('network error');
      x.send(new Blob([json]));
    });
    r = await fetch(new Request('/__native', { method: 'POST', body: new Blob([json], { type: 'application/json' }) }));
    out.request = [r.status, await r.json()];
    out.after = (await fetch('/index.html')).status;
    return out;`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    const reply = { error: 'unknown command' };
    assert.deepEqual(value.blob, [200, reply]);
    assert.deepEqual(value.xhr, [200, reply]);
    assert.deepEqual(value.request, [200, reply]);
    assert.equal(value.form[0], 415, 'a multipart body is refused by the bridge, not crashed on');
    assert.equal(value.after, 200);
    // The page's own bridge traffic (title, ready) aside.
    const posts = host.requests((r) => r.method === 'POST' && r.target === '/__native' &&
      !/^\{"cmd":"(title|ready)"/.test(r.body));
    assert.equal(posts.length, 4);
    for (const i of [0, 2, 3]) {
      assert.equal(posts[i].body, '{"cmd":"blobcheck","n":1}');
      assert.equal(posts[i].contentType, 'application/json');
    }
    const multipart = posts[1];
    assert.match(multipart.contentType, /^multipart\/form-data; boundary=/);
    assert.ok(multipart.body.includes('name="file"; filename="scan.dcm"\r\nContent-Type: application/dicom\r\n\r\nDICM*\r\n'));
    assert.ok(multipart.body.includes('name="note"\r\n\r\nCT chest\r\n'));
    assert.ok(host.running, 'the host survived');
  } finally {
    await host.stop();
  }
});

test('a foreign frame cannot reach the bridge and the top frame stays on the application', TIMEOUT, async () => {
  // A real web site on loopback: the window must never load it.
  const http = require('node:http');
  const seen = [];
  const site = http.createServer((req, res) => { seen.push(req.url); res.end('<title>foreign</title>'); });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  const foreign = `http://127.0.0.1:${site.address().port}/`;
  const script = `
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<script>fetch("orvelapp://localhost/__native", { method: "POST",' +
      ' headers: { "Content-Type": "application/json" }, body: "{}" }).catch(() => {})<\\/script>';
    document.body.appendChild(frame);
    const sub = document.createElement('iframe');
    sub.src = ${JSON.stringify(foreign + 'framed')};
    document.body.appendChild(sub);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    location.href = ${JSON.stringify(foreign + 'top')};
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const opened = window.open('orvelapp://localhost/reports/?tab=2#t');
    return { href: location.href, opened: opened === null ? null : 'a window' };`;
  try {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
    try {
      assert.deepEqual(value, { href: 'orvelapp://localhost/', opened: null });
      assert.deepEqual(seen, [], 'no frame of the window loaded the foreign site');
      // Same-origin posts (the window's own title and ready) carry no Origin.
      const refused = host.requests((r) => r.target === '/__native' && r.origin !== null);
      assert.deepEqual(refused.map((r) => [r.origin, r.status]), [['null', 403]]);
      const reports = await host.waitFor('loaded', (v) => v.label === 'reports');
      assert.equal(reports.uri, 'orvelapp://localhost/reports/?tab=2#t');
    } finally {
      await host.stop();
    }
  } finally {
    site.close();
  }
});

test('the shipped program starts, takes a second launch and ends on request', TIMEOUT, async () => {
  const env = userEnv(home, bus.address);
  const primary = launch(SHIPPED, { cwd: home, env });
  try {
    // The web view's storage folder appears once the page has loaded.
    const storage = path.join(home, 'data', 'in.orvel.dicomviewer');
    for (let i = 0; i < 100 && !fs.existsSync(storage); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(fs.existsSync(storage));
    const later = spawn(SHIPPED, ['nothing-here.dcm'], { cwd: home, env, stdio: 'ignore' });
    assert.deepEqual(await exitOf(later, 20000), { code: 0, signal: null });
    assert.ok(primary.running);
    assert.doesNotMatch(primary.stderr, /window: |test-hook/);
  } finally {
    assert.deepEqual(await primary.stop(), { code: 0, signal: null });
  }
});
