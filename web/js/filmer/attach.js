// The film add-on's last statement: the film joins the viewer's extension interface as
// `Pexa_x.film` with its adding, rendering and output members, when this is the viewer
// page (without `Pexa_x` it does nothing).
//
// Boxes are drawn through the viewer's off-screen rendering. Colour maps are looked up by
// name in `Pexa_x.cmaps` and fusion is drawn by the `paint` hooks: where no add-on provides
// them, such boxes film in grey.
(function (film) {
  'use strict';

  const CACHE_SIZE = 160;
  const REF_SIZE = 64;
  const TEXT_MIN = 260;
  const TEXT_MAX = 520;

  // A box's view as text for the picture cache: plain values only (a fusion may hold a
  // volume, which is neither small nor needed: its series index says which).
  function specKey(spec) {
    return JSON.stringify(spec, (k, v) => (v && typeof v === 'object' && !Array.isArray(v) &&
      Object.getPrototypeOf(v) !== Object.prototype ? undefined : v));
  }

  function install(x, win) {
    const doc = win.document;
    const state = film.newFilm();
    let storage = null;
    try { storage = win.localStorage; } catch (err) { storage = null; }
    film.loadSettings(state, storage, x.cfg && x.cfg.centre);
    let nextId = 1;
    const pictures = new Map(); // live pictures, oldest first
    const lastPicture = new Map(); // the latest picture of each view, any size: the page strip's
    const refWindows = new Map();
    const loading = new Set();

    const anon = () => { const b = doc.getElementById('bAnon'); return !!(b && b.classList.contains('on')); };
    // The header names each page's own patient, read from its series' headers.
    const info = () => ({ meta: x.meta, anon: anon(), header: (si) => x.header(si) });
    const frameOf = (si) => { const s = x.meta && x.meta.series[si]; return s ? s.frame : ''; };

    function notify(message) {
      state.cur = Math.max(0, Math.min(state.cur, state.pages.length - 1));
      const b = doc.getElementById('bFilm');
      const n = film.imageCount(state);
      const label = b && (b.querySelector('span') || b);
      if (label) label.textContent = n ? 'Film ' + n : 'Film';
      if (message) x.toast(message);
      if (typeof x.filmIsOpen === 'function' && x.filmIsOpen() && typeof x.filmRefresh === 'function') x.filmRefresh();
    }

    const env = { state, nextId: () => nextId++, notify };

    function refsOf(cell) {
      return film.scoutTargets(state, cell, frameOf).map(({ spec, number }) => {
        const key = film.refKey(spec);
        let vp = refWindows.get(key);
        if (!vp) {
          vp = x.specVp(spec, REF_SIZE, REF_SIZE, {});
          if (vp) refWindows.set(key, vp);
        }
        return vp ? { vp, number, key } : null;
      }).filter(Boolean);
    }

    function renderOptions(cell, w, h) {
      return {
        text: Math.max(TEXT_MIN, Math.min(TEXT_MAX, 0.9 * Math.min(w, h))),
        info: state.info, labels: state.lab, ann: state.ann, lesions: state.ann, refs: refsOf(cell),
      };
    }

    function withColourMap(spec) {
      const cmap = spec.cmapName && x.cmaps ? x.cmaps[spec.cmapName] || null : null;
      return Object.assign({}, spec, { cmap });
    }

    const seriesOfCell = (cell) => {
      const list = [cell.spec.si];
      if (cell.spec.fuse && cell.spec.fuse.si != null) list.push(cell.spec.fuse.si);
      return list;
    };

    function isReady(si) {
      const vol = x.vols.get(si);
      return !!(vol && vol.done && !vol.error && !(vol.ctl && vol.ctl.signal.aborted));
    }

    /** A box's picture at w x h, drawn now (for print resolution). */
    function picture(cell, w, h) {
      return x.render(withColourMap(cell.spec), Math.round(w), Math.round(h), renderOptions(cell, w, h));
    }

    /** A box's picture for the screen: cached, or null while its series loads. */
    function livePicture(cell, w, h) {
      if (!seriesOfCell(cell).every(isReady)) {
        if (!loading.has(cell.id)) {
          loading.add(cell.id);
          Promise.all(seriesOfCell(cell).map((si) => x.ready(si))).then(() => { cell.err = ''; }, (err) => {
            cell.err = err && err.message ? err.message : String(err);
          }).finally(() => { loading.delete(cell.id); notify(); });
        }
        return null;
      }
      const opts = renderOptions(cell, w, h);
      const key = JSON.stringify([specKey(cell.spec), Math.round(w), Math.round(h), state.info, state.lab, state.ann, state.refs,
        opts.refs.map((r) => [r.number, r.key])]);
      let pic = pictures.get(key);
      if (pic) {
        pictures.delete(key);
      } else {
        pic = x.render(withColourMap(cell.spec), Math.round(w), Math.round(h), opts);
        if (!pic) return null;
      }
      pictures.set(key, pic);
      lastPicture.set(specKey(cell.spec), pic);
      if (pictures.size > CACHE_SIZE) pictures.delete(pictures.keys().next().value);
      if (lastPicture.size > CACHE_SIZE) lastPicture.delete(lastPicture.keys().next().value);
      return pic;
    }

    // Waits until every series a page's boxes need is loaded; failures mark the boxes.
    async function pageReady(page) {
      const cells = page.cells.filter((c) => c && c.spec);
      const need = new Set();
      for (const c of cells) for (const si of seriesOfCell(c)) need.add(si);
      for (const c of cells) for (const r of film.scoutTargets(state, c, frameOf)) need.add(r.spec.si);
      const failed = new Map();
      await Promise.all([...need].map((si) => x.ready(si).catch((err) => failed.set(si, err && err.message ? err.message : String(err)))));
      for (const c of cells) {
        const bad = seriesOfCell(c).find((si) => failed.has(si));
        c.err = bad != null ? failed.get(bad) : '';
      }
    }

    function newCanvas(W, H) {
      const c = doc.createElement('canvas');
      c.width = W;
      c.height = H;
      return c;
    }

    /** Canvases of every page at dpi, one at a time, each once its series are loaded. */
    async function* pageCanvases(dpi, progress) {
      const [pw, ph] = film.paperInches(state.paper, state.land);
      const W = Math.round(pw * dpi);
      const H = Math.round(ph * dpi);
      for (let pi = 0; pi < state.pages.length; pi++) {
        if (typeof progress === 'function') progress(pi);
        await pageReady(state.pages[pi]);
        const canvas = newCanvas(W, H);
        film.renderPage(state, info(), canvas.getContext('2d'), W, H, pi, false,
          (cell, w, h) => (cell.err ? null : picture(cell, w, h)));
        yield canvas;
        await new Promise((r) => win.setTimeout(r, 0));
      }
    }

    const outputs = {
      x, win, state, info, pages: pageCanvases, header: (si) => x.header(si),
      busyRoot: () => (typeof x.filmBusyRoot === 'function' ? x.filmBusyRoot() : null),
    };

    function clear() {
      film.resetFilm(state);
      pictures.clear();
      lastPicture.clear();
      refWindows.clear();
      loading.clear();
      if (typeof x.filmHide === 'function') x.filmHide();
      notify();
    }

    x.film = state;
    x.filmAdd = () => film.addSpec(env, x.vp ? x.snap(x.vp) : null);
    x.filmAddSeries = (spec, from, to, every) => film.addSeries(env, spec, from, to, every);
    x.filmAddKeys = () => film.addKeys(env, x.keyImages);
    x.filmChanged = notify;
    x.filmSaveSettings = () => film.saveSettings(state, storage);
    x.filmRenderPage = (ctx, W, H, pi, preview, pictureOf) =>
      film.renderPage(state, info(), ctx, W, H, pi, preview, pictureOf || livePicture);
    x.filmPicture = livePicture;
    x.filmCachedPicture = (cell) => lastPicture.get(specKey(cell.spec)) || null;
    x.filmPages = pageCanvases;
    x.filmPdf = (canvases) => film.pdfOf(outputs, canvases);
    x.filmDicom = (canvas, o) => film.dicomSC(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data,
      canvas.width, canvas.height, o);
    x.filmNewNumber = () => nextId++;
    x.filmClearCaches = () => { pictures.clear(); lastPicture.clear(); refWindows.clear(); };
    x.filmClearRefs = () => refWindows.clear();
    x.filmOutput = {
      png: () => film.savePng(outputs), pdf: () => film.savePdf(outputs),
      print: () => film.print(outputs), dicom: () => film.saveDicom(outputs),
    };

    x.draw.push((ctx, vp, g, opts) => film.drawScoutLines(x, ctx, vp, g, opts));
    x.closed.push(clear);
    x.keys.push((ev) => {
      if (ev.ctrlKey || ev.metaKey || ev.altKey || !x.meta) return false;
      if (typeof x.filmIsOpen === 'function' && x.filmIsOpen()) return false;
      if (ev.key !== '+' && ev.key !== '=') return false;
      x.filmAdd();
      return true;
    });
    const add = doc.getElementById('bAddFilm');
    if (add) add.addEventListener('click', () => x.filmAdd());
    if (typeof film.installWindow === 'function') film.installWindow(x, win);
    if (typeof film.installSmart === 'function') film.installSmart(x, win);
    notify();
  }

  film.install = install;
  const x = globalThis.Pexa_x;
  if (x && globalThis.document && !x.film) install(x, globalThis);
})(globalThis.PexaFilm ??= {});
