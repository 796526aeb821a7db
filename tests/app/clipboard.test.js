'use strict';
// The clipboard in the real program: a table and a picture copied after an await (the
// report hand-off copies after asking the report panel, long after the click) reach the
// desktop's clipboard, read back by xclip. The web view refuses picture writes and the
// copy command from script unless the host lets scripts use the clipboard.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

const readClipboard = (type, encoding = 'utf8') => execFileSync('xclip', ['-o', '-selection', 'clipboard', '-t', type], { encoding, timeout: 10000 });
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

test('a copy made after an await reaches the desktop clipboard as text and HTML', { timeout: 90000 }, async () => {
  const script = `
    await new Promise((r) => setTimeout(r, 300));
    const ok = await Pexa_x.copy('Vessel\\tScore\\nLAD\\t12', '<table><tr><td>LAD</td><td>12</td></tr></table>');
    return { ok };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.deepEqual(value, { ok: true });
    assert.equal(readClipboard('UTF8_STRING'), 'Vessel\tScore\nLAD\t12');
    assert.match(readClipboard('text/html'), /<td>LAD<\/td><td>12<\/td>/);
  } finally {
    await host.stop();
  }
});

test('a picture handed to the report with no report open reaches the clipboard as PNG', { timeout: 90000 }, async () => {
  const script = `
    const canvas = document.createElement('canvas');
    canvas.width = 16; canvas.height = 16;
    canvas.getContext('2d').fillRect(4, 4, 8, 8);
    const png = await new Promise((r) => canvas.toBlob(r, 'image/png'));
    await new Promise((r) => setTimeout(r, 300));
    const ok = await Pexa_x.pictureToReport(png);
    return { ok, toast: document.getElementById('zxToast').textContent };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.deepEqual(value, { ok: true, toast: 'Picture copied — paste it into your report' });
    const bytes = readClipboard('image/png', 'buffer');
    assert.ok(bytes.subarray(0, 8).equals(PNG_SIGNATURE), 'PNG bytes on the clipboard');
  } finally {
    await host.stop();
  }
});
