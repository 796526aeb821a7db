'use strict';
// The report editor in the product's own engine (WebKitGTK), inside the
// viewer window as the report panel shows it: typing and formatting go
// through the engine's editing commands, the report is saved, the frame
// reloaded and the text and structure read back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { TESTHOOKS, perTestDesktop, runScript, launch, userEnv } = require('./lib/host');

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
    document.documentElement.appendChild(frame);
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

// Reddish pixels (the spelling marks) in the report sheet of an X
// screenshot: below the toolbar (whose colour bar is red) and left of x 1000.
function redPixels(file) {
  const code = 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert("RGB")\n' +
    'box = im.crop((0, 200, 1000, im.size[1]))\n' +
    'print(sum(1 for r, g, b in box.getdata() if r > 150 and r - g > 60 and r - b > 60))';
  return Number(require('node:child_process').execFileSync('/usr/bin/python3', ['-c', code, file], { encoding: 'utf8' }));
}

test('a misspelt word is marked in the report by the spelling dictionary', TIMEOUT, async () => {
  const path = require('node:path');
  const { execFileSync } = require('node:child_process');
  const typeAndWait = (words) => `
    const { doc } = await openEditor();
    const ed = doc.getElementById('ed');
    ed.focus();
    caretAtEnd(doc, ed.querySelectorAll('p')[2]);
    doc.execCommand('insertText', false, ${JSON.stringify(words)});
    await new Promise((r) => setTimeout(r, 500));
    return { shown: doc.defaultView.frameElement.isConnected, text: ed.textContent };`;
  // The screen shows the window's new paint a moment after the page's own
  // work is done: look a few times before giving up.
  const redAfterPaint = async (name, want) => {
    const file = path.join(home, name + '.png');
    let red = 0;
    for (let i = 0; i < 8; i++) {
      await new Promise((r) => setTimeout(r, 500));
      execFileSync('import', ['-window', 'root', file]);
      red = redPixels(file);
      if (want(red)) break;
    }
    return red;
  };
  const red = {};
  for (const [name, words, want] of [['right', ' The patient has a small cyst. ', () => false],
    ['wrong', ' The pateint has a smal cysst. ', (n) => n > 20]]) {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: OPEN_EDITOR + typeAndWait(words) });
    try {
      assert.deepEqual(value, { shown: true, text: 'CT CHESTLungs clear.' + words });
      red[name] = await redAfterPaint(name, want);
    } finally {
      await host.stop();
    }
  }
  assert.ok(red.wrong > red.right + 20, `red marks: ${red.wrong} with misspellings, ${red.right} without`);
});

// Types into the report panel's editor and leaves the edit unsaved (the
// autosave waits 2.5 s); the next launch reads the stored report back.
const TYPE_UNSAVED = OPEN_EDITOR + `
  const { win, doc } = await openEditor();
  const ed = doc.getElementById('ed');
  ed.focus();
  caretAtEnd(doc, ed.querySelectorAll('p')[2]);
  doc.execCommand('insertText', false, ' Typed just before closing.');
  return win.__orvelDirty();`;
const READ_BACK = `return (await Orvel.reports.get('rApp')).html;`;

for (const [how, close] of [
  ['a termination request', (host) => host.stop()],
  ['File > Exit', (host) => { host.chooseMenu('quit'); return host.exited; }],
  ['the window\'s close button', (host) => { host.chooseMenu('test:close-window'); return host.exited; }],
]) {
  test(`${how} saves the unsaved report before the window goes`, TIMEOUT, async () => {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: TYPE_UNSAVED });
    assert.equal(value, true, 'the edit is still unsaved when the window is asked to close');
    const exit = await close(host);
    assert.deepEqual(exit, { code: 0, signal: null });
    const again = await runScript(TESTHOOKS, { home, bus, script: READ_BACK });
    try {
      assert.match(again.value, /Lungs clear\. Typed just before closing\./);
    } finally {
      await again.host.stop();
    }
  });
}

test('printing goes through WebKitGTK\'s print path on A4 with the report margins and its page breaks', TIMEOUT, async () => {
  const path = require('node:path');
  const fs = require('node:fs');
  const { execFileSync } = require('node:child_process');
  const pdf = path.join(home, 'printed.pdf');
  const script = OPEN_EDITOR.replace("fmt: null, studyKey: '', html: '<p style=\"text-align:center\"><b>CT CHEST</b></p><p><br></p><p>Lungs clear.</p>'",
    "fmt: { font: 'Arial', size: 11, line: 1, spaceAfter: 2, mTop: 36, mBottom: 36, mLeft: 36, mRight: 36 }, kind: 'doc', studyKey: '', " +
    "html: '<p>First page text.</p><hr class=\"pb\" contenteditable=\"false\"><p>Second page text.</p>'") + `
    setTimeout(() => { location.href = '/report/edit/?id=rApp'; }, 0);
    return true;`;
  // The editor in a window of its own prints its own document.
  const early = `if (location.pathname === '/report/edit/') addEventListener('load', () => {
    const press = () => (typeof window.__orvelHtml === 'function' ? document.getElementById('bPrint').click() : setTimeout(press, 50));
    press();
  });`;
  assert.notEqual(script, OPEN_EDITOR);
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address, { ORVEL_TEST_SCRIPT: script, ORVEL_TEST_EARLY_SCRIPT: early, ORVEL_TEST_PRINT_TO: pdf }) });
  try {
    await host.waitFor('printed');
    for (let i = 0; i < 50 && !(fs.existsSync(pdf) && fs.statSync(pdf).size > 0); i++) await new Promise((r) => setTimeout(r, 100));
    const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+2\b/);
    assert.match(info, /Page size:.*\(A4\)/);
    const pages = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).split('\f');
    assert.match(pages[0], /First page text\./);
    assert.match(pages[1], /Second page text\./);
    const box = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
    const first = /<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>First</.exec(box);
    assert.ok(first, box.slice(0, 400));
    assert.ok(Math.abs(Number(first[1]) - 36) < 3, `left margin ${first[1]} pt`);
    assert.ok(Number(first[2]) > 33 && Number(first[2]) < 46, `top margin ${first[2]} pt`);
  } finally {
    await host.stop();
  }
});

