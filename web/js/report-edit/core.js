// The editable element #ed: the selection helpers every command uses, the
// snapshots the history stores, marking changes and cleaning the HTML that
// is stored. One editor per page; `Orvel.editCore.state` is its state.
(function (Orvel) {
  'use strict';

  const T = Orvel.editText;
  const BLOCK_SELECTOR = 'p,li,h1,h2,h3,h4,h5,h6,div:not(.keep):not(#ed)';
  const INLINE_TAGS = new Set(['SPAN', 'FONT', 'B', 'STRONG', 'I', 'EM', 'U', 'S', 'STRIKE', 'SUP', 'SUB', 'INS',
    'DEL', 'MARK', 'SMALL', 'BIG']);
  const CARET_HOME = 'p,li,td,th';

  // ed: the element; hist, saver: set by the starter; pend: the pending
  // style span; savedRange: the last selection inside #ed; onChange: called
  // after every change (word count, toolbar).
  const state = {
    ed: null, hist: null, saver: null, pend: null, savedRange: null, ctx: null,
    baseFont: 'Times New Roman', baseSize: 12, small: false, mac: false, onChange: [], onHistory: [],
  };

  const doc = () => globalThis.document;
  const sel = () => doc().getSelection();

  function inEditor(node) {
    return !!node && !!state.ed && (node === state.ed || state.ed.contains(node));
  }

  function rangeInEditor(range) {
    return !!range && inEditor(range.startContainer) && inEditor(range.endContainer);
  }

  // The live range when it lies in #ed, else null.
  function liveRange() {
    const s = sel();
    if (!s || !s.rangeCount) return null;
    const r = s.getRangeAt(0);
    return rangeInEditor(r) ? r : null;
  }

  function setRange(range) {
    const s = sel();
    s.removeAllRanges();
    s.addRange(range);
  }

  function caretInto(element) {
    const r = doc().createRange();
    r.setStart(element, 0);
    r.collapse(true);
    setRange(r);
    state.savedRange = r.cloneRange();
  }

  function nodeLength(node) {
    return node.nodeType === 3 ? node.data.length : node.childNodes.length;
  }

  function selectNodes(first, last) {
    const r = doc().createRange();
    r.setStart(first, 0);
    r.setEnd(last, nodeLength(last));
    setRange(r);
    state.savedRange = r.cloneRange();
  }

  function firstHome() {
    return state.ed.querySelector(CARET_HOME) || state.ed;
  }

  // Focus back into #ed with the user's selection: the live one, else the
  // remembered one, else the start of the first paragraph.
  function focusEd() {
    const ed = state.ed;
    const live = liveRange();
    if (doc().activeElement !== ed) ed.focus({ preventScroll: true });
    if (live) { setRange(live); return; }
    const saved = state.savedRange;
    if (saved && rangeInEditor(saved) && saved.startContainer.isConnected) { setRange(saved.cloneRange()); return; }
    caretInto(firstHome());
  }

  function anchorEl() {
    const s = sel();
    if (!s || !s.anchorNode || !inEditor(s.anchorNode)) return null;
    return s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement;
  }

  function closest(selector) {
    const el = anchorEl();
    const hit = el && el.closest(selector);
    return hit && inEditor(hit) && hit !== state.ed ? hit : null;
  }

  function currentBlock() {
    return closest(BLOCK_SELECTOR);
  }

  const INNER_BLOCKS = 'p,li,table,div:not(.keep)';

  // Innermost blocks the selection touches; the current block when none.
  function selectedBlocks() {
    const r = liveRange() || (state.savedRange && rangeInEditor(state.savedRange) ? state.savedRange : null);
    const out = [];
    if (r) {
      for (const block of state.ed.querySelectorAll(BLOCK_SELECTOR)) {
        if (!r.intersectsNode(block)) continue;
        if (block.querySelector(INNER_BLOCKS)) continue;
        out.push(block);
      }
    }
    if (!out.length) {
      const block = currentBlock();
      if (block) out.push(block);
    }
    return out;
  }

  // The direct child of #ed holding the node; a table cell met first yields
  // its table when that table is a direct child of #ed, else the cell.
  function topBlock(node) {
    const ed = state.ed;
    let n = node;
    while (n && n.parentNode !== ed) {
      if (n === ed || !n.parentNode) return null;
      if (n.nodeType === 1 && (n.tagName === 'TD' || n.tagName === 'TH')) {
        const table = n.closest('table');
        return table && table.parentNode === ed ? table : n;
      }
      n = n.parentNode;
    }
    return n;
  }

  // ---- snapshots ------------------------------------------------------

  function pathOf(node) {
    const path = [];
    let n = node;
    while (n && n !== state.ed) {
      const parent = n.parentNode;
      if (!parent) return null;
      path.unshift(Array.prototype.indexOf.call(parent.childNodes, n));
      n = parent;
    }
    return n === state.ed ? path : null;
  }

  function nodeAt(path) {
    let n = state.ed;
    for (const i of path) {
      n = n.childNodes[i];
      if (!n) return null;
    }
    return n;
  }

  function takeSnapshot() {
    const r = liveRange() || (state.savedRange && rangeInEditor(state.savedRange) ? state.savedRange : null);
    let s = null;
    if (r) {
      const a = pathOf(r.startContainer);
      const b = pathOf(r.endContainer);
      if (a && b) s = { a, b, ao: r.startOffset, bo: r.endOffset };
    }
    return { html: state.ed.innerHTML, sel: s };
  }

  function restoreSelection(s) {
    if (!s) return;
    try {
      const a = nodeAt(s.a);
      const b = nodeAt(s.b);
      if (!a || !b) return;
      const r = doc().createRange();
      r.setStart(a, Math.min(s.ao, nodeLength(a)));
      r.setEnd(b, Math.min(s.bo, nodeLength(b)));
      setRange(r);
      state.savedRange = r.cloneRange();
    } catch (_) {
      // the selection stays as it was
    }
  }

  function historyChanged() {
    for (const f of state.onHistory) f();
  }

  function record(kind) {
    state.hist.record(kind);
    historyChanged();
  }

  function markChanged() {
    state.saver.changed();
    for (const f of state.onChange) f();
  }

  // Undo (-1) or redo (+1).
  function travel(direction) {
    const snap = direction < 0 ? state.hist.undo() : state.hist.redo();
    if (snap) {
      state.pend = null;
      state.ed.innerHTML = snap.html;
      if (doc().activeElement !== state.ed) state.ed.focus({ preventScroll: true });
      restoreSelection(snap.sel);
      markChanged();
    }
    historyChanged();
  }

  // ---- cleaning -------------------------------------------------------

  const LIFTED = new Set(['UL', 'OL', 'TABLE', 'P', 'DIV']);
  const STANDALONE = new Set(['UL', 'OL', 'TABLE', 'P', 'DIV', 'HR']);

  // A paragraph holding blocks is replaced by its children: each block
  // stands alone and each run of inline content between them becomes a p.
  function liftBlocks(root) {
    const owners = [...root.querySelectorAll('p')].filter((p) =>
      [...p.children].some((c) => LIFTED.has(c.tagName)));
    for (const p of owners.reverse()) {
      if (!p.parentNode) continue;
      const out = [];
      let run = null;
      for (const child of [...p.childNodes]) {
        if (child.nodeType === 1 && STANDALONE.has(child.tagName)) {
          run = null;
          out.push(child);
        } else if (child.nodeType === 3 && !child.data.trim()) {
          if (run) run.appendChild(child);
        } else {
          if (!run) {
            run = p.ownerDocument.createElement('p');
            out.push(run);
          }
          run.appendChild(child);
        }
      }
      for (const node of out) p.parentNode.insertBefore(node, p);
      p.remove();
    }
  }

  // Content that holds a line on screen even without text: a line break,
  // a picture, a table, a page break.
  const LINE_HOLDERS = 'br,img,table,hr,ul,ol,div.keep';
  const showsNothing = (p) => p.textContent === '' && !p.querySelector(LINE_HOLDERS);

  // Text and inline elements left directly in the editor, outside any
  // paragraph (a paste in the middle of a line can leave them), are
  // gathered into paragraphs, so that what is stored (and the Word file)
  // has the lines the editor shows.
  function wrapLoose(root) {
    let run = null;
    for (const node of [...root.childNodes]) {
      const inline = node.nodeType === 3 || (node.nodeType === 1 && INLINE_TAGS.has(node.tagName)) ||
        (node.nodeType === 1 && node.tagName === 'BR');
      if (!inline) { run = null; continue; }
      if (!run) {
        if (node.nodeType === 3 && !node.data.trim()) continue;
        run = root.ownerDocument.createElement('p');
        root.insertBefore(run, node);
      }
      run.appendChild(node);
    }
  }

  // wrapLoose on the live editor, keeping the user's selection.
  function wrapLooseLive() {
    const r = liveRange();
    const kept = r && [r.startContainer, r.startOffset, r.endContainer, r.endOffset];
    wrapLoose(state.ed);
    if (!kept || !kept[0].isConnected || !kept[2].isConnected) return;
    const back = doc().createRange();
    try {
      back.setStart(kept[0], kept[1]);
      back.setEnd(kept[2], kept[3]);
      setRange(back);
    } catch (_) {
      // the nodes moved in a way the offsets no longer fit: no selection
    }
  }

  function cleanTree(root) {
    wrapLoose(root);
    for (const cell of root.querySelectorAll('td.sel,th.sel')) {
      cell.classList.remove('sel');
      if (!cell.classList.length) cell.removeAttribute('class');
    }
    for (const block of root.querySelectorAll('.picked')) {
      block.classList.remove('picked');
    }
    for (const el of root.querySelectorAll('[contenteditable="true"]')) el.removeAttribute('contenteditable');
    liftBlocks(root);
    const walker = root.ownerDocument.createTreeWalker(root, 4);
    const texts = [];
    while (walker.nextNode()) texts.push(walker.currentNode);
    const placeholderLines = new Set();
    for (const t of texts) {
      if (t.data.includes(T.ZWSP)) {
        t.data = t.data.split(T.ZWSP).join('');
        if (!t.data && t.parentNode.closest('p')) placeholderLines.add(t.parentNode.closest('p'));
      }
      // a span that held only the placeholder counts as empty
      if (!t.data) t.remove();
    }
    for (const el of [...root.querySelectorAll('span,font')].reverse()) {
      if (!el.childNodes.length) el.remove();
    }
    // Last, once nothing more is taken out: a paragraph with nothing in it
    // shows no line in the editor and goes; one whose line came only from
    // a typing placeholder keeps that line as a line break.
    for (const p of [...root.querySelectorAll('p')]) {
      if (!showsNothing(p)) continue;
      if (placeholderLines.has(p)) p.appendChild(root.ownerDocument.createElement('br'));
      else p.remove();
    }
    root.normalize();
    return root.innerHTML;
  }

  // The HTML that is stored: selection marks, editing switches, zero-width
  // placeholders and empty spans removed; blocks never nested in paragraphs.
  function cleanHtml() {
    return cleanTree(state.ed.cloneNode(true));
  }

  // Words of the report's visible text.
  function wordCount() {
    return T.wordCount(state.ed.innerText);
  }

  Orvel.editCore = {
    state, BLOCK_SELECTOR, INLINE_TAGS,
    inEditor, rangeInEditor, liveRange, setRange, caretInto, selectNodes, focusEd, anchorEl, closest,
    currentBlock, selectedBlocks, topBlock, takeSnapshot, restoreSelection, record, markChanged, travel,
    historyChanged, cleanHtml, cleanTree, wrapLooseLive, nodeLength, wordCount,
  };
})(globalThis.Orvel ??= {});
