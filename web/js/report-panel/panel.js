// The report panel beside (or under) the images: the case's reports in a
// choice, the new-report page or the editor in a frame, sizes that outlive
// the page, key E, and `Pexa_report.insert` for the viewer's add-ons.
(function (g) {
  'use strict';

  const NEW = '__new__';
  const SLIDE_MS = 260;
  const INSERT_WAIT_MS = 6000;
  const INSERT_POLL_MS = 150;
  const SIZES = { w: ['orvel_rp_w', 46, 25, 90], h: ['orvel_rp_h', 60, 20, 95] };
  const NOT_SAVED = 'The report could not be saved, so it stays open. Try saving it again.';
  const OTHER_CASE = 'The open report belongs to another case: open this case’s report first.';
  const CHEVRON_RIGHT = '›';
  const CHEVRON_DOWN = '⌄';

  const doc = g.document;
  const $ = (id) => doc.getElementById(id);

  const state = {
    current: null,      // id of the report in the frame; null while the new-report page shows
    currentKey: '',     // the case key the report in the frame belongs to
    loaded: false,      // the report list has been loaded once
    list: [],
    max: false,
    open: false,
    busy: null,         // the running load, so loads never overlap
  };

  // ---- sizes and layout -------------------------------------------------

  function stored(which) {
    const [key, def] = SIZES[which];
    try {
      const v = JSON.parse(g.localStorage.getItem(key));
      return typeof v === 'number' && Number.isFinite(v) ? v : def;
    } catch (err) {
      return def;
    }
  }

  function store(which, value) {
    try { g.localStorage.setItem(SIZES[which][0], JSON.stringify(value)); } catch (err) { /* storage full or off */ }
  }

  const mode = () => (g.innerWidth >= 760 && g.innerWidth > 0.9 * g.innerHeight ? 'side' : 'bottom');

  function layout() {
    const side = mode() === 'side';
    doc.body.classList.toggle('rp-side', side);
    doc.body.classList.toggle('rp-bottom', !side);
    const root = doc.documentElement.style;
    root.setProperty('--rpw', (state.max ? 100 : stored('w')) + 'vw');
    root.setProperty('--rph', (state.max ? 100 : stored('h')) + 'vh');
    $('rpX').textContent = side ? CHEVRON_RIGHT : CHEVRON_DOWN;
  }

  const refit = () => setTimeout(() => g.dispatchEvent(new g.Event('resize')), SLIDE_MS);

  // ---- the frame's page --------------------------------------------------

  const frame = () => $('rpFrame');

  // The page in the frame, when it is ours to reach; null otherwise.
  function framePage() {
    try {
      const w = frame().contentWindow;
      return w && w.location.origin === g.location.origin ? w : null;
    } catch (err) {
      return null;
    }
  }

  // Saves the report in the frame when it has unsaved changes; false when
  // that save failed (the caller then stays where it is).
  async function leaveCurrent() {
    const w = framePage();
    let dirty = false;
    try {
      dirty = !!(w && typeof w.__orvelDirty === 'function' && w.__orvelDirty());
    } catch (err) {
      dirty = false;
    }
    if (!dirty || typeof w.__orvelSave !== 'function') return true;
    let ok;
    try {
      ok = await w.__orvelSave();
    } catch (err) {
      ok = false;
    }
    let still = false;
    try { still = !!w.__orvelDirty(); } catch (err) { still = false; }
    if (ok === false || still) {
      g.Orvel.toast(NOT_SAVED, 5000);
      return false;
    }
    return true;
  }

  function showReport(id) {
    state.current = id;
    state.currentKey = g.Tavik.key;
    frame().src = g.Orvel.url('edit', 'embed=1&id=' + encodeURIComponent(id));
  }

  function showNew() {
    state.current = null;
    state.currentKey = g.Tavik.key;
    $('rpSel').value = NEW;
    frame().src = g.Orvel.url('new', 'embed=1&from=viewer');
  }

  function shortDate(t) {
    const d = new Date(t);
    return Number.isFinite(d.getTime()) ? d.toLocaleDateString(undefined, { day: 'numeric', month: 'short' }) : '';
  }

  function fillChoice(list) {
    const sel = $('rpSel');
    sel.textContent = '';
    for (const r of list) {
      const label = (r.templateName || r.name || 'Report') + ' · ' + shortDate(r.updated);
      sel.appendChild(new g.Option(label, r.id));
    }
    sel.appendChild(new g.Option('＋ New report…', NEW));
  }

  // Lists the case's reports; shows `selectId`, else the newest, else the
  // new-report page.
  async function load(selectId) {
    state.loaded = true;
    const key = g.Tavik.key;
    let all = [];
    try {
      all = await g.Orvel.reports.list();
    } catch (err) {
      console.warn('[report panel]', err);
    }
    if (key !== g.Tavik.key) return; // another case arrived while listing
    state.list = key ? all.filter((r) => r && r.studyKey === key) : [];
    fillChoice(state.list);
    if (selectId && selectId === state.current) {
      $('rpSel').value = selectId;
      return;
    }
    const chosen = state.list.find((r) => r.id === selectId) || state.list[0];
    if (chosen) {
      $('rpSel').value = chosen.id;
      showReport(chosen.id);
    } else {
      showNew();
    }
  }

  // ---- open, close, maximise --------------------------------------------

  function openPanel() {
    if (state.open) return;
    state.open = true;
    doc.body.classList.add('rp-open');
    $('bReport').classList.add('on');
    if (!state.loaded) load();
    refit();
  }

  async function closePanel() {
    if (!state.open) return;
    if (!(await leaveCurrent())) return;
    state.open = false;
    doc.body.classList.remove('rp-open');
    $('bReport').classList.remove('on');
    if (state.max) {
      state.max = false;
      layout();
    }
    refit();
  }

  const toggle = () => (state.open ? closePanel() : openPanel());

  function typing(target) {
    if (!target || target.nodeType !== 1) return false;
    return /^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName) || target.isContentEditable;
  }

  function onKey(e) {
    if (e.ctrlKey || e.metaKey || e.altKey || typing(e.target)) return;
    if (e.key !== 'e' && e.key !== 'E') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    toggle();
  }

  // ---- grip ---------------------------------------------------------------

  function startDrag(e) {
    const grip = $('rpGrip');
    try { grip.setPointerCapture(e.pointerId); } catch (err) { /* synthetic events */ }
    doc.body.classList.add('rp-dragging');
    frame().style.pointerEvents = 'none';
    e.preventDefault();
    const move = (ev) => {
      state.max = false;
      const side = mode() === 'side';
      const raw = side ? 100 * (g.innerWidth - ev.clientX) / g.innerWidth
        : 100 * (g.innerHeight - ev.clientY) / g.innerHeight;
      const [, , lo, hi] = SIZES[side ? 'w' : 'h'];
      const v = Math.min(hi, Math.max(lo, raw));
      doc.documentElement.style.setProperty(side ? '--rpw' : '--rph', v + (side ? 'vw' : 'vh'));
      store(side ? 'w' : 'h', Math.round(v * 10) / 10);
    };
    const end = () => {
      grip.removeEventListener('pointermove', move);
      grip.removeEventListener('pointerup', end);
      grip.removeEventListener('pointercancel', end);
      doc.body.classList.remove('rp-dragging');
      frame().style.pointerEvents = '';
      layout();
      g.dispatchEvent(new g.Event('resize'));
    };
    grip.addEventListener('pointermove', move);
    grip.addEventListener('pointerup', end);
    grip.addEventListener('pointercancel', end);
  }

  function resetSize() {
    store('w', SIZES.w[1]);
    store('h', SIZES.h[1]);
    state.max = false;
    layout();
    refit();
  }

  // ---- messages, choice and cases ---------------------------------------

  function onMessage(e) {
    const w = frame() && frame().contentWindow;
    if (!w || e.source !== w || e.origin !== g.location.origin) return;
    const data = e.data;
    if (!data || typeof data !== 'object' || typeof data.orvel !== 'string' || !data.orvel) return;
    if (data.orvel === 'created' && typeof data.id === 'string' && data.id) {
      state.current = data.id;
      state.currentKey = g.Tavik.key;
      load(data.id);
    } else if (data.orvel === 'deleted') {
      state.current = null;
      load();
    }
  }

  async function onChoice() {
    const sel = $('rpSel');
    const value = sel.value;
    if (value === (state.current || NEW)) return;
    if (!(await leaveCurrent())) {
      sel.value = state.current || NEW;
      return;
    }
    if (value === NEW) showNew();
    else showReport(value);
  }

  async function onStudy() {
    if (!state.loaded) return;
    if (!(await leaveCurrent())) return; // the unsaved report stays; inserts into it are refused
    state.current = null;
    load();
  }

  // ---- insertion ----------------------------------------------------------

  function insert(html, picture) {
    openPanel();
    const started = Date.now();
    return new Promise((resolve) => {
      const attempt = () => {
        const w = framePage();
        const fn = picture ? '__orvelInsertPicture' : '__orvelInsert';
        if (w && typeof w[fn] === 'function' && state.current) {
          if (state.currentKey !== g.Tavik.key) {
            g.Orvel.toast(OTHER_CASE, 5000);
            resolve(false);
            return;
          }
          let ok = false;
          try { ok = !!w[fn](picture || html); } catch (err) { ok = false; }
          resolve(ok);
          return;
        }
        if (Date.now() - started > INSERT_WAIT_MS) resolve(false);
        else setTimeout(attempt, INSERT_POLL_MS);
      };
      attempt();
    });
  }

  g.Pexa_report = { insert };

  // ---- start --------------------------------------------------------------

  function start() {
    const rp = $('rp');
    if (!rp || !frame()) return;
    rp.hidden = false;
    $('rpGrip').title = 'Drag to resize · double-click to reset';
    $('rpSel').title = 'Reports for this patient';
    $('rpPop').title = 'Full size / back';
    $('rpPop').textContent = '⤢';
    $('rpX').title = 'Slide away (E)';
    frame().title = 'Report editor';
    const button = $('bReport');
    button.hidden = false;
    button.addEventListener('click', toggle);
    const hub = $('bReports');
    if (hub) {
      hub.href = g.Orvel.url('hub');
      hub.target = '_blank';
      hub.rel = 'noopener';
      hub.title = 'All reports, templates and settings (new tab)';
      hub.hidden = false;
    }
    $('rpX').addEventListener('click', closePanel);
    $('rpPop').addEventListener('click', () => {
      state.max = !state.max;
      layout();
      refit();
    });
    $('rpSel').addEventListener('change', onChoice);
    $('rpGrip').addEventListener('pointerdown', startDrag);
    $('rpGrip').addEventListener('dblclick', resetSize);
    g.addEventListener('keydown', onKey, true);
    g.addEventListener('resize', layout);
    g.addEventListener('message', onMessage);
    doc.addEventListener('orvel-study', onStudy);
    layout();
  }

  g.Orvel.reportPanel = { state, load, leaveCurrent, openPanel, closePanel, layout };
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start);
  else start();
})(globalThis);
