'use strict';
require('fake-indexeddb/auto');
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { Document } = require('./fake-dom');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
const ui = Orvel.ui;

test.beforeEach(() => { globalThis.document = new Document(); });

const byClass = (root, cls) => root.find((e) => e.classList.contains(cls));
const buttons = (root) => root.findAll((e) => e.tagName === 'BUTTON' && e.classList.contains('btn'));

test('a sheet is a backdrop holding a dialog with a title, a close button, a body and a footer of buttons', () => {
  const pressed = [];
  const s = ui.sheet({
    title: '<img src=x onerror=alert(1)> Rename',
    body: '<p>Plain <b>body</b></p><script>alert(1)</script>',
    buttons: [{ t: 'Cancel' }, { t: '<b>Go</b>', cls: 'primary', f: (sheet, b) => pressed.push([sheet, b]) }],
  });
  assert.equal(s.el.className, 'sheet-bg');
  assert.equal(document.body.children[0], s.el);
  const box = s.el.children[0];
  assert.equal(box.className, 'sheet');
  assert.equal(box.getAttribute('role'), 'dialog');
  const hd = byClass(box, 'hd');
  assert.equal(hd.children[0].tagName, 'B');
  assert.equal(hd.children[0].textContent, '<img src=x onerror=alert(1)> Rename');
  assert.equal(hd.children[0].children.length, 0);
  const close = byClass(hd, 'ibtn');
  assert.equal(close.getAttribute('aria-label'), 'Close');
  assert.equal(s.body.className, 'bd');
  assert.equal(s.body.textContent, 'Plain body');
  assert.deepEqual(s.body.findAll(() => true).map((e) => e.tagName), ['P', 'B']);
  const [cancel, go] = buttons(box);
  assert.deepEqual([cancel.className, go.className, go.children[0].tagName], ['btn', 'btn primary', 'B']);
  go.click();
  assert.deepEqual(pressed, [[s, go]]);
  assert.equal(document.body.children.length, 1, 'a button with an action leaves closing to it');
  cancel.click();
  assert.equal(document.body.children.length, 0);
});

test('a sheet without buttons has no footer, takes an element as body, and closes once', () => {
  let closed = 0;
  const body = document.createElement('div');
  const s = ui.sheet({ title: 'T', body, onClose: () => closed++ });
  assert.equal(byClass(s.el, 'ft'), null);
  assert.equal(s.body.children[0], body);
  s.close();
  s.close();
  assert.equal(closed, 1);
});

test('sheets stack; the backdrop, the close button and Escape close only their own (the topmost) sheet', () => {
  const a = ui.sheet({ title: 'A' });
  const b = ui.sheet({ title: 'B' });
  assert.deepEqual(document.body.children, [a.el, b.el]);
  a.el.children[0].dispatch('click'); // a click inside the dialog is not on the backdrop
  assert.equal(document.body.children.length, 2);
  a.el.dispatch('keydown', { key: 'Escape' }); // not the topmost
  assert.equal(document.body.children.length, 2);
  b.el.dispatch('keydown', { key: 'Escape' });
  assert.deepEqual(document.body.children, [a.el]);
  byClass(a.el, 'ibtn').click();
  assert.equal(document.body.children.length, 0);
  const c = ui.sheet({ title: 'C' });
  c.el.dispatch('click');
  assert.equal(document.body.children.length, 0);
});

test('the first text field gets the focus 60 ms after opening unless focus is false', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const body = document.createElement('div');
  const box = document.createElement('input');
  box.type = 'checkbox';
  const text = document.createElement('input');
  body.appendChild(box);
  body.appendChild(text);
  ui.sheet({ title: 'F', body });
  t.mock.timers.tick(59);
  assert.equal(document.activeElement, null);
  t.mock.timers.tick(1);
  assert.equal(document.activeElement, text);
  document.activeElement = null;
  ui.sheet({ title: 'G', body: document.createElement('textarea'), focus: false });
  t.mock.timers.tick(100);
  assert.equal(document.activeElement, null);
});

