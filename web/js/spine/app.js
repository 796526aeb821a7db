// The spine add-on on the viewer page: the labelling tool, the tracker run from a click,
// dragging and removing labels, undo, the Cobb angle tool, the level measures, their
// drawings on the images and the keys. The panel is panel.js; the logic it calls is in
// labels.js, tracker.js and levels.js.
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
  const LABEL = '#ffd54a';
  const DISC = '#7fe3ff';
  const SELECTED = '#35c9a4';
  const LEADER = 'rgba(255,213,74,.55)';
  const COBB = '#ffe24d';
  const COBB_SELECTED = '#7df9ff';
  const CANAL = '#4ade80';
  const SAME_PLANE = 0.99;

  const UNSUITABLE = 'This image is not suitable: use a sagittal (or coronal) image of the spine';
  const ON_STACK = 'Label on the sagittal; the axials show the levels by themselves';
  const NOT_HERE = 'Labels go on a sagittal or coronal image of the spine (or a sagittal reformat, V)';
  const NOTHING_TO_UNDO = 'Nothing to undo';
  const NO_SAGITTAL = 'Show a sagittal of the spine first';
  const LABEL_FIRST = 'Label the spine first';
  const SECOND_LINE = 'Now drag the second line, along the other end plate';
  const NO_LENGTH = 'A Cobb line needs two different ends: drag along the end plate';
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
      const img = new spine.TrackImage(bm.vals, bm.w, bm.h, ext.su, ext.sv, U, Vv, origin);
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

    // ---- Cobb angles ----

    const cobbShows = (vp, c) => x.onPlane(vp, c.si, c.N, c.pts[0]);

    function dropCobb(c) {
      const i = st.cobbs.indexOf(c);
      if (i >= 0) st.cobbs.splice(i, 1);
      if (st.cobbSel === c.id) st.cobbSel = null;
      if (st.cobbPend === c) st.cobbPend = null;
    }

    x.tools.cobb = (vp, g, sx, sy) => {
      if (!vp || !vp.vol || !vp.plane) return null;
      const P = x.s2p(vp, g, sx, sy);
      const pend = st.cobbPend;
      if (pend && pend.si === vp.si && cobbShows(vp, pend)) {
        pend.pts.length = 2;
        pend.pts.push(P.slice(), P.slice());
        st.cobbSel = pend.id;
        return {
          move(Q) { pend.pts[3] = Q.slice(); },
          up(moved) {
            if (!moved || !spine.hasLength(pend.pts[2], pend.pts[3])) {
              pend.pts.length = 2;
              if (moved) x.toast(NO_LENGTH);
              return;
            }
            st.cobbPend = null;
            x.toast('Cobb angle ' + x.fmt(spine.cobbAngle(pend.pts), 1) + '°');
          },
        };
      }
      if (pend) dropCobb(pend);
      const c = { id: Date.now() + Math.random(), si: vp.si, N: vp.plane.N.slice(), pts: [P.slice(), P.slice()] };
      st.cobbs.push(c);
      st.cobbSel = c.id;
      return {
        move(Q) { c.pts[1] = Q.slice(); },
        up(moved) {
          if (!moved || !spine.hasLength(c.pts[0], c.pts[1])) {
            dropCobb(c);
            if (moved) x.toast(NO_LENGTH);
            return;
          }
          st.cobbPend = c;
          x.toast(SECOND_LINE);
        },
      };
    };

    x.hit.push((vp, g, sx, sy, ev) => {
      if (!st.cobbs.length || !vp.vol) return null;
      for (const c of st.cobbs) {
        if (!cobbShows(vp, c)) continue;
        for (let i = 0; i < c.pts.length; i++) {
          const s = x.p2s(vp, g, c.pts[i]);
          if (Math.hypot(s[0] - sx, s[1] - sy) > hitRadius(ev)) continue;
          st.cobbSel = c.id;
          const k = i;
          return { move(P) { c.pts[k] = P.slice(); } };
        }
      }
      return null;
    });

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

    function paneWidth(ctx, vp) {
      return (ctx.canvas && ctx.canvas.clientWidth) || (vp.pane && vp.pane.W) || 0;
    }

    function drawLevel(ctx, vp, fs) {
      const level = spineLevel(vp);
      if (!level) return;
      ctx.font = 'bold ' + Math.round(1.25 * fs) + 'px ' + x.fonts.ui;
      x.text(ctx, level, paneWidth(ctx, vp) / 2, 56, LABEL, 'center');
    }

    function drawLabels(ctx, vp, g, opts) {
      if (!set.show || (opts && opts.labels === false)) return;
      const vol = vp.vol;
      if (!vol || !(vol.oriented || isStack(vol))) return;
      const key = spineKey(vol);
      const list = store.list(key);
      if (!list.length) return;
      const fs = Math.max(11, Math.min(18, 13 * Math.max(0.85, paneWidth(ctx, vp) / 420)));
      ctx.save();
      if (isStack(vol) || axialLike(vp.plane.N)) {
        drawLevel(ctx, vp, fs);
        ctx.restore();
        return;
      }
      const U = vp.plane.U, Vv = vp.plane.V;
      let ax = -U[1], ay = -Vv[1];
      const al = Math.hypot(ax, ay);
      if (al < 0.3) { ax = -1; ay = 0; } else { ax /= al; ay /= al; }
      const off = set.side === 'ant' ? 22 : set.side === 'post' ? -22 : 0;
      const ox = ax * off, oy = ay * off;
      const align = ox < 0 ? 'right' : 'left';
      const gap = set.side === 'on' ? 9 : 0;
      const near = (P) => planeDistance(vp, P) <= NEAR_PLANE_MM;
      if (set.discs) {
        ctx.font = '600 ' + (0.78 * fs).toFixed(1) + 'px ' + x.fonts.ui;
        for (const d of spine.discPoints(sorted(key), seq())) {
          if (!near(d.P)) continue;
          const s = x.p2s(vp, g, d.P);
          ctx.beginPath();
          ctx.arc(s[0], s[1], 2.5, 0, 2 * Math.PI);
          ctx.strokeStyle = DISC;
          ctx.lineWidth = 1.5;
          ctx.stroke();
          x.text(ctx, d.name, s[0] + ox + gap, s[1] + oy + 4, DISC, align);
        }
      }
      ctx.font = 'bold ' + fs.toFixed(1) + 'px ' + x.fonts.ui;
      for (const l of list) {
        if (!near(l.P)) continue;
        const s = x.p2s(vp, g, l.P);
        if (off) {
          ctx.beginPath();
          ctx.moveTo(s[0], s[1]);
          ctx.lineTo(s[0] + 0.82 * ox, s[1] + 0.82 * oy);
          ctx.strokeStyle = LEADER;
          ctx.lineWidth = 1;
          ctx.stroke();
        }
        ctx.beginPath();
        ctx.arc(s[0], s[1], 3.6, 0, 2 * Math.PI);
        ctx.fillStyle = LABEL;
        ctx.fill();
        ctx.strokeStyle = '#000';
        ctx.lineWidth = 1;
        ctx.stroke();
        if (!vp.film && store.sel === l.name) {
          ctx.beginPath();
          ctx.arc(s[0], s[1], 9, 0, 2 * Math.PI);
          ctx.strokeStyle = SELECTED;
          ctx.lineWidth = 2;
          ctx.stroke();
        }
        x.text(ctx, l.name, s[0] + ox + gap, s[1] + oy + 5, LABEL, align);
      }
      ctx.restore();
    }

    function drawCobbs(ctx, vp, g) {
      if (!st.cobbs.length) return;
      ctx.save();
      for (const c of st.cobbs) {
        if (!cobbShows(vp, c)) continue;
        const colour = !vp.film && st.cobbSel === c.id ? COBB_SELECTED : COBB;
        const s = c.pts.map((P) => x.p2s(vp, g, P));
        ctx.strokeStyle = colour;
        ctx.fillStyle = colour;
        ctx.lineWidth = 1.6;
        ctx.setLineDash([]);
        for (let i = 0; i + 1 < s.length; i += 2) {
          const a = s[i], b = s[i + 1];
          const ex = (b[0] - a[0]) * 0.15, ey = (b[1] - a[1]) * 0.15;
          ctx.beginPath();
          ctx.moveTo(a[0] - ex, a[1] - ey);
          ctx.lineTo(b[0] + ex, b[1] + ey);
          ctx.stroke();
        }
        if (!vp.film) {
          for (const p of s) {
            ctx.beginPath();
            ctx.arc(p[0], p[1], 3, 0, 2 * Math.PI);
            ctx.fill();
          }
        }
        if (s.length === 4) {
          ctx.beginPath();
          ctx.setLineDash([4, 4]);
          ctx.lineWidth = 1;
          ctx.moveTo((s[0][0] + s[1][0]) / 2, (s[0][1] + s[1][1]) / 2);
          ctx.lineTo((s[2][0] + s[3][0]) / 2, (s[2][1] + s[3][1]) / 2);
          ctx.stroke();
          ctx.setLineDash([]);
          const angle = spine.cobbAngle(c.pts);
          if (angle !== null) {
            const mx = (s[0][0] + s[1][0] + s[2][0] + s[3][0]) / 4, my = (s[0][1] + s[1][1] + s[2][1] + s[3][1]) / 4;
            ctx.font = 'bold 14px ' + x.fonts.ui;
            x.text(ctx, 'Cobb ' + x.fmt(angle, 1) + '°', mx + 10, my, colour, 'left');
          }
        }
      }
      ctx.restore();
    }

    function drawMeasures(ctx, vp, g, opts) {
      const m = st.measures;
      if (!m || !m.rows.length || (opts && opts.labels === false) || !vp.vol || isStack(vp.vol)) return;
      if (axialLike(vp.plane.N) || keyOf(vp) !== m.key || Math.abs(V.dot(vp.plane.N, m.N)) < SAME_PLANE) return;
      ctx.save();
      ctx.lineWidth = 1.6;
      ctx.font = '600 11px ' + x.fonts.ui;
      const seg = (P, Q, colour) => {
        const a = x.p2s(vp, g, P), b = x.p2s(vp, g, Q);
        ctx.beginPath();
        ctx.moveTo(a[0], a[1]);
        ctx.lineTo(b[0], b[1]);
        ctx.strokeStyle = colour;
        ctx.stroke();
        return b;
      };
      const at = (P, d, t) => V.add(P, V.mul(d, t));
      for (const r of m.rows) {
        if (r.disc != null) seg(at(r.A, r.d, r.h0), at(r.A, r.d, r.h1), DISC);
        if (r.canal != null) {
          const end = seg(at(r.Pd, r.p, r.c0), at(r.Pd, r.p, r.c1), CANAL);
          x.text(ctx, x.fmt(r.canal, 1), end[0] + 5, end[1] + 4, CANAL, 'left');
        }
      }
      ctx.restore();
    }

    x.draw.push((ctx, vp, g, opts) => {
      drawLabels(ctx, vp, g, opts);
    });
    x.draw.push(drawCobbs);
    x.draw.push(drawMeasures);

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

  spine.install = install;
})(globalThis.PexaSpine ??= {});
