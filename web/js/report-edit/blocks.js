// Blocks the editor writes itself: page breaks, pictures with their bar,
// tables with their menu and cell commands, the paste filter and drops.
(function (Orvel) {
  'use strict';

  const T = Orvel.editText;
  const C = Orvel.editCore;
  const F = Orvel.editFormat;
  const S = C.state;

  const PICTURE_UNREADABLE = 'This picture could not be read. Use a JPEG or PNG.';
  const NO_CELL = 'Put the cursor inside a table first.';
  const PICTURE_HEADER_BYTES = 512 * 1024;
  const JPEG_QUALITY = 0.88;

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

  // ---- pictures -------------------------------------------------------

  async function pictureSize(file) {
    const head = new Uint8Array(await file.slice(0, PICTURE_HEADER_BYTES).arrayBuffer());
    const kind = Orvel.picture.sniff(head);
    if (kind !== 'png' && kind !== 'jpeg' && kind !== 'gif') return null;
    return Orvel.picture.naturalSize(head);
  }

  function loadImage(file) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(file);
      const img = new Image();
      img.onload = () => { URL.revokeObjectURL(url); resolve(img); };
      img.onerror = () => { URL.revokeObjectURL(url); reject(new Error('undecodable')); };
      img.src = url;
    });
  }

  // The picture decoded at its stored size. Where the engine can decode
  // straight to a smaller size it does, so a large photograph never sits in
  // memory at full size.
  async function decodeScaled(file, known) {
    if (known && typeof globalThis.createImageBitmap === 'function') {
      const size = T.storedPictureSize(known.width, known.height);
      try {
        const bitmap = await globalThis.createImageBitmap(file,
          { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
        return { source: bitmap, width: size.width, height: size.height, close: () => bitmap.close() };
      } catch (_) {
        // fall back to the image element
      }
    }
    const img = await loadImage(file);
    const size = T.storedPictureSize(img.naturalWidth, img.naturalHeight);
    return { source: img, width: size.width, height: size.height, close() {} };
  }

  // The picture as a data address at most 1200 pixels wide, or null when it
  // cannot (or must not) be decoded.
  async function encodePicture(file) {
    let known = null;
    try { known = await pictureSize(file); } catch (_) { known = null; }
    if (known && known.width * known.height > T.PICTURE_MAX_DECODE) return null;
    let decoded;
    try { decoded = await decodeScaled(file, known); } catch (_) { return null; }
    if (!decoded.width || !decoded.height) return null;
    const canvas = doc().createElement('canvas');
    canvas.width = decoded.width;
    canvas.height = decoded.height;
    const g = canvas.getContext('2d');
    if (!g) return null;
    g.drawImage(decoded.source, 0, 0, decoded.width, decoded.height);
    decoded.close();
    const jpeg = /jpe?g/i.test(file.type || '');
    const url = jpeg ? canvas.toDataURL('image/jpeg', JPEG_QUALITY) : canvas.toDataURL('image/png');
    return url && url.startsWith('data:image/') ? { url, width: decoded.width } : null;
  }

  // Inserts a picture file; `at` is a range (a drop position) or null.
  async function insertPicture(file, at) {
    if (!file || !/^image\//.test(file.type || '')) return false;
    const picture = await encodePicture(file);
    if (!picture) { globalThis.alert(PICTURE_UNREADABLE); return false; }
    if (at && C.rangeInEditor(at)) {
      S.ed.focus({ preventScroll: true });
      C.setRange(at);
    } else {
      C.focusEd();
    }
    C.record();
    const img = el('img', { src: picture.url, alt: '', style: 'width:' + T.shownPictureWidth(picture.width) + 'pt' });
    const block = el('div', { class: 'keep', contenteditable: 'false', style: 'text-align:left' }, [img]);
    const p = emptyParagraph();
    insertAfterBlock([block, p]);
    C.caretInto(p);
    C.markChanged();
    return true;
  }

  // ---- picture bar --------------------------------------------------------

  let picked = null;
  let bar = null;

  function makeBar() {
    bar = el('div', { id: 'picBar', hidden: '' });
    const buttons = [
      ['A−', 'Smaller', () => resizePicked(-1)], ['A+', 'Bigger', () => resizePicked(+1)], null,
      ['⇤', 'Left', () => alignPicked('left')], ['↔', 'Centre', () => alignPicked('center')],
      ['⇥', 'Right', () => alignPicked('right')], null, ['✕', 'Delete picture', () => deletePicked()],
    ];
    for (const b of buttons) {
      if (!b) { bar.appendChild(el('span', { class: 'div' })); continue; }
      const button = el('button', { type: 'button', title: b[1], 'aria-label': b[1] }, [b[0]]);
      button.addEventListener('mousedown', (e) => e.preventDefault());
      button.addEventListener('click', b[2]);
      bar.appendChild(button);
    }
    doc().body.appendChild(bar);
    globalThis.addEventListener('scroll', placeBar, true);
    globalThis.addEventListener('resize', placeBar);
  }

  function placeBar() {
    if (!bar) return;
    if (!picked || !picked.isConnected) { bar.hidden = true; return; }
    bar.hidden = false;
    const box = picked.getBoundingClientRect();
    const height = bar.offsetHeight || 32;
    let top = box.top - 38;
    if (top < 70) top = box.bottom + 6;
    top = Math.max(4, top);
    const width = bar.offsetWidth || 200;
    const left = Math.max(4, Math.min(box.left, globalThis.innerWidth - width - 4));
    bar.style.top = top + 'px';
    bar.style.left = left + 'px';
    void height;
  }

  function pick(block) {
    for (const other of S.ed.querySelectorAll('.keep.picked')) if (other !== block) other.classList.remove('picked');
    picked = block || null;
    if (picked) picked.classList.add('picked');
    placeBar();
  }

  function onEditorClick(e) {
    const block = e.target && e.target.closest ? e.target.closest('.keep') : null;
    pick(block && C.inEditor(block) && block.querySelector('img') ? block : null);
  }

  function changePicked(change) {
    if (!picked || !picked.isConnected) return;
    C.record();
    change(picked);
    C.markChanged();
    placeBar();
  }

  function alignPicked(align) { changePicked((b) => { b.style.textAlign = align; }); }

  function resizePicked(direction) {
    changePicked((b) => {
      for (const img of b.querySelectorAll('img')) {
        let width = parseFloat(img.style.width);
        if (!(/pt\s*$/.test(img.style.width) && width > 0)) {
          const drawn = img.getBoundingClientRect().width;
          width = drawn > 0 ? drawn * 0.75 : 120;
        }
        img.style.width = T.stepPictureWidth(width, direction) + 'pt';
        img.style.removeProperty('height');
      }
    });
  }

  function deletePicked() {
    if (!picked || !picked.isConnected) return false;
    C.record();
    const next = picked.nextElementSibling;
    picked.remove();
    picked = null;
    placeBar();
    if (next) C.caretInto(next);
    C.markChanged();
    return true;
  }

  // ---- tables ---------------------------------------------------------

  const cellOf = () => C.closest('td,th');

  function newCell(span) {
    const td = el('td', {}, [emptyParagraph()]);
    if (span > 1) td.colSpan = span;
    return td;
  }

  function makeTable(rows, cols) {
    const tbody = el('tbody');
    for (let r = 0; r < rows; r++) {
      const tr = el('tr');
      for (let c = 0; c < cols; c++) tr.appendChild(newCell(1));
      tbody.appendChild(tr);
    }
    return el('table', {}, [tbody]);
  }

  function insertTable(rows, cols) {
    C.focusEd();
    C.record();
    const table = makeTable(rows, cols);
    const p = emptyParagraph();
    const block = C.currentBlock();
    if (block && block.parentNode === S.ed && !block.textContent.split(T.ZWSP).join('').trim() &&
        !block.querySelector('img,table')) {
      block.replaceWith(table);
      table.after(p);
    } else {
      insertAfterBlock([table, p]);
    }
    C.caretInto(table.querySelector('td p'));
    C.markChanged();
  }

  function ownRows(table) {
    return [...table.rows];
  }

  function columnOf(cell) {
    let col = 0;
    for (const c of cell.parentNode.cells) { if (c === cell) break; col += c.colSpan || 1; }
    return col;
  }

  function cellAtColumn(row, col) {
    let at = 0;
    for (const c of row.cells) {
      const span = c.colSpan || 1;
      if (col >= at && col < at + span) return c;
      at += span;
    }
    return null;
  }

  function dropWidths(table) {
    table.removeAttribute('data-w');
    for (const g of table.querySelectorAll(':scope > colgroup')) g.remove();
  }

  function deleteTable(table) {
    const p = emptyParagraph();
    table.replaceWith(p);
    C.caretInto(p);
  }

  function firstCellHome(cell) {
    return cell.querySelector('p') || cell;
  }

  function addRow(row, below) {
    const tr = el('tr');
    for (const c of row.cells) tr.appendChild(newCell(c.colSpan || 1));
    row.parentNode.insertBefore(tr, below ? row.nextSibling : row);
    C.caretInto(firstCellHome(tr.cells[0]));
    return tr;
  }

  const TABLE_COMMANDS = {
    rowAbove: (cell) => addRow(cell.parentNode, false),
    rowBelow: (cell) => addRow(cell.parentNode, true),
    colLeft: (cell) => addColumn(cell, false),
    colRight: (cell) => addColumn(cell, true),
    delRow(cell) {
      const table = cell.closest('table');
      const rows = ownRows(table);
      const row = cell.parentNode;
      if (rows.length <= 1) { deleteTable(table); return; }
      const at = rows.indexOf(row);
      const other = rows[at + 1] || rows[at - 1];
      if (other.cells[0]) C.caretInto(firstCellHome(other.cells[0]));
      row.remove();
    },
    delCol(cell) {
      const table = cell.closest('table');
      const rows = ownRows(table);
      if (rows.every((r) => r.cells.length <= 1)) { deleteTable(table); return; }
      const col = columnOf(cell);
      for (const row of rows) {
        const c = cellAtColumn(row, col);
        if (!c) continue;
        if ((c.colSpan || 1) > 1) c.colSpan -= 1;
        else c.remove();
      }
      for (const row of rows) if (!row.cells.length) row.remove();
      dropWidths(table);
      const first = table.rows[0] && table.rows[0].cells[0];
      if (first) C.caretInto(firstCellHome(first));
    },
    delTable: (cell) => deleteTable(cell.closest('table')),
  };

  function addColumn(cell, right) {
    const table = cell.closest('table');
    const col = columnOf(cell) + (right ? (cell.colSpan || 1) - 1 : 0);
    for (const row of ownRows(table)) {
      const c = cellAtColumn(row, col);
      const fresh = newCell(1);
      if (!c) row.appendChild(fresh);
      else row.insertBefore(fresh, right ? c.nextSibling : c);
    }
    dropWidths(table);
  }

  function tableCommand(name) {
    C.focusEd();
    const cell = cellOf();
    closeTableMenu();
    if (!cell) { globalThis.alert(NO_CELL); return; }
    C.record();
    TABLE_COMMANDS[name](cell);
    C.markChanged();
  }

  // Tab (+1) / Shift+Tab (-1) in a cell: the next or previous cell of this
  // table, a new row past the last one.
  function tabCell(cell, direction) {
    const table = cell.closest('table');
    const cells = [...table.querySelectorAll('td,th')].filter((c) => c.closest('table') === table);
    const at = cells.indexOf(cell);
    let target = cells[at + direction];
    if (!target && direction > 0) {
      C.record();
      const rows = ownRows(table);
      target = addRow(rows[rows.length - 1], true).cells[0];
      C.markChanged();
      C.caretInto(firstCellHome(target));
      return;
    }
    if (!target) target = cells[0];
    const r = doc().createRange();
    r.selectNodeContents(target);
    C.setRange(r);
    S.savedRange = r.cloneRange();
  }

  let tableMenu = null;
  let tableButton = null;

  function closeTableMenu() {
    if (tableMenu) tableMenu.hidden = true;
  }

  function wireTableMenu(button, menu) {
    tableButton = button;
    tableMenu = menu;
    const grid = menu.querySelector('.grid');
    const label = menu.querySelector('.gridLabel');
    const squares = [];
    for (let r = 1; r <= 8; r++) {
      for (let c = 1; c <= 8; c++) {
        const sq = el('span', { class: 'sq', 'data-r': String(r), 'data-c': String(c) });
        squares.push(sq);
        grid.appendChild(sq);
      }
    }
    grid.addEventListener('mouseover', (e) => {
      const sq = e.target.closest('.sq');
      if (!sq) return;
      const r = +sq.dataset.r;
      const c = +sq.dataset.c;
      for (const q of squares) q.classList.toggle('on', +q.dataset.r <= r && +q.dataset.c <= c);
      label.textContent = 'Insert table: ' + r + ' × ' + c;
    });
    grid.addEventListener('click', (e) => {
      const sq = e.target.closest('.sq');
      if (!sq) return;
      closeTableMenu();
      insertTable(+sq.dataset.r, +sq.dataset.c);
    });
    menu.addEventListener('mousedown', (e) => e.preventDefault());
    for (const b of menu.querySelectorAll('[data-tcmd]')) b.addEventListener('click', () => tableCommand(b.dataset.tcmd));
    button.addEventListener('click', () => { menu.hidden = !menu.hidden; });
    doc().addEventListener('click', (e) => {
      if (!menu.hidden && !menu.contains(e.target) && !button.contains(e.target)) closeTableMenu();
    });
  }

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

  // Copies the source's content into `into`, keeping only the mapped
  // elements and their few kept properties.
  function filterPasted(source, into) {
    for (const node of source.childNodes) {
      if (node.nodeType === 3) { into.appendChild(doc().createTextNode(node.data.replace(/[\r\n]+/g, ' '))); continue; }
      if (node.nodeType !== 1) continue;
      const tag = node.tagName.toUpperCase();
      if (PASTE_DROPPED.has(tag)) continue;
      const mapped = PASTE_MAP[tag];
      if (!mapped) { filterPasted(node, into); continue; }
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
      filterPasted(node, out);
      if (mapped === 'span' && !out.getAttribute('style')) {
        while (out.firstChild) into.appendChild(out.firstChild);
        continue;
      }
      into.appendChild(out);
    }
    return into;
  }

  // The pasted HTML filtered and passed through the report sanitiser.
  function pastedHtml(html) {
    const parsed = new DOMParser().parseFromString(html, 'text/html');
    const box = filterPasted(parsed.body, doc().createElement('div'));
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
      insertPicture(image, null);
      return;
    }
    C.record();
    F.dropPending();
    const html = data.getData('text/html');
    if (html && !plainNext) doc().execCommand('insertHTML', false, pastedHtml(html));
    else doc().execCommand('insertText', false, text);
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
    insertPicture(image, at && C.inEditor(at.startContainer) ? at : null);
  }

  function onDragOver(e) {
    if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) e.preventDefault();
  }

  // ---- word count --------------------------------------------------------

  function words() {
    return T.wordCount(S.ed.innerText);
  }

  Orvel.editBlocks = {
    insertAfterBlock, pageBreak, insertPicture, encodePicture, makeBar, pick, onEditorClick, deletePicked,
    get picked() { return picked && picked.isConnected ? picked : null; },
    insertTable, tableCommand, tabCell, wireTableMenu, closeTableMenu, get tableButton() { return tableButton; },
    filterPasted, pastedHtml, onPaste, onDrop, onDragOver, words,
    setPlainNext() { plainNext = true; },
  };
})(globalThis.Orvel ??= {});
