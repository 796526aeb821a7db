// Character and paragraph formatting: sizes and fonts applied to exactly the
// selected text (each piece keeps its own size when it grows), clearing,
// line spacing, indents, and the toolbar that shows the selection's state.
(function (Orvel) {
  'use strict';

  const T = Orvel.editText;
  const C = Orvel.editCore;
  const S = C.state;
  const INDENT_PT = 36;
  const SELINFO_MAX_NODES = 400;
  const LAYOUT_PARENTS = new Set(['TABLE', 'TBODY', 'THEAD', 'TR', 'UL', 'OL', 'COLGROUP']);

  const doc = () => globalThis.document;

  function elementOf(node) {
    return node.nodeType === 1 ? node : node.parentElement;
  }

  function sizeOf(node) {
    const el = elementOf(node);
    if (!el || !C.inEditor(el)) return S.baseSize;
    const px = parseFloat(globalThis.getComputedStyle(el).fontSize);
    return Number.isFinite(px) ? Math.round(px * 0.75 * 2) / 2 : S.baseSize;
  }

  function fontOf(node) {
    const el = elementOf(node);
    if (!el || !C.inEditor(el)) return S.baseFont;
    return T.firstFamily(globalThis.getComputedStyle(el).fontFamily) || S.baseFont;
  }

  // ---- the pending span ---------------------------------------------

  function dropPending() {
    const span = S.pend;
    S.pend = null;
    if (!span || !span.isConnected) return;
    if (span.textContent.split(T.ZWSP).join('') === '') {
      span.remove();
      return;
    }
    const walker = doc().createTreeWalker(span, 4);
    while (walker.nextNode()) {
      const t = walker.currentNode;
      if (t.data.length > 1 && t.data.includes(T.ZWSP)) t.data = t.data.split(T.ZWSP).join('');
    }
  }

  // Called on every selection change: the span goes once the caret leaves it.
  function checkPending() {
    const span = S.pend;
    if (!span) return;
    // A toolbar box took the focus: the caret comes back to the span.
    if (!C.inEditor(doc().activeElement)) return;
    const s = doc().getSelection();
    if (!s || !s.rangeCount || !span.isConnected || !span.contains(s.anchorNode)) dropPending();
  }

  // ---- selected text --------------------------------------------------

  function inPicture(node) {
    const el = elementOf(node);
    return !!(el && el.closest('.keep'));
  }

  // Text nodes the range touches (with `split`, cut to the selected part).
  function rangeTextNodes(range, split) {
    const root = range.commonAncestorContainer;
    let nodes;
    if (root.nodeType === 3) nodes = [root];
    else {
      nodes = [];
      const walker = doc().createTreeWalker(root, 4);
      while (walker.nextNode()) if (range.intersectsNode(walker.currentNode)) nodes.push(walker.currentNode);
    }
    const out = [];
    for (const node of nodes) {
      const parent = node.parentElement;
      if (!parent || !C.inEditor(node) || inPicture(node)) continue;
      if (!node.data.trim() && (parent === S.ed || LAYOUT_PARENTS.has(parent.tagName))) continue;
      const from = node === range.startContainer ? range.startOffset : 0;
      const to = node === range.endContainer ? range.endOffset : node.data.length;
      if (to <= from) continue;
      if (!split) { out.push(node); continue; }
      let piece = node;
      if (to < piece.data.length) piece.splitText(to);
      if (from > 0) piece = piece.splitText(from);
      out.push(piece);
    }
    return out;
  }

  function removeEmptyStyle(el) {
    if (el.getAttribute('style') !== null && !el.getAttribute('style').trim()) el.removeAttribute('style');
  }

  function isInline(el) {
    return el && el !== S.ed && C.INLINE_TAGS.has(el.tagName);
  }

  // The element to style for a text node: its outermost SUP or SUB, else the
  // text itself.
  function targetOf(text) {
    let target = text;
    for (let el = text.parentElement; isInline(el); el = el.parentElement) {
      if (el.tagName === 'SUP' || el.tagName === 'SUB') target = el;
    }
    return target;
  }

  function styleTarget(target, property, value) {
    if (target.nodeType === 1) {
      for (const d of target.querySelectorAll('*')) {
        d.style.removeProperty(property);
        removeEmptyStyle(d);
        if (d.tagName === 'FONT') d.removeAttribute(property === 'font-size' ? 'size' : 'face');
      }
    }
    const parent = target.parentElement;
    if (parent && parent !== S.ed && parent.tagName === 'SPAN' && parent.childNodes.length === 1) {
      parent.style.setProperty(property, value);
      return parent;
    }
    const span = doc().createElement('span');
    span.style.setProperty(property, value);
    target.parentNode.insertBefore(span, target);
    span.appendChild(target);
    return span;
  }

  function soleStyle(el) {
    return el && el.nodeType === 1 && el.tagName === 'SPAN' && el.attributes.length === 1 && el.hasAttribute('style')
      ? el.getAttribute('style') : null;
  }

  function mergeSpans(spans) {
    for (const span of spans) {
      if (!span.isConnected) continue;
      const style = soleStyle(span);
      if (style === null) continue;
      let into = span;
      const prev = span.previousSibling;
      if (soleStyle(prev) === style) {
        while (span.firstChild) prev.appendChild(span.firstChild);
        span.remove();
        into = prev;
      }
      while (soleStyle(into.nextSibling) === style) {
        const next = into.nextSibling;
        while (next.firstChild) into.appendChild(next.firstChild);
        next.remove();
      }
    }
  }

  // Sets `property` on the selected text; valueOf(node) gives its value.
  function applyStyle(property, valueOf) {
    C.focusEd();
    const range = C.liveRange();
    if (!range) return;
    C.record();
    if (range.collapsed) {
      const value = valueOf(range.startContainer);
      const pend = S.pend;
      if (pend && pend.isConnected && pend.contains(range.startContainer)) {
        pend.style.setProperty(property, value);
      } else {
        dropPending();
        const span = doc().createElement('span');
        span.style.setProperty(property, value);
        const text = doc().createTextNode(T.ZWSP);
        span.appendChild(text);
        const r = C.liveRange() || range;
        r.insertNode(span);
        S.pend = span;
        const caret = doc().createRange();
        caret.setStart(text, 1);
        caret.collapse(true);
        C.setRange(caret);
        S.savedRange = caret.cloneRange();
      }
      C.markChanged();
      return;
    }
    const nodes = rangeTextNodes(range, true);
    if (!nodes.length) { refreshSoon(); return; }
    const done = new Set();
    const spans = [];
    for (const node of nodes) {
      const target = targetOf(node);
      if (done.has(target)) continue;
      done.add(target);
      const value = valueOf(target === node ? node : target.parentNode);
      spans.push(styleTarget(target, property, value));
    }
    mergeSpans(spans);
    C.selectNodes(nodes[0], nodes[nodes.length - 1]);
    C.markChanged();
  }

  function setSize(points) {
    const size = T.clampSize(points);
    applyStyle('font-size', () => size + 'pt');
  }

  // Grows (+1) or shrinks (-1) each selected piece from its own size.
  function stepSize(direction, byOne) {
    applyStyle('font-size', (node) => {
      const own = sizeOf(node);
      return (byOne ? T.clampSize(own + direction) : T.nextSize(own, direction)) + 'pt';
    });
  }

  function setFont(name) {
    const value = T.fontFamilyValue(name);
    applyStyle('font-family', () => value);
  }

  // Takes the selected text out of every inline formatting element; the
  // text around it keeps its formatting.
  function clearFormat() {
    C.focusEd();
    const range = C.liveRange();
    if (!range) return;
    C.record();
    if (range.collapsed) {
      dropPending();
      try { doc().execCommand('removeFormat'); } catch (_) { /* nothing to clear */ }
      C.markChanged();
      return;
    }
    dropPending();
    const nodes = rangeTextNodes(C.liveRange() || range, true);
    for (const node of nodes) {
      let parent = node.parentElement;
      while (isInline(parent)) {
        const after = parent.cloneNode(false);
        while (node.nextSibling) after.appendChild(node.nextSibling);
        parent.parentNode.insertBefore(node, parent.nextSibling);
        if (after.childNodes.length) node.parentNode.insertBefore(after, node.nextSibling);
        if (!parent.childNodes.length) parent.remove();
        parent = node.parentElement;
      }
    }
    if (nodes.length) C.selectNodes(nodes[0], nodes[nodes.length - 1]);
    C.markChanged();
  }

  function setLine(multiple) {
    C.focusEd();
    const blocks = C.selectedBlocks();
    if (!blocks.length) return;
    C.record();
    const value = T.lineHeight(multiple);
    for (const block of blocks) block.style.lineHeight = value;
    C.markChanged();
  }

  function inListItem() {
    return !!C.closest('li');
  }

  function exec(name, value) {
    if (name === 'undo') { C.travel(-1); return; }
    if (name === 'redo') { C.travel(+1); return; }
    C.focusEd();
    C.record();
    dropPending();
    try { doc().execCommand(name, false, value === undefined ? null : value); } catch (_) { /* unsupported */ }
    C.markChanged();
  }

  // Indents (+1) or outdents (-1) the selected paragraphs by 36 pt, or the
  // list item through the web view.
  function indent(direction) {
    C.focusEd();
    if (inListItem()) { exec(direction > 0 ? 'indent' : 'outdent'); return; }
    const blocks = C.selectedBlocks();
    if (!blocks.length) return;
    C.record();
    for (const block of blocks) {
      const now = parseFloat(block.style.marginLeft) || 0;
      const next = Math.max(0, now + INDENT_PT * direction);
      if (next) block.style.marginLeft = next + 'pt';
      else { block.style.removeProperty('margin-left'); removeEmptyStyle(block); }
    }
    C.markChanged();
  }

  // ---- toolbar ----------------------------------------------------------

  // { size, font } of the selection ('' when mixed), or null outside #ed.
  // A toolbar box that has the focus asks about the remembered selection.
  function selInfo(useSaved) {
    const s = doc().getSelection();
    let range = s && s.rangeCount ? s.getRangeAt(0) : null;
    if (useSaved && !C.rangeInEditor(range)) range = S.savedRange;
    if (!range || !C.rangeInEditor(range)) return null;
    if (range.collapsed) return { size: sizeOf(range.startContainer), font: fontOf(range.startContainer) };
    const nodes = rangeTextNodes(range, false).slice(0, SELINFO_MAX_NODES);
    if (!nodes.length) return { size: sizeOf(range.startContainer), font: fontOf(range.startContainer) };
    const size = sizeOf(nodes[0]);
    const font = fontOf(nodes[0]);
    return {
      size: nodes.every((n) => sizeOf(n) === size) ? size : '',
      font: nodes.every((n) => fontOf(n) === font) ? font : '',
    };
  }

  let refreshQueued = false;
  const controls = { undo: null, redo: null, fontSel: null, sizeSel: null, cmdButtons: [] };

  function updateHistoryButtons() {
    if (controls.undo) controls.undo.disabled = !S.hist.canUndo;
    if (controls.redo) controls.redo.disabled = !S.hist.canRedo;
  }

  function showFont(font) {
    const box = controls.fontSel;
    if (!box) return;
    for (const o of [...box.querySelectorAll('option[data-odd]')]) o.remove();
    if (!font) { box.selectedIndex = -1; return; }
    let option = [...box.options].find((o) => o.value === font);
    if (!option) {
      option = doc().createElement('option');
      option.value = font;
      option.textContent = font;
      option.dataset.odd = '1';
      box.appendChild(option);
    }
    box.value = font;
  }

  function refresh() {
    refreshQueued = false;
    updateHistoryButtons();
    const s = doc().getSelection();
    if (!s || !s.anchorNode || !C.inEditor(s.anchorNode)) return;
    for (const b of controls.cmdButtons) {
      let on = false;
      try { on = doc().queryCommandState(b.dataset.cmd) === true; } catch (_) { on = false; }
      b.classList.toggle('on', on);
    }
    const info = selInfo();
    if (!info) return;
    showFont(info.font);
    if (controls.sizeSel && doc().activeElement !== controls.sizeSel) controls.sizeSel.value = info.size === '' ? '' : String(info.size);
  }

  function refreshSoon() {
    if (refreshQueued) return;
    refreshQueued = true;
    globalThis.requestAnimationFrame(refresh);
  }

  Orvel.editFormat = {
    controls, sizeOf, fontOf, dropPending, checkPending, rangeTextNodes, applyStyle, setSize, stepSize, setFont,
    clearFormat, setLine, indent, exec, selInfo, refresh, refreshSoon, updateHistoryButtons, showFont,
  };
})(globalThis.Orvel ??= {});
