// The spine add-on on the viewer page: the labelling tool, the tracker run from a click,
// dragging and removing labels, undo, the level measures, the keys, the toolbar button and
// the case's life. The panel is panel.js, the Cobb tool cobb.js and the drawings draw.js;
// the logic they call is in labels.js, tracker.js and levels.js.
//
// Reaches the page only through `Pexa_x` (its state, geometry, hooks and the add-on kit).
(function (spine) {
  'use strict';

  const AXIAL_LIKE = 0.7;
  const NEAR_PLANE_MM = 60;
  const HIT_PX = 9;
  const HIT_TOUCH_PX = 20;
  const DRAG_TOOLS = ['spine', 'wl', 'cross', 'scroll', 'pan', 'zoom'];
  const SUMMARY_MS = 4200;

  const UNSUITABLE = 'This image is not suitable: use a sagittal (or coronal) image of the spine';
  const ON_STACK = 'Label on the sagittal; the axials show the levels by themselves';
  const NOT_HERE = 'Labels go on a sagittal or coronal image of the spine (or a sagittal reformat, V)';
  const NOTHING_TO_UNDO = 'Nothing to undo';
  const NO_SAGITTAL = 'Show a sagittal of the spine first';
  const LABEL_FIRST = 'Label the spine first';
  const NOT_SAVED = 'The spine labels could not be saved on this computer: they last only until the viewer closes';
  const NOT_STORED = 'This case has no study identity: its spine labels last only until it is closed';

  const isStack = (vol) => !!(vol && vol.stack && vol.stack.length);
  const axialLike = (N) => Math.abs(N[2]) > AXIAL_LIKE;

  function storageOf(win) {
    try {
      return win.localStorage || null;
    } catch (err) {
      return null;
    }
  }

  function install(x, win) {
    const doc = win.document;
    const storage = storageOf(win);
    const V = x.vec;
    const set = spine.readSettings(storage);
    const store = new spine.LabelStore(storage);
    const st = { cobbs: [], cobbSel: null, cobbPend: null, measures: null, toldUnstored: false, img: null };

    const seq = () => spine.sequence(set.tc, set.lc);

    /** The label key of a volume: its study and frame of reference. */
    function spineKey(vol) {
      if (!vol) return '';
      const meta = x.meta && x.meta.series[vol.si];
      const header = vol.frame ? null : x.header(vol.si);
      return spine.labelKey(meta ? meta.study : '', vol.frame, header ? header.seriesUID : '');
    }

    function keyOf(vp) {
      return vp && vp.vol && (vp.vol.oriented || isStack(vp.vol)) ? spineKey(vp.vol) : null;
    }

    function canLabel(vp) {
      const vol = vp && vp.vol;
      return !!(vol && vp.plane && vol.oriented && !isStack(vol) && !vol.rgb && !axialLike(vp.plane.N));
    }

    const sorted = (key) => spine.sortedLabels(store.list(key), seq());

    // Writes the key's labels; a refusal is told (after `said`, the message of the action).
    function save(key, said) {
      const lead = said ? said + ' ' : '';
      if (!store.save(key)) x.toast(lead + NOT_SAVED, 6000);
      else if (said) x.toast(said, SUMMARY_MS);
      if (store.stores(key) || st.toldUnstored || !store.list(key).length) return;
      st.toldUnstored = true;
      x.toast(lead + NOT_STORED, 5000);
    }

    function refresh() {
      if (panel.open) render();
      x.redraw();
    }

    // ---- The image the tracker reads ----

    function imgOf(vp) {
      const bm = vp.bm, ext = vp.ext;
      if (st.img && st.img.vp === vp && st.img.bm === bm && st.img.sKey === vp.sKey) return st.img.img;
      const U = vp.plane.U, Vv = vp.plane.V;
      const origin = V.add(V.add(x.planePoint(vp), V.mul(U, ext.umin)), V.mul(Vv, ext.vmin));
      const img = new spine.TrackImage(bm.readVals(), bm.w, bm.h, ext.su, ext.sv, U, Vv, origin);
      st.img = { vp, bm, sKey: vp.sKey, img };
      return img;
    }

    // ---- Labelling ----

    function autoLabel(vp, P) {
      const key = spineKey(vp.vol);
      const name = set.name;
      store.snapshot(key);
      store.set(key, name, P);
      const img = imgOf(vp);
      const [c, r] = img.toCR(P);
      const steps = set.dir === 'both' ? [1, -1] : set.dir === 'above' ? [-1] : [1];
      let count = 0, ran = 0, seeded = false;
      for (const step of steps) {
        const res = spine.track(img, c, r, name, step, seq());
        if (!res) {
          x.toast(UNSUITABLE);
          continue;
        }
        ran++;
        if (!seeded && res.seed) {
          store.set(key, name, img.toP(res.seed.c, res.seed.r));
          seeded = true;
        }
        for (const lv of res.levels) {
          store.set(key, lv.name, img.toP(lv.c, lv.r));
          count++;
        }
      }
      store.sel = name;
      const where = set.dir === 'both' ? 'above and below' : set.dir;
      save(key, ran ? name + ' placed · ' + count + ' more level' + (count === 1 ? '' : 's') + ' labelled ' + where + '. Drag any label to correct it.' : '');
    }

    function manualLabel(vp, P) {
      const key = spineKey(vp.vol);
      store.snapshot(key);
      store.set(key, set.name, P);
      save(key);
      store.sel = set.name;
      const next = spine.nextName(seq(), set.name);
      if (next) set.name = next;
    }

    function doUndo() {
      const key = store.restore();
      if (key === null) {
        x.toast(NOTHING_TO_UNDO);
        return;
      }
      save(key);
      refresh();
    }

    function removeLabel(key, name) {
      store.snapshot(key);
      store.remove(key, name);
      save(key);
      if (store.sel === name) store.sel = null;
      refresh();
    }

    function clearLabels(key) {
      store.snapshot(key);
      store.list(key).length = 0;
      save(key);
      store.sel = null;
      refresh();
    }

    x.tools.spine = (vp, g, sx, sy) => {
      if (!canLabel(vp)) {
        x.toast(vp && vp.vol && isStack(vp.vol) ? ON_STACK : NOT_HERE);
        return null;
      }
      const P = x.s2p(vp, g, sx, sy);
      if (set.mode === 'manual') manualLabel(vp, P);
      else autoLabel(vp, P);
      refresh();
      return { up() {} };
    };

    // ---- Dragging labels ----

    const hitRadius = (ev) => (ev && ev.pointerType === 'touch' ? HIT_TOUCH_PX : HIT_PX);
    const planeDistance = (vp, P) => Math.abs(V.dot(V.sub(P, x.planePoint(vp)), vp.plane.N));

    x.hit.push((vp, g, sx, sy, ev) => {
      if (!set.show || !canLabel(vp) || !DRAG_TOOLS.includes(x.S.tool)) return null;
      const key = spineKey(vp.vol);
      const list = store.list(key);
      let best = null, bestD = Infinity;
      for (const l of list) {
        if (planeDistance(vp, l.P) > NEAR_PLANE_MM) continue;
        const s = x.p2s(vp, g, l.P);
        const d = Math.hypot(s[0] - sx, s[1] - sy);
        if (d <= hitRadius(ev) && d <= bestD) { best = l; bestD = d; }
      }
      if (!best) return null;
      store.snapshot(key);
      store.sel = best.name;
      const label = best;
      refresh();
      return {
        move(P) { label.P = P.slice(); },
        up(moved) {
          if (moved) save(key);
          else store.dropSnapshot();
          refresh();
        },
      };
    });

    // ---- Cobb angles (after the label handles, so those are tested first) ----

    const { cobbShows, dropCobb } = spine.installCobb(x, st, hitRadius);


    // ---- Levels ----

    function spineLevel(vp) {
      const vol = vp && vp.vol;
      if (!vol || !(vol.oriented || isStack(vol))) return null;
      const wp = x.viewPlane(vp);
      return spine.levelAt(sorted(spineKey(vol)), seq(), wp.P, wp.N);
    }

    function spineLevelAt(key, P) {
      return spine.levelAt(sorted(key), seq(), P, [0, 0, 1]);
    }

    function measureWindow() {
      const a = x.vp;
      if (canLabel(a)) return a;
      return x.vps.find(canLabel) || null;
    }

    function measureLevels() {
      const vp = measureWindow();
      if (!vp) return NO_SAGITTAL;
      const key = spineKey(vp.vol);
      const labels = sorted(key);
      if (labels.length < 2) return LABEL_FIRST;
      const vol = vp.vol;
      const wp = x.viewPlane(vp);
      const rows = spine.measureRows(labels, seq(), wp.P, wp.N, (Q) => x.valueAt(vol, Q));
      const meta = x.meta && x.meta.series[vp.si];
      st.measures = { rows, key, series: (meta && meta.label) || vol.label || '', si: vp.si, N: wp.N.slice() };
      return spine.measuredText(rows.length);
    }

    function levelsToReport() {
      const m = st.measures;
      if (!m || !m.rows.length) return Promise.resolve(false);
      const { html, text } = spine.levelsReport(m, x.esc);
      return x.toReport(html, text);
    }

    // ---- Drawing ----

    spine.installDrawing({ x, set, store, st, seq, sorted, spineKey, keyOf, spineLevel, planeDistance, cobbShows });


    // ---- Keys ----

    const threeDOpen = () => {
      const v3d = win.Orvel3D;
      return !!(v3d && typeof v3d.isOpen === 'function' && v3d.isOpen());
    };

    x.keys.push((ev) => {
      if (!x.meta || !(ev.ctrlKey || ev.metaKey) || (ev.key !== 'z' && ev.key !== 'Z')) return false;
      if (!panel.open || threeDOpen()) return false;
      doUndo();
      return true;
    });

    x.keys.push((ev) => {
      if (!x.meta) return false;
      if (ev.key === 'Delete' || ev.key === 'Backspace') {
        const c = st.cobbs.find((a) => a.id === st.cobbSel);
        if (c && (x.S.tool === 'cobb' || cobbShows(x.vp, c))) {
          dropCobb(c);
          st.cobbSel = null;
          st.cobbPend = null;
          return true;
        }
        const key = keyOf(x.vp);
        if (store.sel && key !== null && store.get(key, store.sel) && (x.S.tool === 'spine' || panel.open)) {
          removeLabel(key, store.sel);
          return true;
        }
        return false;
      }
      if ((ev.key === 'j' || ev.key === 'J') && !ev.ctrlKey && !ev.metaKey && !ev.altKey) {
        if (!panel.open) panel.show(true);
        else if (x.S.tool === 'spine') panel.show(false);
        else x.setTool('spine');
        return true;
      }
      return false;
    });

    // ---- Panel, toolbar and case life ----

    const panel = x.panel('zxSpine', 'Spine labels');
    const api = {
      x, set, store, st, seq, sorted, keyOf, spineKey, canLabel, save, refresh,
      doUndo, removeLabel, clearLabels, measureLevels, levelsToReport,
      storeSettings: () => spine.writeSettings(storage, set),
      locateAt(P) {
        const key = keyOf(x.vp);
        for (const w of x.vps) {
          if (!w.vol || isStack(w.vol) || keyOf(w) !== key) continue;
          x.locate(w, x.clampP(w.vol, P));
        }
      },
    };
    const render = () => spine.renderPanel(api, panel);
    let shown = null;
    panel.onshow = (on) => {
      if (on) {
        render();
        if (x.S.tool !== 'spine') x.setTool('spine');
      } else if (x.S.tool === 'spine') {
        x.setTool('wl');
      }
    };

    const bSpine = doc.getElementById('bSpine');
    if (bSpine) {
      bSpine.hidden = false;
      bSpine.addEventListener('click', () => panel.show());
    }
    const bCobb = doc.querySelector('#tools [data-tool="cobb"]');
    if (bCobb) bCobb.hidden = false;

    x.ui.push(() => {
      if (bSpine) bSpine.classList.toggle('on', panel.open || x.S.tool === 'spine');
      if (!panel.open) return;
      const now = [keyOf(x.vp), x.S.tool, set.name].join('\u0001');
      if (now !== shown) {
        shown = now;
        render();
      }
    });

    x.opened.push(() => {
      const first = x.meta && x.meta.series[0];
      store.reset(spine.caseStudyKey(first ? first.study : '', x.header(0)));
      st.cobbs.length = 0;
      st.cobbSel = null;
      st.cobbPend = null;
      st.toldUnstored = false;
      st.img = null;
      if (panel.open) render();
    });

    x.closed.push(() => {
      store.clear();
      st.cobbs.length = 0;
      st.cobbSel = null;
      st.cobbPend = null;
      st.img = null;
    });

    x.spineKey = spineKey;
    x.spineLabels = (key) => sorted(key).map((l) => ({ name: l.name, P: l.P.slice() }));
    x.spineFrames = () => store.keys();
    x.spineSettings = set;
    x.spineLevel = spineLevel;
    x.spineLevelAt = (key, P) => spineLevelAt(key, P);
    x.spineMeasure = measureLevels;
    Object.defineProperty(x, 'spineMeasures', { get: () => st.measures, enumerable: true, configurable: true });
    x.__spineTrack = spine.track;
    return api;
  }

  Object.assign(spine, { install, isStack, axialLike });
})(globalThis.PexaSpine ??= {});
