// The hub's home tab and report lists: opening Word files, blank documents,
// report rows with their share button and menu. Every name shown comes from
// stored records or file names and goes into the page as text.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);

  function make(tag, className, text) {
    const el = doc().createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  }

  const errText = (e) => (e && e.message ? e.message : String(e));
  const quiet = (e) => /cancel|abort/i.test(String((e && e.message) || '') + ' ' + String((e && e.name) || ''));

  const isDoc = (r) => r.kind === 'doc';
  const shortDate = (t) => new Date(t).toLocaleDateString(undefined, { day: 'numeric', month: 'short' });
  const goEdit = (id) => { globalThis.location.href = Orvel.url('edit', 'id=' + encodeURIComponent(id)); };

  async function exportAs(record, how) {
    try {
      await Orvel.ui.exportReport(record, how);
    } catch (e) {
      if (!quiet(e)) globalThis.alert(errText(e));
    }
  }

  function title(r) {
    const p = r.patient || {};
    return (isDoc(r) ? r.name : p.name || r.name) || 'Report';
  }

  function reportRow(r, redraw) {
    const row = make('div', 'row');
    row.tabIndex = 0;
    const tx = make('span', 'tx');
    const p = r.patient || {};
    const note = isDoc(r) ? 'Word document · ' + Orvel.ui.when(r.updated)
      : [p.pid ? 'ID ' + p.pid : '', r.templateName || '', Orvel.ui.when(r.updated)].filter(Boolean).join(' · ');
    tx.append(make('span', 'tt', title(r)), make('span', 'nt', note));
    row.appendChild(tx);
    if (isDoc(r)) row.appendChild(make('span', 'tag', 'DOCX'));
    const share = make('button', 'ibtn2', '⇪');
    share.type = 'button';
    share.title = 'Share';
    share.addEventListener('click', (e) => { e.stopPropagation(); exportAs(r, 'share'); });
    const more = make('button', 'ibtn2', '⋯');
    more.type = 'button';
    more.title = 'More';
    more.addEventListener('click', (e) => { e.stopPropagation(); menu(r, redraw); });
    row.append(share, more);
    row.addEventListener('click', () => goEdit(r.id));
    return row;
  }

  function menu(r, redraw) {
    const body = make('div', 'rows');
    const handle = Orvel.ui.sheet({ title: (r.patient && r.patient.name) || r.name || 'Report', body });
    const item = (label, fn, cls) => {
      const b = make('button', 'btn2 wide' + (cls ? ' ' + cls : ''), label);
      b.type = 'button';
      b.addEventListener('click', () => { handle.close(); fn(); });
      body.appendChild(b);
    };
    item('Open in editor', () => goEdit(r.id));
    item('Download as Word file', () => exportAs(r, 'save'));
    item('Share (WhatsApp, email…)', () => exportAs(r, 'share'));
    item('Rename file', async () => {
      const answer = await Orvel.ui.form({ title: 'Rename report', fields: [{ k: 'name', label: 'File name', value: r.name || '' }] });
      const name = answer && String(answer.name || '').trim();
      if (!name) return;
      try {
        // the stored record, so a newer save elsewhere is not overwritten
        const stored = await Orvel.db.get('reports', r.id);
        if (!stored) throw new Error('This report was deleted in another window.');
        stored.name = name;
        await Orvel.reports.save(stored);
      } catch (e) {
        globalThis.alert(errText(e));
      }
      redraw();
    });
    item('Delete', async () => {
      const ok = await Orvel.ui.confirm('Delete report?', (r.name || 'This report') + ' will be removed from this browser.', 'Delete', true);
      if (!ok) return;
      await Orvel.reports.remove(r.id);
      redraw();
    }, 'danger');
  }

  function fill(list, records, empty, redraw) {
    list.textContent = '';
    for (const r of records) list.appendChild(reportRow(r, redraw));
    if (!records.length) list.appendChild(empty);
  }

  async function drawHome(redraw) {
    const all = await Orvel.reports.list();
    const empty = make('div', 'empty');
    empty.append('No reports yet. Open a case in the viewer and click ', make('b', '', 'Report'), ', or start a new report above.');
    fill($('recent'), all.slice(0, 6), empty, redraw);
  }

  async function drawReports(redraw) {
    const q = $('rq').value.toLowerCase().trim();
    const all = await Orvel.reports.list();
    const found = q ? all.filter((r) => {
      const p = r.patient || {};
      return [r.name, r.templateName, p.name, p.pid, p.study].filter(Boolean).join(' ').toLowerCase().includes(q);
    }) : all;
    fill($('rlist'), found, make('div', 'empty', q ? 'No report matches.' : 'No reports yet.'), redraw);
  }

  async function openWord(file) {
    if (!/\.docx$/i.test(file.name)) {
      globalThis.alert('Only Word .docx files can be opened. Old .doc files: open them in Word and "Save as" .docx first.');
      return;
    }
    Orvel.toast('Opening ' + file.name + '…');
    try {
      const { html, fmt } = await Orvel.docxToHtml(file);
      const record = {
        id: Orvel.reports.uid(), kind: 'doc', name: file.name.replace(/\.docx$/i, ''), html, fmt, patient: {},
      };
      await Orvel.reports.save(record);
      goEdit(record.id);
    } catch (e) {
      globalThis.alert('Could not open ' + file.name + ': ' + errText(e));
    }
  }

  async function blankDocument() {
    const record = {
      id: Orvel.reports.uid(), kind: 'doc', name: 'Document ' + shortDate(Date.now()), html: '<p><br></p>', patient: {},
    };
    await Orvel.reports.save(record);
    goEdit(record.id);
  }

  function wire(redraw) {
    $('hOpen').addEventListener('click', () => { globalThis.location.href = Orvel.url('viewer'); });
    $('hNew').addEventListener('click', () => { globalThis.location.href = Orvel.url('new'); });
    $('hWord').addEventListener('click', () => $('fWord').click());
    $('fWord').addEventListener('change', () => {
      const file = $('fWord').files[0];
      $('fWord').value = '';
      if (file) openWord(file);
    });
    $('hBlank').addEventListener('click', () => blankDocument().catch((e) => globalThis.alert(errText(e))));
    $('rq').addEventListener('input', () => drawReports(redraw));
  }

  Orvel.hubLists = { drawHome, drawReports, wire, make, errText };
})(globalThis.Orvel ??= {});
