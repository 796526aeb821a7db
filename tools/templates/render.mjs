// Turns one examination and one diagnosis into the report HTML of a built-in
// format. Only the elements the report editor and the Word writer both know
// are used (p, b, u, br, ul, li, table, tbody, tr, td), and no style but the
// centred title, so a format survives the round trip through a .docx file.

const EMPTY = '<p><br></p>';

export function escapeHtml(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function para(label, text) {
  return '<p><b>' + escapeHtml(label) + ':</b> ' + escapeHtml(text) + '</p>';
}

// rows[0] is the header row (bold); a row with a single cell spans the table.
function tableHtml(rows) {
  const width = Math.max(...rows.map((r) => r.length));
  const cells = rows.map((row, i) => '<tr>' + row.map((cell) => {
    const text = i === 0 ? '<b>' + escapeHtml(cell) + '</b>' : escapeHtml(cell);
    const span = row.length === 1 && width > 1 ? ' colspan="' + width + '"' : '';
    return '<td' + span + '>' + text + '</td>';
  }).join('') + '</tr>');
  return '<table><tbody>' + cells.join('') + '</tbody></table>';
}

// view: { title, clinical, technique, lines: [[label, text]], comparison, sections: [[heading, text]],
//         tableTitle, table, impression: [points], advice }
export function renderBody(view) {
  const out = ['<p style="text-align:center"><b><u>' + escapeHtml(view.title) + '</u></b></p>', EMPTY];
  if (view.compact) {
    for (const [heading, text] of view.sections) out.push(para(heading, text));
    out.push(para('Impression', view.impression.join(' ')));
    return out.join('');
  }
  out.push(para('Clinical details', view.clinical || ''));
  out.push(para('Technique', view.technique));
  for (const [label, text] of view.lines || []) out.push(para(label, text));
  out.push(para('Comparison', view.comparison));
  out.push(EMPTY, '<p><b><u>FINDINGS</u></b></p>');
  for (const [heading, text] of view.sections) out.push(para(heading, text));
  if (view.table) {
    out.push(EMPTY, '<p><b>' + escapeHtml(view.tableTitle) + ':</b></p>', tableHtml(view.table));
  }
  out.push(EMPTY, '<p><b><u>IMPRESSION</u></b></p>');
  out.push('<ul>' + view.impression.map((point) => '<li>' + escapeHtml(point) + '</li>').join('') + '</ul>');
  if (view.advice) out.push(para('Recommendation', view.advice));
  return out.join('');
}
