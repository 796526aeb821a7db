// The PET panel: dose facts, unit, layout, upper value, colour and fusion controls, the
// rotating MIP, the lesion tools with their table, and the report hand-off. Text from the
// files (labels, tracer) and typed lesion names enter the page as text, never as markup.
(function (pet) {
  'use strict';

  const UPPERS = [3, 5, 7, 10, 15];
  const MIP_W = 264;
  const MIP_H = 330;
  const num = (v, dp) => (v == null || !Number.isFinite(v) ? '–' : v.toFixed(dp == null ? 2 : dp));

  function button(x, text, title, onclick, cls) {
    const b = x.el('button', 'zxbtn' + (cls ? ' ' + cls : ''), text);
    b.type = 'button';
    if (title) b.title = title;
    b.addEventListener('click', onclick);
    return b;
  }

  function row(x, ...kids) {
    const r = x.el('div', 'zxrow');
    r.append(...kids.filter(Boolean));
    return r;
  }

  /** The dose facts of a series, joined for the panel's first row. */
  function doseText(f) {
    if (!f || !(f.dose > 0 || f.weight > 0)) return 'No dose / weight in the file';
    const parts = [];
    if (f.tracer) parts.push(String(f.tracer));
    if (f.dose > 0) parts.push(Math.round(f.dose / 1e6) + ' MBq');
    if (f.weight > 0) parts.push(Math.round(f.weight) + ' kg');
    if (f.height > 0) parts.push((f.height > 3 ? f.height / 100 : f.height).toFixed(2) + ' m');
    if (f.delay > 0) parts.push(Math.round(f.delay / 60) + ' min after injection');
    return parts.join(' · ');
  }

  function renderPanel(api) {
    const { x, state, mip, panel } = api;
    const body = panel.body;
    body.textContent = '';
    const si = api.panelSi();
    const meta = si >= 0 ? api.seriesMeta(si) : null;
    if (!meta || !meta.pet) {
      body.append(x.el('div', 'zxhint', 'No PET series in this case.'));
      return;
    }
    const f = meta.pet;
    const vp = x.vp;
    const fused = !!(vp && vp.fuse);
    const head = x.el('div');
    head.append(x.el('b', '', meta.label || ''), x.el('div', 'zxhint', doseText(f)));
    body.append(head);
    if (f.why) body.append(x.el('div', 'zxwarn', 'PET: ' + f.why));

    // Unit
    const mode = pet.modeOf(f);
    const seg = x.el('div', 'zxseg');
    for (const [m, label, ok] of [['bw', 'SUVbw', f.bw != null], ['lbm', 'SUL', f.lbm != null], ['raw', 'Bq/ml', true]]) {
      const b = x.el('button', mode === m ? 'on' : '', label);
      b.type = 'button';
      b.dataset.unit = m;
      if (!ok) {
        b.disabled = true;
        b.title = 'Needs height and weight';
      }
      b.addEventListener('click', () => api.setUnit(si, m));
      seg.append(b);
    }
    body.append(row(x, seg, button(x, 'PET/CT layout', 'CT, fused and PET side by side', () => api.petCtLayout())));

    // Upper value
    const word = meta.unit === 'SUV' ? 'SUV' : meta.unit;
    const upper = row(x, x.el('span', 'zxhint', 'Upper ' + word));
    if (meta.unit === 'SUV') {
      for (const v of UPPERS) upper.append(button(x, String(v), '', () => setUpper(api, v)));
    }
    body.append(upper);

    // Colour and invert
    const sel = x.el('select');
    sel.id = 'petCmap';
    const current = fused ? vp.fuse.cmap : (vp && vp.cmapName) || 'gray';
    for (const [key, c] of Object.entries(pet.CMAPS)) {
      const o = x.el('option', '', c.name);
      o.value = key;
      if (key === current) o.selected = true;
      sel.append(o);
    }
    sel.addEventListener('change', () => setColour(api, sel.value));
    const colour = row(x, x.el('span', 'zxhint', 'Colour'), sel);
    if (!fused) {
      colour.append(button(x, 'Invert', 'Black hot spots on white', () => {
        const inv = x.$('#bInv');
        if (inv) inv.click();
      }, vp && vp.inv ? 'on' : ''));
    }
    body.append(colour);

    // Fusion
    if (!fused) {
      const ct = api.findCt(si);
      const b = button(x, 'Fuse PET onto CT', 'Show this window as CT with the PET on top', () => {
        const w = x.vp;
        if (!w) return;
        if (w.si !== ct) x.showIn(w, ct);
        api.fuse(w, si);
        api.render();
      });
      b.disabled = ct < 0 || !(vp && vp.vol);
      body.append(row(x, b));
    } else {
      const op = x.el('input');
      Object.assign(op, { type: 'range', min: '0', max: '1', step: '0.02', value: String(vp.fuse.op), title: 'Opacity' });
      op.addEventListener('input', () => {
        if (!x.vp || !x.vp.fuse) return;
        x.vp.fuse.op = Number(op.value);
        x.vp.needColor = true;
        x.redraw();
      });
      body.append(row(x, x.el('span', 'zxhint', 'PET on CT'), op, button(x, 'Unfuse', '', () => {
        const w = x.vp;
        if (w) w.fuse = null;
        if (w) w.needColor = true;
        x.toolbar();
        x.redraw();
        api.render();
      })));
      const fuseUnit = (api.seriesMeta(vp.fuse.si) || {}).unit || '';
      const field = (key) => {
        const i = x.el('input');
        Object.assign(i, { type: 'number', step: '0.1', value: vp.fuse[key].toFixed(2) });
        i.style.width = '64px';
        i.addEventListener('change', () => {
          const v = Number(i.value);
          if (i.value === '' || !Number.isFinite(v) || !x.vp || !x.vp.fuse) return;
          x.vp.fuse[key] = v;
          x.vp.needColor = true;
          x.redraw();
        });
        return i;
      };
      body.append(row(x, x.el('span', 'zxhint', fuseUnit + ' from'), field('min'), x.el('span', 'zxhint', 'to'), field('max')));
    }

    // Rotating MIP
    const mipRow = row(x, button(x, 'Rotating MIP', '', () => api.mipOpen(!mip.on), mip.on ? 'on' : ''));
    if (mip.on) {
      mipRow.append(button(x, mip.play ? '❚❚' : '▶', '', () => {
        mip.play = !mip.play;
        api.render();
      }));
    }
    body.append(mipRow);
    if (mip.on) {
      const cv = x.el('canvas');
      cv.id = 'petMip';
      cv.width = MIP_W;
      cv.height = MIP_H;
      Object.assign(cv.style, { width: '100%', borderRadius: '8px', cursor: 'crosshair', touchAction: 'none' });
      cv.title = 'Click a hot spot: the windows go to it · drag to turn';
      mip.cv = cv;
      api.wireMipCanvas(cv);
      body.append(cv);
      api.mipDraw();
    } else {
      mip.cv = null;
    }

    // Lesion tools
    const region = x.el('select');
    region.title = 'Region: the voxels connected to the maximum above this share of it';
    for (const [v, t] of [['41', '41 % of max'], ['50', '50 % of max'], ['fixed', word + ' ≥ fixed']]) {
      const o = x.el('option', '', t);
      o.value = v;
      if (state.thr === v) o.selected = true;
      region.append(o);
    }
    region.addEventListener('change', () => {
      state.thr = region.value;
      api.recompute();
      x.redraw();
    });
    const lesionsRow = row(x, x.el('b', '', 'Lesions'), region);
    if (state.thr === 'fixed') {
      const fx = x.el('input');
      Object.assign(fx, { type: 'number', step: '0.1', value: String(+state.fixed.toFixed(4)) });
      fx.style.width = '60px';
      fx.addEventListener('change', () => {
        const v = Number(fx.value);
        state.fixed = v > 0 ? v : 2.5;
        api.recompute();
        x.redraw();
      });
      lesionsRow.append(fx);
    }
    body.append(lesionsRow);
    const auto = x.el('input');
    Object.assign(auto, { type: 'number', step: '0.1', value: String(+state.autoThr.toFixed(4)), title: 'Used when there is no liver reference' });
    auto.style.width = '60px';
    auto.addEventListener('change', () => {
      const v = Number(auto.value);
      state.autoThr = v > 0 ? v : 2.5;
    });
    body.append(row(x, button(x, '✦ Find lesions', 'Finds every focus above the PERCIST threshold (or the SUV below) and measures it', () => api.autoFind(), 'pri'),
      x.el('span', 'zxhint', 'or SUV ≥'), auto));
    const tools = row(x);
    for (const [tool, text, tip] of [['petvoi', '⊕ Lesion', 'Click near a lesion'], ['petliver', 'Liver ref', 'Click in the right lobe of the liver (3 cm sphere)'], ['petmbp', 'Blood pool', 'Click in the descending aorta (1 cm sphere)']]) {
      const b = button(x, text, tip, () => x.setTool(x.S.tool === tool ? 'wl' : tool), x.S.tool === tool ? 'on' : '');
      b.dataset.tool = tool;
      tools.append(b);
    }
    body.append(tools);

    // References
    const refs = pet.refsOf(state, si);
    if (state.liver || state.mbp) {
      const box = x.el('div', 'zxhint');
      if (state.liver) box.append('Liver mean ', x.el('b', '', num(state.liver.mean)), ' (SD ' + num(state.liver.sd) + ', max ' + num(state.liver.max) + ')');
      if (state.liver && state.mbp) box.append(' · ');
      if (state.mbp) box.append('Blood pool mean ', x.el('b', '', num(state.mbp.mean)));
      if ((state.liver && state.liver.si !== si) || (state.mbp && state.mbp.si !== si)) box.append(x.el('div', 'zxwarn', 'A reference was taken on another series: it is not used for this one'));
      const p = pet.percist(refs.liver, f);
      if (p) {
        const line = x.el('div');
        line.append(p.sul ? 'PERCIST threshold (1.5 × liver SULmean + 2 SD): ' : 'PERCIST threshold (1.5 × liver mean + 2 SD): ', x.el('b', '', num(p.value) + ' ' + p.unit),
          p.sul ? ' · for each lesion\'s SULpeak' : ' · not SUL: no height in the file');
        box.append(line);
      }
      body.append(box);
    }

    // Lesion table
    if (state.lesions.length) {
      const withDs = !!(refs.liver && refs.mbp);
      const table = x.el('table', 'zxt');
      const hr = x.el('tr');
      for (const h of ['#', 'max', 'peak', 'MTV ml', 'TLG'].concat(withDs ? ['DS'] : []).concat([''])) {
        const th = x.el('th', '', h);
        if (h === 'DS') th.title = 'Deauville (approximate: confirm visually)';
        hr.append(th);
      }
      table.append(hr);
      state.lesions.forEach((l, i) => {
        const tr = x.el('tr', i === state.sel ? 'sel' : '');
        tr.dataset.i = String(i);
        tr.title = (l.site || '') + (l.auto ? ' · found automatically' : '');
        const own = l.si === si ? refs : { liver: null, mbp: null };
        const cells = l.stale
          ? [String(i + 1) + (l.auto ? '✦' : ''), 're-measure', '–', '–', '–'].concat(withDs ? ['–'] : [])
          : [String(i + 1) + (l.auto ? '✦' : ''), num(l.max), num(l.peak), num(l.mtv, 1), num(l.tlg, 1)].concat(withDs ? [pet.deauville(l.max, own.liver, own.mbp) || '–'] : []);
        cells.forEach((c, n) => {
          const td = x.el('td');
          if (n === 1 && !l.stale) td.append(x.el('b', '', c));
          else td.textContent = c;
          if (l.stale && n === 1) td.title = 'The unit changed and this lesion could not be measured again: click it again';
          tr.append(td);
        });
        const del = x.el('button', 'x', '✕');
        del.type = 'button';
        del.addEventListener('click', (ev) => {
          ev.stopPropagation();
          state.lesions.splice(i, 1);
          state.sel = -1;
          api.render();
          x.redraw();
        });
        const td = x.el('td');
        td.append(del);
        tr.append(td);
        tr.addEventListener('click', () => {
          state.sel = i;
          const w = x.vp;
          if (w && w.vol && l.Pmax) x.locate(w, x.clampP(w.vol, l.Pmax));
          api.render();
          x.redraw();
        });
        table.append(tr);
        const nr = x.el('tr');
        const nd = x.el('td');
        nd.colSpan = cells.length + 1;
        const name = x.el('input');
        Object.assign(name, { type: 'text', value: l.name || '', placeholder: l.site || '' });
        name.style.width = '100%';
        name.addEventListener('input', () => { l.name = name.value; });
        nd.append(name);
        nr.append(nd);
        table.append(nr);
      });
      body.append(table);
      body.append(row(x, button(x, 'Lesion table → report', '', () => api.lesionReport(), 'pri'), button(x, 'Clear', '', () => {
        state.lesions = [];
        state.sel = -1;
        api.render();
        x.redraw();
      })));
    } else {
      const hint = x.el('div', 'zxhint');
      hint.append('Pick ', x.el('b', '', '⊕ Lesion'), ' and click near a hot spot (on the PET or the fused CT).');
      body.append(hint);
    }
  }

  function setUpper(api, v) {
    const x = api.x;
    const vp = x.vp;
    if (!vp) return;
    if (vp.fuse) {
      vp.fuse.max = v;
      vp.fuse.min = Math.min(vp.fuse.min, v / 4);
      vp.needColor = true;
      x.redraw();
    } else {
      x.applyWL(v, v / 2);
    }
    api.mipDraw();
  }

  function setColour(api, key) {
    const x = api.x;
    const vp = x.vp;
    if (!vp) return;
    const c = pet.CMAPS[key] || pet.CMAPS.gray;
    if (vp.fuse) {
      vp.fuse.cmap = c.m ? key : 'hot';
      vp.needColor = true;
    } else {
      const targets = x.S.mode === 'mpr' ? x.mprVps : [vp];
      for (const w of targets) {
        w.cmap = c.m;
        w.cmapName = key;
        if (c.m) w.inv = false;
        x.lut(w);
      }
    }
    api.state.mipCmap = c.m ? key : '';
    api.mipDraw();
    x.toolbar();
    x.redraw();
  }

  Object.assign(pet, { renderPanel, doseText });
})(globalThis.PexaPet ??= {});
