// The viewer page's frame: the start screen, the message card, the help sheet, the case
// title, the series list with its loading bars, the series-list switch and the switch that
// hides patient details. Text that comes from files (names, descriptions, notes, error
// messages) goes in as text, never as markup.
//
// Functions take the page object `viewer` (boot.js): viewer.doc, viewer.S, viewer.cfg,
// viewer.activeVp(), viewer.vps(), viewer.show(si), viewer.redraw(), viewer.openPicker(dir).
(function (core) {
  'use strict';

  const NARROW_WINDOW = 820;
  const ANON_KEY = 'pexa_anon';
  const NO_CASE_TITLE = 'Case viewer';
  const SERIES_TYPE = 'application/x-pexa-series';

  /** A new element with the class and text when given. */
  function newElement(doc, tag, className, text) {
    const e = doc.createElement(tag);
    if (className) e.className = className;
    if (text != null && text !== '') e.textContent = String(text);
    return e;
  }

  const byId = (viewer, id) => viewer.doc.getElementById(id);

  /** The message card; a null or empty title hides it. */
  function say(viewer, title, text, button) {
    const card = byId(viewer, 'card');
    if (!card) return;
    if (!title) {
      card.hidden = true;
      return;
    }
    byId(viewer, 'cardH').textContent = String(title);
    byId(viewer, 'cardP').textContent = text == null ? '' : String(text);
    const b = byId(viewer, 'cardB');
    b.onclick = null;
    b.removeAttribute('href');
    if (button) {
      b.textContent = String(button.text || '');
      if (button.href) b.setAttribute('href', button.href);
      if (typeof button.onclick === 'function') b.onclick = button.onclick;
      b.hidden = false;
    } else {
      b.hidden = true;
    }
    card.hidden = false;
  }

  function showSideList(viewer, on) {
    byId(viewer, 'app').classList.toggle('noside', !on);
    byId(viewer, 'bSide').classList.toggle('on', !!on);
  }

  function sideListShown(viewer) {
    return !byId(viewer, 'app').classList.contains('noside');
  }

  /** Shows or hides the start screen; showing it also empties the frame and hides the list. */
  function showStartScreen(viewer, on) {
    byId(viewer, 'drop').hidden = !on;
    byId(viewer, 'app').classList.toggle('empty', !!on);
    if (on) showSideList(viewer, false);
  }

  function isAnon(viewer) {
    return byId(viewer, 'bAnon').classList.contains('on');
  }

  function storage(viewer) {
    try {
      return viewer.win.localStorage || null;
    } catch (err) {
      return null;
    }
  }

  function setAnon(viewer, on) {
    byId(viewer, 'bAnon').classList.toggle('on', !!on);
    viewer.S.anon = !!on;
  }

  /** Toggles the hiding of patient details, stores it, and writes the title again. */
  function toggleAnon(viewer) {
    const on = !isAnon(viewer);
    setAnon(viewer, on);
    try {
      const st = storage(viewer);
      if (st) st.setItem(ANON_KEY, on ? '1' : '');
    } catch (err) {
      // private windows refuse storage: the switch still works for this page
    }
    if (viewer.S.meta) {
      showCaseTitle(viewer);
      refreshSeriesList(viewer);
      viewer.redraw();
    }
  }

  function applyStoredAnon(viewer) {
    try {
      const st = storage(viewer);
      if (st && st.getItem(ANON_KEY)) setAnon(viewer, true);
    } catch (err) {
      // storage errors leave the switch off
    }
  }

  function appTitle(viewer) {
    return viewer.cfg.title || '';
  }

  /** The title of the open case in the top bar and the document title. */
  function showCaseTitle(viewer) {
    const doc = viewer.doc;
    const meta = viewer.S.meta;
    const box = byId(viewer, 'ctitle');
    box.textContent = '';
    const t = core.caseTitle(meta, isAnon(viewer), appTitle(viewer));
    box.appendChild(newElement(doc, 'b', '', t.name));
    if (t.details) box.appendChild(doc.createTextNode(core.TITLE_SEPARATOR + t.details));
    const notes = (meta && meta.skipNotes) || [];
    if (notes.length) {
      const tag = newElement(doc, 'span', 'skipped', 'Some skipped');
      tag.title = notes.join('\n');
      box.appendChild(tag);
    }
    box.title = box.textContent;
    doc.title = t.doc;
  }

  /** The top bar and document title with no case open. */
  function showNoCase(viewer) {
    byId(viewer, 'ctitle').textContent = NO_CASE_TITLE;
    byId(viewer, 'ctitle').title = '';
    const list = byId(viewer, 'list');
    list.textContent = '';
    const note = byId(viewer, 'snote');
    note.textContent = '';
    note.title = '';
    viewer.doc.title = appTitle(viewer) || NO_CASE_TITLE;
  }

  function narrow(viewer) {
    return viewer.win.innerWidth <= NARROW_WINDOW;
  }

  /** One button per series of the open case, then a refresh. */
  function buildSeriesList(viewer) {
    const doc = viewer.doc;
    const list = byId(viewer, 'list');
    list.textContent = '';
    const series = (viewer.S.meta && viewer.S.meta.series) || [];
    series.forEach((s, si) => {
      const t = core.seriesButtonText(s, isAnon(viewer));
      const b = newElement(doc, 'button', 'ser');
      b.type = 'button';
      b.dataset.si = String(si);
      b.draggable = true;
      if (t.notesTip) b.title = t.notesTip;
      const first = newElement(doc, 'span', 'sl1', t.first);
      first.title = t.labelTip;
      b.appendChild(first);
      b.appendChild(newElement(doc, 'span', 'sl2', t.second));
      if (t.otherPatient) b.appendChild(newElement(doc, 'span', 'sl3', t.otherPatient));
      const bar = newElement(doc, 'span', 'sbar');
      bar.appendChild(newElement(doc, 'i'));
      b.appendChild(bar);
      b.addEventListener('click', () => {
        viewer.show(si);
        if (narrow(viewer)) showSideList(viewer, false);
      });
      b.addEventListener('dragstart', (ev) => {
        ev.dataTransfer.setData(SERIES_TYPE, String(si));
        ev.dataTransfer.effectAllowed = 'copy';
      });
      list.appendChild(b);
    });
    refreshSeriesList(viewer);
  }

  /** Marks the active and shown series and writes the active series' notes beside the title. */
  function refreshSeriesList(viewer) {
    const meta = viewer.S.meta;
    if (!meta) return;
    const active = viewer.activeVp();
    const shown = new Set(viewer.vps().filter((vp) => vp && vp.si >= 0).map((vp) => vp.si));
    for (const b of byId(viewer, 'list').querySelectorAll('.ser')) {
      const si = Number(b.dataset.si);
      const on = !!active && active.si === si;
      b.classList.toggle('on', on);
      b.classList.toggle('shown', !on && shown.has(si));
      const s = meta.series[si];
      if (s) {
        const t = core.seriesButtonText(s, isAnon(viewer));
        if (t.notesTip) b.title = t.notesTip;
        else b.removeAttribute('title');
        const other = b.querySelector('.sl3');
        if (other) other.textContent = t.otherPatient;
      }
    }
    const notes = active && meta.series[active.si] ? meta.series[active.si].notes || [] : [];
    const note = byId(viewer, 'snote');
    note.textContent = notes.join(' · ');
    note.title = note.textContent;
  }

  /** Sets the loading bar of series si to the fraction, as a whole percentage. */
  function setListProgress(viewer, si, fraction) {
    const b = byId(viewer, 'list').querySelector('.ser[data-si="' + Number(si) + '"] .sbar i');
    if (b) b.style.width = Math.round(Math.max(0, Math.min(1, fraction || 0)) * 100) + '%';
  }

  function helpOpen(viewer) {
    return !byId(viewer, 'help').hidden;
  }

  function showHelp(viewer, on) {
    byId(viewer, 'help').hidden = !on;
  }

  /** Wires the top bar, card, help sheet and anonymous switch; applies the stored switch. */
  function wireShell(viewer) {
    byId(viewer, 'bSide').addEventListener('click', () => {
      showSideList(viewer, !sideListShown(viewer));
      viewer.redraw();
    });
    byId(viewer, 'bAnon').addEventListener('click', () => toggleAnon(viewer));
    byId(viewer, 'bHelp').addEventListener('click', () => showHelp(viewer, true));
    byId(viewer, 'bHelpX').addEventListener('click', () => showHelp(viewer, false));
    byId(viewer, 'help').addEventListener('click', (ev) => {
      if (ev.target === ev.currentTarget) showHelp(viewer, false);
    });
    byId(viewer, 'brand').addEventListener('click', (ev) => ev.preventDefault());
    applyStoredAnon(viewer);
  }

  Object.assign(core, {
    newElement, say, showSideList, sideListShown, showStartScreen, isAnon, toggleAnon, showCaseTitle,
    showNoCase, buildSeriesList, refreshSeriesList, setListProgress, helpOpen, showHelp, wireShell,
    SERIES_TYPE, NARROW_WINDOW,
  });
})(globalThis.PexaCore ??= {});
