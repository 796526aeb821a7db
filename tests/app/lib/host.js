'use strict';
// Starts the built host under the test's display with a home of its own and a
// private D-Bus session bus (single-instance hand-over goes through the bus,
// so separate tests never see each other's instance). The test build
// (OrvelDicomViewer-testhooks) reports on stderr as "test-hook <kind> <json>".
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const ROOT = path.resolve(__dirname, '../../..');
const BUILD = path.join(ROOT, 'build');
const SHIPPED = path.join(BUILD, 'OrvelDicomViewer');
const TESTHOOKS = path.join(BUILD, 'OrvelDicomViewer-testhooks');

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A private session bus; resolves to { address, stop }.
function startBus() {
  const dir = tempDir('orvel-bus-');
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=unix:path=${dir}/bus`,
    '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    bus.on('error', reject);
    bus.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) {
        resolve({ address: out.trim(), stop: () => { bus.kill('SIGTERM'); fs.rmSync(dir, { recursive: true, force: true }); } });
      }
    });
  });
}

// Gives every test of the file its own session bus and home folder, removed
// after it: `perTestDesktop((d) => ({ bus, home } = d));`
function perTestDesktop(take) {
  const { beforeEach, afterEach } = require('node:test');
  let current = null;
  beforeEach(async () => {
    current = { bus: await startBus(), home: tempDir('orvel-home-') };
    take(current);
  });
  afterEach(() => {
    current.bus.stop();
    // A web-view helper process may still be writing below home for a moment.
    fs.rmSync(current.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });
}

// Environment of one user: home, XDG folders, the bus; no host variables of our own.
// The runtime folder (where the running instance listens for later launches) is
// the home's own too, so that programs of separate tests never meet.
function userEnv(home, busAddress, extra = {}) {
  const runtime = path.join(home, 'runtime');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = { ...process.env };
  delete env.ORVEL_TEST_SCRIPT;
  delete env.ORVEL_TEST_EARLY_SCRIPT;
  delete env.ORVEL_TEST_FILE_CHOICE;
  return { ...env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: runtime, DBUS_SESSION_BUS_ADDRESS: busAddress,
    // The web view's helper processes can outlive the program by a moment and
    // would still be writing this cache while the test removes the home.
    MESA_SHADER_CACHE_DISABLE: 'true', ...extra };
}

class HostProcess {
  constructor(exe, { args = [], cwd, env }) {
    this.events = [];
    this.stderr = '';
    this.waiters = [];
    // The test build chooses the menu items named on its standard input.
    this.child = spawn(exe, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve({ code, signal })));
    // Once its output is all read: an event the program never wrote will not come.
    this.closed = new Promise((resolve) => this.child.on('close', (code, signal) => resolve({ code, signal })));
    let pending = '';
    this.child.stderr.on('data', (chunk) => {
      this.stderr += chunk;
      pending += chunk;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        const m = /^test-hook (\S+) (.*)$/.exec(line);
        if (m) this.events.push({ kind: m[1], value: JSON.parse(m[2]) });
      }
      this.waiters = this.waiters.filter((w) => !w());
    });
    this.child.stdout.resume();
  }

  // Chooses a menu item of the focused window (else "main") by its id (test build only).
  chooseMenu(id) { this.child.stdin.write(id + '\n'); }

  get running() { return this.child.exitCode === null && this.child.signalCode === null; }

  // Resolves with the first event of `kind` that `match` accepts; rejects once the program
  // has ended without writing it (a wait with nothing left to wait for would otherwise let
  // a benchmark's process end quietly, as if it had succeeded).
  waitFor(kind, match = () => true, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${kind} event within ${timeoutMs} ms; stderr:\n${this.tail()}`)),
        timeoutMs);
      timer.unref();  // a wait that lost a race must not hold the test process open
      const check = () => {
        const hit = this.events.find((e) => e.kind === kind && match(e.value));
        if (!hit) return false;
        clearTimeout(timer);
        resolve(hit.value);
        return true;
      };
      if (check()) return;
      this.waiters.push(check);
      this.closed.then(({ code, signal }) => {
        if (check()) return;
        clearTimeout(timer);
        reject(new Error(`the program ended (${signal || 'code ' + code}) without a ${kind} event; stderr:\n${this.tail()}`));
      });
    });
  }

  requests(match = () => true) {
    return this.events.filter((e) => e.kind === 'request' && match(e.value)).map((e) => e.value);
  }

  tail() { return this.stderr.split('\n').filter((l) => !/dbus-daemon|portal/.test(l)).slice(-40).join('\n'); }

  // Asks the host to end as the desktop would (SIGTERM), then forces it.
  async stop(timeoutMs = 10000) {
    if (!this.running) return this.exited;
    this.child.kill('SIGTERM');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), timeoutMs);
    const result = await this.exited;
    clearTimeout(timer);
    return result;
  }
}

function launch(exe, options) {
  if (!fs.existsSync(exe)) throw new Error(`${exe} is missing: build the host first`);
  return new HostProcess(exe, options);
}

// The result of the function body the test build runs in "main" after it loaded.
async function runScript(exe, { home, bus, script, args = [], cwd, env = {}, timeoutMs = 30000 }) {
  const host = launch(exe, { args, cwd: cwd || home, env: userEnv(home, bus.address, { ...env, ORVEL_TEST_SCRIPT: script }) });
  try {
    const outcome = await Promise.race([
      host.waitFor('script-result', () => true, timeoutMs).then((value) => ({ value })),
      host.waitFor('script-error', () => true, timeoutMs).then((error) => ({ error })),
    ]);
    if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
    return { host, value: outcome.value };
  } catch (e) {
    await host.stop();
    throw e;
  }
}

// runScript in a program of its own (its own session bus and home), answered once the
// program has stopped and its home is gone: for benchmarks that want only the result.
async function runScriptOnce(exe, { script, args = [], env = {}, timeoutMs = 30000 }) {
  const bus = await startBus();
  const home = tempDir('orvel-home-');
  try {
    const { host, value } = await runScript(exe, { home, bus, script, args, env, timeoutMs });
    await host.stop();
    return value;
  } finally {
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

module.exports = { ROOT, BUILD, SHIPPED, TESTHOOKS, tempDir, startBus, perTestDesktop, userEnv, launch, runScript, runScriptOnce };
