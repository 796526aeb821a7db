// The keyboard map of the editor page and the shortcut help. "Ctrl" means
// Ctrl or Cmd; every key handled here cancels the web view's default unless
// noted.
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
  const TEXT_BOXES = new Set(['INPUT', 'SELECT', 'TEXTAREA']);

  const doc = () => globalThis.document;

  // Ctrl key actions without Shift and Alt, by key.
  const CTRL_PLAIN = {
    l: () => F.exec('justifyLeft'), e: () => F.exec('justifyCenter'), r: () => F.exec('justifyRight'),
    j: () => F.exec('justifyFull'), ']': () => F.stepSize(+1, true), '[': () => F.stepSize(-1, true),
    ' ': () => F.clearFormat(), '=': () => F.exec('subscript'), m: () => F.indent(+1),
    1: () => F.setLine(1), 5: () => F.setLine(1.5), 2: () => F.setLine(2), Enter: () => B.pageBreak(),
  };

  // Ctrl+Shift key actions (without Alt), by key or by physical key.
  function ctrlShift(e) {
    const k = e.key;
    if (k === '=' || k === '+' || e.code === 'Equal') return () => F.exec('superscript');
    if (k === '>' || k === '.' || e.code === 'Period') return () => F.stepSize(+1, false);
    if (k === '<' || k === ',' || e.code === 'Comma') return () => F.stepSize(-1, false);
    if (k === 'L' || k === 'l' || k === '8' || k === '*') return () => F.exec('insertUnorderedList');
    if (k === '7' || k === '&') return () => F.exec('insertOrderedList');
    if (k === 'M' || k === 'm') return () => F.indent(-1);
    return null;
  }

  const ui = { help: null, print: null, save: null };

  function helpOpen() { return !!ui.help && !ui.help.hidden; }

  function toggleHelp(show) {
    if (!ui.help) return;
    ui.help.hidden = !(show === undefined ? ui.help.hidden : show);
    if (ui.help.hidden) C.focusEd();
  }

  function typeTab() {
    C.record();
    F.dropPending();
    doc().execCommand('insertText', false, '\t');
    C.markChanged();
  }

  function onKey(e) {
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key;
    const stop = (fn) => { e.preventDefault(); fn(); };
    if (key === 'F1') return stop(() => toggleHelp());
    if (key === 'Escape') {
      if (helpOpen()) toggleHelp(false);
      else if (Find.isOpen) Find.close();
      else { Tab.closeTableMenu(); Pic.pick(null); }
      return undefined;
    }
    const lower = key.length === 1 ? key.toLowerCase() : key;
    if (ctrl && !e.altKey && !e.shiftKey && lower === 's') return stop(() => ui.save && ui.save());
    if (ctrl && !e.altKey && (lower === 'h' || lower === 'f') && !e.shiftKey) return stop(() => Find.open());
    if (ctrl && !e.altKey && !e.shiftKey && lower === 'p') return stop(() => ui.print && ui.print.click());
    const active = doc().activeElement;
    if (ctrl && !e.altKey && (lower === 'z' || lower === 'y') && !(active && TEXT_BOXES.has(active.tagName))) {
      const redo = lower === 'y' || (lower === 'z' && e.shiftKey);
      return stop(() => C.travel(redo ? +1 : -1));
    }
    if (!C.inEditor(active)) return undefined;
    if ((key === 'Delete' || key === 'Backspace') && Pic.picked) return stop(() => Pic.deletePicked());
    if (ctrl && e.shiftKey && !e.altKey && lower === 'v') { Paste.setPlainNext(); return undefined; }
    if (ctrl && !e.shiftKey && !e.altKey && CTRL_PLAIN[lower]) return stop(CTRL_PLAIN[lower]);
    if (ctrl && e.shiftKey && !e.altKey && lower === 'd') {
      const dictate = doc().getElementById('bDictate');
      if (dictate && !dictate.hidden) stop(() => dictate.click());
      return undefined;
    }
    if (ctrl && e.shiftKey && !e.altKey) {
      const fn = ctrlShift(e);
      if (fn) return stop(fn);
      return undefined;
    }
    if (e.altKey && e.shiftKey && !ctrl && (key === '5' || key === '%' || e.code === 'Digit5')) {
      return stop(() => F.exec('strikeThrough'));
    }
    if (key === 'Tab' && !ctrl && !e.altKey) {
      const cell = C.closest('td,th');
      const item = C.closest('li');
      if (cell && !item) return stop(() => Tab.tabCell(cell, e.shiftKey ? -1 : +1));
      if (item) return stop(() => F.exec(e.shiftKey ? 'outdent' : 'indent'));
      return stop(() => (e.shiftKey ? F.indent(-1) : typeTab()));
    }
    return undefined;
  }

  // Key names as a Mac shows them.
  function macKeys(text) {
    return text.replace('Ctrl+M · Ctrl+Shift+M', '⌃M · ⌃⇧M').replace(/Ctrl\+/g, '⌘').replace(/Ctrl/g, '⌘')
      .replace(/Alt\+/g, '⌥');
  }

  // help: the dialog; helpClose, helpLink: its buttons; print: the print
  // button; save: the explicit save.
  function wire({ help, helpClose, helpLink, print, save }) {
    ui.help = help;
    ui.print = print;
    ui.save = save;
    helpClose.addEventListener('click', () => toggleHelp(false));
    help.addEventListener('click', (e) => { if (e.target === help) toggleHelp(false); });
    helpLink.addEventListener('click', (e) => { e.preventDefault(); toggleHelp(true); });
    if (S.mac) {
      for (const cell of help.querySelectorAll('td.k')) cell.textContent = macKeys(cell.textContent);
      for (const el of doc().querySelectorAll('[title]')) {
        el.title = el.title.replace(/Ctrl\+/g, '⌘').replace(/Alt\+/g, '⌥');
      }
    }
    doc().addEventListener('keydown', onKey);
  }

  Orvel.editKeys = { wire, onKey, macKeys, toggleHelp };
})(globalThis.Orvel ??= {});
