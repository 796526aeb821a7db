'use strict';
// The bridge and the menu in the real program: links go to the desktop's
// default handler as they are (never through a shell), and the menu opens
// windows, shows the About box and exits with status 0.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { TESTHOOKS, tempDir, perTestDesktop, userEnv, launch, runScript } = require('./lib/host');

const TIMEOUT = { timeout: 90000 };

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// A desktop whose web browser is a script that writes down its arguments.
function fakeBrowser() {
  const record = path.join(home, 'browser.sh');
  const opened = path.join(home, 'opened.txt');
  fs.writeFileSync(record, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a"; done >> '${opened}'\n`, { mode: 0o755 });
  const apps = path.join(home, 'data', 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(path.join(apps, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${record} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  fs.mkdirSync(path.join(home, 'config'), { recursive: true });
  fs.writeFileSync(path.join(home, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n');
  return opened;
}

async function lines(file, count) {
  for (let i = 0; i < 100; i++) {
    if (fs.existsSync(file)) {
      const got = fs.readFileSync(file, 'utf8').split('\n').filter(Boolean);
      if (got.length >= count) return got;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

test('"open" hands web addresses unchanged to the default handler and ignores other schemes', TIMEOUT, async () => {
  const opened = fakeBrowser();
  const marker = path.join(home, 'pwned');
  const url = `HTTPS://example.org/a b?q=1&x=$(touch ${marker});touch ${marker}`;
  const script = `
    const post = (m) => OrvelDesktop.native.postMessage(m).then((v) => ({ value: v }), (e) => ({ error: e.message }));
    return { web: await post({ cmd: 'open', url: ${JSON.stringify(url)} }),
      file: await post({ cmd: 'open', url: 'file:///etc/passwd' }),
      script: await post({ cmd: 'open', url: 'javascript:alert(1)' }),
      mail: await post({ cmd: 'open', url: 'mailto:dr@example.org' }),
      print: await post({ cmd: 'print' }), nothing: await post({}) };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.deepEqual(value.web, { value: true });
    assert.deepEqual(value.file, { value: true });
    assert.deepEqual(value.script, { value: true });
    assert.ok(value.mail.error && value.mail.error.length > 0, 'no mail program: the opener\'s sentence comes back');
    assert.deepEqual(value.print, { value: false });
    assert.deepEqual(value.nothing, { error: 'unknown command' });
    assert.deepEqual(await lines(opened, 1), [url], 'one address, unchanged, as one argument');
    assert.equal(fs.existsSync(marker), false, 'no shell ever saw the address');
  } finally {
    await host.stop();
  }
});

test('the menu opens a viewer window and the reports window, shows About, and Exit ends with status 0', TIMEOUT, async () => {
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address) });
  try {
    await host.waitFor('loaded', (v) => v.label === 'main');
    host.chooseMenu('newWin');
    assert.equal((await host.waitFor('loaded', (v) => v.label === 'viewer1')).uri, 'orvelapp://localhost/');
    host.chooseMenu('reports');
    assert.equal((await host.waitFor('loaded', (v) => v.label === 'reports')).uri, 'orvelapp://localhost/reports/');
    host.chooseMenu('about');
    host.chooseMenu('no-such-item');
    host.chooseMenu('quit');
    const ended = await Promise.race([host.exited, new Promise((r) => setTimeout(() => r('still running'), 15000))]);
    assert.deepEqual(ended, { code: 0, signal: null });
    assert.doesNotMatch(host.stderr, /CRITICAL|window: /);
  } finally {
    await host.stop();
  }
});
