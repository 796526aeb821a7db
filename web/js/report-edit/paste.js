// Paste and drop: pasted HTML keeps only simple formatting (a fresh element
// per kept tag) and then passes the report sanitiser; pictures go in as
// pictures.
(function (Orvel) {
  'use strict';

  const C = Orvel.editCore;
  const F = Orvel.editFormat;
  const P = Orvel.editPictures;

  const doc = () => globalThis.document;

  // ---- paste ----------------------------------------------------------

  const PASTE_MAP = {
    P: 'p', DIV: 'p', H1: 'p', H2: 'p', H3: 'p', H4: 'p', H5: 'p', H6: 'p', BR: 'br', B: 'b', STRONG: 'b', I: 'i',
    EM: 'i', U: 'u', S: 's', STRIKE: 's', SUB: 'sub', SUP: 'sup', UL: 'ul', OL: 'ol', LI: 'li', TABLE: 'table',
    TBODY: 'tbody', THEAD: 'tbody', TR: 'tr', TD: 'td', TH: 'td', SPAN: 'span',
  };
  const PASTE_DROPPED = new Set(['STYLE', 'SCRIPT', 'META', 'LINK', 'TITLE', 'XML', 'O:P', 'HEAD']);

  function boldWeight(w) {
    return w === 'bold' || (/^\d+$/.test(w) && +w >= 600 && +w <= 900);
  }

  // Blocks of the filtered copy: white space at their edges and between
  // them is layout of the source, not text.
  const PASTE_BLOCKS = new Set(['P', 'UL', 'OL', 'LI', 'TABLE', 'TBODY', 'TR', 'TD']);
  const isPasteBlock = (n) => !!n && n.nodeType === 1 && PASTE_BLOCKS.has(n.tagName.toUpperCase());

  // A line break of the source's HTML with the indentation around it. The
  // report keeps every space and tab it holds, so outside PRE that layout
  // becomes one space, as the source page showed it; tabs and spaces within
  // a line of text stay.
  const SOURCE_LINE_BREAK = /[ \t\f]*[\r\n][ \t\r\n\f]*/g;

  // Copies the source's content into `into`, keeping only the mapped
  // elements and their few kept properties.
  function filterPasted(source, into, pre = false) {
    for (const node of source.childNodes) {
      if (node.nodeType === 3) {
        into.appendChild(doc().createTextNode(node.data.replace(pre ? /[\r\n]+/g : SOURCE_LINE_BREAK, ' ')));
        continue;
      }
      if (node.nodeType !== 1) continue;
      const tag = node.tagName.toUpperCase();
      if (PASTE_DROPPED.has(tag)) continue;
      const mapped = PASTE_MAP[tag];
      if (!mapped) { filterPasted(node, into, pre || tag === 'PRE'); continue; }
      const out = doc().createElement(mapped);
      const style = node.style || {};
      if (mapped === 'td' && node.colSpan > 1) out.colSpan = node.colSpan;
      if (mapped === 'span') {
        if (boldWeight(String(style.fontWeight || ''))) out.style.fontWeight = 'bold';
        if (style.fontStyle === 'italic') out.style.fontStyle = 'italic';
        const line = String(style.textDecorationLine || style.textDecoration || '');
        if (line.includes('underline')) out.style.textDecoration = 'underline';
      }
      if (mapped === 'p' && ['center', 'right', 'justify'].includes(style.textAlign)) out.style.textAlign = style.textAlign;
      filterPasted(node, out, pre);
      if (mapped === 'span' && !out.getAttribute('style')) {
        while (out.firstChild) into.appendChild(out.firstChild);
        continue;
      }
      into.appendChild(out);
    }
    return into;
  }

  // Drops the spaces a page does not show: at the start and end of a block
  // and between blocks.
  function trimBlockEdges(container) {
    for (const node of [...container.childNodes]) {
      if (node.nodeType === 1) { trimBlockEdges(node); continue; }
      if (node.nodeType !== 3) continue;
      const blockParent = container.nodeType === 1 && (isPasteBlock(container) || container.tagName === 'DIV');
      const prev = node.previousSibling;
      const next = node.nextSibling;
      if ((!prev && blockParent) || isPasteBlock(prev) || (prev && prev.nodeName === 'BR')) node.data = node.data.replace(/^ /, '');
      if ((!next && blockParent) || isPasteBlock(next)) node.data = node.data.replace(/ $/, '');
      if (!node.data) node.remove();
    }
  }

  // The pasted HTML filtered and passed through the report sanitiser.
  function pastedHtml(html) {
    const parsed = new DOMParser().parseFromString(html, 'text/html');
    const box = filterPasted(parsed.body, doc().createElement('div'));
    trimBlockEdges(box);
    return Orvel.sanitize(box.innerHTML);
  }

  let plainNext = false;

  function onPaste(e) {
    const data = e.clipboardData;
    if (!data) return;
    e.preventDefault();
    const text = data.getData('text/plain');
    const image = [...(data.files || [])].find((f) => /^image\//.test(f.type));
    if (image && !text) {
      plainNext = false;
      P.insertPicture(image, null);
      return;
    }
    C.record();
    F.dropPending();
    const html = data.getData('text/html');
    if (html && !plainNext) doc().execCommand('insertHTML', false, pastedHtml(html));
    else doc().execCommand('insertText', false, text);
    C.wrapLooseLive();
    plainNext = false;
    C.markChanged();
  }

  function onDrop(e) {
    const files = e.dataTransfer && e.dataTransfer.files;
    if (!files || !files.length) return;
    e.preventDefault();
    const image = [...files].find((f) => /^image\//.test(f.type));
    if (!image) return;
    let at = null;
    if (doc().caretRangeFromPoint) at = doc().caretRangeFromPoint(e.clientX, e.clientY);
    else if (doc().caretPositionFromPoint) {
      const p = doc().caretPositionFromPoint(e.clientX, e.clientY);
      if (p) { at = doc().createRange(); at.setStart(p.offsetNode, p.offset); }
    }
    P.insertPicture(image, at && C.inEditor(at.startContainer) ? at : null);
  }

  function onDragOver(e) {
    if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) e.preventDefault();
  }

  Orvel.editPaste = {
    filterPasted, pastedHtml, onPaste, onDrop, onDragOver,
    setPlainNext() { plainNext = true; },
  };
})(globalThis.Orvel ??= {});
