// The edit page: opens one report, Word document or template from the report
// database, lays out the page sheet in its format and margins, starts the
// editor and supplies how it saves, exports and manages the record (patient
// details, save as template, rename, reset, delete).
(function (Orvel) {
  'use strict';

  const MY_TEMPLATES = 'My templates';
  const REFS_MAX = 50;
  const STALE_TITLE = 'Newer version';
  const GONE_TITLE = 'Report deleted';
  const RELOAD = 'Reload';
  const KEEP_TEXT = 'Keep my text';
  const CLOSE_TITLE = 'Unsaved text';
  const KEEP_COPY = 'Keep as a copy';
  const DISCARD = 'Discard my text';
  const COPY_SUFFIX = ' (conflict copy)';
  const COPY_FAILED = 'The copy could not be saved either, so this page stays open: ';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);

  // The document being edited: kind "tpl", "doc" or "report", and its record.
  const page = { kind: 'report', record: null, settings: null, embed: false, refusalTold: false, choosing: false };

  function readQuery(search) {
    const q = new URLSearchParams(search || '');
    return { id: q.get('id') || '', tpl: q.get('tpl') || '', embed: q.get('embed') === '1' };
  }

  // The text format: the settings' four text fields, all four replaced by
  // the record's own format when it has one.
  function textFormat(settings, record) {
    const own = record && record.fmt && typeof record.fmt === 'object' ? record.fmt : null;
    const from = own || settings;
    return { font: from.font, size: from.size, line: from.line, spaceAfter: from.spaceAfter };
  }

  // The page margins: a Word document keeps those its own format gives;
  // reports and templates use the settings'.
  function margins(settings, record, kind) {
    const out = { mTop: settings.mTop, mBottom: settings.mBottom, mLeft: settings.mLeft, mRight: settings.mRight };
    const own = record && record.fmt;
    if (kind === 'doc' && own && typeof own === 'object') {
      for (const k of Object.keys(out)) if (own[k] !== undefined && own[k] !== null) out[k] = own[k];
    }
    return out;
  }

  function sheetProperties(fmt, m) {
    const pt = (v) => (v === undefined || v === null || v === '' || !Number.isFinite(Number(v)) ? '' : Number(v) + 'pt');
    const font = String(fmt.font || 'Times New Roman').replace(/["\\]/g, '');
    return {
      '--font': '"' + font + '"',
      '--size': pt(fmt.size) || '12pt',
      '--lh': ((Number(fmt.line) || 1) * 1.15).toFixed(3),
      '--sa': pt(fmt.spaceAfter || 0) || '0pt',
      '--mt': pt(m.mTop), '--mb': pt(m.mBottom), '--ml': pt(m.mLeft), '--mr': pt(m.mRight),
    };
  }

  function docName() {
    return page.kind === 'tpl' ? 'Template · ' + (page.record.n || '') : page.record.name || '';
  }

  function showName() {
    const name = docName();
    $('docName').textContent = name;
    doc().title = name || doc().title;
  }

  function postToParent(what) {
    if (!page.embed || globalThis.parent === globalThis) return;
    globalThis.parent.postMessage({ orvel: what, id: page.record.id }, globalThis.location.origin);
  }

  // Another page saved (or deleted) this report after this one loaded it, so
  // the save was refused: the newer text is never overwritten. The user
  // chooses between that newer version (Reload) and the text typed here,
  // which stays in the editor, unsaved, until it is kept as a copy on close.
  // Told once for a run of autosaves and again at every save the user asks
  // for. True when the refusal was told here (the editor then adds nothing).
  function onRefused(e, quiet) {
    if (!e || (e.code !== 'stale' && e.code !== 'gone')) return false;
    if ((quiet && page.refusalTold) || page.choosing) return true;
    page.refusalTold = true;
    page.choosing = true;
    const stale = e.code === 'stale';
    const choices = [{ t: KEEP_TEXT, v: 'keep' }];
    if (stale) choices.push({ t: RELOAD, v: 'reload', cls: 'primary' });
    Orvel.ui.choose(stale ? STALE_TITLE : GONE_TITLE, e.message, choices).then((answer) => {
      page.choosing = false;
      if (answer === 'reload') reloadPage();
    });
    return true;
  }

  // Stores the editor's text as a copy of the record, named so, and goes on
  // editing the copy; the version another page saved stays as it is. True
  // once the copy is stored.
  async function keepCopy() {
    const saver = Orvel.editCore.state.saver;
    if (!saver.dirty) return true;
    if (page.kind === 'tpl') {
      await Orvel.templates.add({
        n: (page.record.n || '') + COPY_SUFFIX, m: page.record.m || MY_TEMPLATES,
        h: globalThis.__orvelHtml(), fmt: page.record.fmt || null,
      });
      saver.retire();
      return true;
    }
    const original = page.record;
    const copy = Object.assign({}, original, {
      id: Orvel.reports.uid(), name: (original.name || 'Report') + COPY_SUFFIX, renamed: true,
    });
    delete copy.updated;
    delete copy.created;
    page.record = copy;
    if (!(await saver.save(true))) {
      page.record = original;
      return false;
    }
    showName();
    postToParent('created');
    return true;
  }

  // The program is ending (File > Exit, a termination request): the text is
  // saved, or else kept as a copy. True when it is stored either way.
  async function keepOnExit() {
    const saver = Orvel.editCore.state.saver;
    if (await saver.save(true)) return true;
    try {
      return await keepCopy();
    } catch (e) {
      return false;
    }
  }

  // The window is closing over text that could not be saved: keep it as a
  // copy, discard it in so many words, or stay. True when the window may go.
  async function closeChoice() {
    const copyName = (page.kind === 'tpl' ? page.record.n : page.record.name || 'Report') + COPY_SUFFIX;
    const answer = await Orvel.ui.choose(CLOSE_TITLE,
      'The text typed here could not be saved over this report. Keep it as a copy named “' + copyName +
      '”, or discard it?',
      [{ t: 'Cancel', v: null }, { t: DISCARD, v: 'discard', cls: 'danger' }, { t: KEEP_COPY, v: 'keep', cls: 'primary' }]);
    if (answer === 'discard') {
      Orvel.editCore.state.saver.retire();
      return true;
    }
    if (answer !== 'keep') return false;
    let why = '';
    try {
      if (await keepCopy()) return true;
      const state = $('state');
      why = state ? state.textContent.replace(/^Not saved – /, '') : '';
    } catch (e) {
      why = (e && e.message) || String(e);
    }
    Orvel.ui.choose(CLOSE_TITLE, COPY_FAILED + why, [{ t: 'OK', v: null, cls: 'primary' }]);
    return false;
  }

  function reloadPage() {
    Orvel.editCore.state.saver.retire();
    globalThis.location.reload();
  }

  async function saveHtml(html) {
    if (page.kind === 'tpl') {
      await Orvel.templates.update(page.record.id, html);
      page.record.h = html;
    } else {
      page.record.html = html;
      await Orvel.reports.save(page.record);
    }
    postToParent('saved');
  }

  // ---- patient sheet ---------------------------------------------------

  const PATIENT_FIELDS = [
    ['name', 'Patient name', '', 'wide'], ['pid', 'Patient ID', ''], ['date', 'Study date', 'DD-MM-YYYY'],
    ['age', 'Age', '45Y'], ['sex', 'Sex', 'M / F'], ['ref', 'Referred by', 'Self', 'wide'], ['study', 'Study', '', 'wide'],
  ];

  function patientBody(record, refs, hasTable) {
    const body = doc().createElement('div');
    body.className = 'ptForm';
    const check = doc().createElement('label');
    check.className = 'ck';
    const box = doc().createElement('input');
    box.type = 'checkbox';
    box.id = 'ptOn';
    box.checked = hasTable;
    const words = doc().createElement('span');
    words.textContent = 'Show the patient details table';
    const note = doc().createElement('small');
    note.className = 'note';
    note.textContent = 'Name, ID, age/sex, study date, referred by';
    check.append(box, words, note);
    body.appendChild(check);
    const patient = record.patient || {};
    for (const [k, label, placeholder, wide] of PATIENT_FIELDS) {
      const field = doc().createElement('label');
      field.className = 'f' + (wide ? ' wide' : '');
      const span = doc().createElement('span');
      span.textContent = label;
      const input = doc().createElement('input');
      input.type = 'text';
      input.dataset.k = k;
      input.value = patient[k] || '';
      input.placeholder = placeholder;
      input.autocomplete = 'off';
      if (k === 'ref' && refs.length) {
        const list = doc().createElement('datalist');
        list.id = 'dl_ref';
        for (const r of refs) { const o = doc().createElement('option'); o.value = r; list.appendChild(o); }
        input.setAttribute('list', 'dl_ref');
        field.appendChild(list);
      }
      field.append(span, input);
      body.appendChild(field);
    }
    return body;
  }

  async function applyPatient(body, save) {
    const record = page.record;
    const patient = Object.assign({}, record.patient);
    for (const input of body.querySelectorAll('input[data-k]')) patient[input.dataset.k] = input.value.trim();
    record.patient = patient;
    record.showTable = body.querySelector('#ptOn').checked;
    const html = globalThis.__orvelHtml();
    const next = record.showTable
      ? Orvel.build.addTable(html, patient, page.settings.tableRows)
      : Orvel.build.removeTable(html);
    globalThis.__orvelSetHtml(next);
    if (patient.name && !record.renamed) {
      record.name = Orvel.build.fileName(patient, record.templateName || '');
      showName();
    }
    if (patient.ref) {
      const refs = await Orvel.kv.get('refs', []);
      if (!refs.includes(patient.ref)) await Orvel.kv.set('refs', [patient.ref].concat(refs).slice(0, REFS_MAX));
    }
    await save(true);
  }

  async function openPatient() {
    const refs = await Orvel.kv.get('refs', []);
    const body = patientBody(page.record, Array.isArray(refs) ? refs : [],
      Orvel.build.hasTable(globalThis.__orvelHtml()));
    Orvel.ui.sheet({
      title: 'Patient details',
      body,
      focus: false,
      buttons: [
        { t: 'Cancel' },
        { t: 'Apply', cls: 'primary', f: (sheet) => { sheet.close(); guarded('apply the details', () => applyPatient(body, page.save))(); } },
      ],
    });
  }

  // ---- More sheet ------------------------------------------------------

  async function saveAsTemplate() {
    const record = page.record;
    const answer = await Orvel.ui.form({
      title: 'Save as template',
      intro: 'The patient table is left out; the rest of this report becomes a reusable format.',
      fields: [
        { k: 'n', label: 'Template name', value: record.templateName ? record.templateName + ' (my version)' : '' },
        { k: 'm', label: 'Folder', value: MY_TEMPLATES },
      ],
    });
    if (!answer || !answer.n.trim()) return;
    await Orvel.templates.add({
      n: answer.n.trim(), m: answer.m.trim() || MY_TEMPLATES,
      h: Orvel.build.removeTable(globalThis.__orvelHtml()), fmt: record.fmt || null,
    });
    Orvel.toast('Saved to your templates');
  }

  async function rename(save) {
    const current = page.kind === 'tpl' ? page.record.n : page.record.name;
    const answer = await Orvel.ui.form({ title: 'Rename', fields: [{ k: 'n', label: 'Name', value: current || '' }] });
    if (!answer || !answer.n.trim()) return;
    const name = answer.n.trim();
    if (page.kind === 'tpl') {
      await Orvel.templates.rename(page.record.id, name, page.record.m);
      page.record.n = name;
    } else {
      // The body first, through the editor's save chain; then the record
      // with its new name (a clean page has nothing in the chain to store).
      await save(true);
      page.record.name = name;
      page.record.renamed = true;
      await Orvel.reports.save(page.record);
    }
    showName();
  }

  async function resetTemplate() {
    const yes = await Orvel.ui.confirm('Undo edits?', 'This format goes back to the original version.', 'Undo edits');
    if (!yes) return;
    const revive = Orvel.editCore.state.saver.retire();
    try {
      await Orvel.templates.resetOne(page.record.id);
    } catch (e) {
      revive();
      throw e;
    }
    globalThis.location.reload();
  }

  async function remove() {
    const isDoc = page.kind === 'doc';
    const yes = await Orvel.ui.confirm(isDoc ? 'Delete document?' : 'Delete report?',
      'It will be removed from this app. Copies you saved or shared stay where they are.', 'Delete', true);
    if (!yes) return;
    // Nothing may write the record back: not the autosave timer, not a save
    // already queued, not the unload save.
    const revive = Orvel.editCore.state.saver.retire();
    try {
      await Orvel.reports.remove(page.record.id);
    } catch (e) {
      revive();
      throw e;
    }
    if (page.embed && globalThis.parent !== globalThis) { postToParent('deleted'); return; }
    globalThis.location.href = Orvel.url('hub') + '#reports';
  }

  // Runs a More action; a failure is told to the user, never swallowed.
  function guarded(label, action) {
    return async () => {
      try {
        await action();
      } catch (e) {
        globalThis.alert('Could not ' + label + ': ' + ((e && e.message) || e));
      }
    };
  }

  function openMore(save) {
    const list = doc().createElement('div');
    list.className = 'moreList';
    const items = page.kind === 'tpl'
      ? [['Rename template', guarded('rename', () => rename(save))]]
        .concat(/^b/.test(page.record.id) ? [['Undo all my edits to this format', guarded('undo the edits', resetTemplate)]] : [])
      : [['Save as a new template', guarded('save the template', saveAsTemplate)],
        ['Rename file', guarded('rename', () => rename(save))],
        [page.kind === 'doc' ? 'Delete this document' : 'Delete this report', guarded('delete', remove), 'danger']];
    let sheet = null;
    for (const [label, action, cls] of items) {
      const b = doc().createElement('button');
      b.type = 'button';
      b.className = 'btn' + (cls ? ' ' + cls : '');
      b.textContent = label;
      b.addEventListener('click', () => { sheet.close(); action(); });
      list.appendChild(b);
    }
    sheet = Orvel.ui.sheet({ title: docName(), body: list });
  }

  // ---- loading -----------------------------------------------------------

  function goHome() {
    if (page.embed) return;
    if (globalThis.history.length > 1) globalThis.history.back();
    else globalThis.location.href = Orvel.url('hub');
  }

  async function load() {
    const q = readQuery(globalThis.location.search);
    page.embed = q.embed;
    const body = doc().body;
    body.classList.toggle('embed', q.embed);
    body.classList.toggle('tpl', !!q.tpl);
    page.settings = await Orvel.settings.load();
    let record;
    if (q.tpl) {
      page.kind = 'tpl';
      record = await Orvel.templates.get(q.tpl);
    } else {
      record = q.id ? await Orvel.reports.get(q.id) : undefined;
      page.kind = record && record.kind === 'doc' ? 'doc' : 'report';
    }
    if (!record) {
      globalThis.alert('This ' + (q.tpl ? 'template' : 'report') + ' was not found.');
      goHome();
      return false;
    }
    page.record = record;
    body.classList.toggle('doc', page.kind === 'doc');
    const fmt = textFormat(page.settings, record);
    const props = sheetProperties(fmt, margins(page.settings, record, page.kind));
    for (const [k, v] of Object.entries(props)) if (v) doc().documentElement.style.setProperty(k, v);
    showName();
    const html = page.kind === 'tpl' ? record.h : record.html;
    $('ed').innerHTML = Orvel.sanitize(html || '') || '<p><br></p>';
    const saver = () => Orvel.editCore.state.saver;
    page.save = (quiet) => saver().save(quiet);
    globalThis.__startEditor({
      fmt,
      embed: q.embed,
      native: Orvel.native.isNative,
      home: Orvel.url('hub'),
      save: saveHtml,
      failed: onRefused,
      keepOnExit,
      closeChoice,
      exportAs: (kind) => Orvel.ui.exportReport(page.record, kind),
      patient: openPatient,
      more: (save) => openMore(save),
    });
    return true;
  }

  Orvel.editPage = { page, load, readQuery, textFormat, margins, sheetProperties, COPY_SUFFIX };
})(globalThis.Orvel ??= {});
