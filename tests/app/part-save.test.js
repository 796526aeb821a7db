'use strict';
// A save in parts that its page leaves unfinished leaves no hidden partial
// file beside the chosen name, however the page goes: its window closes, it
// reloads or goes to another page, or the program ends.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// Opens a save in parts, writes one part and leaves it open; `then` runs after.
const leaveOpen = (then) => `
  const ask = (m) => OrvelDesktop.native.postMessage(Object.assign({ cmd: 'saveParts' }, m));
  const id = await ask({ act: 'open', name: 'case.zip' });
  await ask({ act: 'write', id, data: btoa('PK\\x03\\x04 the first part') });
  ${then}
  return id;`;

const hidden = (folder) => fs.readdirSync(folder).filter((n) => /^\.case\.zip\.orvel-/.test(n));

async function until(done, ms = 10000) {
  for (const end = Date.now() + ms; Date.now() < end;) {
    if (done()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return done();
}

const cases = [
  ['its window closes', '', async (host) => { host.chooseMenu('test:close-window'); await host.exited; }],
  ['it reloads', 'setTimeout(() => location.reload(), 1500);', null],
  ['it goes to another page', "setTimeout(() => { location.href = '/reports/'; }, 1500);", null],
  ['the program ends', '', (host) => host.stop()],
];

for (const [name, then, end] of cases) {
  test(`an unfinished save in parts is removed when ${name}`, { timeout: 60000 }, async () => {
    const folder = path.join(home, 'out');
    fs.mkdirSync(folder);
    const target = path.join(folder, 'case.zip');
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: leaveOpen(then), env: { ORVEL_TEST_SAVE_PATH: target } });
    try {
      assert.equal(typeof value, 'number');
      assert.equal(hidden(folder).length, 1, 'the part written so far waits in a hidden file');
      if (end) await end(host);
      assert.ok(await until(() => hidden(folder).length === 0), `left behind: ${hidden(folder)}`);
      if (!end) assert.equal(host.running, true, 'removed while the program runs on');
      assert.equal(fs.existsSync(target), false);
    } finally {
      await host.stop();
    }
  });
}
