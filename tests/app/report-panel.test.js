'use strict';
// The report road once in the real program (WebKitGTK under Xvfb): a case
// given on the command line, the report panel, a report from a template, a
// measurement table from the viewer, save and reload, the Word file (read by
// LibreOffice), and a backup restored after the store was wiped.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');
const gen = require('../../tools/dicomgen');
const T = require('../web/report/fixtures/word-tools');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

const SCRIPT = `
  const until = async (fn, what, ms = 30000) => {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
      try { const v = await fn(); if (v) return v; } catch (e) { /* not yet */ }
    }
    throw new Error('timed out waiting for ' + what);
  };
  const frame = document.getElementById('rpFrame');
  const key = await until(() => window.Tavik && Tavik.key, 'the case');
  document.getElementById('bReport').click();
  const row = await until(() => {
    const d = frame.contentDocument;
    return d && d.querySelector('#chips .chip.on') && [...d.querySelectorAll('#list .row')][1];
  }, 'the formats');
  const chip = frame.contentDocument.querySelector('#chips .chip.on').textContent;
  // With the panel beside the images the top bar is short of room: the name must stay whole.
  const title = document.getElementById('ctitle').getBoundingClientRect();
  const name = document.querySelector('#ctitle b').getBoundingClientRect();
  const nameRoom = { shown: title.right - name.left, name: name.width };
  row.click();
  await until(() => typeof frame.contentWindow.__orvelInsert === 'function' && document.getElementById('rpSel').options.length === 2,
    'the editor');
  const inserted = await Pexa_x.toReport('<table><tr><td><p>Lesion</p></td><td><p>12.4 mm</p></td></tr></table>', 'Lesion 12.4 mm');
  const saved = await frame.contentWindow.__orvelSave();
  frame.src = frame.src;
  await until(() => frame.contentWindow.__orvelHtml && /12\\.4 mm/.test(frame.contentWindow.__orvelHtml()), 'the reloaded report');
  const record = (await Orvel.reports.list())[0];
  const docx = await Orvel.htmlToDocx(record.html, Orvel.ui.wordFormat(await Orvel.settings.load(), record), { title: record.name });
  const word = await Orvel.native.blobToBase64(docx);

  // the hub in a frame of its own: back up, wipe, restore
  const hub = document.createElement('iframe');
  hub.src = '/reports/#settings';
  document.body.appendChild(hub);
  await until(() => hub.contentWindow.Orvel && hub.contentWindow.Orvel.backup, 'the hub');
  const H = hub.contentWindow.Orvel;
  const text = JSON.stringify(await H.backup.build());
  for (const s of ['reports', 'templates', 'overrides', 'kv']) await H.db.clear(s);
  const wiped = (await H.db.all('reports')).length;
  const result = await H.backup.restore(H.backup.read(text));
  const back = await H.reports.get(record.id);
  return { key, chip, nameRoom, inserted, saved, studyKey: record.studyKey, word, wiped, summary: H.backup.summary(result),
    same: back.html === record.html };
`;

test('the report road in the real program', { timeout: 240000 }, async () => {
  const dir = path.join(home, 'case');
  const s = gen.makeStudy({ seed: 'app-road', patientName: 'Iyer-Venkataraman^Anand Krishnamurthy', patientID: 'APP-7' });
  gen.writeFiles(dir, gen.makeCtSeries({ study: s, rows: 48, cols: 48, slices: 8, prefix: 'CT/IM' }));
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script: SCRIPT, args: ['case'] });
  const out = T.tempDir('app-road');
  try {
    assert.equal(value.key, 'APP-7|15-03-2024|Iyer-Venkataraman Anand Krishnamurthy');
    assert.equal(value.chip, 'CT');
    assert.ok(value.nameRoom.shown >= value.nameRoom.name - 0.5, JSON.stringify(value.nameRoom));
    assert.equal(value.inserted, true);
    assert.equal(value.saved, true);
    assert.equal(value.studyKey, value.key);
    assert.equal(value.wiped, 0);
    assert.equal(value.summary, 'Backup restored');
    assert.equal(value.same, true);
    const docx = path.join(out, 'road.docx');
    fs.writeFileSync(docx, Buffer.from(value.word, 'base64'));
    const [txt] = await T.soffice([docx], 'txt:Text', out);
    const text = fs.readFileSync(txt, 'utf8');
    assert.match(text, /Iyer-Venkataraman Anand Krishnamurthy/);
    assert.match(text, /12\.4 mm/);
  } finally {
    await host.stop();
    fs.rmSync(out, { recursive: true, force: true });
  }
});

// The median grey level (0 to 255) of a box of the screen, from an X screenshot.
function medianGrey(file, [x, y, w, h]) {
  const code = 'import sys\nfrom PIL import Image\nx, y, w, h = map(int, sys.argv[2:])\n' +
    'v = sorted(Image.open(sys.argv[1]).convert("L").crop((x, y, x + w, y + h)).getdata())\nprint(v[len(v) // 2])';
  return Number(execFileSync('/usr/bin/python3', ['-c', code, file, x, y, w, h].map(String), { encoding: 'utf8' }));
}

test('the panel\'s list of reports is drawn light, so its dark text can be read', { timeout: 90000 }, async () => {
  const script = `
    document.getElementById('bReport').click();
    await new Promise((r) => setTimeout(r, 1500));
    const r = document.getElementById('rpSel').getBoundingClientRect();
    return { box: [r.left + 6, r.top + 4, r.width - 30, r.height - 8].map(Math.round), innerHeight };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    // The web view fills the bottom of the window, below the menu bar.
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(host.child.pid)], { encoding: 'utf8' })
      .trim().split('\n')[0];
    const at = Object.fromEntries(execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' })
      .trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    const [x, y, w, h] = value.box;
    const shot = path.join(home, 'panel.png');
    execFileSync('import', ['-window', 'root', shot]);
    assert.ok(medianGrey(shot, [at.X + x, at.Y + at.HEIGHT - value.innerHeight + y, w, h]) > 180);
  } finally {
    await host.stop();
  }
});
