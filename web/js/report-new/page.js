// The new-report page: the patient details (from the viewer's case when it
// runs in the report panel), the patient-table switch and the report formats;
// a click on a format builds and saves the report and opens it in the editor.
(function (g) {
  'use strict';

  const Orvel = g.Orvel;
  const doc = g.document;
  const $ = (id) => doc.getElementById(id);

  const FIRST = 50;
  const MORE = 100;
  const REFS_MAX = 50;
  const RECENT_MAX = 15;
  const RECENT = 'Recent';
  const ALL = 'All';
  const FOLDER_OF_MODALITY = {
    CT: 'CT', MR: 'MRI', CR: 'X-ray', DX: 'X-ray', US: 'Ultrasound', RF: 'Fluoroscopy / Contrast study',
    XA: 'Fluoroscopy / Contrast study',
  };

  const page = {
    embed: false, fromViewer: false, tpl: '', patient: {}, key: '', refs: [],
    all: [], recent: [], cats: [], cat: ALL, shown: FIRST, creating: false,
  };

  const make = (tag, className, text) => {
    const el = doc.createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  };

  // ---- patient ------------------------------------------------------------

  // The parent page's case, when this page is in its report panel.
  function viewerCase() {
    try {
      if (g.parent === g) return null;
      const t = g.parent.Tavik;
      if (!t || typeof t.key !== 'string' || !t.key) return null;
      const patient = {};
      for (const [k, v] of Object.entries(t.patient || {})) if (typeof v === 'string') patient[k] = v;
      return { patient, key: t.key };
    } catch (err) {
      return null; // another origin
    }
  }

  function drawPatient() {
    const p = page.patient;
    $('pName').textContent = p.name || 'No patient details';
    const items = [];
    if (p.pid) items.push('ID ' + p.pid);
    const agesex = [p.age, p.sex].filter(Boolean).join('/');
    if (agesex) items.push(agesex);
    if (p.date) items.push(p.date);
    if (p.study) items.push(p.study);
    $('pLine').textContent = items.length ? items.join(' · ') : 'Tap Edit to type them in';
  }

  function toggleForm() {
    const form = $('pForm');
    form.hidden = !form.hidden;
    $('pEdit').textContent = form.hidden ? 'Edit' : 'Done';
    drawPatient();
  }

  // ---- formats ------------------------------------------------------------

  function categories() {
    const cats = [];
    if (page.recent.length) cats.push(RECENT);
    cats.push(ALL);
    for (const own of [true, false]) {
      for (const t of page.all) {
        if (!!t.user !== own || !t.m || cats.includes(t.m)) continue;
        cats.push(t.m);
      }
    }
    return cats;
  }

  function drawChips() {
    const box = $('chips');
    box.textContent = '';
    for (const cat of page.cats) {
      const chip = make('button', 'chip' + (cat === page.cat ? ' on' : ''), cat);
      chip.type = 'button';
      chip.addEventListener('click', () => {
        page.cat = cat;
        page.shown = FIRST;
        drawChips();
        drawList();
      });
      box.appendChild(chip);
    }
  }

  function formats() {
    const q = $('q').value;
    const inFolder = page.cat !== RECENT && page.cat !== ALL;
    if (q.trim()) {
      const pool = inFolder ? page.all.filter((t) => t.m === page.cat) : page.all;
      return Orvel.templates.search(pool, q);
    }
    if (page.cat === RECENT) return page.recent;
    if (page.cat === ALL) return page.all;
    return page.all.filter((t) => t.m === page.cat);
  }

  function row(title, note, tag, onClick) {
    const el = make('button', 'row');
    el.type = 'button';
    const tx = make('span', 'tx');
    tx.append(make('span', 'tt', title), make('span', 'nt', note));
    el.appendChild(tx);
    if (tag) el.appendChild(make('span', 'tag mine', tag));
    el.addEventListener('click', () => onClick(el));
    return el;
  }

  function drawList() {
    const list = $('list');
    list.textContent = '';
    if (!$('q').value.trim()) list.appendChild(row('Blank report', 'Start from an empty page', '', (el) => create(el, '')));
    const found = formats();
    for (const t of found.slice(0, page.shown)) {
      const note = [t.m, t.r].filter(Boolean).join(' · ');
      list.appendChild(row(t.n || '', note, t.user ? 'Mine' : '', (el) => create(el, t.id)));
    }
    if (!found.length) list.appendChild(make('div', 'empty', 'No format matches.'));
    const more = $('bMore');
    more.hidden = found.length <= page.shown;
  }

  // ---- creating -----------------------------------------------------------

  async function create(el, templateId) {
    if (page.creating) return;
    page.creating = true;
    for (const r of doc.querySelectorAll('#list .row.sel')) r.classList.remove('sel');
    el.classList.add('sel');
    try {
      const ref = (page.patient.ref || '').trim();
      if (ref && !page.refs.includes(ref)) {
        page.refs = [ref].concat(page.refs).slice(0, REFS_MAX);
        await Orvel.kv.set('refs', page.refs);
      }
      const record = await Orvel.build.create({
        templateId, patient: Object.assign({}, page.patient), showTable: $('pTable').checked, studyKey: page.key || '',
      });
      if (templateId) {
        const recent = await Orvel.kv.get('recentTpl', []);
        const ids = Array.isArray(recent) ? recent.filter((id) => id !== templateId) : [];
        await Orvel.kv.set('recentTpl', [templateId].concat(ids).slice(0, RECENT_MAX));
      }
      const framed = page.embed && g.parent !== g;
      if (framed) g.parent.postMessage({ orvel: 'created', id: record.id }, g.location.origin);
      g.location.replace(Orvel.url('edit', 'id=' + encodeURIComponent(record.id) + (page.embed ? '&embed=1' : '')));
    } catch (err) {
      el.classList.remove('sel');
      page.creating = false;
      g.alert('Could not create the report: ' + (err && err.message ? err.message : String(err)));
    }
  }

  // ---- start --------------------------------------------------------------

  async function loadFormats() {
    const list = $('list');
    list.textContent = '';
    list.appendChild(make('div', 'empty', 'Loading the report formats…'));
    try {
      page.all = await Orvel.templates.list();
    } catch (err) {
      list.textContent = '';
      const box = make('div', 'empty');
      box.appendChild(make('p', 'err', err && err.message ? err.message : String(err)));
      const again = make('button', 'btn2', 'Try again');
      again.type = 'button';
      again.addEventListener('click', () => g.location.reload());
      box.appendChild(again);
      list.appendChild(box);
      return;
    }
    const byId = new Map(page.all.map((t) => [t.id, t]));
    let recentIds = [];
    try { recentIds = await Orvel.kv.get('recentTpl', []); } catch (err) { recentIds = []; }
    page.recent = (Array.isArray(recentIds) ? recentIds : []).map((id) => byId.get(id)).filter(Boolean);
    page.cats = categories();
    page.cat = page.recent.length ? RECENT : ALL;
    const folder = FOLDER_OF_MODALITY[String(page.patient.modality || '').toUpperCase()];
    if (!page.recent.length && folder && page.cats.includes(folder)) page.cat = folder;
    drawChips();
    const named = page.tpl && byId.get(page.tpl);
    if (named) $('q').value = named.n || '';
    drawList();
  }

  async function start() {
    const q = new URLSearchParams(g.location.search);
    page.embed = q.get('embed') === '1';
    page.fromViewer = q.get('from') === 'viewer';
    page.tpl = q.get('tpl') || '';
    doc.body.classList.toggle('embed', page.embed);
    $('bBack').addEventListener('click', () => {
      if (g.history.length > 1) g.history.back();
      else g.location.href = Orvel.url('hub');
    });
    let settings = {};
    try { settings = await Orvel.settings.load(); } catch (err) { settings = {}; }
    if (page.fromViewer) {
      const c = viewerCase();
      if (c) { page.patient = c.patient; page.key = c.key; }
    }
    $('pTable').checked = !!settings.tableDefault;
    try {
      const refs = await Orvel.kv.get('refs', []);
      page.refs = Array.isArray(refs) ? refs.filter((r) => typeof r === 'string') : [];
    } catch (err) {
      page.refs = [];
    }
    const dl = $('refList');
    for (const r of page.refs) { const o = make('option'); o.value = r; dl.appendChild(o); }
    for (const input of doc.querySelectorAll('#pForm input[data-k]')) {
      input.value = page.patient[input.dataset.k] || '';
      input.addEventListener('input', () => {
        const v = input.value.trim();
        if (v) page.patient[input.dataset.k] = v;
        else delete page.patient[input.dataset.k];
      });
    }
    drawPatient();
    if (!page.patient.name) toggleForm();
    $('pEdit').addEventListener('click', toggleForm);
    $('q').addEventListener('input', () => { page.shown = FIRST; drawList(); });
    $('bMore').addEventListener('click', () => { page.shown += MORE; drawList(); });
    await loadFormats();
  }

  g.Orvel.newPage = { page, start };
  start();
})(globalThis);
