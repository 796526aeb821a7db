// Hanging protocols: when a case opens, the layout of its study type chooses a grid, puts a
// suitable series into each window and sets its plane, window and inversion. The user's own
// saved layout for a type comes before the built-in one; the layout menu offers applying,
// saving and forgetting it, and switching the whole thing off.
(function (hanging) {
  'use strict';

  const CONFIG_KEY = 'pexa-hanging';
  const LEAVE_MPR = 'Leave MPR first';

  // Pane rules: mod, ori, re (any of these in the capitalised label), ex (none of these),
  // prefer (in the label as written), thin, same (an earlier pane's series), plane, win, inv.
  const BUILT_IN = {
    mr_spine: { lay: [1, 2], panes: [
      { ori: 'SAG', re: ['T2'], ex: ['STIR', 'FLAIR', 'MYELO'] },
      { ori: 'AX', re: ['T2'], prefer: 'all levels' },
    ] },
    mr_brain: { lay: [2, 2], panes: [
      { ori: 'AX', re: ['T2'], ex: ['FLAIR', '*', 'GRE', 'SWI', 'DWI', 'DIFF', 'ADC', 'STIR', 'FFE', 'EPI'] },
      { re: ['FLAIR'] },
      { re: ['DWI', 'DIFF', 'TRACE', 'B1000', 'B 1000'], ex: ['ADC'] },
      { re: ['ADC'] },
    ] },
    mr_msk: { lay: [1, 3], panes: [{ ori: 'SAG' }, { ori: 'COR' }, { ori: 'AX' }] },
    mr_pelvis: { lay: [1, 3], panes: [{ ori: 'SAG', re: ['T2'] }, { ori: 'AX', re: ['T2'] }, { ori: 'COR' }] },
    mr_abd: { lay: [1, 3], panes: [
      { ori: 'AX', re: ['T2', 'HASTE', 'SSFSE'] },
      { ori: 'AX', re: ['T1', 'IN', 'OUT', 'DIXON'] },
      { ori: 'COR' },
    ] },
    ct_chest: { lay: [1, 2], panes: [{ mod: 'CT', ori: 'AX', win: [1500, -600] }, { same: 0, win: [350, 50] }] },
    ctpa: { lay: [1, 2], panes: [{ mod: 'CT', ori: 'AX', win: [700, 100] }, { same: 0, win: [1500, -600] }] },
    ct_spine: { lay: [1, 2], panes: [
      { mod: 'CT', ori: 'AX', thin: true, plane: 'Sagittal', win: [2000, 500] },
      { same: 0, win: [2000, 500] },
    ] },
  };

  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  function validLayout(v) {
    return isObject(v) && Array.isArray(v.lay) && v.lay.length === 2
      && v.lay.every((n) => Number.isInteger(n) && n >= 1 && n <= 4) && Array.isArray(v.panes)
      && v.panes.every(isObject);
  }

  /** The configuration: the stored one merged over the defaults; values of the wrong type are left out. */
  function readConfig(storage) {
    const cfg = { auto: true, mine: {} };
    const stored = globalThis.PexaTools.storedObject(storage, CONFIG_KEY);
    if (!stored) return cfg;
    if (typeof stored.auto === 'boolean') cfg.auto = stored.auto;
    if (isObject(stored.mine)) {
      for (const [type, layout] of Object.entries(stored.mine)) if (validLayout(layout)) cfg.mine[type] = layout;
    }
    return cfg;
  }

  function sliceThickness(s) {
    if (typeof s.thickness === 'number' && s.thickness > 0) return s.thickness;
    return s.spacing && s.spacing[2] > 0 ? s.spacing[2] : Infinity;
  }

  /**
   * The series index for a pane among the candidates ({si, series, ori}) that no earlier pane
   * took; null when none fits.
   */
  function chooseSeries(cands, pane, taken) {
    let pool = cands.filter((c) => c.series.dims[2] > 1 && !taken.has(c.si));
    if (pane.label != null) {
      const exact = pool.find((c) => c.series.label === pane.label);
      if (exact) return exact.si;
    }
    const upper = (c) => String(c.series.label || '').toUpperCase();
    if (pane.mod) pool = pool.filter((c) => c.series.modality === pane.mod);
    if (pane.ori) pool = pool.filter((c) => c.ori === pane.ori);
    if (pane.re) pool = pool.filter((c) => pane.re.some((p) => upper(c).includes(p)));
    if (pane.ex) pool = pool.filter((c) => !pane.ex.some((p) => upper(c).includes(p)));
    if (!pool.length) return null;
    if (pane.prefer) {
      const preferred = pool.find((c) => String(c.series.label || '').includes(pane.prefer));
      if (preferred) return preferred.si;
    }
    if (pane.thin) pool = pool.slice().sort((a, b) => sliceThickness(a.series) - sliceThickness(b.series));
    return pool[0].si;
  }

  /**
   * The candidates of a case: its series that are not colour, with their indexes and
   * orientation; with `study`, only that study's when it has any (a prior opened with the
   * current study is never hung in its place).
   */
  function candidates(series, seriesOri, study) {
    const all = series.map((s, si) => ({ si, series: s, ori: seriesOri(s) })).filter((c) => !c.series.rgb);
    const own = study ? all.filter((c) => c.series.study === study) : [];
    return own.length ? own : all;
  }

  /** Each pane's series index (null when none), in pane order. */
  function pickPanes(cands, panes) {
    const taken = new Set();
    const picks = [];
    for (const pane of panes) {
      if (Number.isInteger(pane.same)) {
        picks.push(pane.same >= 0 && pane.same < picks.length ? picks[pane.same] : null);
        continue;
      }
      const si = chooseSeries(cands, pane, taken);
      if (si != null) taken.add(si);
      picks.push(si);
    }
    return picks;
  }

  /** The grid for the picks: the layout's own when every pane has a series, else 1 x n (n <= 2) or 2 x 2; null when too few. */
  function gridFor(lay, picks) {
    const filled = picks.filter((p) => p != null).length;
    if (filled < Math.min(2, picks.length)) return null;
    if (filled === picks.length) return lay.slice();
    return filled <= 2 ? [1, filled] : [2, 2];
  }

  /**
   * A saved layout as pane rules. A pane saved as showing an earlier pane's series (`same`)
   * shows it again: without this, a layout of one series in two windows (lung and mediastinal
   * windows of one CT) would come back as two different series, since every pick is taken out
   * of the later ones.
   */
  function savedPanes(saved) {
    return saved.panes.map((p, i) => {
      const rule = {
        label: p.label, mod: p.mod, ori: p.ori, plane: p.plane || null,
        win: [Number(p.ww) || 0, Number(p.wc) || 0], inv: typeof p.inv === 'boolean' ? p.inv : undefined,
        petMode: typeof p.petMode === 'string' ? p.petMode : undefined,
      };
      if (Number.isInteger(p.same) && p.same >= 0 && p.same < i) rule.same = p.same;
      return rule;
    });
  }

  function install(x, win) {
    const storage = globalThis.PexaTools.storageOf(win);
    const cfg = readConfig(storage);
    const save = () => { if (storage) globalThis.PexaTools.storeObject(storage, CONFIG_KEY, cfg); };

    function layoutFor(type) {
      const mine = cfg.mine[type];
      if (mine) return { lay: mine.lay, panes: savedPanes(mine) };
      if (type === 'pet_ct') return typeof x.petCtLayout === 'function' ? () => x.petCtLayout() : null;
      return BUILT_IN[type] || null;
    }

    function showPane(vp, si, pane) {
      if (vp.si !== si) x.showIn(vp, si);
      if (!vp.vol) return;
      if (pane.plane && vp.plane && vp.plane.name !== pane.plane) {
        const set = x.planesFor(vp.vol);
        const plane = [set.acq, ...set.std].find((p) => p.name === pane.plane);
        if (plane) x.setPlane(vp, plane);
      }
      if (pane.win && pane.win[0]) {
        // A PET window saved in one unit (SUVbw, SUL, Bq/ml) is shown in the series' current one.
        const k = pane.petMode && typeof x.petWindowRatio === 'function' ? x.petWindowRatio(si, pane.petMode) : 1;
        vp.ww = pane.win[0] * k;
        vp.wc = pane.win[1] * k;
        vp.wlSet = true;
      }
      if (typeof pane.inv === 'boolean') vp.inv = pane.inv;
      x.lut(vp);
    }

    /** Applies the layout of a study type; false when it has none or the case does not fit it. */
    function hang(type) {
      const meta = x.meta;
      if (!meta) return false;
      const layout = layoutFor(type);
      if (!layout) return false;
      if (typeof layout === 'function') {
        layout();
        return true;
      }
      const picks = pickPanes(candidates(meta.series, x.seriesOri, meta.study && meta.study.uid), layout.panes);
      const grid = gridFor(layout.lay, picks);
      if (!grid) return false;
      if (x.S.mode === 'mpr') x.setMpr(false);
      x.setLayout(grid[0], grid[1]);
      const windows = x.gridVps;
      let k = 0;
      picks.forEach((si, i) => {
        if (si == null || k >= windows.length) return;
        showPane(windows[k++], si, layout.panes[i]);
      });
      x.setActive(0);
      x.toolbar();
      x.redraw();
      return true;
    }

    function saveLayout() {
      if (x.S.mode === 'mpr') {
        x.toast(LEAVE_MPR);
        return;
      }
      const meta = x.meta;
      if (!meta) return;
      const type = x.studyType();
      cfg.mine[type] = {
        lay: x.S.layout.slice(),
        panes: x.gridVps.filter((vp) => vp.vol && meta.series[vp.si]).map((vp, i, shown) => {
          const s = meta.series[vp.si];
          const pane = {
            label: s.label, mod: s.modality, ori: x.seriesOri(s),
            plane: vp.plane && !vp.plane.obl ? vp.plane.name : null,
            ww: vp.ww, wc: vp.wc, inv: !!vp.inv,
          };
          if (s.pet && typeof x.petMode === 'function') pane.petMode = x.petMode(vp.si);
          const same = shown.findIndex((other) => other.si === vp.si);
          if (same < i) pane.same = same;
          return pane;
        }),
      };
      save();
      x.toast('Saved: every ' + x.studyTypeName(type) + ' opens like this');
    }

    function entry(text, fn) {
      const b = x.el('button', '', text);
      b.type = 'button';
      b.addEventListener('click', fn);
      return b;
    }

    function buildSection(menu) {
      const old = menu.querySelector('.zxhang');
      if (old) old.remove();
      const section = x.el('div', 'zxhang');
      const close = () => { menu.hidden = true; };
      const auto = entry((cfg.auto ? '☑' : '☐') + ' Open each study in its layout', () => {
        cfg.auto = !cfg.auto;
        save();
        buildSection(menu);
      });
      section.appendChild(auto);
      if (x.meta) {
        const type = x.studyType();
        const name = x.studyTypeName(type);
        section.appendChild(entry('↺ Layout for ' + name, () => {
          close();
          if (!hang(type)) x.toast('No layout for ' + name);
        }));
        section.appendChild(entry('★ Save this as the layout for ' + name, () => {
          close();
          saveLayout();
        }));
        if (cfg.mine[type]) {
          section.appendChild(entry('✕ Back to the built-in layout', () => {
            close();
            delete cfg.mine[type];
            save();
            hang(type);
          }));
        }
      }
      menu.appendChild(section);
    }

    x.hang = hang;
    x.layMenu.push(buildSection);
    x.opened.push(() => {
      if (!cfg.auto) return;
      try {
        hang(x.studyType());
      } catch (err) {
        console.warn('[viewer] hanging', err);
      }
    });
  }

  Object.assign(hanging, { CONFIG_KEY, BUILT_IN, readConfig, chooseSeries, candidates, pickPanes, gridFor, savedPanes, install });
  const x = globalThis.Pexa_x;
  if (x && globalThis.document && x.studyType && !x.hang) install(x, globalThis);
})(globalThis.PexaHanging ??= {});
