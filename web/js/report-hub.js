// ---- report-hub/backup.js
// Backup files of the report store: writing one, and restoring one only after
// every record in it has been checked. A restore never overwrites a report
// edited after the backup was made, passes every body through the sanitiser
// and says truthfully what it could not write.
(function (Orvel) {
  'use strict';

  const APP = 'orvel-reports';
  const REFS_MAX = 50;
  const NOT_OURS = 'not a reports backup';
  const ID = /^[A-Za-z0-9_.:-]{1,120}$/;
  const PICTURE = /^data:image\/(png|jpeg);base64,[A-Za-z0-9+/=]*$/;

  const pad2 = (n) => (n < 10 ? '0' : '') + n;

  function fileName(now) {
    const d = now ? new Date(now) : new Date();
    return 'Orvel-reports-backup-' + d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate()) + '.json';
  }

  async function build() {
    const [reports, templates, overrides, settings, refs] = await Promise.all([
      Orvel.db.all('reports'), Orvel.db.all('templates'), Orvel.db.all('overrides'),
      Orvel.settings.load(), Orvel.kv.get('refs', []),
    ]);
    return { app: APP, v: 1, t: Date.now(), reports, templates, overrides, settings, refs: Array.isArray(refs) ? refs : [] };
  }

  // ---- checking -------------------------------------------------------------

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const isStr = (v) => typeof v === 'string';
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  function bad(what) {
    const e = new Error('malformed backup (' + what + ')');
    e.code = 'malformed';
    return e;
  }

  // Members that must have the given type when present.
  function typed(record, spec, what) {
    for (const [k, test] of Object.entries(spec)) {
      if (record[k] === undefined) continue;
      if (!test(record[k])) throw bad(what + ': ' + k);
    }
  }

  const strOrNull = (v) => v === null || isStr(v);
  const fmtOk = (v) => v === null || (isObj(v) && Object.values(v).every((x) => x === null || isStr(x) || isNum(x)));
  const patientOk = (v) => isObj(v) && Object.values(v).every(isStr);

  function checkReport(r, i) {
    const what = 'report ' + (i + 1);
    if (!isObj(r) || !isStr(r.id) || !ID.test(r.id)) throw bad(what + ': id');
    typed(r, {
      name: isStr, html: isStr, updated: isNum, created: isNum, studyKey: isStr, templateId: isStr, templateName: strOrNull,
      showTable: (v) => typeof v === 'boolean', kind: isStr, patient: patientOk, fmt: fmtOk,
    }, what);
    const out = Object.assign({}, r);
    if (isStr(out.html)) out.html = Orvel.sanitize(out.html);
    if (out.patient) out.patient = Object.assign({}, out.patient);
    return out;
  }

  function checkTemplate(t, i) {
    const what = 'template ' + (i + 1);
    if (!isObj(t) || !isStr(t.id) || !ID.test(t.id) || t.id.startsWith('b')) throw bad(what + ': id');
    typed(t, { n: isStr, m: isStr, r: isStr, d: isStr, k: isStr, h: isStr, fmt: fmtOk, created: isNum, updated: isNum }, what);
    const out = Object.assign({}, t);
    delete out.user;
    if (isStr(out.h)) out.h = Orvel.sanitize(out.h);
    return out;
  }

  function checkOverride(o, i) {
    const what = 'format change ' + (i + 1);
    if (!isObj(o) || !isStr(o.id) || !ID.test(o.id) || !o.id.startsWith('b')) throw bad(what + ': id');
    typed(o, { n: isStr, m: isStr, h: isStr, hidden: (v) => typeof v === 'boolean' }, what);
    const out = Object.assign({}, o);
    if (isStr(out.h)) out.h = Orvel.sanitize(out.h);
    return out;
  }

  const margin = (v) => isNum(v) && v >= 0 && v <= 400;
  const SETTINGS = {
    font: (v) => isStr(v) && v.length <= 64 && !/["\\;{}<>]/.test(v),
    size: (v) => isNum(v) && v >= 4 && v <= 96,
    line: (v) => isNum(v) && v > 0 && v <= 5,
    spaceAfter: (v) => isNum(v) && v >= 0 && v <= 100,
    mTop: margin, mBottom: margin, mLeft: margin, mRight: margin,
    tableDefault: (v) => typeof v === 'boolean',
    tableRows: (v) => Array.isArray(v) && v.every((k) => isStr(k) && Orvel.build.ROW_ORDER.includes(k)),
    signOn: (v) => typeof v === 'boolean',
    signText: isStr,
    signImg: (v) => isStr(v) && (v === '' || PICTURE.test(v)),
    lastTemplate: isStr,
  };

  function checkSettings(s) {
    if (!isObj(s)) throw bad('settings');
    const out = {};
    for (const [k, test] of Object.entries(SETTINGS)) {
      if (s[k] === undefined) continue;
      if (!test(s[k])) throw bad('settings: ' + k);
      out[k] = Array.isArray(s[k]) ? s[k].slice() : s[k];
    }
    return out;
  }

  function list(value, what, check) {
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value)) throw bad(what);
    return value.map(check);
  }

  // The checked content of a parsed backup file; throws with the reason when
  // it is not one of ours or anything in it is malformed.
  function check(data) {
    if (!isObj(data) || data.app !== APP) throw new Error(NOT_OURS);
    const out = {
      reports: list(data.reports, 'reports', checkReport),
      templates: list(data.templates, 'templates', checkTemplate),
      overrides: list(data.overrides, 'format changes', checkOverride),
      settings: data.settings === undefined || data.settings === null ? null : checkSettings(data.settings),
      refs: null,
    };
    if (data.refs !== undefined && data.refs !== null) {
      if (!Array.isArray(data.refs) || !data.refs.every(isStr)) throw bad('refs');
      out.refs = data.refs.slice();
    }
    return out;
  }

  // Parses and checks the text of a backup file.
  function read(text) {
    let data;
    try {
      data = JSON.parse(text);
    } catch (err) {
      throw new Error(NOT_OURS);
    }
    return check(data);
  }

  // ---- restoring --------------------------------------------------------------

  // Writes the checked content. Reports edited here after the backup was made
  // are kept. Yields { written, kept, total, failed: [sentences] }.
  async function restore(content) {
    const result = { written: 0, kept: 0, total: 0, failed: [] };
    const attempt = async (what, fn) => {
      try {
        await fn();
        return true;
      } catch (err) {
        result.failed.push(what + ' (' + (err && err.message ? err.message : String(err)) + ')');
        return false;
      }
    };
    for (const r of content.reports) {
      result.total++;
      await attempt('report ' + (r.name || r.id), async () => {
        const here = await Orvel.db.get('reports', r.id);
        if (here && isNum(here.updated) && (!isNum(r.updated) || here.updated > r.updated)) {
          result.kept++;
          return;
        }
        await Orvel.db.put('reports', r);
        result.written++;
      });
    }
    for (const t of content.templates) {
      result.total++;
      if (await attempt('template ' + (t.n || t.id), () => Orvel.db.put('templates', t))) result.written++;
    }
    for (const o of content.overrides) {
      result.total++;
      if (await attempt('format change ' + o.id, () => Orvel.db.put('overrides', o))) result.written++;
    }
    if (content.settings) {
      result.total++;
      const ok = await attempt('settings', async () => {
        const current = await Orvel.settings.load();
        await Orvel.settings.save(Object.assign(current, content.settings));
      });
      if (ok) result.written++;
    }
    if (content.refs) {
      result.total++;
      const ok = await attempt('referring doctors', async () => {
        const current = await Orvel.kv.get('refs', []);
        const merged = [];
        for (const name of (Array.isArray(current) ? current : []).concat(content.refs)) {
          if (isStr(name) && name && !merged.includes(name)) merged.push(name);
        }
        await Orvel.kv.set('refs', merged.slice(0, REFS_MAX));
      });
      if (ok) result.written++;
    }
    return result;
  }

  const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');

  // The sentence the user reads after a restore.
  function summary(result) {
    const kept = result.kept
      ? ' · ' + plural(result.kept, 'report') + ' edited after the backup kept as ' + (result.kept === 1 ? 'it is' : 'they are')
      : '';
    if (!result.failed.length) return 'Backup restored' + kept;
    return 'Backup only partly restored: ' + (result.written + result.kept) + ' of ' + result.total +
      ' items restored' + kept + ' · not restored: ' + result.failed.join(', ');
  }

  Orvel.backup = { APP, fileName, build, check, read, restore, summary, plural };
})(globalThis.Orvel ??= {});
// ---- report-hub/lists.js
// The hub's home tab and report lists: opening Word files, blank documents,
// report rows with their share button and menu. Every name shown comes from
// stored records or file names and goes into the page as text.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);

  function make(tag, className, text) {
    const el = doc().createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  }

  const errText = (e) => (e && e.message ? e.message : String(e));
  const quiet = (e) => /cancel|abort/i.test(String((e && e.message) || '') + ' ' + String((e && e.name) || ''));

  const isDoc = (r) => r.kind === 'doc';
  const shortDate = (t) => new Date(t).toLocaleDateString(undefined, { day: 'numeric', month: 'short' });
  const goEdit = (id) => { globalThis.location.href = Orvel.url('edit', 'id=' + encodeURIComponent(id)); };

  async function exportAs(record, how) {
    try {
      await Orvel.ui.exportReport(record, how);
    } catch (e) {
      if (!quiet(e)) globalThis.alert(errText(e));
    }
  }

  function title(r) {
    const p = r.patient || {};
    return (isDoc(r) ? r.name : p.name || r.name) || 'Report';
  }

  function reportRow(r, redraw) {
    const row = make('div', 'row');
    row.tabIndex = 0;
    const tx = make('span', 'tx');
    const p = r.patient || {};
    const note = isDoc(r) ? 'Word document · ' + Orvel.ui.when(r.updated)
      : [p.pid ? 'ID ' + p.pid : '', r.templateName || '', Orvel.ui.when(r.updated)].filter(Boolean).join(' · ');
    tx.append(make('span', 'tt', title(r)), make('span', 'nt', note));
    row.appendChild(tx);
    if (isDoc(r)) row.appendChild(make('span', 'tag', 'DOCX'));
    const share = make('button', 'ibtn2', '⇪');
    share.type = 'button';
    share.title = 'Share';
    share.addEventListener('click', (e) => { e.stopPropagation(); exportAs(r, 'share'); });
    const more = make('button', 'ibtn2', '⋯');
    more.type = 'button';
    more.title = 'More';
    more.addEventListener('click', (e) => { e.stopPropagation(); menu(r, redraw); });
    row.append(share, more);
    row.addEventListener('click', () => goEdit(r.id));
    return row;
  }

  function menu(r, redraw) {
    const body = make('div', 'rows');
    const handle = Orvel.ui.sheet({ title: (r.patient && r.patient.name) || r.name || 'Report', body });
    const item = (label, fn, cls) => {
      const b = make('button', 'btn2 wide' + (cls ? ' ' + cls : ''), label);
      b.type = 'button';
      b.addEventListener('click', () => { handle.close(); fn(); });
      body.appendChild(b);
    };
    item('Open in editor', () => goEdit(r.id));
    item('Download as Word file', () => exportAs(r, 'save'));
    item('Share (WhatsApp, email…)', () => exportAs(r, 'share'));
    item('Rename file', async () => {
      const answer = await Orvel.ui.form({ title: 'Rename report', fields: [{ k: 'name', label: 'File name', value: r.name || '' }] });
      const name = answer && String(answer.name || '').trim();
      if (!name) return;
      try {
        // the stored record, so a newer save elsewhere is not overwritten
        const stored = await Orvel.db.get('reports', r.id);
        if (!stored) throw new Error('This report was deleted in another window.');
        stored.name = name;
        await Orvel.reports.save(stored);
      } catch (e) {
        globalThis.alert(errText(e));
      }
      redraw();
    });
    item('Delete', async () => {
      const ok = await Orvel.ui.confirm('Delete report?', (r.name || 'This report') + ' will be removed from this browser.', 'Delete', true);
      if (!ok) return;
      await Orvel.reports.remove(r.id);
      redraw();
    }, 'danger');
  }

  function fill(list, records, empty, redraw) {
    list.textContent = '';
    for (const r of records) list.appendChild(reportRow(r, redraw));
    if (!records.length) list.appendChild(empty);
  }

  async function drawHome(redraw) {
    const all = await Orvel.reports.list();
    const empty = make('div', 'empty');
    empty.append('No reports yet. Open a case in the viewer and click ', make('b', '', 'Report'), ', or start a new report above.');
    fill($('recent'), all.slice(0, 6), empty, redraw);
  }

  async function drawReports(redraw) {
    const q = $('rq').value.toLowerCase().trim();
    const all = await Orvel.reports.list();
    const found = q ? all.filter((r) => {
      const p = r.patient || {};
      return [r.name, r.templateName, p.name, p.pid, p.study].filter(Boolean).join(' ').toLowerCase().includes(q);
    }) : all;
    fill($('rlist'), found, make('div', 'empty', q ? 'No report matches.' : 'No reports yet.'), redraw);
  }

  async function openWord(file) {
    if (!/\.docx$/i.test(file.name)) {
      globalThis.alert('Only Word .docx files can be opened. Old .doc files: open them in Word and "Save as" .docx first.');
      return;
    }
    Orvel.toast('Opening ' + file.name + '…');
    try {
      const { html, fmt } = await Orvel.docxToHtml(file);
      const record = {
        id: Orvel.reports.uid(), kind: 'doc', name: file.name.replace(/\.docx$/i, ''), html, fmt, patient: {},
      };
      await Orvel.reports.save(record);
      goEdit(record.id);
    } catch (e) {
      globalThis.alert('Could not open ' + file.name + ': ' + errText(e));
    }
  }

  async function blankDocument() {
    const record = {
      id: Orvel.reports.uid(), kind: 'doc', name: 'Document ' + shortDate(Date.now()), html: '<p><br></p>', patient: {},
    };
    await Orvel.reports.save(record);
    goEdit(record.id);
  }

  function wire(redraw) {
    $('hOpen').addEventListener('click', () => { globalThis.location.href = Orvel.url('viewer'); });
    $('hNew').addEventListener('click', () => { globalThis.location.href = Orvel.url('new'); });
    $('hWord').addEventListener('click', () => $('fWord').click());
    $('fWord').addEventListener('change', () => {
      const file = $('fWord').files[0];
      $('fWord').value = '';
      if (file) openWord(file);
    });
    $('hBlank').addEventListener('click', () => blankDocument().catch((e) => globalThis.alert(errText(e))));
    $('rq').addEventListener('input', () => drawReports(redraw));
  }

  Orvel.hubLists = { drawHome, drawReports, wire, make, errText };
})(globalThis.Orvel ??= {});
// ---- report-hub/templates.js
// The hub's templates tab: folders, search, preview, rename, delete or undo
// edits, Word uploads, new templates and bringing deleted formats back.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);
  const MY = 'My templates';
  const FIRST = 60;
  const MORE = 120;
  const ALL = 'All';

  const tab = { cat: ALL, shown: FIRST, all: [] };
  const make = (...a) => Orvel.hubLists.make(...a);

  function folders(all) {
    const out = [ALL];
    for (const own of [true, false]) {
      for (const t of all) {
        if (!!t.user !== own) continue;
        const f = t.m || (own ? MY : '');
        if (f && !out.includes(f)) out.push(f);
      }
    }
    return out;
  }

  const folderOf = (t) => t.m || (t.user ? MY : '');

  async function draw() {
    tab.all = await Orvel.templates.list();
    const hidden = await Orvel.templates.hiddenCount();
    $('tRestore').hidden = !hidden;
    $('tRestore').textContent = 'Restore deleted (' + hidden + ')';
    const cats = folders(tab.all);
    if (!cats.includes(tab.cat)) tab.cat = ALL;
    const chips = $('tchips');
    chips.textContent = '';
    for (const cat of cats) {
      const chip = make('button', 'chip' + (cat === tab.cat ? ' on' : ''), cat);
      chip.type = 'button';
      const count = cat === ALL ? tab.all.length : tab.all.filter((t) => folderOf(t) === cat).length;
      chip.appendChild(make('i', '', String(count)));
      chip.addEventListener('click', () => { tab.cat = cat; tab.shown = FIRST; draw(); });
      chips.appendChild(chip);
    }
    drawList();
  }

  function drawList() {
    const pool = tab.cat === ALL ? tab.all : tab.all.filter((t) => folderOf(t) === tab.cat);
    const found = Orvel.templates.search(pool, $('tq').value);
    const list = $('tlist');
    list.textContent = '';
    for (const t of found.slice(0, tab.shown)) {
      const row = make('button', 'row');
      row.type = 'button';
      const tx = make('span', 'tx');
      tx.append(make('span', 'tt', t.n || ''), make('span', 'nt', [t.m, t.r].filter(Boolean).join(' · ')));
      row.appendChild(tx);
      if (t.user) row.appendChild(make('span', 'tag mine', 'Mine'));
      else if (t.edited) row.appendChild(make('span', 'tag edited', 'Edited'));
      row.addEventListener('click', () => open(t));
      list.appendChild(row);
    }
    if (!found.length) list.appendChild(make('div', 'empty', 'No template matches.'));
    const left = found.length - tab.shown;
    $('tMore').hidden = left <= 0;
    $('tMore').textContent = 'Show more (' + Math.max(0, left) + ' left)';
  }

  function allFolders() {
    return folders(tab.all).filter((f) => f !== ALL);
  }

  function open(t) {
    const body = make('div');
    body.appendChild(make('p', 'note', [t.m, t.r, t.d].filter(Boolean).join(' · ')));
    const preview = make('div', 'preview');
    preview.appendChild(Orvel.sanitize.nodes(t.h || '', doc()));
    body.appendChild(preview);
    const edited = !t.user && t.edited;
    Orvel.ui.sheet({
      title: t.n || '',
      body,
      buttons: [
        { t: 'Rename', f: (s) => { s.close(); rename(t); } },
        { t: edited ? 'Undo my edits' : 'Delete', cls: 'danger', f: (s) => { s.close(); drop(t, edited); } },
        { t: 'Edit', f: () => { globalThis.location.href = Orvel.url('edit', 'tpl=' + encodeURIComponent(t.id)); } },
        { t: 'Use', cls: 'primary', f: () => { globalThis.location.href = Orvel.url('new', 'tpl=' + encodeURIComponent(t.id)); } },
      ],
    });
  }

  async function rename(t) {
    const answer = await Orvel.ui.form({
      title: 'Rename template',
      fields: [{ k: 'n', label: 'Name', value: t.n || '' }, { k: 'm', label: 'Folder', value: t.m || '', list: allFolders() }],
    });
    if (!answer || !String(answer.n || '').trim()) return;
    await Orvel.templates.rename(t.id, answer.n, String(answer.m || '').trim());
    Orvel.toast('Renamed');
    draw();
  }

  async function drop(t, edited) {
    if (edited) {
      if (!(await Orvel.ui.confirm('Undo edits?', 'This format goes back to the original version.', 'Undo edits'))) return;
      await Orvel.templates.resetOne(t.id);
    } else {
      const q = '"' + (t.n || '') + '"';
      const message = t.user ? 'Your template ' + q + ' will be deleted.'
        : q + ' will be hidden from your list. You can bring it back with “Restore deleted”.';
      if (!(await Orvel.ui.confirm('Delete template?', message, 'Delete', true))) return;
      await Orvel.templates.remove(t.id);
    }
    draw();
  }

  async function upload(files) {
    let added = 0;
    const failed = [];
    for (const file of files) {
      try {
        if (!/\.docx$/i.test(file.name)) throw new Error('not a .docx');
        const { html, fmt } = await Orvel.docxToHtml(file);
        await Orvel.templates.add({ n: file.name.replace(/\.docx$/i, '').replace(/_/g, ' '), m: MY, h: html, fmt });
        added++;
      } catch (e) {
        failed.push(file.name + ' (' + Orvel.hubLists.errText(e) + ')');
      }
    }
    tab.cat = MY;
    await draw();
    Orvel.toast(added + ' template' + (added === 1 ? '' : 's') + ' added' +
      (failed.length ? ' · could not read: ' + failed.join(', ') : ''), 5000);
  }

  function skeleton(name) {
    const title = name.split(/\s[–-]\s/)[0].toUpperCase();
    return '<p style="text-align:center"><b><u>' + Orvel.esc(title) + '</u></b></p><p><br></p>' +
      '<p><b>Procedure:</b> </p><p><br></p><p><b>Findings:</b></p><p><br></p>' +
      '<p><b><u>IMPRESSION:</u></b></p><ul><li><br></li></ul>';
  }

  async function create() {
    const answer = await Orvel.ui.form({
      title: 'New template', ok: 'Create and edit',
      fields: [
        { k: 'n', label: 'Name', placeholder: 'e.g. NCCT Head – Normal' },
        { k: 'm', label: 'Folder', value: MY, list: [MY].concat(allFolders().filter((f) => f !== MY)) },
      ],
    });
    const name = answer && String(answer.n || '').trim();
    if (!name) return;
    const record = await Orvel.templates.add({ n: name, m: String(answer.m || '').trim() || MY, h: skeleton(name) });
    globalThis.location.href = Orvel.url('edit', 'tpl=' + encodeURIComponent(record.id));
  }

  async function restoreHidden() {
    const ok = await Orvel.ui.confirm('Restore formats?',
      'All the built-in formats you deleted come back. Your own templates and edits stay as they are.', 'Restore');
    if (!ok) return;
    await Orvel.templates.restore('hidden');
    Orvel.toast('Restored');
    draw();
  }

  function wire() {
    $('tq').addEventListener('input', () => { tab.shown = FIRST; drawList(); });
    $('tMore').addEventListener('click', () => { tab.shown += MORE; drawList(); });
    $('tUpload').addEventListener('click', () => $('fTpl').click());
    $('fTpl').addEventListener('change', () => {
      const files = Array.from($('fTpl').files);
      $('fTpl').value = '';
      if (files.length) upload(files);
    });
    $('tNew').addEventListener('click', create);
    $('tRestore').addEventListener('click', restoreHidden);
  }

  Orvel.hubTemplates = { draw, wire, tab, skeleton };
})(globalThis.Orvel ??= {});
// ---- report-hub/settings.js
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
      content = Orvel.backup.read(await file.text());
    } catch (e) {
      globalThis.alert('Could not read ' + file.name + ': ' + Orvel.hubLists.errText(e));
      return;
    }
    const n = content.reports.length;
    const m = content.templates.length;
    const ok = await Orvel.ui.confirm('Restore backup?',
      Orvel.backup.plural(n, 'report') + ' and ' + Orvel.backup.plural(m, 'template') +
      ' will be added. Ones with the same name and date are replaced; nothing else is deleted.', 'Restore');
    if (!ok) return;
    const result = await Orvel.backup.restore(content);
    const sentence = Orvel.backup.summary(result);
    if (result.failed.length) globalThis.alert(sentence);
    else Orvel.toast(sentence, 5000);
    if (Orvel.hub) Orvel.hub.redraw();
  }

  Orvel.hubSettings = { draw, save, restoreFile, signatureFrom };
})(globalThis.Orvel ??= {});
// ---- report-hub/page.js
// The reports hub: tabs by the address's fragment, and start.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);
  const TABS = { home: 'Reports', reports: 'All reports', templates: 'Templates', settings: 'Settings' };

  let current = 'home';

  const tabOf = (hash) => {
    const name = String(hash || '').replace(/^#/, '');
    return Object.prototype.hasOwnProperty.call(TABS, name) ? name : 'home';
  };

  function draw() {
    const fail = (e) => console.warn('[hub]', e);
    if (current === 'home') Orvel.hubLists.drawHome(draw).catch(fail);
    else if (current === 'reports') Orvel.hubLists.drawReports(draw).catch(fail);
    else if (current === 'templates') Orvel.hubTemplates.draw().catch(fail);
    else Orvel.hubSettings.draw().catch(fail);
  }

  function show(name) {
    current = name;
    for (const t of Object.keys(TABS)) $(t).hidden = t !== name;
    for (const b of doc().querySelectorAll('.tabbar button')) b.classList.toggle('on', b.dataset.tab === name);
    $('hTitle').textContent = TABS[name];
    $('main').scrollTop = 0;
    draw();
  }

  function start() {
    for (const b of doc().querySelectorAll('.tabbar button')) {
      b.addEventListener('click', () => {
        const tab = b.dataset.tab;
        const hash = tab === 'home' ? '' : '#' + tab;
        if (globalThis.location.hash === hash || (!hash && !globalThis.location.hash)) show(tab);
        else globalThis.location.hash = hash;
      });
    }
    globalThis.addEventListener('hashchange', () => show(tabOf(globalThis.location.hash)));
    $('toViewer').href = Orvel.url('viewer');
    Orvel.hubLists.wire(draw);
    Orvel.hubTemplates.wire();
    show(tabOf(globalThis.location.hash));
  }

  Orvel.hub = { redraw: draw, show, tabOf };
  start();
})(globalThis.Orvel ??= {});