test('confirm resolves true only through its OK button', async () => {
  const ok = ui.confirm('Delete report?', 'Delete <b>Ann</b> for good?', 'Delete', true);
  const [cancel, del] = buttons(document.body);
  assert.deepEqual([cancel.textContent, del.textContent, del.className], ['Cancel', 'Delete', 'btn danger']);
  const p = document.body.find((e) => e.tagName === 'P');
  assert.deepEqual([p.textContent, p.style.margin, p.children.length], ['Delete <b>Ann</b> for good?', '0', 0]);
  del.click();
  assert.equal(await ok, true);

  for (const way of ['cancel', 'backdrop', 'close']) {
    const answer = ui.confirm('Sure?', 'm');
    const bg = document.body.children[0];
    if (way === 'cancel') buttons(bg)[0].click();
    if (way === 'backdrop') bg.dispatch('click');
    if (way === 'close') byClass(bg, 'ibtn').click();
    assert.equal(await answer, false, way);
  }
  ui.confirm('Sure?', 'm');
  assert.deepEqual(buttons(document.body).map((b) => [b.textContent, b.className]), [['Cancel', 'btn'], ['OK', 'btn primary']]);
});

const FIELDS = [
  { k: 'name', label: 'Name <i>', value: 'Ann "A" <b>', placeholder: 'Full name', list: ['Dr A', '<b>Dr B</b>'] },
  { k: 'kind', label: 'Kind', type: 'select', value: 'doc', options: ['report', { value: 'doc', label: 'Word <doc>' }] },
  { k: 'notes', label: 'Notes', type: 'textarea', value: 'line1\nline2' },
  { k: 'signOn', label: 'Sign', type: 'checkbox', value: true },
  { k: 'size', label: 'Size', type: 'number', value: 12 },
];

test('a form escapes labels and values into text and answers every field by key on its OK button', async () => {
  const answer = ui.form({ title: 'Details', intro: 'Edit <these>', fields: FIELDS, ok: 'Apply' });
  const bg = document.body.children[0];
  const note = byClass(bg, 'note');
  assert.deepEqual([note.textContent, note.style.margin], ['Edit <these>', '0 0 12px']);
  const labels = bg.findAll((e) => e.tagName === 'LABEL');
  assert.deepEqual(labels.map((l) => [l.className, l.children[0].textContent]),
    [['f', 'Name <i>'], ['f', 'Kind'], ['f', 'Notes'], ['f', 'Sign'], ['f', 'Size']]);
  const name = bg.find((e) => e.getAttribute('data-k') === 'name');
  assert.deepEqual([name.tagName, name.type, name.value, name.placeholder, name.getAttribute('autocomplete'), name.getAttribute('list')],
    ['INPUT', 'text', 'Ann "A" <b>', 'Full name', 'off', 'dl_name']);
  const list = bg.find((e) => e.tagName === 'DATALIST');
  assert.deepEqual([list.id, list.children.map((o) => o.value)], ['dl_name', ['Dr A', '<b>Dr B</b>']]);
  const kind = bg.find((e) => e.getAttribute('data-k') === 'kind');
  assert.deepEqual(kind.children.map((o) => [o.value, o.textContent, !!o.selected]), [['report', 'report', false], ['doc', 'Word <doc>', true]]);
  const [cancel, apply] = buttons(bg);
  assert.deepEqual([cancel.textContent, apply.textContent, apply.className], ['Cancel', 'Apply', 'btn primary']);
  name.value = 'Bob';
  apply.click();
  assert.deepEqual(await answer, { name: 'Bob', kind: 'doc', notes: 'line1\nline2', signOn: true, size: '12' });
  assert.equal(document.body.children.length, 0);
});

test('a form closed by its backdrop or Cancel answers null; Enter in an input answers the values, Enter in a text area does not', async () => {
  const byBackdrop = ui.form({ title: 'T', fields: FIELDS });
  document.body.children[0].dispatch('click');
  assert.equal(await byBackdrop, null);

  const byCancel = ui.form({ title: 'T', fields: FIELDS });
  buttons(document.body)[0].click();
  assert.equal(await byCancel, null);

  const byEnter = ui.form({ title: 'T', fields: FIELDS });
  const bg = document.body.children[0];
  const notes = bg.find((e) => e.getAttribute('data-k') === 'notes');
  const enterInNotes = notes.dispatch('keydown', { key: 'Enter' });
  assert.equal(enterInNotes.defaultPrevented, false);
  assert.equal(document.body.children.length, 1, 'Enter in a text area is a new line');
  const size = bg.find((e) => e.getAttribute('data-k') === 'size');
  size.value = '14';
  const enter = size.dispatch('keydown', { key: 'Enter' });
  assert.equal(enter.defaultPrevented, true);
  assert.deepEqual(await byEnter, { name: 'Ann "A" <b>', kind: 'doc', notes: 'line1\nline2', signOn: true, size: '14' });
  assert.equal(buttons(document.body).length, 0);
  assert.equal(ui.form({ title: 'Empty' }) instanceof Promise, true);
  assert.equal(buttons(document.body)[1].textContent, 'Save', 'the OK label defaults to Save');
});

