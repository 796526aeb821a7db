// The film window: a layer over the viewer's image area where the film is composed by
// hand. A side panel of settings and adding tools, a toolbar (pages and outputs), the
// current page drawn at screen size, and a strip of page thumbnails. On the page each box
// is selected, moved, scrolled, zoomed, panned and windowed directly.
//
// Every DICOM text (series labels) goes into the page as text, never as markup.
(function (film) {
  'use strict';

  const DRAG_PX = 6;
  const WL_PIXELS = 220;
  const ZOOM_MIN = 0.2;
  const ZOOM_MAX = 20;
  const STRIP_H = 74;
  const PAGE_PAD = 24;
  const MARGINS = [0, 3, 6, 10, 15];
  const QUALITY = [[150, 'Draft'], [200, 'Good'], [300, 'Best']];
  const FOCUS_TEXT_MS = 30;
  const SHOW_TOAST_MS = 4000;

  const STYLE = `
#zxFilm{position:absolute;inset:0;z-index:8;background:#0b0d10;display:flex;color:var(--text);font-size:12.5px}
#zxFilm[hidden]{display:none}
#stage.zxFilming>#zxDock{visibility:hidden}
#zxFilm .fs{width:268px;flex:none;overflow:auto;border-right:1px solid var(--line);padding:10px;display:flex;flex-direction:column;gap:8px}
#zxFilm .fs h4{margin:6px 0 2px;font-size:11px;color:var(--dim);text-transform:uppercase;letter-spacing:.04em}
#zxFilm .fm{flex:1;display:flex;flex-direction:column;min-width:0;position:relative}
#zxFilm .ft{display:flex;flex-wrap:wrap;gap:6px;align-items:center;padding:6px 8px;border-bottom:1px solid var(--line)}
#zxFilm .ft .pl{min-width:86px;text-align:center}
#zxFilm .fh{flex:1;position:relative;display:flex;align-items:center;justify-content:center;min-height:0;overflow:hidden}
#zxFilm .fstrip{min-height:90px;display:flex;gap:8px;overflow-x:auto;padding:8px;border-top:1px solid var(--line)}
#zxFilm .fstrip canvas{height:${STRIP_H}px;border:2px solid transparent;cursor:pointer;flex:none}
#zxFilm .fstrip canvas.on{border-color:var(--accent)}
#zxFilm .lays{display:grid;grid-template-columns:repeat(6,1fr);gap:4px}
#zxFilm .lays button{height:30px;padding:2px;background:var(--panel2);border:1px solid var(--line);border-radius:4px;cursor:pointer}
#zxFilm .lays button.on{border-color:var(--accent)}
#zxFilm .lays canvas{width:100%;height:100%;display:block}
#zxFilm textarea{width:100%;min-height:70px;background:var(--bg);color:var(--text);border:1px solid var(--line);border-radius:4px;font:inherit}
#zxFilm input[type=number]{width:52px}
@media (max-width:820px){#zxFilm{flex-direction:column}#zxFilm .fs{width:auto;max-height:42%;border-right:0;border-bottom:1px solid var(--line)}}
`;

  const plural = (n, one, many) => n + (n === 1 ? one : many);

  function install(x, win) {
    const doc = win.document;
    const state = x.film;
    const ui = { root: null, open: false, frame: 0, rects: [], drag: null, strip: -1 };

    function el(tag, cls, text) {
      const e = doc.createElement(tag);
      if (cls) e.className = cls;
      if (text != null) e.textContent = String(text);
      return e;
    }
    function btn(text, title, onClick, cls) {
      const b = el('button', 'zxbtn' + (cls ? ' ' + cls : ''), text);
      b.type = 'button';
      if (title) b.title = title;
      b.addEventListener('click', onClick);
      return b;
    }
    function row(...kids) {
      const r = el('div', 'zxrow');
      r.append(...kids);
      return r;
    }
    function check(text, on, onChange, title) {
      const box = el('input');
      box.type = 'checkbox';
      box.checked = !!on;
      box.addEventListener('change', () => onChange(box.checked));
      const label = el('label', 'zxck');
      if (title) label.title = title;
      label.append(box, el('span', '', text));
      return label;
    }
    function select(options, value, onChange) {
      const s = el('select');
      for (const [v, text] of options) {
        const o = el('option', '', text);
        o.value = String(v);
        s.append(o);
      }
      s.value = String(value);
      s.addEventListener('change', () => onChange(s.value));
      return s;
    }
    function seg(a, b, second, onChange) {
      const wrap = el('span', 'zxseg');
      const one = el('button', second ? '' : 'on', a);
      const two = el('button', second ? 'on' : '', b);
      one.type = two.type = 'button';
      one.addEventListener('click', () => onChange(false));
      two.addEventListener('click', () => onChange(true));
      wrap.append(one, two);
      return wrap;
    }

    const changed = (message) => x.filmChanged(message);
    const saved = (message) => { x.filmSaveSettings(); changed(message); };
    const page = () => state.pages[state.cur];
    const selected = () => (state.sel >= 0 ? page().cells[state.sel] : undefined);

    // ---- Building ----

    function build() {
      if (!doc.getElementById('zxFilmStyle')) {
        const style = el('style');
        style.id = 'zxFilmStyle';
        style.textContent = STYLE;
        doc.head.appendChild(style);
      }
      const root = el('div');
      root.id = 'zxFilm';
      root.hidden = true;
      ui.side = el('div', 'fs');
      const main = el('div', 'fm');
      ui.bar = el('div', 'ft');
      ui.area = el('div', 'fh');
      ui.canvas = el('canvas');
      ui.area.append(ui.canvas);
      ui.strip = el('div', 'fstrip');
      main.append(ui.bar, ui.area, ui.strip);
      root.append(ui.side, main);
      ui.main = main;
      ui.pageLabel = el('span', 'pl');
      ui.bar.append(
        btn('\u25c0', 'Previous page (PgUp)', () => turn(-1)), ui.pageLabel, btn('\u25b6', 'Next page (PgDn)', () => turn(1)),
        btn('+ Page', '', () => { film.insertPage(state); changed(); }),
        btn('Delete page', '', () => { film.deletePage(state); changed('Page deleted'); }),
        btn('Print\u2026', 'Print with this computer\'s printers (Ctrl+P)', () => x.filmOutput.print()),
        btn('PDF', '', () => x.filmOutput.pdf()), btn('PNG', '', () => x.filmOutput.png()),
        btn('DICOM', 'DICOM secondary capture, one image per page, in this study (to import into a PACS)', () => x.filmOutput.dicom()),
        btn('Close \u2715', 'Back to the images (Esc)', () => show(false)));
      // Typing in the panel's fields must not reach the viewer's or the film's keys.
      ui.side.addEventListener('keydown', (ev) => {
        const t = ev.target;
        if (t && (t.tagName === 'INPUT' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA')) ev.stopPropagation();
      });
      wirePointer();
      (doc.getElementById('stage') || doc.body).appendChild(root);
      if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(() => drawSoon()).observe(ui.area);
      ui.root = root;
    }

    // ---- Side panel ----

    function layIcon(lay, on) {
      const c = el('canvas');
      c.width = 36;
      c.height = 26;
      const g = c.getContext('2d');
      if (g) {
        g.fillStyle = on ? '#4aa3ff' : '#8a96a5';
        const [cols, rows] = lay;
        const w = (32 - (cols - 1)) / cols;
        const h = (22 - (rows - 1)) / rows;
        for (let r = 0; r < rows; r++) for (let k = 0; k < cols; k++) g.fillRect(2 + k * (w + 1), 2 + r * (h + 1), w, h);
      }
      return c;
    }

    function addSection(side) {
      side.append(el('h4', '', 'Add'));
      side.append(row(btn('\u2726 Smart film\u2026', 'The usual film for this study', () => {
        if (typeof x.filmSmartDialog === 'function') x.filmSmartDialog();
      }, 'pri')));
      side.append(row(btn('+ This image', 'The image in the active window, as it is on screen (+)', () => x.filmAdd())));
      const vp = x.vp;
      const count = vp && vp.ext ? vp.ext.count : 1;
      const from = numberField(1);
      const to = numberField(count);
      const every = numberField(1);
      side.append(row(btn('+ Images', 'Images of the series in the active window', () => {
        x.filmAddSeries(x.vp ? x.snap(x.vp) : null, from.value, to.value, every.value);
      }), el('span', '', 'From'), from, el('span', '', 'To'), to, el('span', '', 'every'), every));
      const keys = (x.keyImages || []).length;
      const addKeys = btn('+ Key images (' + keys + ')', '', () => x.filmAddKeys());
      const toReport = btn('Key images \u2192 report', 'Put the key images into the report', () => {
        if (typeof x.keysToReport === 'function') x.keysToReport();
      });
      addKeys.disabled = toReport.disabled = !keys;
      side.append(row(addKeys, toReport));
      side.append(row(btn('+ Text box', '', () => {
        film.addTextBox(state, x.filmNewNumber());
        changed();
        win.setTimeout(() => { const t = ui.side.querySelector('textarea'); if (t) t.focus(); }, FOCUS_TEXT_MS);
      }), btn('+ Blank box', '', () => { film.insertBlank(state); changed(); })));
      side.append(el('div', 'zxhint', plural(film.imageCount(state), ' image', ' images') + ' on ' +
        plural(state.pages.length, ' page', ' pages') + '.'));
    }

    function numberField(value) {
      const f = el('input');
      f.type = 'number';
      f.min = '1';
      f.value = String(value);
      return f;
    }

    function layoutSection(side) {
      side.append(el('h4', '', 'Layout of this page'));
      const grid = el('div', 'lays');
      const cur = page().lay;
      const choose = (lay) => { film.setLayout(state, lay, !!ui.whole); saved(); };
      for (const lay of film.PICK) {
        const on = lay[0] === cur[0] && lay[1] === cur[1];
        const b = el('button', on ? 'on' : '');
        b.type = 'button';
        b.title = lay[0] + ' \u00d7 ' + lay[1];
        b.append(layIcon(lay, on));
        b.addEventListener('click', () => choose(lay));
        grid.append(b);
      }
      side.append(grid);
      const nums = [1, 2, 3, 4, 5, 6, 7, 8].map((n) => [n, String(n)]);
      side.append(row(el('span', '', 'Columns'), select(nums, cur[0], (v) => choose([Number(v), cur[1]])),
        el('span', '', 'Rows'), select(nums, cur[1], (v) => choose([cur[0], Number(v)]))));
      side.append(check('Same layout for the whole film', ui.whole, (on) => { ui.whole = on; }));
    }

    function paperSection(side) {
      side.append(el('h4', '', 'Paper'));
      side.append(row(select(Object.keys(film.PAPER).map((p) => [p, p]), state.paper, (v) => { state.paper = v; saved(); })));
      side.append(row(seg('Portrait', 'Landscape', state.land, (on) => { film.setLandscape(state, on); saved(); })));
      side.append(row(seg('Black (film)', 'White (paper)', state.bg === 'white', (on) => { state.bg = on ? 'white' : 'black'; saved(); })));
      side.append(row(el('span', '', 'Margin'), select(MARGINS.map((m) => [m, m + ' mm']), state.margin, (v) => { state.margin = Number(v); saved(); })));
      side.append(row(el('span', '', 'Quality'), select(QUALITY, state.dpi, (v) => { state.dpi = Number(v); x.filmSaveSettings(); })));
    }

    function onFilmSection(side) {
      side.append(el('h4', '', 'On the film'));
      side.append(check('Header', state.head, (on) => { state.head = on; saved(); }));
      const centre = el('input');
      centre.type = 'text';
      centre.placeholder = 'Centre name for the header';
      centre.value = state.centre || '';
      centre.addEventListener('input', () => { state.centre = centre.value; x.filmSaveSettings(); drawSoon(); });
      side.append(centre);
      side.append(check('Corner text (series, W/L, orientation)', state.info, (on) => { state.info = on; saved(); }));
      side.append(check('Spine labels and levels', state.lab, (on) => { state.lab = on; saved(); }));
      side.append(check('Measurements, arrows, lesions', state.ann, (on) => { state.ann = on; saved(); }));
      side.append(check('Lines of the filmed axials on scouts', state.refs, (on) => { state.refs = on; saved(); },
        'On the boxes marked as a scout (Selected box)'));
    }

    function moveButtons(i) {
      const kids = [btn('\u25c0', '', () => { film.swapBox(state, i, -1); changed(); })];
      if (i + 1 < page().cells.length) kids.push(btn('\u25b6', '', () => { film.swapBox(state, i, 1); changed(); }));
      return kids;
    }

    function selectedSection(side) {
      side.append(el('h4', '', 'Selected box'));
      const cell = selected();
      const i = state.sel;
      const remove = () => btn('Remove', '', () => { film.removeBox(state, i); changed(); });
      if (cell === undefined || i < 0) {
        side.append(el('div', 'zxhint', 'Click a box on the page. Drag it to move it.'));
        return;
      }
      if (cell && cell.spec) {
        const s = x.meta && x.meta.series[cell.spec.si];
        const n = cell.spec.idx != null ? cell.spec.idx + 1 : '';
        side.append(el('div', '', ((s && s.label) || '') + ' \u00b7 image ' + n));
        const options = [['', 'Window\u2026']];
        if (s && s.modality === 'CT') for (const k of Object.keys(film.WIN)) options.push([k, film.WNAME[k]]);
        options.push(['scan', 'As scanned']);
        const wl = select(options, '', (v) => {
          if (film.WIN[v]) [cell.spec.ww, cell.spec.wc] = film.WIN[v];
          else if (v === 'scan') {
            const w = (x.vols.get(cell.spec.si) && x.vols.get(cell.spec.si).window) || (s && s.window);
            if (w) [cell.spec.ww, cell.spec.wc] = w;
          }
          changed();
        });
        side.append(row(wl, btn('W/L to page', 'Use this window for every image on this page', () => {
          for (const c of page().cells) if (c && c.spec && c.spec.si === cell.spec.si) { c.spec.ww = cell.spec.ww; c.spec.wc = cell.spec.wc; }
          changed();
        })));
        if (!film.isAxial(cell.spec)) {
          side.append(check('Scout: show the filmed axials on it', cell.spec.scout, (on) => { cell.spec.scout = on; changed(); }));
        }
        side.append(row(...moveButtons(i), btn('Show in viewer', 'Open it in the viewer (double-click)', () => showInViewer(cell)),
          btn('Replace', 'Put the viewer\'s image here instead', () => putViewerImage(i)), remove()));
        side.append(el('div', 'zxhint', 'Wheel: next image \u00b7 Ctrl+wheel: zoom \u00b7 right-drag: window \u00b7 Shift-drag: move'));
      } else if (cell && 'txt' in cell) {
        const area = el('textarea');
        area.placeholder = 'e.g. Impression: L4-5 disc bulge';
        area.value = cell.txt || '';
        area.addEventListener('input', () => { cell.txt = area.value; drawSoon(); });
        side.append(area);
        side.append(row(select([['s', 'Small'], ['m', 'Medium'], ['l', 'Large']], cell.fs || 'm', (v) => { cell.fs = v; changed(); }),
          check('Bold', cell.b, (on) => { cell.b = on; changed(); })));
        side.append(row(...moveButtons(i), remove()));
      } else {
        side.append(row(btn('Put the viewer\'s image here', '', () => putViewerImage(i)), remove()));
      }
    }

    function renderPanel() {
      const side = ui.side;
      const keep = side.scrollTop;
      side.replaceChildren();
      addSection(side);
      layoutSection(side);
      paperSection(side);
      onFilmSection(side);
      selectedSection(side);
      const clear = btn('Clear the film', '', () => {
        if (!win.confirm('Remove every page from the film?')) return;
        film.resetFilm(state);
        changed('Film cleared');
      });
      clear.disabled = !film.imageCount(state);
      side.append(row(clear));
      side.scrollTop = keep;
    }

    function putViewerImage(i) {
      const spec = x.vp ? x.snap(x.vp) : null;
      if (!spec) { x.toast(film.TEXTS.NOTHING); return; }
      const p = page();
      while (p.cells.length <= i) p.cells.push(null);
      p.cells[i] = { id: x.filmNewNumber(), spec: film.specCopy(spec), err: '' };
      changed();
    }

    function showInViewer(cell) {
      const spec = cell.spec;
      show(false);
      x.setMpr(false);
      const vp = x.vp;
      if (!vp) return;
      if (vp.si !== spec.si) x.showIn(vp, spec.si);
      const target = x.vp;
      x.setPlane(target, spec.plane);
      target.cur = spec.cur.slice();
      if (spec.idx != null) x.setIdx(target, spec.idx, true);
      target.ww = spec.ww;
      target.wc = spec.wc;
      target.wlSet = true;
      target.inv = !!spec.inv;
      target.slab = spec.slab ? Object.assign({}, spec.slab) : null;
      target.zoom = spec.zoom || 1;
      target.fuse = spec.fuse ? Object.assign({}, spec.fuse) : null;
      target.cmap = spec.cmapName && x.cmaps ? x.cmaps[spec.cmapName] || null : null;
      target.cmapName = target.cmap ? spec.cmapName : '';
      x.lut(target);
      x.toolbar();
      x.redraw();
      x.toast('This is the film image. Change it, then Film \u25b8 select the box \u25b8 Replace.', SHOW_TOAST_MS);
    }

    // ---- Page and strip ----

    function drawSoon() {
      if (ui.frame) return;
      ui.frame = win.requestAnimationFrame(() => { ui.frame = 0; drawPage(); });
    }

    function drawPage() {
      if (!ui.open) return;
      const aw = ui.area.clientWidth - PAGE_PAD;
      const ah = ui.area.clientHeight - PAGE_PAD;
      if (ui.area.clientWidth < 10 || aw <= 0 || ah <= 0) return;
      const [pw, ph] = film.paperInches(state.paper, state.land);
      const scale = Math.min(aw / pw, ah / ph);
      const cw = Math.floor(pw * scale);
      const ch = Math.floor(ph * scale);
      const dpr = win.devicePixelRatio || 1;
      const c = ui.canvas;
      c.style.width = cw + 'px';
      c.style.height = ch + 'px';
      c.width = Math.round(cw * dpr);
      c.height = Math.round(ch * dpr);
      ui.rects = x.filmRenderPage(c.getContext('2d'), c.width, c.height, state.cur, true)
        .map((r) => ({ x: r.x / dpr, y: r.y / dpr, w: r.w / dpr, h: r.h / dpr, i: r.i }));
      ui.pageLabel.textContent = 'Page ' + (state.cur + 1) + ' / ' + state.pages.length;
      drawStrip();
    }

    function drawStrip() {
      if (ui.stripCount !== state.pages.length) {
        ui.strip.replaceChildren();
        for (let i = 0; i < state.pages.length; i++) {
          const t = el('canvas');
          t.title = 'Page ' + (i + 1);
          t.addEventListener('click', () => { film.goTo(state, i); changed(); });
          ui.strip.append(t);
        }
        ui.stripCount = state.pages.length;
      }
      const [pw, ph] = film.paperInches(state.paper, state.land);
      [...ui.strip.children].forEach((t, i) => {
        t.classList.toggle('on', i === state.cur);
        t.height = STRIP_H;
        t.width = Math.max(1, Math.round(STRIP_H * pw / ph));
        t.style.width = t.width + 'px';
        x.filmRenderPage(t.getContext('2d'), t.width, t.height, i, false, (cell) => x.filmCachedPicture(cell));
      });
    }

    function turn(d) {
      film.goTo(state, state.cur + d);
      changed();
    }

    // ---- Pointer ----

    function boxAt(ev) {
      const r = ui.canvas.getBoundingClientRect();
      const px = ev.clientX - r.left;
      const py = ev.clientY - r.top;
      return ui.rects.find((b) => px >= b.x && px < b.x + b.w && py >= b.y && py < b.y + b.h) || null;
    }

    const offscreen = (spec) => x.specVp(spec, 64, 64, {});

    function wirePointer() {
      const c = ui.canvas;
      c.addEventListener('contextmenu', (ev) => ev.preventDefault());
      c.addEventListener('pointerdown', (ev) => {
        const box = boxAt(ev);
        if (!box) return;
        ev.preventDefault();
        try { c.setPointerCapture(ev.pointerId); } catch (err) { /* not capturable: moves still arrive */ }
        state.sel = box.i;
        const cell = page().cells[box.i];
        const image = cell && cell.spec;
        let kind = 'move';
        if (image && ev.button === 2) kind = 'wl';
        else if (image && (ev.button === 1 || ev.shiftKey)) kind = 'pan';
        ui.drag = { kind, i: box.i, box, x0: ev.clientX, y0: ev.clientY, moved: false };
        if (kind === 'wl') Object.assign(ui.drag, { ww: cell.spec.ww, wc: cell.spec.wc });
        if (kind === 'pan') {
          const vp = offscreen(cell.spec);
          const g = vp ? x.geom(vp) : null;
          ui.drag.mmPerPx = g && g.ppm ? Math.min(g.W, g.H) / Math.min(box.w, box.h) / g.ppm : 0;
          ui.drag.pan = (cell.spec.panMm || [0, 0]).slice();
        }
        changed();
      });
      c.addEventListener('pointermove', (ev) => {
        const d = ui.drag;
        if (!d) return;
        const dx = ev.clientX - d.x0;
        const dy = ev.clientY - d.y0;
        const cell = page().cells[d.i];
        if (d.kind === 'wl') {
          cell.spec.ww = Math.max(0.1, d.ww + dx * d.ww / WL_PIXELS);
          cell.spec.wc = d.wc + dy * d.ww / WL_PIXELS;
          drawSoon();
        } else if (d.kind === 'pan') {
          cell.spec.panMm = [d.pan[0] + dx * d.mmPerPx, d.pan[1] + dy * d.mmPerPx];
          drawSoon();
        } else if (d.moved || Math.hypot(dx, dy) > DRAG_PX) {
          d.moved = true;
          const over = boxAt(ev);
          const target = over && over.i !== d.i ? over.i : undefined;
          c.style.cursor = 'grabbing';
          if (state.drop !== target) {
            if (target === undefined) delete state.drop;
            else state.drop = target;
            drawSoon();
          }
        }
      });
      const end = () => {
        const d = ui.drag;
        ui.drag = null;
        c.style.cursor = '';
        if (!d) return;
        const target = state.drop;
        delete state.drop;
        if (d.kind === 'move' && d.moved && target !== undefined) film.moveBox(state, d.i, target);
        changed();
      };
      c.addEventListener('pointerup', end);
      c.addEventListener('pointercancel', end);
      c.addEventListener('dblclick', (ev) => {
        const box = boxAt(ev);
        const cell = box && page().cells[box.i];
        if (cell && cell.spec) showInViewer(cell);
      });
      c.addEventListener('wheel', (ev) => {
        const box = boxAt(ev);
        const cell = box && page().cells[box.i];
        if (!cell || !cell.spec) return;
        ev.preventDefault();
        state.sel = box.i;
        if (ev.ctrlKey || ev.metaKey) {
          cell.spec.zoom = Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, (cell.spec.zoom || 1) * Math.exp(-ev.deltaY / 400)));
        } else {
          film.stepBox(cell.spec, ev.deltaY > 0 ? 1 : -1, offscreen(cell.spec), x);
        }
        changed();
      }, { passive: false });
    }

    // ---- Showing ----

    function show(on) {
      const next = on === undefined ? !ui.open : !!on;
      if (next && !x.meta) {
        x.toast('Open a case first');
        return false;
      }
      if (!ui.root) {
        if (!next) return false;
        build();
      }
      ui.open = next;
      ui.root.hidden = !next;
      const b = doc.getElementById('bFilm');
      if (b) b.classList.toggle('on', next);
      // The add-on panels float above the image area and would cover the page and the Smart
      // film dialog; they act on the viewer's images, which the film hides anyway.
      if (ui.root.parentNode && ui.root.parentNode.id === 'stage') ui.root.parentNode.classList.toggle('zxFilming', next);
      if (next) {
        if (x.cine && typeof x.cine.stop === 'function') x.cine.stop();
        ui.stripCount = -1;
        refresh();
      }
      return next;
    }

    function refresh() {
      if (!ui.open) return;
      renderPanel();
      drawSoon();
    }

    x.filmShow = show;
    x.filmIsOpen = () => ui.open;
    x.filmRefresh = refresh;
    x.filmHide = () => show(false);
    x.filmBusyRoot = () => (ui.open ? ui.main : null);

    // Keys while the window is open: ahead of every other add-on, so that nothing acts
    // behind the film; keys with Ctrl or Cmd pass on, apart from printing.
    x.keys.unshift((ev) => {
      if (!ui.open) return false;
      if (typeof x.filmSmartOpen === 'function' && x.filmSmartOpen()) {
        // The Smart film dialog has the keys: Escape closes it, nothing acts behind it.
        if (ev.ctrlKey || ev.metaKey) return false;
        if (ev.key === 'Escape' && typeof x.filmSmartClose === 'function') x.filmSmartClose();
        return true;
      }
      if ((ev.ctrlKey || ev.metaKey) && (ev.key === 'p' || ev.key === 'P')) { x.filmOutput.print(); return true; }
      if (ev.ctrlKey || ev.metaKey) return false;
      switch (ev.key) {
        case 'Escape': show(false); break;
        case 'PageDown': case 'ArrowRight': turn(1); break;
        case 'PageUp': case 'ArrowLeft': turn(-1); break;
        case 'Delete': case 'Backspace':
          if (state.sel >= 0) { film.removeBox(state, state.sel); changed(); }
          break;
        default: break;
      }
      return true;
    });

    for (const id of ['bFilm', 'bAddFilm']) {
      const b = doc.getElementById(id);
      if (b) b.hidden = false;
    }
    const bFilm = doc.getElementById('bFilm');
    if (bFilm) bFilm.addEventListener('click', () => show());
  }

  /** Steps a box one slice within its plane (dir ±1), kept within the slices. */
  function stepBox(spec, dir, vp, x) {
    if (!vp || !vp.ext) return;
    const count = vp.ext.count;
    const now = spec.idx != null ? spec.idx : x.sliceIdx(vp);
    spec.idx = Math.max(0, Math.min(count - 1, now + dir));
    spec.count = count;
  }

  film.installWindow = install;
  film.stepBox = stepBox;
})(globalThis.PexaFilm ??= {});
