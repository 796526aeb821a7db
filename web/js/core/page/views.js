// The windows of the stage: which windows show, how their panes are laid out (a grid, or
// the three MPR windows), the layout menu, the active window, the series a window shows,
// the first view of a new case and closing a case.
//
// Functions take the page object `viewer` (boot.js): viewer.S, viewer.grid (grid windows),
// viewer.mpr (MPR windows), viewer.vps(), viewer.activeVp(), viewer.stage, viewer.bar,
// viewer.panes, viewer.hooks, viewer.win, viewer.doc, and the window primitives
// viewer.newWindow(), viewer.releaseWindow(vp), viewer.bind(vp, si, keep), viewer.lut(vp).
// MPR is reached through viewer.enterMpr(si) and viewer.leaveMpr() (mpr.js, wired at boot).
(function (core) {
  'use strict';

  const DIM_OPACITY = '.35';
  const MENU_GAP = 4;
  const MENU_EDGE = 8;
  // The grids the layout menu offers, as [rows, columns].
  const LAYOUTS = [[1, 1], [1, 2], [2, 1], [2, 2], [1, 3], [2, 3]];
  // Key G walks this cycle; from any other layout it starts again at 1 x 1.
  const LAYOUT_CYCLE = [[1, 1], [1, 2], [2, 2], [1, 3], [2, 3]];

  /** Makes window i of the shown list the active one. */
  function setActive(viewer, i) {
    const S = viewer.S;
    if (i === S.act) return;
    S.act = i;
    const active = viewer.activeVp();
    for (const pane of viewer.panes) if (pane.el) pane.el.classList.toggle('act', !!active && pane === active.pane);
    mprButton(viewer);
    core.buildPresetList(viewer);
    core.toolbar(viewer);
    core.refreshSeriesList(viewer);
    viewer.redraw();
  }

  /**
   * How the stage arranges `count` panes: {kind: "mpr", portrait} for the three MPR windows,
   * else {kind: "grid", rows, cols}; a portrait window turns a wide grid on its side.
   */
  function stageShape(mode, layout, count, winW, winH) {
    const portrait = winH > winW;
    if (mode === 'mpr' && count === 3) return { kind: 'mpr', portrait: winW <= winH };
    let rows;
    let cols;
    if (count <= 1) [rows, cols] = [1, 1];
    else if (mode === 'mpr') [rows, cols] = [1, count];
    else [rows, cols] = layout;
    if (portrait && cols > rows) [rows, cols] = [cols, rows];
    return { kind: 'grid', rows, cols };
  }

  const even = (n) => 'repeat(' + n + ', minmax(0, 1fr))';

  function placePanes(viewer, shape, visible) {
    const stage = viewer.stage;
    stage.classList.remove('mpr', 'grid');
    stage.classList.add(shape.kind);
    for (const vp of visible) {
      vp.pane.el.style.gridRow = '';
      vp.pane.el.style.gridColumn = '';
    }
    if (shape.kind === 'mpr') {
      // The acquired plane gets the large cell: 3:2 across a landscape stage, down a portrait one.
      const p0 = visible[0].pane.el;
      p0.classList.add('p0');
      if (shape.portrait) {
        stage.style.gridTemplateColumns = even(2);
        stage.style.gridTemplateRows = 'minmax(0, 3fr) minmax(0, 2fr)';
        p0.style.gridColumn = 'span 2';
      } else {
        stage.style.gridTemplateColumns = 'minmax(0, 3fr) minmax(0, 2fr)';
        stage.style.gridTemplateRows = even(2);
        p0.style.gridRow = 'span 2';
      }
      return;
    }
    stage.style.gridTemplateRows = even(shape.rows);
    stage.style.gridTemplateColumns = even(shape.cols);
  }

  /** Gives each shown pane its outline colour (the plane's in MPR) and marks the active one. */
  function paintPaneOutlines(viewer) {
    const active = viewer.activeVp();
    for (const vp of viewer.vps()) {
      if (!vp.pane) continue;
      const el = vp.pane.el;
      if (viewer.S.mode === 'mpr' && vp.plane) el.style.setProperty('--pane-colour', core.planeColour(vp.plane));
      else el.style.removeProperty('--pane-colour');
      el.classList.toggle('act', vp === active);
    }
  }

  function dim(button, off) {
    button.disabled = off;
    button.style.opacity = off ? DIM_OPACITY : '';
  }

  /** True when MPR can start on the window: an oriented volume of more than one slice. */
  function mprPossible(vp) {
    const vol = vp && vp.vol;
    return !!(vol && vol.oriented && !vol.stack && vol.n[2] > 1);
  }

  /** `bMpr`: "on" in MPR; outside it, usable only while the active window can start MPR. */
  function mprButton(viewer) {
    const S = viewer.S;
    const bMpr = viewer.doc.getElementById('bMpr');
    bMpr.classList.toggle('on', S.mode === 'mpr');
    dim(bMpr, S.mode !== 'mpr' && !mprPossible(viewer.activeVp()));
  }

  /** Lays the panes out for the current state, then refreshes the toolbar and the list and redraws. */
  function layoutPanes(viewer) {
    const S = viewer.S;
    const shown = viewer.vps();
    const maxVp = S.max != null ? shown[S.max] : null;
    const visible = (maxVp ? [maxVp] : shown).filter((vp) => vp.pane);
    const keep = new Set(visible.map((vp) => vp.pane));
    for (const pane of viewer.panes) {
      pane.el.classList.remove('p0');
      pane.el.hidden = !keep.has(pane);
    }
    for (const vp of visible) viewer.stage.insertBefore(vp.pane.el, viewer.bar);
    const shape = stageShape(S.mode, S.layout, visible.length, viewer.win.innerWidth, viewer.win.innerHeight);
    placePanes(viewer, shape, visible);
    paintPaneOutlines(viewer);
    mprButton(viewer);
    dim(viewer.doc.getElementById('bLayout'), S.mode === 'mpr');
    core.toolbar(viewer);
    core.refreshSeriesList(viewer);
    viewer.redraw();
  }

  function clearCaseMarks(S) {
    S.meas = [];
    S.sel = null;
    S.pend = null;
    S.mark = null;
  }

  function releaseAll(viewer) {
    for (const vp of viewer.grid.concat(viewer.mpr)) viewer.releaseWindow(vp);
    viewer.grid = [];
    viewer.mpr = [];
  }

  /** The first view of a new case: one grid window with the default series. */
  function resetViews(viewer) {
    const S = viewer.S;
    releaseAll(viewer);
    S.mode = 'grid';
    S.act = 0;
    S.max = null;
    clearCaseMarks(S);
    S.gridAct = 0;
    S.layout = [1, 1];
    const vp = viewer.newWindow();
    viewer.grid.push(vp);
    // The reading card goes first: a series that cannot be loaded puts up its
    // own card while binding, and that one stays until the user acts.
    viewer.say(null);
    viewer.bind(vp, S.meta ? S.meta.default_series : 0, false);
    core.buildPresetList(viewer);
    layoutPanes(viewer);
  }

  /** Closes the open case: stops any opening and every loader, releases the windows, empties the page. */
  function closeCase(viewer) {
    const S = viewer.S;
    S.seq++;
    core.zxCall(viewer.hooks.closed);
    core.dropVolumes(viewer);
    releaseAll(viewer);
    viewer.casePlans = null;
    S.meta = null;
    clearCaseMarks(S);
    S.hover = null;
    S.laser = null;
    S.mode = 'grid';
    S.act = 0;
    S.max = null;
    if (viewer.input) viewer.input.clear();
    closeLayoutMenu(viewer);
    core.showNoCase(viewer);
    viewer.bar.style.width = '0';
  }

  /** Shows series si in window vp, keeping the patient position when linked, then lays out again. */
  function showIn(viewer, vp, si) {
    if (!vp) return;
    viewer.bind(vp, si, true);
    core.evictVolumes(viewer);
    core.buildPresetList(viewer);
    layoutPanes(viewer);
  }

  /** True when series si can be shown in MPR: oriented, not a stack, more than one slice. */
  function seriesAllowsMpr(series) {
    return !!(series && series.oriented && !series.stack && series.dims[2] > 1);
  }

  /** Shows series si in the active window (in MPR: MPR on that series, when it allows it). */
  function show(viewer, si) {
    const S = viewer.S;
    if (!S.meta || !S.meta.series[si]) return;
    if (S.mode === 'mpr') {
      if (seriesAllowsMpr(S.meta.series[si])) {
        viewer.enterMpr(si);
        return;
      }
      viewer.leaveMpr();
    }
    const vp = viewer.activeVp();
    if (!vp) return;
    if (vp.si !== si) viewer.bind(vp, si, true);
    core.evictVolumes(viewer);
    core.buildPresetList(viewer);
    layoutPanes(viewer);
  }

  /** Shows the series d places on from the active one, wrapping around the list. */
  function stepSeries(viewer, d) {
    const meta = viewer.S.meta;
    const vp = viewer.activeVp();
    if (!meta || meta.series.length < 2 || !vp || vp.si < 0) return;
    const n = meta.series.length;
    show(viewer, (((vp.si + d) % n) + n) % n);
  }

  // The series a new grid window shows: the first multi-slice series no grid window shows,
  // else the first one no grid window shows, else the last window's series.
  function seriesForNewWindow(series, gridSeries, fallback) {
    const used = new Set(gridSeries);
    let si = series.findIndex((s, i) => !used.has(i) && s.dims[2] > 1);
    if (si < 0) si = series.findIndex((s, i) => !used.has(i));
    if (si < 0) si = gridSeries.length ? gridSeries[gridSeries.length - 1] : fallback;
    return si;
  }

  /** A grid of rows x cols windows (only with a case open). */
  function setLayout(viewer, rows, cols) {
    const S = viewer.S;
    if (!S.meta) return;
    if (S.mode === 'mpr') viewer.leaveMpr();
    S.layout = [rows, cols];
    S.max = null;
    const n = rows * cols;
    while (viewer.grid.length > n) viewer.releaseWindow(viewer.grid.pop());
    while (viewer.grid.length < n) {
      const si = seriesForNewWindow(S.meta.series, viewer.grid.map((vp) => vp.si), S.meta.default_series);
      const vp = viewer.newWindow();
      viewer.grid.push(vp);
      viewer.bind(vp, si, false);
    }
    if (S.act >= n) S.act = 0;
    core.evictVolumes(viewer);
    core.buildPresetList(viewer);
    layoutPanes(viewer);
  }

  /** The layout after [rows, cols] in the cycle of key G (1 x 1 from outside the cycle). */
  function nextLayout(layout) {
    const i = LAYOUT_CYCLE.findIndex((l) => l[0] === layout[0] && l[1] === layout[1]);
    return LAYOUT_CYCLE[i < 0 ? 0 : (i + 1) % LAYOUT_CYCLE.length].slice();
  }

  /** Enlarges window i to the whole stage, or brings the grid back when one is enlarged. */
  function toggleEnlarged(viewer, i) {
    viewer.S.max = viewer.S.max != null ? null : i;
    layoutPanes(viewer);
  }

  // A small picture of a rows x cols grid for the layout menu.
  function layoutPicture(doc, rows, cols) {
    const pic = doc.createElement('span');
    pic.className = 'layPic';
    Object.assign(pic.style, {
      display: 'grid', gap: '2px', width: '30px', height: '22px',
      gridTemplateRows: 'repeat(' + rows + ', 1fr)', gridTemplateColumns: 'repeat(' + cols + ', 1fr)',
    });
    for (let k = 0; k < rows * cols; k++) {
      const cell = doc.createElement('i');
      Object.assign(cell.style, { display: 'block', border: '1px solid currentColor', borderRadius: '1px' });
      pic.appendChild(cell);
    }
    return pic;
  }

  // The six layout entries, made once; other parts of the page may add entries of their own.
  function ensureLayoutEntries(viewer) {
    const doc = viewer.doc;
    const menu = doc.getElementById('layMenu');
    if (menu.querySelector('[data-layout]')) return menu;
    for (const [rows, cols] of LAYOUTS) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'layBtn';
      b.dataset.layout = rows + 'x' + cols;
      Object.assign(b.style, {
        display: 'inline-flex', flexDirection: 'column', alignItems: 'center', gap: '4px', margin: '2px',
        padding: '6px 8px', font: 'inherit', fontSize: '11px', color: 'var(--text)', cursor: 'pointer',
        background: 'var(--panel2)', border: '1px solid transparent', borderRadius: '4px',
      });
      b.appendChild(layoutPicture(doc, rows, cols));
      b.appendChild(core.newElement(doc, 'span', '', rows + ' × ' + cols));
      b.addEventListener('click', () => {
        closeLayoutMenu(viewer);
        setLayout(viewer, rows, cols);
      });
      menu.appendChild(b);
    }
    return menu;
  }

  function layoutMenuOpen(viewer) {
    const menu = viewer.doc.getElementById('layMenu');
    return !!menu && !menu.hidden;
  }

  function closeLayoutMenu(viewer) {
    const menu = viewer.doc && viewer.doc.getElementById('layMenu');
    if (menu) menu.hidden = true;
  }

  /** Button `bLayout`: closes the layout menu when open, else opens it below the button. */
  function toggleLayoutMenu(viewer) {
    if (layoutMenuOpen(viewer)) {
      closeLayoutMenu(viewer);
      return;
    }
    const S = viewer.S;
    const menu = ensureLayoutEntries(viewer);
    const current = S.layout[0] + 'x' + S.layout[1];
    for (const b of menu.querySelectorAll('[data-layout]')) {
      const on = S.mode === 'grid' && b.dataset.layout === current;
      b.classList.toggle('on', on);
      b.style.borderColor = on ? 'var(--accent)' : 'transparent';
    }
    core.zxCall(viewer.hooks.layMenu, menu);
    menu.hidden = false;
    const r = viewer.doc.getElementById('bLayout').getBoundingClientRect();
    const left = Math.min(r.left, viewer.win.innerWidth - MENU_EDGE - menu.offsetWidth);
    menu.style.left = Math.max(0, left) + 'px';
    menu.style.top = r.bottom + MENU_GAP + 'px';
  }

  /** Closes the layout menu on any press outside it and outside its button. */
  function wireLayoutMenu(viewer) {
    const doc = viewer.doc;
    doc.addEventListener('pointerdown', (ev) => {
      if (!layoutMenuOpen(viewer)) return;
      const menu = doc.getElementById('layMenu');
      const button = doc.getElementById('bLayout');
      if (menu.contains(ev.target) || button.contains(ev.target)) return;
      closeLayoutMenu(viewer);
    }, true);
  }

  Object.assign(core, {
    LAYOUTS, LAYOUT_CYCLE, setActive, stageShape, paintPaneOutlines, mprPossible, layoutPanes, resetViews, closeCase,
    showIn, seriesAllowsMpr, show, stepSeries, seriesForNewWindow, setLayout, nextLayout, toggleEnlarged,
    toggleLayoutMenu, closeLayoutMenu, wireLayoutMenu,
  });
})(globalThis.PexaCore ??= {});
