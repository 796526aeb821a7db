'use strict';
// Printing a film in the real program: the page names its paper through the bridge, the
// web view's print starts on that paper with no margins, and the job printed to a PDF file
// (GTK's print-to-file backend, in place of the dialog) has the film's page size.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

test('a landscape A4 film of two pages prints two landscape A4 sheets through the print dialog', { timeout: 120000 }, async () => {
  const pdf = path.join(home, 'printed.pdf');
  const script = `
    const x = Pexa_x;
    x.film.land = true;
    x.film.pages = [
      { lay: [2, 2], cells: [{ id: 1, txt: 'Film print test: the paper comes from the film.', fs: 'l', b: true }] },
      { lay: [1, 1], cells: [{ id: 2, txt: 'Second page', fs: 'm', b: false }] },
    ];
    const ok = await x.filmOutput.print();
    const frame = [...document.querySelectorAll('iframe')].pop();
    return { ok, pages: frame ? frame.contentDocument.querySelectorAll('.pg').length : 0 };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script, env: { ORVEL_TEST_PRINT_PDF: pdf } });
  try {
    assert.deepEqual(value, { ok: true, pages: 2 });
    const asked = await host.waitFor('print');
    assert.equal(asked.label, 'main');
    assert.ok(Math.abs(asked.width - 11.69) < 0.01 && Math.abs(asked.height - 8.27) < 0.01, JSON.stringify(asked));
    const dialog = await host.waitFor('print-dialog');
    assert.ok(Math.abs(dialog.width - 11.69) < 0.01 && Math.abs(dialog.height - 8.27) < 0.01, JSON.stringify(dialog));
    assert.equal(dialog.top, 0);
    await host.waitFor('printed', () => true, 60000);
    for (let i = 0; i < 50 && !(fs.existsSync(pdf) && fs.statSync(pdf).size > 0); i++) await new Promise((r) => setTimeout(r, 100));
    const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+2\b/, 'one sheet per film page, no blank one after');
    // The film's page, not the viewer page: the frame that asked is what prints.
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
    assert.doesNotMatch(text, /Open a case/);
    const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
    assert.ok(Math.abs(Number(w) - 841.68) < 1 && Math.abs(Number(h) - 595.44) < 1, info);
  } finally {
    await host.stop();
  }
});
