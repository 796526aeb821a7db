'use strict';
// Exports reaching the disk in the real program: a file past the bridge's part size is
// written in parts through the save dialog, and the Export dialog's whole case "as it is"
// lands as an archive Info-ZIP accepts, its files equal to the opened ones (cmp).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');
const gen = require('../../tools/dicomgen');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

test('a large file is saved in parts and the whole case exports as a checked archive', { timeout: 120000 }, async () => {
  const folder = path.join(home, 'case');
  const study = gen.makeStudy({ seed: 'app-export', patientName: 'Big^Case' });
  gen.writeFiles(folder, gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 8, seriesNumber: 2, seriesDesc: 'Axial' }));
  const big = path.join(home, 'big.bin');
  const archive = path.join(home, 'case.zip');
  const script = `
    await new Promise((resolve) => {
      const t = setInterval(() => { if (Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done) { clearInterval(t); resolve(); } }, 100);
    });
    const size = 20 * 1024 * 1024 + 3;
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) bytes[i] = (i / 4096) & 0xff;
    const saved = await OrvelMac.save(new Blob([bytes]), 'big.bin');
    return { saved, size };`;
  const first = await runScript(TESTHOOKS, { home, bus, script, args: [folder], env: { ORVEL_TEST_SAVE_PATH: big } });
  try {
    assert.equal(first.value.saved, big);
    const written = fs.readFileSync(big);
    assert.equal(written.length, first.value.size);
    assert.equal(written[4096 * 300], 300 & 0xff);
    assert.ok(first.host.requests((r) => /saveParts/.test(r.body)).length >= 4, 'sent in parts');
    assert.ok(first.host.requests((r) => r.bodySize > 16 * 1024 * 1024).length === 0, 'no message holds the whole file');
  } finally {
    await first.host.stop();
  }

  const exportScript = `
    await new Promise((resolve) => {
      const t = setInterval(() => { if (Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done) { clearInterval(t); resolve(); } }, 100);
    });
    OrvelExport.openDialog();
    document.querySelector('#orvelx input[value=raw]').click();
    document.querySelector('#orvelx input[value=case]').click();
    document.querySelector('#orvelx footer .pri').click();
    const status = document.querySelector('#orvelx .st');
    await new Promise((resolve) => {
      const t = setInterval(() => { if (/^(Saved|Could)/.test(status.textContent)) { clearInterval(t); resolve(); } }, 100);
    });
    return status.textContent;`;
  const second = await runScript(TESTHOOKS, { home, bus, script: exportScript, args: [folder], env: { ORVEL_TEST_SAVE_PATH: archive } });
  try {
    assert.equal(second.value, 'Saved to ' + archive);
    const asked = await second.host.waitFor('save-dialog');
    assert.equal(asked.name, 'Big_Case_case.zip');
    assert.match(execFileSync('unzip', ['-t', archive], { encoding: 'utf8' }), /No errors detected/);
    const names = execFileSync('zipinfo', ['-1', archive], { encoding: 'utf8' }).trim().split('\n');
    assert.equal(names.length, 8);
    const out = path.join(home, 'unz');
    execFileSync('unzip', ['-q', archive, '-d', out]);
    // Files go in slice order: each equals one opened file, and every opened file is there.
    const sources = fs.readdirSync(path.join(folder, 'CT2')).map((n) => path.join(folder, 'CT2', n));
    const matched = names.map((name) => sources.find((src) => {
      try { execFileSync('cmp', ['-s', path.join(out, name), src]); return true; } catch (e) { return false; }
    }));
    assert.ok(matched.every(Boolean), 'every exported file is byte-identical to an opened one');
    assert.equal(new Set(matched).size, sources.length);
  } finally {
    await second.host.stop();
  }
});
