// The hub's settings tab: the report page, the patient table, the signature,
// backups and the about card. Saving starts from the stored settings, so
// what the form does not show (the signature picture, the last template) is
// kept, and a margin keeps its exact stored points unless it was changed.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);
  const make = (...a) => Orvel.hubLists.make(...a);

  const CM = 28.3465;
  const FONTS = ['Times New Roman', 'Arial', 'Calibri', 'Cambria', 'Georgia', 'Verdana', 'Tahoma'];
  const SIZES = [10, 10.5, 11, 12, 13, 14];
  const LINES = ['1.0', '1.15', '1.5'];
  const MARGINS = [
    ['mTop', 'Top (leave room for letterhead)', 2.5], ['mBottom', 'Bottom', 1.9], ['mLeft', 'Left', 1.9], ['mRight', 'Right', 1.9],
  ];
  const SIGN_WIDTH = 600;
  const VERSION = '1.5.0';

  const cm = (pt) => (Number(pt) / CM).toFixed(1);

  function field(label, control, wide) {
    const f = make('label', 'f' + (wide ? ' wide' : ''));
    f.append(make('span', '', label), control);
    return f;
  }

  function select(id, options, value) {
    const s = make('select');
    s.id = id;
    for (const o of options) {
      const opt = make('option', '', String(o));
      opt.value = String(o);
      if (Number(o) === Number(value) || o === value) opt.selected = true;
      s.appendChild(opt);
    }
    return s;
  }

  function number(id, value, attrs) {
    const i = make('input');
    i.type = 'number';
    i.id = id;
    i.value = value;
    for (const [k, v] of Object.entries(attrs || {})) i.setAttribute(k, v);
    return i;
  }

  function check(id, label, on, note) {
    const l = make('label', 'ck');
    const box = make('input');
    box.type = 'checkbox';
    box.id = id;
    box.checked = !!on;
    const words = make('span', '', label);
    if (note) { words.appendChild(make('br')); words.appendChild(make('small', 'note', note)); }
    l.append(box, words);
    return l;
  }

  function button(label, cls, fn) {
    const b = make('button', 'btn2' + (cls ? ' ' + cls : ''), label);
    b.type = 'button';
    b.addEventListener('click', fn);
    return b;
  }

  function card(title) {
    const c = make('section', 'card');
    c.appendChild(make('h3', '', title));
    return c;
  }

  async function draw() {
    const s = await Orvel.settings.load();
    const root = $('settings');
    root.textContent = '';

    const page = card('Report page');
    const grid = make('div', 'grid2');
    grid.append(
      field('Font', select('sFont', FONTS, s.font)),
      field('Size', select('sSize', SIZES, s.size)),
      field('Line spacing', select('sLine', LINES, s.line)),
      field('Gap after paragraph (pt)', number('sGap', s.spaceAfter, { min: 0, max: 24, step: 1 })),
    );
    page.appendChild(grid);
    page.appendChild(make('p', 'note', 'Margins (cm)'));
    const mg = make('div', 'grid2');
    for (const [k, label] of MARGINS) {
      const input = number('s_' + k, cm(s[k]), { min: 0, step: 0.1 });
      input.dataset.shown = input.value;
      input.dataset.pt = String(s[k]);
      mg.appendChild(field(label, input));
    }
    page.appendChild(mg);

    const table = card('Patient details table');
    table.appendChild(check('sTable', 'Add the table to new reports', s.tableDefault,
      'Name, ID, age/sex, date and referring doctor, read from the scan. You can switch it off per report.'));
    const rows = Array.isArray(s.tableRows) ? s.tableRows : [];
    for (const k of Orvel.build.ROW_ORDER) {
      const ck = check('sRow_' + k, Orvel.build.ROWS[k].label, rows.includes(k));
      ck.querySelector('input').dataset.row = k;
      table.appendChild(ck);
    }

    const sign = card('Signature');
    sign.appendChild(check('sSignOn', 'Add my signature at the end of new reports', s.signOn));
    const text = make('textarea');
    text.id = 'sSignText';
    text.value = s.signText || '';
    text.placeholder = 'Dr A. Kumar, MD\nConsultant Radiologist\nReg. No. 12345';
    sign.appendChild(field('Signature text (one line each)', text));
    const pick = make('input');
    pick.type = 'file';
    pick.accept = 'image/png,image/jpeg';
    pick.hidden = true;
    pick.id = 'sSignFile';
    sign.appendChild(pick);
    sign.appendChild(button('Add signature image', '', () => pick.click()));
    if (s.signImg) {
      const img = make('img', 'signPic');
      img.src = s.signImg;
      img.alt = 'Signature';
      sign.appendChild(img);
      sign.appendChild(button('Remove image', 'danger', () => setSignature('')));
    }
    pick.addEventListener('change', () => {
      const file = pick.files[0];
      pick.value = '';
      if (file) signatureFrom(file).then(setSignature).catch((e) => globalThis.alert(Orvel.hubLists.errText(e)));
    });

    const backup = card('Backup');
    backup.appendChild(make('p', 'note', 'Reports, your templates and these settings are kept in this browser on this device, not on the website. ' +
      'Clearing the browser\'s site data removes them. Download a backup now and then, or to move them to another computer or browser.'));
    const file = make('input');
    file.type = 'file';
    file.accept = '.json,application/json';
    file.hidden = true;
    file.id = 'sBackupFile';
    backup.append(button('Download backup', 'primary', download), button('Restore a backup', '', () => file.click()), file);
    file.addEventListener('change', () => {
      const f = file.files[0];
      file.value = '';
      if (f) restoreFile(f);
    });

    const about = card('About');
    about.appendChild(make('p', 'note', 'Scans are read inside your browser and reports are kept in it; nothing is uploaded to the website. ' +
      'Reports are downloaded or shared as Word (.docx) files.'));
    about.appendChild(make('p', 'note', 'The viewer is a reference and convenience tool, not a medical device. Do not use it for primary diagnosis; ' +
      'confirm findings on a diagnostic workstation.'));
    const line = make('p', 'note');
    const link = make('a', '', 'Orvel DICOM Viewer');
    link.href = Orvel.url('viewer');
    line.append(link, ' · version ' + VERSION);
    about.appendChild(line);

    root.append(page, table, sign, backup, about);
    for (const c of [page, table, sign]) c.addEventListener('change', (e) => { if (e.target !== pick) save(); });
  }

  const num = (v, def) => { const n = parseFloat(v); return Number.isFinite(n) ? n : def; };

  let saving = Promise.resolve();

  // The form's values over the stored settings; saves run one after another.
  function save() {
    const run = saving.then(saveOnce);
    saving = run.catch(() => undefined);
    return run;
  }

  async function saveOnce() {
    const s = await Orvel.settings.load();
    const shown = {};
    s.font = $('sFont').value;
    s.size = num($('sSize').value, 12);
    s.line = num($('sLine').value, 1);
    s.spaceAfter = num($('sGap').value, 2);
    for (const [k, , def] of MARGINS) {
      const input = $('s_' + k);
      const stored = Number(input.dataset.pt);
      shown[k] = input.value;
      if (input.value === input.dataset.shown && Number.isFinite(stored)) s[k] = stored;
      else s[k] = Math.round(num(input.value, def) * CM * 100) / 100;
    }
    s.tableDefault = $('sTable').checked;
    s.tableRows = Orvel.build.ROW_ORDER.filter((k) => $('sRow_' + k).checked);
    s.signOn = $('sSignOn').checked;
    s.signText = $('sSignText').value;
    await Orvel.settings.save(s);
    // what the margin fields showed is now what is stored
    for (const [k] of MARGINS) { $('s_' + k).dataset.pt = String(s[k]); $('s_' + k).dataset.shown = shown[k]; }
  }

  // A PNG data address of the picture, at most 600 px wide.
  async function signatureFrom(file) {
    const url = URL.createObjectURL(file);
    try {
      const img = await new Promise((resolve, reject) => {
        const i = new Image();
        i.onload = () => resolve(i);
        i.onerror = () => reject(new Error('This picture could not be read.'));
        i.src = url;
      });
      const scale = Math.min(1, SIGN_WIDTH / img.naturalWidth);
      const canvas = make('canvas');
      canvas.width = Math.round(img.naturalWidth * scale);
      canvas.height = Math.round(img.naturalHeight * scale);
      canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
      return canvas.toDataURL('image/png');
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  async function setSignature(data) {
    await save();
    const s = await Orvel.settings.load();
    s.signImg = data;
    if (data) s.signOn = true;
    await Orvel.settings.save(s);
    await draw();
  }

  async function download() {
    try {
      const data = await Orvel.backup.build();
      const blob = new Blob([JSON.stringify(data)], { type: 'application/json' });
      const message = await Orvel.native.saveFile(blob, Orvel.backup.fileName());
      Orvel.toast(message, 4500);
    } catch (e) {
      if (!/cancel/i.test(String(e && e.message))) globalThis.alert(Orvel.hubLists.errText(e));
    }
  }

  async function restoreFile(file) {
    let content;
    try {
      content = await Orvel.backup.readFile(file);
    } catch (e) {
      globalThis.alert('Could not read ' + file.name + ': ' + Orvel.hubLists.errText(e));
      return;
    }
    const n = content.reports.length;
    const m = content.templates.length;
    const ok = await Orvel.ui.confirm('Restore backup?',
      Orvel.backup.plural(n, 'report') + ' and ' + Orvel.backup.plural(m, 'template') +
      ' will be restored. One already here with the same id (the same report or template, even if renamed since) is' +
      ' replaced by the backup\u2019s copy, unless that report was saved here more recently; nothing else is deleted.', 'Restore');
    if (!ok) return;
    const result = await Orvel.backup.restore(content, (done, count) =>
      Orvel.toast('Restoring the backup… ' + done + ' of ' + count + ' items', 60000));
    const sentence = Orvel.backup.summary(result);
    // The summary takes the progress toast's place; a partial restore is also told in an alert.
    Orvel.toast(result.failed.length ? 'Backup only partly restored' : sentence, 5000);
    if (result.failed.length) globalThis.alert(sentence);
    if (Orvel.hub) Orvel.hub.redraw();
  }

  Orvel.hubSettings = { draw, save, restoreFile, signatureFrom };
})(globalThis.Orvel ??= {});
