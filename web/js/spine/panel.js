// The spine panel: how to label (automatic or by hand, which vertebra, which way), the
// thoracic and lumbar counts, how names are drawn, the labels of the scan shown, undo and
// clear, the Cobb tool, and the level measures with their table for the report.
(function (spine) {
  'use strict';

  const QUICK = ['C2', 'C7', 'T1', 'T12', 'L1', 'L5', 'S1'];
  const WHERE = { below: 'below', above: 'above', both: 'above and below' };
  const SIDES = [['ant', 'in front'], ['post', 'behind'], ['on', 'beside']];
  const LOSS_COLOUR = '#ff9a7a';

  function button(x, text, onclick, cls) {
    const b = x.el('button', cls || 'zxbtn', text);
    b.type = 'button';
    b.addEventListener('click', onclick);
    return b;
  }

  function segment(x, choices, current, onpick) {
    const seg = x.el('span', 'zxseg');
    for (const [value, text] of choices) {
      const b = button(x, text, () => onpick(value), value === current ? 'on' : '');
      seg.appendChild(b);
    }
    return seg;
  }

  function row(x, ...children) {
    const r = x.el('div', 'zxrow');
    for (const c of children) if (c) r.append(c);
    return r;
  }

  function hint(x, parts) {
    const h = x.el('div', 'zxhint');
    for (const p of parts) h.append(typeof p === 'string' ? p : x.el('b', '', p.b));
    return h;
  }

  function select(x, values, current, onpick) {
    const s = x.el('select');
    for (const v of values) {
      const o = x.el('option', '', v);
      o.value = v;
      if (v === current) o.selected = true;
      s.appendChild(o);
    }
    s.addEventListener('change', () => onpick(s.value));
    return s;
  }

  /** Fills the panel body from the current settings, labels and measures. */
  function renderPanel(api, panel) {
    const { x, set, store, st } = api;
    const body = panel.body;
    body.textContent = '';
    const seq = api.seq();
    if (!seq.includes(set.name)) set.name = 'L1';
    const key = api.keyOf(x.vp);
    const auto = set.mode === 'auto';
    const rerender = () => spine.renderPanel(api, panel);
    const setAndStore = (k, v, images) => {
      set[k] = v;
      api.storeSettings();
      rerender();
      if (images) x.redraw();
    };

    // 1. Mode and the labelling tool.
    const tool = button(x, '✎ Label', () => x.setTool(x.S.tool === 'spine' ? 'wl' : 'spine'), 'zxbtn' + (x.S.tool === 'spine' ? ' on' : ''));
    tool.title = 'The labelling tool (J)';
    body.append(row(x, segment(x, [['auto', 'Automatic'], ['manual', 'By hand']], set.mode, (v) => setAndStore('mode', v)), tool));

    // 2. What a click does.
    body.append(auto
      ? hint(x, ['Pick the vertebra, then ', { b: 'click its centre' }, ' on a sagittal image: the other levels are found ' + WHERE[set.dir] + ' it. Drag a label to move it.'])
      : hint(x, ['Click the centre of ', { b: set.name }, '; each click places the next one down. Drag a label to move it.']));

    // 3–4. The vertebra and the quick choices.
    const pick = (name) => { set.name = name; x.setTool('spine'); rerender(); x.redraw(); };
    body.append(row(x, x.el('span', '', auto ? 'Clicked vertebra' : 'Next label'), select(x, seq, set.name, pick)));
    const chips = x.el('div', 'zxchips');
    for (const name of QUICK) {
      if (!seq.includes(name)) continue;
      const b = button(x, name, () => pick(name), name === set.name ? 'on' : '');
      chips.appendChild(b);
    }
    body.append(chips);

    // 5–7. Direction, counts and names.
    if (auto) {
      body.append(row(x, x.el('span', '', 'Label'), segment(x, [['below', 'below'], ['above', 'above'], ['both', 'both']], set.dir, (v) => setAndStore('dir', v))));
    }
    body.append(row(x,
      x.el('span', '', 'Thoracic'), segment(x, [[11, '11'], [12, '12'], [13, '13']], set.tc, (v) => setAndStore('tc', v, true)),
      x.el('span', '', 'Lumbar'), segment(x, [[4, '4'], [5, '5'], [6, '6']], set.lc, (v) => setAndStore('lc', v, true))));
    const discs = x.el('label', 'zxck');
    const box = x.el('input');
    box.type = 'checkbox';
    box.checked = !!set.discs;
    box.addEventListener('change', () => { set.discs = box.checked; api.storeSettings(); x.redraw(); });
    discs.append(box, 'Disc names');
    body.append(row(x, discs, x.el('span', '', 'Names'), segment(x, SIDES, set.side, (v) => setAndStore('side', v, true))));

    // 8. The labels of this scan.
    const labels = key !== null ? api.sorted(key) : [];
    if (labels.length) {
      const table = x.el('table', 'zxt');
      labels.forEach((l, i) => {
        const tr = x.el('tr');
        tr.dataset.i = String(i);
        if (store.sel === l.name) tr.className = 'sel';
        const name = x.el('td');
        const b = x.el('b', '', l.name);
        name.title = 'The linked windows go to ' + l.name;
        name.appendChild(b);
        const del = x.el('td');
        const xb = button(x, '✕', (ev) => {
          ev.stopPropagation();
          api.removeLabel(key, l.name);
        }, 'x');
        xb.title = 'Remove ' + l.name;
        del.appendChild(xb);
        tr.append(name, del);
        tr.addEventListener('click', () => {
          store.sel = l.name;
          api.locateAt(l.P);
          rerender();
          x.redraw();
        });
        table.appendChild(tr);
      });
      body.append(table, hint(x, ['Click a level: the other windows (axials) go to it.']));
    } else {
      body.append(hint(x, [key !== null ? 'No labels yet on this scan.' : 'Open a sagittal (or coronal) series of the spine.']));
    }

    // 9. Undo, clear, show, Cobb.
    const clear = button(x, 'Clear', () => { if (key !== null) api.clearLabels(key); });
    clear.disabled = !labels.length;
    const hide = button(x, set.show ? 'Hide labels' : 'Show labels', () => { set.show = !set.show; rerender(); x.redraw(); });
    const cobb = button(x, '∠ Cobb', () => x.setTool('cobb'), 'zxbtn' + (x.S.tool === 'cobb' ? ' on' : ''));
    cobb.title = 'Cobb angle: drag along one end plate, then the other';
    body.append(row(x, button(x, 'Undo', () => api.doUndo()), clear, hide, cobb));

    // 10. Level measures.
    const measure = button(x, 'Measure levels', () => {
      x.toast(api.measureLevels());
      rerender();
      x.redraw();
    });
    measure.title = 'Disc height and canal AP diameter at every labelled level, on this sagittal (T2 is best)';
    measure.disabled = labels.length < 2;
    body.append(row(x, x.el('span', '', 'Levels'), measure));
    const m = st.measures;
    if (m && m.rows.length && m.key === key) {
      const table = x.el('table', 'zxt');
      const head = x.el('tr');
      for (const h of ['Level', 'Disc mm', 'Canal mm', 'Body loss']) head.appendChild(x.el('th', '', h));
      table.appendChild(head);
      for (const r of m.rows) {
        const tr = x.el('tr');
        tr.title = r.note || '';
        const name = x.el('td');
        name.appendChild(x.el('b', '', r.name));
        const loss = x.el('td');
        if (r.loss != null) {
          const text = r.loss.toFixed(0) + ' %';
          if (r.loss >= spine.LOSS_FLAG) {
            const b = x.el('b', '', text);
            b.style.color = LOSS_COLOUR;
            loss.appendChild(b);
          } else {
            loss.textContent = text;
          }
        }
        tr.append(name, x.el('td', '', r.disc == null ? '–' : r.disc.toFixed(1)), x.el('td', '', r.canal == null ? '–' : r.canal.toFixed(1)), loss);
        table.appendChild(tr);
      }
      body.append(table);
      body.append(hint(x, ['Measured automatically on ' + m.series + ': check them on the image (cyan: disc, green: canal). Body loss: height of each body against its neighbours (≥ 20 %: possible fracture).']));
      body.append(row(x,
        button(x, 'Levels → report', () => api.levelsToReport()),
        button(x, 'Clear', () => { st.measures = null; rerender(); x.redraw(); })));
    }
  }

  spine.renderPanel = renderPanel;
})(globalThis.PexaSpine ??= {});
