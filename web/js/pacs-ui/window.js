// The PACS window: a modal panel over the viewer to keep PACS servers, test
// them, search studies, list a study's series and retrieve a study or one
// series into the viewer. Everything a PACS sends (names, descriptions, error
// texts) reaches the page as text nodes only, never as markup.
//
// Reaches: OrvelPacs.web, OrvelPacs.dimse, OrvelPacs.servers, OrvelMacSock,
// Pexa_host.open and say, the elements bPacs, dPacs, app, v3d and card.
(function (P, global) {
  'use strict';

  const S = P.servers;
  const doc = global.document;
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const MODALITIES = ['CT', 'MR', 'CR', 'DX', 'US', 'MG', 'XA', 'RF', 'NM', 'PT', 'OT'];
  const DATES = [['today', 'Today'], ['yesterday', 'Yesterday'], ['7', 'Last 7 days'], ['30', 'Last 30 days'],
    ['365', 'Last year'], ['any', 'Any date'], ['range', 'From – to…']];
  const MB = 1048576;
  const APP_LINUX = 'the Orvel DICOM Viewer app for Linux';
  const SHORT_TITLE = 'Not every image arrived';
  const PLAIN_WARNING = 'Over plain http the password travels unencrypted: anyone on the network can read it. ' +
    'Use the PACS\'s https address when it has one.';

  const CSS = `
#pacsWin{position:fixed;inset:0;background:rgba(0,0,0,.55);z-index:60;display:flex;align-items:center;justify-content:center}
#pacsWin .pw{background:var(--panel);border:1px solid var(--line);border-radius:10px;width:min(1100px,96vw);max-height:92vh;display:flex;flex-direction:column;overflow:hidden;user-select:text}
#pacsWin .ph{display:flex;gap:8px;align-items:center;padding:10px 12px;border-bottom:1px solid var(--line)}
#pacsWin .ph b{font-size:16px;margin-right:6px}
#pacsWin select,#pacsWin input{background:var(--panel2);color:var(--text);border:1px solid var(--line);border-radius:6px;padding:5px 7px}
#pacsWin .pf,#pacsWin .ps{display:flex;flex-wrap:wrap;gap:8px 12px;align-items:flex-end;padding:10px 12px;border-bottom:1px solid var(--line)}
#pacsWin label{display:flex;flex-direction:column;gap:3px;font-size:12px;color:var(--dim)}
#pacsWin label.ck{flex-direction:row;align-items:center;gap:6px}
#pacsWin .note{flex-basis:100%;font-size:12px;color:var(--dim);margin:0}
#pacsWin .warn{flex-basis:100%;font-size:12px;color:var(--amber);margin:0}
#pacsWin .pbar{height:3px;background:transparent}
#pacsWin .pbar i{display:block;height:100%;background:var(--accent);width:0}
#pacsWin .pst{padding:6px 12px;min-height:26px;font-size:13px}
#pacsWin .pst.err{color:var(--danger)}
#pacsWin .pl{overflow:auto;flex:1;padding:0 12px 12px}
#pacsWin table{border-collapse:collapse;width:100%;font-size:13px}
#pacsWin th,#pacsWin td{text-align:left;padding:5px 6px;border-bottom:1px solid var(--line)}
#pacsWin tr.st{cursor:pointer}
#pacsWin tr.st:hover{background:var(--panel2)}
#pacsWin tr.se td{color:var(--dim)}
#pacsWin .btn{padding:5px 10px}
#pacsWin .empty{color:var(--dim);padding:14px 0}`;

  // `busy`: a retrieve runs. `search`: the number of the latest search; an
  // answer that comes back under an older number is dropped.
  const ui = {
    root: null, els: {}, srv: null, busy: false, rows: [], editing: null, search: 0, searching: false,
  };

  // ---- small DOM helpers -------------------------------------------------------

  function el(tag, props = {}, children = []) {
    const node = doc.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === 'text') node.textContent = v;
      else if (k === 'class') node.className = v;
      else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
      else if (k in node) node[k] = v;
      else node.setAttribute(k, v);
    }
    for (const c of [].concat(children)) if (c) node.append(c);
    return node;
  }
  const button = (label, onclick, title) => el('button', { type: 'button', class: 'btn', text: label, onclick, ...(title ? { title } : {}) });
  const field = (label, input) => el('label', {}, [el('span', { text: label }), input]);
  const input = (props = {}) => el('input', { type: 'text', spellcheck: false, autocomplete: 'off', ...props });

  function choice(pairs, value) {
    const s = el('select');
    for (const [v, label] of pairs) s.append(el('option', { value: v, text: label }));
    if (value !== undefined) s.value = value;
    return s;
  }

  // ---- status and progress -------------------------------------------------------

  function say(text, isError = false) {
    const st = ui.els.status;
    st.textContent = text || '';
    st.classList.toggle('err', !!isError);
  }

  function bar(fraction) {
    ui.els.bar.style.width = fraction === undefined || fraction === null ? '0' :
      Math.round(Math.min(1, Math.max(0.02, fraction)) * 100) + '%';
  }

  // ---- servers ---------------------------------------------------------------------

  function refreshChoice() {
    const list = S.load();
    const sel = ui.els.server;
    sel.textContent = '';
    ui.srv = S.chosen(list);
    if (!list.length) sel.append(el('option', { value: '', text: 'No PACS yet' }));
    for (const r of list) sel.append(el('option', { value: r.id, text: r.name || r.host || r.url }));
    sel.value = ui.srv ? ui.srv.id : '';
  }

  // A search belongs to the server it was sent to: its answer no longer counts.
  function forgetSearch() {
    ui.search++;
    ui.searching = false;
    bar();
  }

  function onChooseServer() {
    const list = S.load();
    ui.srv = list.find((r) => r.id === ui.els.server.value) || null;
    if (ui.srv) S.setLast(ui.srv.id);
    forgetSearch();
    ui.rows = [];
    say('');
    drawList();
    if (!ui.els.form.hidden && ui.srv) showForm(ui.srv);
  }

  function formRecord() {
    const f = ui.els.f;
    const r = { ...ui.editing };
    for (const k of ['name', 'url', 'user', 'pass', 'token', 'host', 'port', 'aet', 'myAet', 'myPort']) r[k] = f[k].value;
    r.kind = f.kind.value;
    r.plainLogin = f.plainLogin.checked ? '1' : '';
    return r;
  }

  function showKindFields() {
    const f = ui.els.f;
    const kind = f.kind.value;
    for (const node of ui.els.webOnly) node.hidden = kind !== 'web';
    for (const node of ui.els.dicomOnly) node.hidden = kind === 'web';
    ui.els.moveOnly.forEach((node) => { node.hidden = kind !== 'move'; });
    ui.els.noSockets.hidden = kind === 'web' || S.socketsUsable();
    const plain = /^http:\/\//i.test(f.url.value.trim()) && !!f.user.value.trim() && !f.token.value.trim();
    ui.els.plainBox.hidden = kind !== 'web' || !plain;
    ui.els.plainWarn.hidden = ui.els.plainBox.hidden || !f.plainLogin.checked;
  }

  function showForm(record) {
    ui.editing = { ...record };
    const f = ui.els.f;
    for (const k of ['name', 'url', 'user', 'pass', 'token', 'host', 'port', 'aet', 'myAet', 'myPort']) f[k].value = record[k] || '';
    f.kind.value = record.kind || 'web';
    f.plainLogin.checked = record.plainLogin === '1';
    ui.els.form.hidden = false;
    showKindFields();
  }

  function hideForm() {
    ui.els.form.hidden = true;
    ui.editing = null;
  }

  function keepCorrected(record) {
    if (!S.keepFixed(record)) return;
    if (!ui.els.form.hidden && ui.editing && ui.editing.id === record.id) {
      ui.els.f.url.value = record.url;
      ui.editing.url = record.url;
    }
    if (ui.srv && ui.srv.id === record.id) ui.srv.url = record.url;
  }

  function save() {
    const r = S.normalised(formRecord());
    const problem = S.check(r);
    if (problem) return say(problem, true);
    const list = S.load();
    const at = list.findIndex((x) => x.id === r.id);
    if (at >= 0) list[at] = r;
    else list.push(r);
    S.store(list);
    S.setLast(r.id);
    const before = ui.srv && ui.srv.id;
    refreshChoice();
    // Rows found on another server would be retrieved from this one.
    if (before !== r.id) {
      forgetSearch();
      ui.rows = [];
    }
    hideForm();
    say('Saved ' + r.name + '.');
    drawList();
  }

  function remove() {
    const id = ui.editing && ui.editing.id;
    const list = S.load();
    if (!id || !list.some((r) => r.id === id)) return hideForm();
    if (!global.confirm('Delete this PACS from the list?')) return;
    S.store(list.filter((r) => r.id !== id));
    refreshChoice();
    hideForm();
    forgetSearch();
    ui.rows = [];
    say('');
    drawList();
  }

  async function test(record) {
    if (!record) return say('Add your PACS first.', true);
    const r = record === ui.srv ? record : S.normalised(record);
    const problem = S.check(r);
    if (problem) return say(problem, true);
    const name = S.displayName(r);
    say('Testing ' + name + '…');
    bar(0.3);
    try {
      if (r.kind === 'web') await P.web.test(r);
      else await P.dimse.echo(global.OrvelMacSock, r);
      const corrected = !!r.fixed;
      if (corrected) {
        keepCorrected(r);
        if (record !== ui.srv && !ui.els.form.hidden) ui.els.f.url.value = r.url;
      }
      say('✓ ' + name + ' answered.' + (corrected ? ' (Using its DICOMweb address ' + r.url + ')' : '') +
        (r.kind === 'move' ? ' (For C-MOVE the PACS must also know "' + r.myAet + '" with this computer\'s IP and port ' +
          (r.myPort || 11113) + '.)' : ''));
    } catch (e) {
      say(e.message, true);
    } finally {
      bar();
    }
  }

  // ---- search ----------------------------------------------------------------------

  function query() {
    const s = ui.els.s;
    return {
      name: S.namePattern(s.name.value), id: s.id.value.trim(), acc: s.acc.value.trim(), mod: s.mod.value,
      date: S.dateRange(s.date.value, s.from.value, s.to.value),
    };
  }

  const splitModalities = (text) => String(text || '').split(/[,\\\s]+/).filter(Boolean);

  const NARROW = ' The list stops there and the PACS has more: narrow the search by patient name, ID, accession, modality or date.';

  // A Search while one runs starts it again with the fields as they are now.
  async function search() {
    if (ui.busy) return;
    const srv = ui.srv;
    if (!srv) {
      showForm(S.newRecord());
      return say('Add your PACS first.', true);
    }
    const problem = S.check(srv);
    if (problem) return say(problem, true);
    const again = ui.searching;
    const ticket = ++ui.search;
    ui.searching = true;
    say('Searching ' + S.displayName(srv) + (again ? ' again' : '') + '…');
    bar(0.3);
    ui.rows = [];
    drawList('Searching…');
    const q = query();
    const current = () => ticket === ui.search && srv === ui.srv;
    try {
      let rows;
      let cut = false;
      if (srv.kind === 'web') {
        rows = await P.web.findStudies(srv, { PatientName: q.name, PatientID: q.id, AccessionNumber: q.acc, ModalitiesInStudy: q.mod, StudyDate: q.date });
        keepCorrected(srv);
        cut = !!rows.cut;
      } else {
        rows = await P.dimse.find(global.OrvelMacSock, srv, 'STUDY',
          { 0x00100010: q.name, 0x00100020: q.id, 0x00080050: q.acc, 0x00080061: q.mod, 0x00080020: q.date });
        cut = !!rows.cut;
        if (q.mod) rows = rows.filter((r) => !r.modalities || splitModalities(r.modalities).includes(q.mod));
      }
      if (!current()) return;
      const key = (r) => (r.studyDate || '') + (r.studyTime || '');
      rows.sort((a, b) => (key(a) < key(b) ? 1 : key(a) > key(b) ? -1 : 0));
      ui.rows = rows;
      say(rows.length ? rows.length + (rows.length === 1 ? ' study' : ' studies') + ' · click one to see its series' +
        (cut ? '.' + NARROW : '') : 'No study found.');
    } catch (e) {
      if (current()) say(e.message, true);
    } finally {
      if (current()) {
        ui.searching = false;
        bar();
        drawList();
      }
    }
  }

  // ---- results -----------------------------------------------------------------------

  function showDate(d) {
    if (!/^\d{8}$/.test(d || '')) return d || '';
    return Number(d.slice(6)) + ' ' + (MONTHS[Number(d.slice(4, 6)) - 1] || d.slice(4, 6)) + ' ' + d.slice(0, 4);
  }

  function patientCell(row) {
    const td = el('td', {}, [el('b', { text: row.patientName || '—' })]);
    const extra = [row.sex, row.birthDate ? row.birthDate.slice(0, 4) : ''].filter(Boolean).join(' · ');
    if (extra) td.append(el('div', { class: 'note', text: extra }));
    return td;
  }

  async function toggleSeries(row) {
    row._open = !row._open;
    drawList();
    if (!row._open || row._series) return;
    const srv = ui.srv;
    try {
      let series;
      if (srv.kind === 'web') {
        series = await P.web.findSeries(srv, row.studyUID);
      } else {
        series = await P.dimse.find(global.OrvelMacSock, srv, 'SERIES', { 0x0020000D: row.studyUID });
        const n = (s) => Number(s.seriesNumber) || 0;
        series = series.map((s, i) => [s, i]).sort((a, b) => n(a[0]) - n(b[0]) || a[1] - b[1]).map((p) => p[0]);
      }
      row._series = series;
    } catch (e) {
      row._series = [];
      if (srv === ui.srv) say(e.message, true);
    }
    drawList();
  }

  function drawList(message) {
    const list = ui.els.list;
    list.textContent = '';
    if (message) return list.append(el('div', { class: 'empty', text: message }));
    if (!ui.rows.length) {
      return list.append(el('div', { class: 'empty', text: ui.srv ? 'No studies to show. Search above.' : 'Add your PACS with “Servers…”.' }));
    }
    const table = el('table', {}, [el('tr', {}, ['Patient', 'ID', 'Date', 'Modality', 'Description', 'Images', ''].map((h) => el('th', { text: h })))]);
    for (const row of ui.rows) {
      const open = button('Open study', (ev) => { ev.stopPropagation(); retrieve(row, null); });
      open.disabled = ui.busy;
      table.append(el('tr', { class: 'st', onclick: () => toggleSeries(row) }, [
        patientCell(row), el('td', { text: row.patientId }), el('td', { text: showDate(row.studyDate) }),
        el('td', { text: row.modalities }), el('td', { text: row.studyDescription }), el('td', { text: row.nImages }),
        el('td', {}, [open]),
      ]));
      if (!row._open) continue;
      if (!row._series) {
        table.append(el('tr', { class: 'se' }, [el('td', { colSpan: 7, text: 'Loading series…' })]));
        continue;
      }
      for (const s of row._series) {
        const b = button('Open series', () => retrieve(row, s));
        b.disabled = ui.busy;
        table.append(el('tr', { class: 'se' }, [
          el('td', { colSpan: 3, text: (s.seriesNumber ? s.seriesNumber + '  ' : '') + (s.seriesDescription || 'Series') }),
          el('td', { text: s.modality }), el('td', { text: '' }), el('td', { text: s.nSeriesImages }), el('td', {}, [b]),
        ]));
      }
    }
    list.append(table);
  }

  // ---- retrieve ----------------------------------------------------------------------

  async function retrieve(row, series) {
    if (ui.busy) return;
    const srv = ui.srv;
    ui.busy = true;
    drawList();
    const what = (row.patientName || 'study') + (series ? ' · ' + (series.seriesDescription || 'series') : '');
    const expected = Number(series ? series.nSeriesImages : row.nImages) || 0;
    say('Getting ' + what + '…');
    bar(0.03);
    const onProgress = (p) => {
      const total = p.total || expected;
      if (total) bar(p.received / total);
      else if (p.nSeries) bar((p.series - 1 + 0.5) / p.nSeries);
      say('Getting ' + what + '… ' + p.received + (total ? ' of ' + total : '') + ' images' +
        (p.bytes ? ' · ' + (p.bytes / MB).toFixed(1) + ' MB' : ''));
    };
    const q = { studyUID: row.studyUID, seriesUID: series ? series.seriesUID : '' };
    try {
      let files;
      // The search's count lets a retrieve that cannot fit stop before the rest is fetched.
      const options = { expected };
      if (srv.kind === 'web') files = await P.web.retrieve(srv, q, onProgress, options);
      else if (srv.kind === 'get') files = await P.dimse.get(global.OrvelMacSock, srv, q, onProgress, options);
      else files = await P.dimse.move(global.OrvelMacSock, srv, q, onProgress, options);
      if (!files.length) {
        say('The PACS sent no images.', true);
        return;
      }
      say(files.length + ' images received. Opening…');
      bar(1);
      close();
      const host = global.Pexa_host;
      // The images open from the bytes that arrived: a File of each would copy the study again.
      const opened = host.open(files.map((f) => new global.PexaCore.BytesFile(f.bytes, f.name, 'application/dicom')));
      // A retrieve the PACS ended early still opens what came, but the reader must know the
      // study on screen is incomplete; a card the opening left (its failure) is not replaced.
      const outcome = files.outcome;
      if (outcome && !outcome.complete && outcome.message) {
        Promise.resolve(opened).then(() => {
          const card = doc.getElementById('card');
          if (!card || card.hidden) host.say(SHORT_TITLE, outcome.message, { text: 'OK', onclick: () => host.say(null) });
        });
      }
    } catch (e) {
      say(e.message, true);
    } finally {
      ui.busy = false;
      bar();
      drawList();
    }
  }

  // ---- the window ----------------------------------------------------------------------

  function build() {
    doc.head.append(el('style', { text: CSS }));
    const f = {
      name: input({ placeholder: 'e.g. Hospital PACS' }),
      kind: choice(Object.entries(S.KINDS)),
      url: input({ placeholder: S.EXAMPLE_URL }),
      user: input(), pass: input({ type: 'password' }), token: input({ type: 'password' }),
      host: input(), port: input({ placeholder: '104' }), aet: input({ placeholder: 'PACS' }),
      myAet: input({ placeholder: 'ORVELVIEWER' }), myPort: input({ placeholder: '11113' }),
      plainLogin: el('input', { type: 'checkbox' }),
    };
    const webOnly = [field('DICOMweb address', f.url), field('User name', f.user), field('Password', f.pass), field('…or access token', f.token)];
    const dicomOnly = [field('PACS address (IP or name)', f.host), field('PACS port', f.port), field('PACS AE title', f.aet),
      field('This viewer\'s AE title', f.myAet)];
    const moveOnly = [field('Port this viewer listens on', f.myPort),
      el('p', { class: 'note', text: 'For C-MOVE, add this viewer on the PACS as a destination: AE title above, this computer\'s IP address, and the port above.' })];
    const noSockets = el('p', { class: 'note', text: 'DICOM (C-FIND / C-GET / C-MOVE) needs ' + APP_LINUX + '; in a browser use DICOMweb.' });
    const plainBox = el('label', { class: 'ck' }, [f.plainLogin, el('span', { text: 'Send the password over plain http' })]);
    const plainWarn = el('p', { class: 'warn', text: PLAIN_WARNING });
    for (const k of ['kind', 'url', 'user', 'token']) f[k].addEventListener('input', showKindFields);
    f.kind.addEventListener('change', showKindFields);
    f.plainLogin.addEventListener('change', showKindFields);
    const form = el('div', { class: 'pf', hidden: true }, [
      field('Name', f.name), field('Connection', f.kind), ...webOnly, plainBox, plainWarn, ...dicomOnly, ...moveOnly, noSockets,
      button('Save', save), button('Test', () => test(formRecord())), button('New server', () => showForm(S.newRecord())),
      button('Delete', remove),
    ]);

    const s = {
      name: input(), id: input(), acc: input(),
      mod: choice([['', 'Any'], ...MODALITIES.map((m) => [m, m])]),
      date: choice(DATES, '7'), from: el('input', { type: 'date' }), to: el('input', { type: 'date' }),
    };
    const fromTo = [field('From', s.from), field('To', s.to)];
    const showRange = () => fromTo.forEach((n) => { n.hidden = s.date.value !== 'range'; });
    s.date.addEventListener('change', showRange);
    const searchForm = el('form', { class: 'ps', onsubmit: (ev) => { ev.preventDefault(); search(); } }, [
      field('Patient name', s.name), field('Patient ID', s.id), field('Accession', s.acc), field('Modality', s.mod),
      field('Study date', s.date), ...fromTo, el('button', { type: 'submit', class: 'btn primary', text: 'Search' }),
    ]);
    showRange();

    const server = el('select', { title: 'PACS server', onchange: onChooseServer });
    const header = el('div', { class: 'ph' }, [
      el('b', { text: 'PACS' }), server,
      button('Servers…', () => (form.hidden ? showForm(ui.srv || S.newRecord()) : hideForm())),
      button('Test', () => test(ui.srv), 'Check the connection'),
      el('span', { style: 'flex:1' }),
      button('✕', close, 'Close (Esc)'),
    ]);
    const barFill = el('i');
    const status = el('div', { class: 'pst', role: 'status' });
    const list = el('div', { class: 'pl' });
    const panel = el('div', { class: 'pw', role: 'dialog', 'aria-label': 'PACS' },
      [header, form, searchForm, el('div', { class: 'pbar' }, [barFill]), status, list]);
    const root = el('div', { id: 'pacsWin', hidden: true }, [panel]);
    root.addEventListener('mousedown', (ev) => { if (ev.target === root) close(); });
    doc.body.append(root);
    Object.assign(ui, { root });
    Object.assign(ui.els, { server, form, f, s, webOnly, dicomOnly, moveOnly, noSockets, plainBox, plainWarn, bar: barFill, status, list });
  }

  function isOpen() {
    return !!ui.root && !ui.root.hidden;
  }

  function open() {
    if (!ui.root) build();
    refreshChoice();
    ui.root.hidden = false;
    drawList();
    if (!ui.srv) {
      showForm(S.newRecord());
      say('Add your PACS: a DICOMweb address' + (S.socketsUsable() ? ', or its DICOM address, port and AE title.'
        : '. (DICOM C-GET / C-MOVE need the Orvel DICOM Viewer app.)'));
    } else {
      setTimeout(() => ui.els.s.name.focus(), 30);
    }
  }

  function close() {
    if (ui.root) ui.root.hidden = true;
  }

  // ---- keys and buttons ------------------------------------------------------------------

  const TYPING = new Set(['INPUT', 'SELECT', 'TEXTAREA']);
  const shown = (id) => {
    const n = doc.getElementById(id);
    return !!n && !n.hidden;
  };

  function onKey(ev) {
    if (isOpen()) {
      ev.stopPropagation();
      if (ev.key === 'Escape') {
        ev.preventDefault();
        close();
      }
      return;
    }
    if ((ev.key !== 'q' && ev.key !== 'Q') || ev.metaKey || ev.ctrlKey || ev.altKey) return;
    const t = ev.target;
    if (t && (TYPING.has(t.tagName) || t.isContentEditable)) return;
    if (shown('v3d') || !shown('app')) return;
    ev.preventDefault();
    ev.stopPropagation();
    open();
  }

  if (doc) {
    global.addEventListener('keydown', onKey, true);
    for (const id of ['bPacs', 'dPacs']) {
      const b = doc.getElementById(id);
      if (!b) continue;
      b.hidden = false;
      b.addEventListener('click', open);
    }
  }

  global.OrvelPacsUI = { open, close };
})(globalThis.OrvelPacs, globalThis);
