// The film as data: its pages and boxes, its settings (kept in local storage), where new
// boxes go, and the three ways of adding images (this image, a run of a series, the key
// images). Nothing here draws.
(function (film) {
  'use strict';

  const STORE_KEY = 'pexa-film';
  const SETTINGS = ['paper', 'land', 'margin', 'bg', 'head', 'centre', 'info', 'lab', 'ann', 'refs', 'dpi', 'defLay'];
  const DEFAULT_LAYOUT = [3, 4];

  const NOTHING = 'Nothing to film';
  const NO_KEYS = 'No key images yet: mark them with \u2605 (or *) in the viewer';

  /** A fresh FilmState with the default settings and one empty page. */
  function newFilm() {
    return {
      pages: [{ lay: DEFAULT_LAYOUT.slice(), cells: [] }],
      cur: 0, sel: -1, defLay: DEFAULT_LAYOUT.slice(), paper: 'A4', land: false, margin: 6, bg: 'black',
      head: true, centre: '', info: true, lab: true, ann: true, refs: true, dpi: 200,
    };
  }

  /** Applies a stored settings object (fields neither null nor missing), then the centre fallback. */
  function applySettings(state, stored, centreFallback) {
    if (stored && typeof stored === 'object') {
      for (const k of SETTINGS) if (stored[k] != null) state[k] = k === 'defLay' ? stored[k].slice() : stored[k];
    }
    if (!state.centre && centreFallback) state.centre = String(centreFallback);
    state.pages = [{ lay: state.defLay.slice(), cells: [] }];
    return state;
  }

  function settingsOf(state) {
    const out = {};
    for (const k of SETTINGS) out[k] = state[k];
    return out;
  }

  function loadSettings(state, storage, centreFallback) {
    let stored = null;
    try {
      const text = storage && storage.getItem(STORE_KEY);
      stored = text ? JSON.parse(text) : null;
    } catch (err) {
      stored = null; // unreadable: the defaults stand
    }
    return applySettings(state, stored, centreFallback);
  }

  function saveSettings(state, storage) {
    try {
      storage.setItem(STORE_KEY, JSON.stringify(settingsOf(state)));
    } catch (err) {
      // a full or refused storage keeps the settings for this page only
    }
  }

  const isImage = (cell) => !!(cell && cell.spec);
  const isText = (cell) => !!(cell && !cell.spec && 'txt' in cell);

  /** The number of image boxes on all pages. */
  function imageCount(state) {
    let n = 0;
    for (const p of state.pages) for (const c of p.cells) if (isImage(c)) n++;
    return n;
  }

  /** True when the film holds an image box or a text box with text. */
  function hasContent(state) {
    return state.pages.some((p) => p.cells.some((c) => isImage(c) || (isText(c) && String(c.txt).trim() !== '')));
  }

  /**
   * Appends the boxes: from the last page, on a fresh page when asked (a new one when the last
   * holds any box; an empty last page takes the layout), a new page whenever one is full.
   */
  function placeBoxes(state, boxes, fresh, lay) {
    let page = state.pages[state.pages.length - 1];
    if (fresh) {
      if (page.cells.some((c) => c)) {
        page = { lay: (lay || state.defLay).slice(), cells: [] };
        state.pages.push(page);
      } else if (lay) {
        page.lay = lay.slice();
      }
    }
    for (const box of boxes) {
      if (page.cells.length >= page.lay[0] * page.lay[1]) {
        page = { lay: (lay || page.lay).slice(), cells: [] };
        state.pages.push(page);
      }
      page.cells.push(box);
    }
  }

  /** A deep copy of a ViewSpec for a film box: the colour map kept by name only. */
  function specCopy(spec, index) {
    const p = spec.plane;
    return {
      si: spec.si,
      plane: { name: p.name, U: p.U.slice(), V: p.V.slice(), N: p.N.slice(), acq: !!p.acq, obl: !!p.obl },
      cur: spec.cur.slice(),
      zoom: spec.zoom,
      panMm: spec.panMm ? spec.panMm.slice() : [0, 0],
      ww: spec.ww, wc: spec.wc, inv: !!spec.inv,
      slab: spec.slab ? { mode: spec.slab.mode, mm: spec.slab.mm } : null,
      cmap: null,
      cmapName: spec.cmapName || '',
      fuse: spec.fuse ? Object.assign({}, spec.fuse) : null,
      idx: index != null ? index : spec.idx,
      count: spec.count,
      scout: !!spec.scout,
    };
  }

  /** The slice indices of a series run: from and to count from 1, every at least 1. */
  function runIndices(count, from, to, every) {
    const first = Math.max(1, Math.floor(Number(from)) || 1);
    const last = Math.min(count, Math.floor(Number(to)) || count);
    const step = Math.max(1, Math.floor(Number(every)) || 1);
    const out = [];
    for (let i = first - 1; i < last; i += step) out.push(i);
    return out;
  }

  const images = (n, one, many) => n + (n === 1 ? one : many);

  // ---- Adding (env: {state, nextId(), notify(message)}) ----

  function addSpec(env, spec) {
    if (!spec) {
      env.notify(NOTHING);
      return false;
    }
    placeBoxes(env.state, [{ id: env.nextId(), spec: specCopy(spec), err: '' }], false);
    env.notify('Added to the film \u00b7 ' + images(imageCount(env.state), ' image', ' images'));
    return true;
  }

  function addSeries(env, spec, from, to, every) {
    if (!spec) {
      env.notify(NOTHING);
      return 0;
    }
    const list = runIndices(spec.count, from, to, every);
    const boxes = list.map((i) => ({ id: env.nextId(), spec: specCopy(spec, i), err: '' }));
    placeBoxes(env.state, boxes, true, film.fitLay(boxes.length, env.state.land));
    env.notify('Added ' + boxes.length + ' images to the film');
    return boxes.length;
  }

  function addKeys(env, keys) {
    if (!keys || !keys.length) {
      env.notify(NO_KEYS);
      return 0;
    }
    const boxes = keys.map((k) => ({ id: env.nextId(), spec: specCopy(k), err: '' }));
    placeBoxes(env.state, boxes, true, film.fitLay(boxes.length, env.state.land));
    env.notify('Added ' + images(boxes.length, ' key image', ' key images'));
    return boxes.length;
  }

  /** Empties the film: one page of the default layout, nothing selected. */
  function resetFilm(state) {
    state.pages = [{ lay: state.defLay.slice(), cells: [] }];
    state.cur = 0;
    state.sel = -1;
    delete state.drop;
  }

  Object.assign(film, {
    STORE_KEY, SETTINGS, TEXTS: { NOTHING, NO_KEYS },
    newFilm, applySettings, settingsOf, loadSettings, saveSettings, isImage, isText, imageCount, hasContent,
    placeBoxes, specCopy, runIndices, addSpec, addSeries, addKeys, resetFilm,
  });
})(globalThis.PexaFilm ??= {});
