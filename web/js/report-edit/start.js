// __startEditor: wires the page's controls to the editor and sets the page
// globals through which the report panel, the menu bridge and the host
// reach it (__orvelUndo, __orvelSave, __orvelInsert, ...).
(function (Orvel) {
  'use strict';

  const C = Orvel.editCore;
  const F = Orvel.editFormat;
  const B = Orvel.editBlocks;
  const Pic = Orvel.editPictures;
  const Tab = Orvel.editTables;
  const Paste = Orvel.editPaste;
  const Find = Orvel.editFind;
  const S = C.state;

  const SMALL_SCREEN = '(max-width:760px)';
  const BACK_NOT_SAVED = 'The report could not be saved, so this page stays open: ';
  const COULD_NOT = 'Could not ';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);

  function on(id, type, fn) {
    const el = $(id);
    if (el) el.addEventListener(type, fn);
    return el;
  }

  function setState(text, cls) {
    const el = $('state');
    if (!el) return;
    el.textContent = text;
    el.className = cls || '';
  }

  function isMac() {
    const nav = globalThis.navigator || {};
    return /Mac|iPhone|iPad/.test(nav.platform || nav.userAgent || '');
  }

  function silentError(e) {
    const text = String((e && (e.message || e.name)) || '');
    return /cancel|abort/i.test(text);
  }

  async function exportAs(button, kind) {
    button.disabled = true;
    try {
      if (!(await S.saver.save(true))) return;
      await S.ctx.exportAs(kind);
    } catch (e) {
      if (!silentError(e)) globalThis.alert(COULD_NOT + kind + ': ' + ((e && e.message) || e));
    } finally {
      button.disabled = false;
    }
  }

  async function goBack() {
    const saved = await S.saver.save(true);
    if (!saved) {
      const state = $('state');
      globalThis.alert(BACK_NOT_SAVED + (state ? state.textContent.replace(/^Not saved – /, '') : ''));
      return;
    }
    if (globalThis.history.length > 1) globalThis.history.back();
    else globalThis.location.href = S.ctx.home;
  }

  // The report's page margins (top, right, bottom, left).
  function pageMargins() {
    const root = globalThis.getComputedStyle(doc().documentElement);
    const m = (name) => root.getPropertyValue(name).trim() || '0pt';
    return [m('--mt'), m('--mr'), m('--mb'), m('--ml')].join(' ');
  }

  // The desktop host's print path takes the page margins from the host, not
  // from the page's print style: they are handed over just before printing,
  // and the print waits for the host's answer so it cannot overtake them.
  function print() {
    S.saver.save(true);
    const handlers = globalThis.webkit && globalThis.webkit.messageHandlers;
    let handed = null;
    if (handlers && handlers.orvelPrintMargins) {
      try { handed = handlers.orvelPrintMargins.postMessage(pageMargins()); } catch (_) { /* the dialog's own margins */ }
    }
    if (handed && typeof handed.then === 'function') {
      handed.then(() => globalThis.print(), () => globalThis.print());
    } else {
      globalThis.print();
    }
  }

  // The printed page is A4 with the report's own margins (room for a
  // letterhead). Page margins cannot read custom properties, so the values
  // are written out.
  function addPageCss() {
    const style = doc().createElement('style');
    style.id = 'orvelPageCss';
    style.textContent = '@media print{@page{size:A4;margin:' + pageMargins() + '}}';
    doc().head.appendChild(style);
  }

  function inputKind(type) {
    if (type === 'insertText' || type === 'insertCompositionText' || type === 'insertReplacementText') return 'type';
    if (/^delete(Content)?(Backward|Forward)$/.test(type)) return 'del';
    return '';
  }

  function onBeforeInput(e) {
    if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
      e.preventDefault();
      C.travel(e.inputType === 'historyUndo' ? -1 : +1);
      return;
    }
    C.record(inputKind(e.inputType));
  }

  function onSelectionChange() {
    const s = doc().getSelection();
    if (s && s.rangeCount) {
      const r = s.getRangeAt(0);
      if (C.rangeInEditor(r)) S.savedRange = r.cloneRange();
    }
    F.checkPending();
    F.refreshSoon();
  }

  function wireToolbar() {
    const c = F.controls;
    c.undo = on('bUndo', 'click', () => F.exec('undo'));
    c.redo = on('bRedo', 'click', () => F.exec('redo'));
    c.fontSel = on('fontSel', 'change', () => { if (c.fontSel.value) F.setFont(c.fontSel.value); });
    c.sizeSel = $('sizeSel');
    const applySizeBox = () => {
      const value = Orvel.editText.parseSize(c.sizeSel.value);
      if (value !== null) { F.setSize(value); return; }
      const info = F.selInfo(true);
      c.sizeSel.value = info && info.size !== '' ? String(info.size) : '';
    };
    c.sizeSel.addEventListener('change', applySizeBox);
    c.sizeSel.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); applySizeBox(); }
      if (e.key === 'Escape') { e.preventDefault(); C.focusEd(); F.refresh(); }
    });
    on('bGrow', 'click', () => F.stepSize(+1, false));
    on('bShrink', 'click', () => F.stepSize(-1, false));
    c.cmdButtons = [...doc().querySelectorAll('#tools button[data-cmd]')];
    for (const b of c.cmdButtons) b.addEventListener('click', () => F.exec(b.dataset.cmd));
    for (const [input, barId, cmd] of [['fg', 'fgBar', 'foreColor'], ['bg', 'bgBar', 'hiliteColor']]) {
      const box = $(input);
      if (!box) continue;
      box.addEventListener('input', () => { $(barId).style.background = box.value; });
      box.addEventListener('change', () => F.exec(cmd, box.value));
    }
    on('bClear', 'click', () => F.clearFormat());
    const line = on('lineSel', 'change', () => {
      const value = Number(line.value);
      line.value = '';
      if (value > 0) F.setLine(value);
    });
    on('bOut', 'click', () => F.indent(-1));
    on('bIn', 'click', () => F.indent(+1));
    on('bBreak', 'click', () => B.pageBreak());
    const picFile = $('picFile');
    on('bPic', 'click', () => { C.focusEd(); picFile.click(); });
    picFile.addEventListener('change', () => {
      const file = picFile.files && picFile.files[0];
      picFile.value = '';
      if (file) Pic.insertPicture(file, null);
    });
    Tab.wireTableMenu($('bTable'), $('tableMenu'));
    on('bFind', 'click', () => Find.open());
    // A press on a toolbar button keeps the focus and selection in the
    // report; the colour pickers' own inputs still take theirs.
    for (const b of doc().querySelectorAll('#tools button, #picBar button')) {
      b.addEventListener('mousedown', (e) => e.preventDefault());
    }
  }

  function wirePage(ctx) {
    on('bSave', 'click', () => S.saver.save(false));
    const share = on('bShare', 'click', () => exportAs(share, 'share'));
    const docx = on('bDocx', 'click', () => exportAs(docx, 'save'));
    on('bPatient', 'click', () => ctx.patient(C.markChanged));
    on('bMore', 'click', () => ctx.more((quiet) => S.saver.save(quiet), () => S.saver.dirty));
    const printButton = on('bPrint', 'click', print);
    if (ctx.native && printButton) printButton.hidden = true;
    on('bBack', 'click', goBack);
    Find.wire({ bar: 'find' });
    Orvel.editKeys.wire({
      help: $('help'), helpClose: $('helpX'), helpLink: $('bHelp'), print: printButton,
      save: () => S.saver.save(false),
    });
  }

  function wireEditor() {
    const ed = S.ed;
    ed.addEventListener('beforeinput', onBeforeInput);
    ed.addEventListener('input', () => C.markChanged());
    ed.addEventListener('click', Pic.onEditorClick);
    ed.addEventListener('paste', Paste.onPaste);
    ed.addEventListener('drop', Paste.onDrop);
    ed.addEventListener('dragover', Paste.onDragOver);
    doc().addEventListener('selectionchange', onSelectionChange);
    globalThis.addEventListener('beforeunload', () => { if (S.saver.dirty) S.saver.save(true); });
    doc().addEventListener('visibilitychange', () => {
      if (doc().hidden && S.saver.dirty) S.saver.save(true);
    });
  }

  function pictureFile(blob) {
    if (typeof File === 'function' && blob instanceof File) return blob;
    return new File([blob], 'key.png', { type: blob.type || 'image/png' });
  }

  function caretAtEnd() {
    S.ed.focus({ preventScroll: true });
    const r = doc().createRange();
    r.selectNodeContents(S.ed);
    r.collapse(false);
    C.setRange(r);
  }

  // A table or paragraphs from the viewer (PET lesions, spine levels) go in
  // as blocks of their own after the paragraph holding the caret, never
  // into the middle of its sentence; loose inline pieces among them are
  // gathered into paragraphs. The caret then waits in the paragraph after.
  const VIEWER_BLOCKS = new Set(['P', 'TABLE', 'UL', 'OL', 'DIV', 'HR', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

  function insertBlocks(nodes) {
    const blocks = [];
    let run = null;
    for (const node of nodes) {
      if (node.nodeType === 1 && VIEWER_BLOCKS.has(node.tagName)) {
        run = null;
        blocks.push(node);
      } else if (node.nodeType === 3 && !node.data.trim()) {
        continue;
      } else {
        if (!run) blocks.push(run = doc().createElement('p'));
        run.appendChild(node);
      }
    }
    let last = blocks[blocks.length - 1];
    if (last.tagName !== 'P') blocks.push(last = B.emptyParagraph());
    B.insertAfterBlock(blocks);
    const r = doc().createRange();
    r.selectNodeContents(last);
    r.collapse(false);
    C.setRange(r);
    S.savedRange = r.cloneRange();
  }

  function setGlobals() {
    Object.assign(globalThis, {
      __orvelUndo: () => C.travel(-1),
      __orvelRedo: () => C.travel(+1),
      __orvelDirty: () => S.saver.dirty,
      __orvelSave: () => S.saver.save(true),
      // The program is ending: saved, or kept as a copy when the save is refused.
      __orvelKeep: () => (S.ctx.keepOnExit ? S.ctx.keepOnExit() : S.saver.save(true)),
      // The window is closing after a refused save: resolves true when it may go.
      __orvelCloseChoice: () => (S.ctx.closeChoice ? S.ctx.closeChoice() : Promise.resolve(false)),
      __orvelHtml: () => C.cleanHtml(),
      __orvelSetHtml(html) {
        C.record();
        F.dropPending();
        S.ed.innerHTML = Orvel.sanitize(String(html === null || html === undefined ? '' : html)) || '<p><br></p>';
        C.markChanged();
      },
      __orvelInsert(html) {
        if (!C.liveRange()) caretAtEnd();
        C.record();
        F.dropPending();
        const clean = Orvel.sanitize(String(html === null || html === undefined ? '' : html));
        const nodes = [...Orvel.sanitize.nodes(clean, doc()).childNodes];
        if (nodes.some((n) => n.nodeType === 1 && VIEWER_BLOCKS.has(n.tagName))) insertBlocks(nodes);
        else doc().execCommand('insertHTML', false, clean);
        C.markChanged();
        return true;
      },
      __orvelInsertPicture(blob) {
        // As with __orvelInsert: no caret in the report puts it at the end,
        // never between the title and the patient table.
        if (!C.liveRange()) caretAtEnd();
        Pic.insertPicture(pictureFile(blob), null);
        return true;
      },
    });
  }

  function showWords() {
    const el = $('words');
    if (el) el.textContent = C.wordCount() + ' words';
  }

  // Starts the editor on #ed with the page's context (see the edit page).
  function startEditor(ctx) {
    S.ed = $('ed');
    S.ctx = ctx;
    S.baseFont = (ctx.fmt && ctx.fmt.font) || 'Times New Roman';
    const size = Number(ctx.fmt && ctx.fmt.size);
    S.baseSize = size > 0 ? size : 12;
    S.small = !!(globalThis.matchMedia && globalThis.matchMedia(SMALL_SCREEN).matches);
    S.mac = isMac();
    S.hist = Orvel.editHistory.createHistory({ take: C.takeSnapshot });
    S.saver = Orvel.editSaver.createSaver({
      store: (html) => ctx.save(html),
      html: C.cleanHtml,
      show: setState,
      alert: (text) => globalThis.alert(text),
      failed: (e, quiet) => (ctx.failed ? ctx.failed(e, quiet) : false),
    });
    S.onChange.push(showWords, F.refreshSoon);
    S.onHistory.push(F.updateHistoryButtons);
    try { doc().execCommand('defaultParagraphSeparator', false, 'p'); } catch (_) { /* older engine */ }
    try { doc().execCommand('styleWithCSS', false, true); } catch (_) { /* older engine */ }
    wireToolbar();
    wirePage(ctx);
    wireEditor();
    Pic.makeBar();
    Orvel.editDictate.wire();
    setGlobals();
    addPageCss();
    if (!S.ed.innerHTML.trim()) S.ed.innerHTML = '<p><br></p>';
    const fontBox = F.controls.fontSel;
    if (fontBox && ![...fontBox.options].some((o) => o.value === S.baseFont)) {
      const option = doc().createElement('option');
      option.value = S.baseFont;
      option.textContent = S.baseFont;
      fontBox.appendChild(option);
    }
    if (fontBox) fontBox.value = S.baseFont;
    if (F.controls.sizeSel) F.controls.sizeSel.value = String(S.baseSize);
    F.updateHistoryButtons();
    showWords();
    if (!S.small && !ctx.embed) {
      S.ed.focus({ preventScroll: true });
      C.caretInto(S.ed.querySelector('p,li,td,th') || S.ed);
    }
  }

  globalThis.__startEditor = startEditor;
  Orvel.editStart = { startEditor, inputKind, silentError };
})(globalThis.Orvel ??= {});
