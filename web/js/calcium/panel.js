// The calcium add-on on the viewer page: the pointer tool `cac` that scores a calcification
// per click, the pink tint of calcium, the circles and artery names over the images, the
// panel `zxCac` with the per-artery totals and the hand-off of the table to the report.
// It attaches to `Pexa_x` at load (nothing without it).
(function (cac) {
  'use strict';

  const TOOL = 'cac';
  const PANEL_ID = 'zxCac';
  const PANEL_TITLE = 'Calcium score (Agatston)';
  const STANDARD_SLICE_MM = 3;
  const SLICE_TOLERANCE_MM = 0.6;
  const CIRCLE_MARGIN_MM = 2;
  const MIN_CIRCLE_PX = 6;
  const PINK = [255, 60, 180];

  const ALREADY = 'Already counted';
  const NO_CALCIUM = 'No calcium (≥ 130 HU) here';
  const STILL_LOADING = 'The series is still loading: click again when it is complete';
  const SHOW_CT = 'Show the non-contrast CT of the heart (3 mm is standard).';
  const HOW_TO = 'Pick the artery, then click each calcification on the axial images (once: it is followed through its slices).';
  const CUT_WARNING = 'A calcification marked ✂ was cut off (15 mm from where it was clicked, or at 200,000 voxels): its score may be incomplete. Click its remaining part to add it.';

  const plural = (n, word) => n + ' ' + word + (n > 1 ? 's' : '');

  /** The toast of a counted calcification. */
  function countedText(x, l) {
    let text = l.art + ': Agatston ' + x.fmt(l.agatston, 1) + ' (' + plural(l.slices, 'slice')
      + ', max ' + Math.round(l.maxHu) + ' HU)';
    if (l.cut) text += ' — ' + cac.CUT_TEXTS[l.cut];
    return text;
  }

  /** Averages every pixel of calcium in a grey bitmap with pink; `threshold` is in stored units. */
  function tint(bm, threshold) {
    if (!bm || bm.rgb) return;
    const vals = bm.readVals();
    const px = bm.img.data;
    const n = bm.w * bm.h;
    for (let i = 0, o = 0; i < n; i++, o += 4) {
      if (vals[i] >= threshold) {
        px[o] = (px[o] + PINK[0]) >> 1;
        px[o + 1] = (px[o + 1] + PINK[1]) >> 1;
        px[o + 2] = (px[o + 2] + PINK[2]) >> 1;
      }
    }
  }

  function install(x, win) {
    const doc = win.document;
    const state = { art: 'LAD', show: true, les: [] };
    const panel = x.panel(PANEL_ID, PANEL_TITLE, {});
    let shownKey = '';

    const isCt = (vp) => !!(vp && vp.vol && vp.vol.ct);
    const activeSi = () => (x.vp ? x.vp.si : -1);
    const scoredSi = () => cac.scoredSeries(state.les, activeSi());
    const seriesLabel = (si) => {
      const s = x.meta && x.meta.series[si];
      return s ? s.label : 'series ' + (si + 1);
    };

    function recolour() {
      for (const vp of x.vps) if (vp) vp.needColor = true;
      x.redraw();
    }

    function refresh() {
      if (panel.open) render();
      x.redraw();
    }

    // ---- the tool ----

    function score(vp, P) {
      const vol = vp.vol;
      const found = cac.findLesion(vol, P, cac.countedVoxels(state.les, vp.si));
      if (found.status === 'none') return x.toast(NO_CALCIUM);
      if (found.status === 'counted') return x.toast(ALREADY);
      const l = Object.assign({ si: vp.si, art: state.art }, found.lesion);
      state.les.push(l);
      x.toast(countedText(x, l), l.cut ? 6000 : 0);
      refresh();
    }

    x.tools[TOOL] = (vp, g, px, py) => {
      if (!isCt(vp)) {
        x.toast(cac.TEXTS.NOT_CT);
        return null;
      }
      const why = cac.refusal(vp.vol);
      if (why) x.toast(why, 5000);
      // Slices not yet loaded read as air: a plaque reaching into them would be undercounted.
      else if (!vp.vol.done) x.toast(STILL_LOADING);
      else score(vp, x.s2p(vp, g, px, py));
      return { up() {} };
    };

    // ---- tint and circles ----

    x.paint.push((vp, bm) => {
      if (!panel.open || !state.show || !isCt(vp)) return;
      tint(bm, (cac.THRESHOLD_HU - vp.vol.icpt) / vp.vol.slope);
    });

    x.draw.push((ctx, vp, g, opts) => {
      if ((opts && opts.ann === false) || !vp.vol || vp.vol.stack || !state.les.length) return;
      const plane = x.viewPlane(vp);
      if (!plane) return;
      const V = x.vec;
      for (const l of state.les) {
        if (l.si !== vp.si) continue;
        if (Math.abs(V.dot(V.sub(l.center, plane.P), plane.N)) > l.radius + CIRCLE_MARGIN_MM) continue;
        const [cx, cy] = x.p2s(vp, g, l.center);
        const r = Math.max(MIN_CIRCLE_PX, l.radius * g.ppm + 3);
        const colour = cac.colourOf(l.art);
        ctx.save();
        ctx.strokeStyle = colour;
        ctx.lineWidth = 1.6;
        ctx.beginPath();
        ctx.arc(cx, cy, r, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.font = 'bold 11px ' + x.fonts.ui;
        x.text(ctx, l.art, cx + r + 3, cy - r + 6, colour, 'left');
        ctx.restore();
      }
    });

    // ---- the panel ----

    function button(text, cls, onclick) {
      const b = x.el('button', cls, text);
      b.type = 'button';
      b.addEventListener('click', onclick);
      return b;
    }

    function chooseArtery(art) {
      state.art = art;
      x.setTool(TOOL);
      render();
    }

    function arteryRow() {
      const row = x.el('div', 'zxrow');
      row.appendChild(x.el('span', '', 'Artery'));
      const seg = x.el('div', 'zxseg');
      for (const art of cac.ARTERIES) {
        const b = button(art, art === state.art ? 'on' : '', () => chooseArtery(art));
        if (art === state.art) b.style.color = cac.colourOf(art);
        seg.appendChild(b);
      }
      row.appendChild(seg);
      return row;
    }

    function toolRow() {
      const row = x.el('div', 'zxrow');
      row.appendChild(button('⊕ Click calcium', 'zxbtn' + (x.S.tool === TOOL ? ' on' : ''), () => {
        x.setTool(x.S.tool === TOOL ? 'wl' : TOOL);
        render();
      }));
      const label = x.el('label', 'zxck');
      const box = x.el('input');
      box.type = 'checkbox';
      box.checked = state.show;
      box.addEventListener('change', () => {
        state.show = box.checked;
        recolour();
      });
      label.append(box, doc.createTextNode('Calcium in pink'));
      row.appendChild(label);
      return row;
    }

    function cellRow(cells, tag) {
      const tr = x.el('tr');
      for (const c of cells) {
        const td = x.el(tag || 'td');
        if (c instanceof win.Node) td.appendChild(c);
        else td.textContent = c;
        tr.appendChild(td);
      }
      return tr;
    }

    function coloured(text, art, bold) {
      const el = x.el(bold ? 'b' : 'span', '', text);
      el.style.color = cac.colourOf(art);
      return el;
    }

    function totalsTable(t) {
      const table = x.el('table', 'zxt');
      table.appendChild(cellRow(['Artery', 'Agatston', 'Volume mm³', 'n'], 'th'));
      for (const art of cac.ARTERIES) {
        table.appendChild(cellRow([coloured(art, art, true), x.fmt(t[art].ag, 1), x.fmt(t[art].vol, 1), String(t[art].n)]));
      }
      table.appendChild(cellRow([x.el('b', '', 'Total'), x.el('b', '', x.fmt(t.ag, 1)), x.fmt(t.vol, 1), String(t.n)]));
      return table;
    }

    function lesionTable(si) {
      const table = x.el('table', 'zxt');
      state.les.forEach((l, i) => {
        if (l.si !== si) return;
        const remove = button('✕', 'x', (ev) => {
          ev.stopPropagation();
          state.les.splice(state.les.indexOf(l), 1);
          refresh();
        });
        remove.title = 'Remove';
        const hu = x.el('span', '', Math.round(l.maxHu) + ' HU');
        const cells = [coloured(l.art, l.art, false), x.fmt(l.agatston, 1), hu, remove];
        if (l.cut) {
          const mark = x.el('span', 'zxwarn', ' ✂');
          mark.title = cac.CUT_TEXTS[l.cut];
          hu.appendChild(mark);
        }
        const tr = cellRow(cells);
        tr.dataset.i = String(i);
        tr.addEventListener('click', () => {
          const vp = x.vp;
          if (vp && vp.vol) x.locate(vp, x.clampP(vp.vol, l.center));
        });
        table.appendChild(tr);
      });
      return table;
    }

    function sendToReport(si) {
      const { html, text } = cac.reportTable(cac.totals(state.les, si), x.esc);
      return x.toReport(html, text);
    }

    function render() {
      if (!panel.open) return;
      const body = panel.body;
      body.textContent = '';
      const vp = x.vp;
      const ok = isCt(vp);
      const why = ok ? cac.refusal(vp.vol) : '';
      shownKey = activeSi() + '|' + x.S.tool;
      if (!ok) {
        body.appendChild(x.el('div', 'zxwarn', SHOW_CT));
      } else {
        if (why) body.appendChild(x.el('div', 'zxwarn', why + '.'));
        const sp = vp.vol.sp[2];
        if (!why && Math.abs(sp - STANDARD_SLICE_MM) > SLICE_TOLERANCE_MM) {
          body.appendChild(x.el('div', 'zxwarn', 'Slices here are ' + (sp ? x.fmt(sp, 1) : '?')
            + ' mm: scores are scaled to 3 mm. 3 mm slices are the standard.'));
        }
      }
      body.appendChild(arteryRow());
      body.appendChild(toolRow());
      body.appendChild(x.el('div', 'zxhint', HOW_TO));

      const si = scoredSi();
      const t = cac.totals(state.les, si);
      body.appendChild(totalsTable(t));
      body.appendChild(x.el('b', '', cac.drs(t.ag)));
      if (t.n) {
        if (si !== activeSi()) body.appendChild(x.el('div', 'zxhint', 'Totals of ' + seriesLabel(si) + '.'));
        body.appendChild(lesionTable(si));
        if (state.les.some((l) => l.si === si && l.cut)) body.appendChild(x.el('div', 'zxwarn', CUT_WARNING));
      }
      const others = [...new Set(state.les.filter((l) => l.si !== si).map((l) => l.si))];
      if (others.length) {
        body.appendChild(x.el('div', 'zxhint', 'Also scored on ' + others.map(seriesLabel).join(', ')
          + ': each series has its own totals (show it to see them), never added together.'));
      }

      const row = x.el('div', 'zxrow');
      const send = button('Score → report', 'zxbtn pri', () => sendToReport(si));
      // A zero score may be reported, but only from a series that could have been scored.
      send.disabled = !(t.n || (ok && !why));
      const clear = button('Clear', 'zxbtn', () => {
        state.les.length = 0;
        refresh();
      });
      clear.disabled = !state.les.length;
      row.append(send, clear);
      body.appendChild(row);
    }

    panel.onshow = (open) => {
      recolour();
      if (open) {
        render();
        x.setTool(TOOL);
      } else if (x.S.tool === TOOL) {
        x.setTool('wl');
      }
    };

    const bCac = doc.getElementById('bCac');
    if (bCac) bCac.addEventListener('click', () => panel.show());

    x.ui.push(() => {
      if (bCac) bCac.classList.toggle('on', panel.open);
      if (panel.open && activeSi() + '|' + x.S.tool !== shownKey) render();
    });
    x.opened.push((meta) => {
      state.les.length = 0;
      const hasCt = !!meta && meta.series.some((s) => s.modality === 'CT');
      if (bCac) bCac.hidden = !hasCt;
      if (panel.open && !hasCt) panel.show(false);
      else render();
    });
    x.closed.push(() => {
      state.les.length = 0;
      if (bCac) bCac.hidden = true;
      render();
    });

    x.cacState = state;
    x.cacWeight = cac.weight;
    x.cacLesion = (vol, P) => cac.lesionAt(vol, P);
    x.cacTotals = (si) => cac.totals(state.les, si === undefined ? scoredSi() : si);
    x.cacDrs = cac.drs;
    x.cacToReport = () => sendToReport(scoredSi());
  }

  Object.assign(cac, { countedText, tint, install });
  const x = globalThis.Pexa_x;
  if (x && globalThis.document && x.panel && !x.cacState) install(x, globalThis);
})(globalThis.PexaCalcium ??= {});
