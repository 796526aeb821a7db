// Tables: the size grid, row and column commands, and Tab between cells.
(function (Orvel) {
  'use strict';

  const T = Orvel.editText;
  const C = Orvel.editCore;
  const B = Orvel.editBlocks;
  const S = C.state;
  const { el, emptyParagraph, insertAfterBlock } = B;

  const NO_CELL = 'Put the cursor inside a table first.';

  const doc = () => globalThis.document;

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

  Orvel.editTables = { insertTable, tableCommand, tabCell, wireTableMenu, closeTableMenu };
})(globalThis.Orvel ??= {});