test('a window whose report cannot be saved stays open when its close button is pressed', TIMEOUT, async () => {
  const script = TYPE_UNSAVED.replace("return win.__orvelDirty();",
    "win.Orvel.reports.save = () => Promise.reject(new Error('The disk is full.'));\n  return win.__orvelDirty();");
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    assert.equal(value, true);
    host.chooseMenu('test:close-window');
    await new Promise((r) => setTimeout(r, 2500));
    assert.equal(host.running, true, 'the window did not go');
  } finally {
    await host.stop();
  }
});

test('typing without a pause for 25 s, then SIGKILL: the restarted program has all but at most the last 10 s', { timeout: 120000 }, async () => {
  // One word every 250 ms, straight through the editor's typing path; each
  // typed word is logged, so the test knows what had been typed at the kill.
  const script = OPEN_EDITOR + `
    const { win, doc } = await openEditor();
    const ed = doc.getElementById('ed');
    ed.focus();
    caretAtEnd(doc, ed.querySelectorAll('p')[2]);
    let n = 0;
    setInterval(() => {
      n++;
      doc.execCommand('insertText', false, ' w' + n);
      console.log('typed-word ' + n);
    }, 250);
    return win.__orvelDirty();`;
  const { host } = await runScript(TESTHOOKS, { home, bus, script });
  await new Promise((r) => setTimeout(r, 25000));
  host.child.kill('SIGKILL');
  const exit = await host.exited;
  assert.equal(exit.signal, 'SIGKILL');
  const typed = Math.max(...[...host.stderr.matchAll(/typed-word (\d+)/g)].map((m) => Number(m[1])));
  assert.ok(typed >= 50, `typed ${typed} words`);
  const again = await runScript(TESTHOOKS, { home, bus, script: READ_BACK });
  try {
    const words = [...again.value.matchAll(/ w(\d+)/g)].map((m) => Number(m[1]));
    const stored = words.length ? Math.max(...words) : 0;
    assert.deepEqual(words, Array.from({ length: stored }, (_, i) => i + 1), 'the stored words are the first ones typed');
    assert.ok(typed - stored <= 40, `typed ${typed} words, ${stored} were stored (one word each 250 ms)`);
  } finally {
    await again.host.stop();
  }
});

// The report panel's save is refused because another window saved the report
// since; the user keeps the text (Keep my text) and then ends the program.
const REFUSED_THEN_KEPT = OPEN_EDITOR + `
  const { win, doc } = await openEditor();
  const ed = doc.getElementById('ed');
  ed.focus();
  caretAtEnd(doc, ed.querySelectorAll('p')[2]);
  doc.execCommand('insertText', false, ' Typed in the panel.');
  const hub = await Orvel.reports.get('rApp');
  hub.html = '<p>Saved in the hub.</p>';
  await Orvel.reports.save(hub);
  doc.getElementById('bSave').click();
  const button = (text) => [...doc.querySelectorAll('.sheet button')].find((b) => b.textContent === text);
  for (let i = 0; i < 100 && !button('Keep my text'); i++) await new Promise((r) => setTimeout(r, 50));
  button('Keep my text').click();
  // the close button's question, answered as the user would
  const answer = setInterval(() => { const b = button('Keep as a copy'); if (b) { clearInterval(answer); b.click(); } }, 50);
  return win.__orvelDirty();`;
const READ_ALL = `return (await Orvel.reports.list()).map((r) => [r.name, r.html]).sort();`;

for (const [how, close] of [
  ['File > Exit', (host) => { host.chooseMenu('quit'); return host.exited; }],
  ['a termination request', (host) => host.stop()],
  ['the window\'s close button, answered "Keep as a copy"', (host) => { host.chooseMenu('test:close-window'); return host.exited; }],
]) {
  test(`after a refused save and "Keep my text", ${how} keeps the text as a copy named so`, TIMEOUT, async () => {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: REFUSED_THEN_KEPT });
    assert.equal(value, true, 'the typed text is unsaved');
    assert.deepEqual(await close(host), { code: 0, signal: null });
    const again = await runScript(TESTHOOKS, { home, bus, script: READ_ALL });
    try {
      assert.deepEqual(again.value, [
        ['App_Report (conflict copy)', '<p style="text-align:center"><b>CT CHEST</b></p><p><br></p><p>Lungs clear. Typed in the panel.</p>'],
        ['App_Report', '<p>Saved in the hub.</p>'],
      ].sort());
    } finally {
      await again.host.stop();
    }
  });
}
