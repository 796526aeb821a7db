// The hub's templates tab: folders, search, preview, rename, delete or undo
// edits, Word uploads, new templates and bringing deleted formats back.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);
  const MY = 'My templates';
  const FIRST = 60;
  const MORE = 120;
  const ALL = 'All';

  const tab = { cat: ALL, shown: FIRST, all: [] };
  const make = (...a) => Orvel.hubLists.make(...a);

  function folders(all) {
    const out = [ALL];
    for (const own of [true, false]) {
      for (const t of all) {
        if (!!t.user !== own) continue;
        const f = t.m || (own ? MY : '');
        if (f && !out.includes(f)) out.push(f);
      }
    }
    return out;
  }

  const folderOf = (t) => t.m || (t.user ? MY : '');

  async function draw() {
    tab.all = await Orvel.templates.list();
    const hidden = await Orvel.templates.hiddenCount();
    $('tRestore').hidden = !hidden;
    $('tRestore').textContent = 'Restore deleted (' + hidden + ')';
    const cats = folders(tab.all);
    if (!cats.includes(tab.cat)) tab.cat = ALL;
    const chips = $('tchips');
    chips.textContent = '';
    for (const cat of cats) {
      const chip = make('button', 'chip' + (cat === tab.cat ? ' on' : ''), cat);
      chip.type = 'button';
      const count = cat === ALL ? tab.all.length : tab.all.filter((t) => folderOf(t) === cat).length;
      chip.appendChild(make('i', '', String(count)));
      chip.addEventListener('click', () => { tab.cat = cat; tab.shown = FIRST; draw(); });
      chips.appendChild(chip);
    }
    drawList();
  }

  function drawList() {
    const pool = tab.cat === ALL ? tab.all : tab.all.filter((t) => folderOf(t) === tab.cat);
    const found = Orvel.templates.search(pool, $('tq').value);
    const list = $('tlist');
    list.textContent = '';
    for (const t of found.slice(0, tab.shown)) {
      const row = make('button', 'row');
      row.type = 'button';
      const tx = make('span', 'tx');
      tx.append(make('span', 'tt', t.n || ''), make('span', 'nt', [t.m, t.r].filter(Boolean).join(' · ')));
      row.appendChild(tx);
      if (t.user) row.appendChild(make('span', 'tag mine', 'Mine'));
      else if (t.edited) row.appendChild(make('span', 'tag edited', 'Edited'));
      row.addEventListener('click', () => open(t));
      list.appendChild(row);
    }
    if (!found.length) list.appendChild(make('div', 'empty', 'No template matches.'));
    const left = found.length - tab.shown;
    $('tMore').hidden = left <= 0;
    $('tMore').textContent = 'Show more (' + Math.max(0, left) + ' left)';
  }

  function allFolders() {
    return folders(tab.all).filter((f) => f !== ALL);
  }

  function open(t) {
    const body = make('div');
    body.appendChild(make('p', 'note', [t.m, t.r, t.d].filter(Boolean).join(' · ')));
    const preview = make('div', 'preview');
    preview.appendChild(Orvel.sanitize.nodes(t.h || '', doc()));
    body.appendChild(preview);
    const edited = !t.user && t.edited;
    Orvel.ui.sheet({
      title: t.n || '',
      body,
      buttons: [
        { t: 'Rename', f: (s) => { s.close(); rename(t); } },
        { t: edited ? 'Undo my edits' : 'Delete', cls: 'danger', f: (s) => { s.close(); drop(t, edited); } },
        { t: 'Edit', f: () => { globalThis.location.href = Orvel.url('edit', 'tpl=' + encodeURIComponent(t.id)); } },
        { t: 'Use', cls: 'primary', f: () => { globalThis.location.href = Orvel.url('new', 'tpl=' + encodeURIComponent(t.id)); } },
      ],
    });
  }

  async function rename(t) {
    const answer = await Orvel.ui.form({
      title: 'Rename template',
      fields: [{ k: 'n', label: 'Name', value: t.n || '' }, { k: 'm', label: 'Folder', value: t.m || '', list: allFolders() }],
    });
    if (!answer || !String(answer.n || '').trim()) return;
    await Orvel.templates.rename(t.id, answer.n, String(answer.m || '').trim());
    Orvel.toast('Renamed');
    draw();
  }

  async function drop(t, edited) {
    if (edited) {
      if (!(await Orvel.ui.confirm('Undo edits?', 'This format goes back to the original version.', 'Undo edits'))) return;
      await Orvel.templates.resetOne(t.id);
    } else {
      const q = '"' + (t.n || '') + '"';
      const message = t.user ? 'Your template ' + q + ' will be deleted.'
        : q + ' will be hidden from your list. You can bring it back with “Restore deleted”.';
      if (!(await Orvel.ui.confirm('Delete template?', message, 'Delete', true))) return;
      await Orvel.templates.remove(t.id);
    }
    draw();
  }

  async function upload(files) {
    let added = 0;
    const failed = [];
    for (const file of files) {
      try {
        if (!/\.docx$/i.test(file.name)) throw new Error('not a .docx');
        const { html, fmt } = await Orvel.docxToHtml(file);
        await Orvel.templates.add({ n: file.name.replace(/\.docx$/i, '').replace(/_/g, ' '), m: MY, h: html, fmt });
        added++;
      } catch (e) {
        failed.push(file.name + ' (' + Orvel.hubLists.errText(e) + ')');
      }
    }
    tab.cat = MY;
    await draw();
    Orvel.toast(added + ' template' + (added === 1 ? '' : 's') + ' added' +
      (failed.length ? ' · could not read: ' + failed.join(', ') : ''), 5000);
  }

  function skeleton(name) {
    const title = name.split(/\s[–-]\s/)[0].toUpperCase();
    return '<p style="text-align:center"><b><u>' + Orvel.esc(title) + '</u></b></p><p><br></p>' +
      '<p><b>Procedure:</b> </p><p><br></p><p><b>Findings:</b></p><p><br></p>' +
      '<p><b><u>IMPRESSION:</u></b></p><ul><li><br></li></ul>';
  }

  async function create() {
    const answer = await Orvel.ui.form({
      title: 'New template', ok: 'Create and edit',
      fields: [
        { k: 'n', label: 'Name', placeholder: 'e.g. NCCT Head – Normal' },
        { k: 'm', label: 'Folder', value: MY, list: [MY].concat(allFolders().filter((f) => f !== MY)) },
      ],
    });
    const name = answer && String(answer.n || '').trim();
    if (!name) return;
    const record = await Orvel.templates.add({ n: name, m: String(answer.m || '').trim() || MY, h: skeleton(name) });
    globalThis.location.href = Orvel.url('edit', 'tpl=' + encodeURIComponent(record.id));
  }

  async function restoreHidden() {
    const ok = await Orvel.ui.confirm('Restore formats?',
      'All the built-in formats you deleted come back. Your own templates and edits stay as they are.', 'Restore');
    if (!ok) return;
    await Orvel.templates.restore('hidden');
    Orvel.toast('Restored');
    draw();
  }

  function wire() {
    $('tq').addEventListener('input', () => { tab.shown = FIRST; drawList(); });
    $('tMore').addEventListener('click', () => { tab.shown += MORE; drawList(); });
    $('tUpload').addEventListener('click', () => $('fTpl').click());
    $('fTpl').addEventListener('change', () => {
      const files = Array.from($('fTpl').files);
      $('fTpl').value = '';
      if (files.length) upload(files);
    });
    $('tNew').addEventListener('click', create);
    $('tRestore').addEventListener('click', restoreHidden);
  }

  Orvel.hubTemplates = { draw, wire, tab, skeleton };
})(globalThis.Orvel ??= {});
