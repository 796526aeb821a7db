// Editing the film by hand: pages inserted and deleted, boxes removed, moved, swapped,
// blank and text boxes put in, layouts changed for a page or the whole film, and the
// paper turned. Pure changes of the FilmState; no box is ever left beyond its page's grid.
(function (film) {
  'use strict';

  const gridOf = (page) => page.lay[0] * page.lay[1];
  const isEmpty = (c) => !c || (!c.spec && !('txt' in c));

  function trimEnd(page) {
    while (page.cells.length && isEmpty(page.cells[page.cells.length - 1])) page.cells.pop();
  }

  /** Moves entries beyond each page's grid to the front of the next page, from page pi on. */
  function overflowFrom(state, pi) {
    for (let i = pi; i < state.pages.length; i++) {
      const page = state.pages[i];
      const extra = page.cells.length - gridOf(page);
      if (extra <= 0) continue;
      const moved = page.cells.splice(gridOf(page), extra);
      if (i + 1 >= state.pages.length) state.pages.push({ lay: page.lay.slice(), cells: [] });
      state.pages[i + 1].cells.unshift(...moved);
    }
  }

  function goTo(state, i) {
    state.cur = Math.max(0, Math.min(state.pages.length - 1, i));
    state.sel = -1;
  }

  /** An empty page with the current page's layout after it, shown. */
  function insertPage(state) {
    const page = state.pages[state.cur];
    state.pages.splice(state.cur + 1, 0, { lay: page.lay.slice(), cells: [] });
    goTo(state, state.cur + 1);
  }

  /** The current page removed (the only page emptied); the page before it shown. */
  function deletePage(state) {
    if (state.pages.length === 1) {
      state.pages[0].cells = [];
      goTo(state, 0);
      return;
    }
    state.pages.splice(state.cur, 1);
    goTo(state, state.cur === 0 ? 0 : state.cur - 1);
  }

  /** Takes box i out of the current page; an emptied page goes unless it is the only one. */
  function removeBox(state, i) {
    const page = state.pages[state.cur];
    if (!page || i < 0 || i >= page.cells.length) return;
    page.cells.splice(i, 1);
    trimEnd(page);
    if (!page.cells.length && state.pages.length > 1) state.pages.splice(state.cur, 1);
    state.cur = Math.max(0, Math.min(state.cur, state.pages.length - 1));
    state.sel = -1;
  }

  /** An empty box at the selected position (the end without one); the surplus flows on. */
  function insertBlank(state) {
    const page = state.pages[state.cur];
    const at = state.sel >= 0 ? state.sel : page.cells.length;
    while (page.cells.length < at) page.cells.push(null);
    page.cells.splice(at, 0, null);
    overflowFrom(state, state.cur);
  }

  /** A text box in the first empty box of the page, else after its last; returns {page, index}. */
  function addTextBox(state, id) {
    const box = { id, txt: '', fs: 'm', b: false };
    const page = state.pages[state.cur];
    let at = page.cells.findIndex(isEmpty);
    if (at < 0) at = page.cells.length;
    if (at >= gridOf(page)) {
      state.pages.splice(state.cur + 1, 0, { lay: page.lay.slice(), cells: [box] });
      state.cur += 1;
      state.sel = 0;
      return box;
    }
    page.cells[at] = box;
    state.sel = at;
    return box;
  }

  /** Moves entry `from` of the current page to `to`, padding with empty entries. */
  function moveBox(state, from, to) {
    const page = state.pages[state.cur];
    if (from === to) return;
    const need = Math.max(from, to) + 1;
    while (page.cells.length < need) page.cells.push(null);
    const [box] = page.cells.splice(from, 1);
    page.cells.splice(to, 0, box);
    trimEnd(page);
    state.sel = to;
  }

  /** Swaps box i with its neighbour (dir -1 or +1), the selection following it. */
  function swapBox(state, i, dir) {
    const page = state.pages[state.cur];
    const j = i + dir;
    if (j < 0 || j >= page.cells.length || i >= page.cells.length) return;
    [page.cells[i], page.cells[j]] = [page.cells[j], page.cells[i]];
    trimEnd(page);
    state.sel = j;
  }

  /**
   * Gives the layout to the current page (its surplus onto new pages of that layout right
   * after it) or, for the whole film, pours every entry into pages of that layout.
   */
  function setLayout(state, lay, whole) {
    if (whole) {
      const all = [];
      for (const p of state.pages) all.push(...p.cells);
      const n = lay[0] * lay[1];
      const pages = [];
      for (let i = 0; i < all.length; i += n) pages.push({ lay: lay.slice(), cells: all.slice(i, i + n) });
      if (!pages.length) pages.push({ lay: lay.slice(), cells: [] });
      for (const p of pages) trimEnd(p);
      state.pages = pages;
      state.cur = 0;
    } else {
      const page = state.pages[state.cur];
      page.lay = lay.slice();
      const n = gridOf(page);
      const rest = page.cells.splice(n);
      const added = [];
      for (let i = 0; i < rest.length; i += n) added.push({ lay: lay.slice(), cells: rest.slice(i, i + n) });
      for (const p of added) trimEnd(p);
      state.pages.splice(state.cur + 1, 0, ...added.filter((p) => p.cells.length));
    }
    state.defLay = lay.slice();
    state.sel = -1;
  }

  /** Portrait or landscape: every layout's columns and rows swap with the paper. */
  function setLandscape(state, land) {
    if (!!state.land === !!land) return;
    state.land = !!land;
    for (const p of state.pages) p.lay = [p.lay[1], p.lay[0]];
    state.defLay = [state.defLay[1], state.defLay[0]];
  }

  Object.assign(film, {
    insertPage, deletePage, removeBox, insertBlank, addTextBox, moveBox, swapBox, setLayout, setLandscape, goTo, isEmptyCell: isEmpty,
  });
})(globalThis.PexaFilm ??= {});
