// Blocks the editor writes itself and where they go: the insertion point
// after the block at the caret, and page breaks.
(function (Orvel) {
  'use strict';

  const C = Orvel.editCore;
  const S = C.state;

  const doc = () => globalThis.document;

  function el(tag, attrs, children) {
    const e = doc().createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    for (const c of children || []) e.appendChild(typeof c === 'string' ? doc().createTextNode(c) : c);
    return e;
  }

  const emptyParagraph = () => el('p', {}, [el('br')]);

  // Puts new nodes after the top block of the selection, inside a nested
  // table's cell, or at the end of #ed.
  function insertAfterBlock(nodes) {
    const s = doc().getSelection();
    const anchor = s && s.anchorNode && C.inEditor(s.anchorNode) ? s.anchorNode : null;
    const block = anchor ? C.topBlock(anchor) : null;
    if (!block || block === S.ed) {
      for (const n of nodes) S.ed.appendChild(n);
    } else if (block.tagName === 'TD' || block.tagName === 'TH') {
      for (const n of nodes) block.appendChild(n);
    } else {
      let after = block;
      for (const n of nodes) { after.parentNode.insertBefore(n, after.nextSibling); after = n; }
    }
  }

  function pageBreak() {
    C.focusEd();
    C.record();
    const hr = el('hr', { class: 'pb', contenteditable: 'false' });
    const p = emptyParagraph();
    insertAfterBlock([hr, p]);
    C.caretInto(p);
    C.markChanged();
  }

  Orvel.editBlocks = { el, emptyParagraph, insertAfterBlock, pageBreak };
})(globalThis.Orvel ??= {});
