'use strict';
// The report editor in the product's own engine (WebKitGTK), inside the
// viewer window as the report panel shows it: typing and formatting go
// through the engine's editing commands, the report is saved, the frame
// reloaded and the text and structure read back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

const TIMEOUT = { timeout: 90000 };

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// Page-script helpers: a report stored and its editor loaded in a frame.
const OPEN_EDITOR = `
  const report = { id: 'rApp', name: 'App_Report', patient: {}, showTable: false, templateId: '', templateName: '',
    fmt: null, studyKey: '', html: '<p style="text-align:center"><b>CT CHEST</b></p><p><br></p><p>Lungs clear.</p>' };
  async function openEditor() {
    const frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;left:0;top:0;width:1000px;height:800px;z-index:99999;background:#fff';
    frame.src = '/report/edit/?id=rApp&embed=1';
    document.body.appendChild(frame);
    await new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
    const win = frame.contentWindow;
    for (let i = 0; i < 100 && typeof win.__orvelHtml !== 'function'; i++) await new Promise((r) => setTimeout(r, 50));
    return { frame, win, doc: frame.contentDocument };
  }
  function caretAtEnd(doc, el) {
    const r = doc.createRange();
    r.selectNodeContents(el);
    r.collapse(false);
    doc.getSelection().removeAllRanges();
    doc.getSelection().addRange(r);
  }
  await Orvel.reports.save(report);
`;

test('typing, formatting, saving and reloading a report in the real program', TIMEOUT, async () => {
  const script = OPEN_EDITOR + `
    let { frame, win, doc } = await openEditor();
    const ed = doc.getElementById('ed');
    ed.focus();
    caretAtEnd(doc, ed.querySelectorAll('p')[2]);
    doc.execCommand('insertText', false, ' No nodule.');
    // select "nodule." and make it bold through the toolbar, then centre the paragraph
    const text = ed.querySelectorAll('p')[2].lastChild;
    const r = doc.createRange();
    r.setStart(text, text.data.length - 'nodule.'.length);
    r.setEnd(text, text.data.length);
    doc.getSelection().removeAllRanges();
    doc.getSelection().addRange(r);
    doc.querySelector('#tools button[data-cmd="bold"]').click();
    doc.getElementById('bGrow').click();
    const dirty = win.__orvelDirty();
    const saved = await win.__orvelSave();
    const state = doc.getElementById('state').textContent;
    frame.remove();
    ({ frame, win, doc } = await openEditor());
    const ps = [...doc.querySelectorAll('#ed p')];
    const bold = [...doc.querySelectorAll('#ed *')].filter((e) => e.textContent === 'nodule.' &&
      Number(win.getComputedStyle(e).fontWeight) >= 600);
    const grown = [...doc.querySelectorAll('#ed *')].filter((e) => e.textContent === 'nodule.' &&
      Math.round(parseFloat(win.getComputedStyle(e).fontSize) * 0.75) === 14);
    return { dirty, saved, state, texts: ps.map((p) => p.textContent), bold: bold.length > 0, grown: grown.length > 0,
      stored: (await Orvel.reports.get('rApp')).html, spell: doc.getElementById('ed').spellcheck };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.equal(value.dirty, true);
    assert.equal(value.saved, true);
    assert.match(value.state, /^Saved \d\d:\d\d$/);
    assert.deepEqual(value.texts, ['CT CHEST', '', 'Lungs clear. No nodule.']);
    assert.ok(value.bold, value.stored);
    assert.ok(value.grown, value.stored);
    assert.equal(value.spell, true);
  } finally {
    await host.stop();
  }
});
