// The find and replace bar. Matches never span two text nodes, so text split
// by formatting is not found across the split.
(function (Orvel) {
  'use strict';

  const T = Orvel.editText;
  const C = Orvel.editCore;
  const S = C.state;

  const NOT_FOUND = 'Not found';
  const SEED_MAX = 80;

  const doc = () => globalThis.document;
  const ui = { bar: null, find: null, rep: null, matchCase: null, wholeWord: null, note: null };

  function pattern() {
    return T.findPattern(ui.find.value, { matchCase: ui.matchCase.checked, wholeWord: ui.wholeWord.checked });
  }

  function textNodes() {
    const out = [];
    const walker = doc().createTreeWalker(S.ed, 4, {
      acceptNode: (n) => (n.parentElement && n.parentElement.closest('.keep') ? 2 : 1),
    });
    while (walker.nextNode()) out.push(walker.currentNode);
    return out;
  }

  function matchIn(node, re, from) {
    re.lastIndex = from;
    const m = re.exec(node.data);
    return m ? { node, start: m.index, end: m.index + m[0].length } : null;
  }

  function show(match) {
    const r = doc().createRange();
    r.setStart(match.node, match.start);
    r.setEnd(match.node, match.end);
    C.setRange(r);
    S.savedRange = r.cloneRange();
    const holder = match.node.parentElement;
    if (holder && holder.scrollIntoView) holder.scrollIntoView({ block: 'center' });
    ui.note.textContent = '';
  }

  function findNext() {
    const re = pattern();
    if (!re) return false;
    const nodes = textNodes();
    const s = doc().getSelection();
    let startNode = -1;
    let startOffset = 0;
    if (s && s.rangeCount) {
      const r = s.getRangeAt(0);
      const at = nodes.indexOf(r.endContainer);
      if (at >= 0) { startNode = at; startOffset = r.endOffset; }
    }
    const order = [];
    if (startNode >= 0) {
      order.push([startNode, startOffset]);
      for (let i = startNode + 1; i < nodes.length; i++) order.push([i, 0]);
      for (let i = 0; i <= startNode; i++) order.push([i, 0]);
    } else {
      for (let i = 0; i < nodes.length; i++) order.push([i, 0]);
    }
    for (const [i, from] of order) {
      const m = matchIn(nodes[i], re, from);
      if (m) { show(m); return true; }
    }
    ui.note.textContent = NOT_FOUND;
    return false;
  }

  // True when the selection is exactly one whole match.
  function selectionIsMatch(re) {
    const s = doc().getSelection();
    if (!s || !s.rangeCount) return false;
    const r = s.getRangeAt(0);
    if (r.collapsed || r.startContainer !== r.endContainer || r.startContainer.nodeType !== 3) return false;
    if (!C.inEditor(r.startContainer)) return false;
    const m = matchIn(r.startContainer, re, r.startOffset);
    return !!m && m.start === r.startOffset && m.end === r.endOffset;
  }

  function replaceOne() {
    const re = pattern();
    if (!re) return;
    if (selectionIsMatch(re)) {
      const s = doc().getSelection();
      const r = s.getRangeAt(0);
      S.ed.focus({ preventScroll: true });
      C.setRange(r);
      C.record();
      doc().execCommand('insertText', false, ui.rep.value);
      C.markChanged();
    }
    findNext();
  }

  function replaceAll() {
    const re = pattern();
    if (!re) return 0;
    C.record();
    let count = 0;
    for (const node of textNodes()) {
      re.lastIndex = 0;
      const replaced = node.data.replace(re, () => { count++; return ui.rep.value; });
      if (replaced !== node.data) node.data = replaced;
    }
    ui.note.textContent = count ? 'Replaced ' + count : NOT_FOUND;
    if (count) C.markChanged();
    return count;
  }

  function open() {
    const s = doc().getSelection();
    const text = s && s.rangeCount && C.inEditor(s.anchorNode) ? s.toString() : '';
    ui.bar.hidden = false;
    if (text && text.length < SEED_MAX) ui.find.value = text;
    ui.find.focus();
    ui.find.select();
  }

  function close() {
    ui.bar.hidden = true;
    ui.note.textContent = '';
    C.focusEd();
  }

  function wire(ids) {
    const $ = (id) => doc().getElementById(id);
    Object.assign(ui, {
      bar: $(ids.bar), find: $('fFind'), rep: $('fRep'), matchCase: $('fCase'), wholeWord: $('fWord'), note: $('fNote'),
    });
    $('fNext').addEventListener('click', findNext);
    $('fOne').addEventListener('click', replaceOne);
    $('fAll').addEventListener('click', replaceAll);
    $('fClose').addEventListener('click', close);
    ui.find.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); findNext(); } });
    ui.rep.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); replaceOne(); } });
  }

  Orvel.editFind = {
    wire, open, close, findNext, replaceOne, replaceAll, get isOpen() { return !!ui.bar && !ui.bar.hidden; },
  };
})(globalThis.Orvel ??= {});