test('when gives Today, Yesterday, or the date with the year only for other years', () => {
  const now = new Date(2025, 2, 10, 15, 30).getTime();
  const cases = [
    [new Date(2025, 2, 10, 9, 5), /^Today 09:05$/],
    [new Date(2025, 2, 10, 0, 0), /^Today 00:00$/],
    [new Date(2025, 2, 9, 23, 59), /^Yesterday 23:59$/],
    [new Date(2025, 2, 8, 18, 40), /^(?=.*\b8\b)(?=.*Mar)(?!.*2025).* 18:40$/],
    [new Date(2024, 11, 31, 7, 1), /^(?=.*\b31\b)(?=.*Dec)(?=.*2024).* 07:01$/],
  ];
  for (const [date, want] of cases) assert.match(ui.when(date.getTime(), now), want, date.toString());
  const newYear = new Date(2025, 0, 1, 8, 0).getTime();
  assert.equal(ui.when(new Date(2024, 11, 31, 22, 15).getTime(), newYear), 'Yesterday 22:15');
});

test('the Word format of a report takes only the text fields of its own format; a Word document takes all', () => {
  const settings = { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 2, mTop: 72, mBottom: 54, mLeft: 54, mRight: 54, signOn: true };
  const fmt = { font: 'Arial', size: 11, line: 1.5, spaceAfter: 0, mTop: 36, mLeft: 90 };
  assert.deepEqual(ui.wordFormat(settings, { fmt }),
    { font: 'Arial', size: 11, line: 1.5, spaceAfter: 0, mTop: 72, mBottom: 54, mLeft: 54, mRight: 54 });
  assert.deepEqual(ui.wordFormat(settings, { kind: 'doc', fmt }),
    { font: 'Arial', size: 11, line: 1.5, spaceAfter: 0, mTop: 36, mBottom: 54, mLeft: 90, mRight: 54 });
  assert.deepEqual(ui.wordFormat(settings, { fmt: null }),
    { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 2, mTop: 72, mBottom: 54, mLeft: 54, mRight: 54 });
});

test('exportReport builds the Word file and saves it with a toast, or shares it under the report name', async (t) => {
  await Orvel.db.clear('kv');
  await Orvel.settings.save({ mLeft: 40 });
  const built = [];
  Orvel.htmlToDocx = async (html, fmt, meta) => { built.push([html, fmt, meta]); return new Blob(['docx']); };
  const handed = [];
  t.mock.method(Orvel.native, 'saveFile', async (blob, name) => { handed.push(['save', name]); return 'Saved to C:\\r\\' + name; });
  t.mock.method(Orvel.native, 'shareFile', async (blob, name, title) => { handed.push(['share', name, title]); return 'shared'; });
  const toasts = [];
  t.mock.method(Orvel, 'toast', (m, ms) => toasts.push([m, ms]));
  try {
    const record = { id: 'r1', name: 'Ann_CT', html: '<p>x</p>', fmt: { font: 'Arial', mLeft: 99 } };
    assert.equal(await ui.exportReport(record, 'save'), 'Saved to C:\\r\\Ann_CT.docx');
    assert.equal(await ui.exportReport({ ...record, name: '' }, 'share'), 'shared');
    assert.deepEqual(handed, [['save', 'Ann_CT.docx'], ['share', 'Report.docx', '']]);
    assert.deepEqual(toasts, [['Saved to C:\\r\\Ann_CT.docx', 4500]]);
    assert.deepEqual(built[0], ['<p>x</p>', { font: 'Arial', size: 12, line: 1, spaceAfter: 2, mTop: 72, mBottom: 54, mLeft: 40, mRight: 54 }, { title: 'Ann_CT' }]);
  } finally {
    delete Orvel.htmlToDocx;
  }
});

test('exportReport passes a cancelled save to the caller without a toast, and fails clearly without the Word writer', async (t) => {
  Orvel.htmlToDocx = async () => new Blob(['docx']);
  t.mock.method(Orvel.native, 'saveFile', async () => { throw new Error('cancelled'); });
  const toasts = [];
  t.mock.method(Orvel, 'toast', (m) => toasts.push(m));
  try {
    await assert.rejects(ui.exportReport({ name: 'A', html: '' }, 'save'), { message: 'cancelled' });
    assert.deepEqual(toasts, []);
  } finally {
    delete Orvel.htmlToDocx;
  }
  await assert.rejects(ui.exportReport({ name: 'A', html: '' }, 'save'), { message: 'Word export is not available on this page.' });
  await assert.rejects(ui.exportReport({ name: 'A', html: '' }, 'print'), /Unknown export: print/);
});
