// The small dialog toolkit the report pages share ("sheets"), the short date
// text of report lists, and the Word export of a saved report. Every text
// passed in (titles, messages, labels, values) goes into the page as text;
// HTML passed in goes through the sanitiser and is built node by node.
(function (Orvel) {
  'use strict';

  const FOCUS_DELAY_MS = 60;
  const SAVE_TOAST_MS = 4500;
  const CLOSE_GLYPH = '\u2715';
  const NOT_TEXT_INPUTS = new Set(['checkbox', 'radio', 'hidden', 'button', 'submit', 'reset', 'file', 'range', 'color']);

  const openSheets = [];

  function doc() {
    return globalThis.document;
  }

  function make(tag, className, textContent) {
    const el = doc().createElement(tag);
    if (className) el.className = className;
    if (textContent !== undefined) el.textContent = textContent;
    return el;
  }

  // Report markup for labels and bodies given as HTML text.
  function markup(html) {
    return Orvel.sanitize.nodes(html === null || html === undefined ? '' : String(html), doc());
  }

  function isTextField(el) {
    if (el.tagName === 'TEXTAREA') return true;
    return el.tagName === 'INPUT' && !NOT_TEXT_INPUTS.has(String(el.type || 'text').toLowerCase());
  }

  // Opens a sheet; returns { el, body, close }.
  function sheet(options) {
    const o = options || {};
    const bg = make('div', 'sheet-bg');
    const box = make('div', 'sheet');
    box.setAttribute('role', 'dialog');
    const hd = make('div', 'hd');
    hd.appendChild(make('b', '', o.title === undefined ? '' : String(o.title)));
    const x = make('button', 'ibtn', CLOSE_GLYPH);
    x.type = 'button';
    x.title = 'Close';
    x.setAttribute('aria-label', 'Close');
    hd.appendChild(x);
    const bd = make('div', 'bd');
    if (o.body && typeof o.body === 'object') bd.appendChild(o.body);
    else bd.appendChild(markup(o.body));
    box.appendChild(hd);
    box.appendChild(bd);

    let closed = false;
    const handle = { el: bg, body: bd, close };
    function close() {
      if (closed) return;
      closed = true;
      bg.remove();
      const at = openSheets.indexOf(handle);
      if (at >= 0) openSheets.splice(at, 1);
      if (typeof o.onClose === 'function') o.onClose();
    }

    const buttons = Array.isArray(o.buttons) ? o.buttons : [];
    if (buttons.length) {
      const ft = make('div', 'ft');
      for (const spec of buttons) {
        const b = make('button', 'btn' + (spec.cls ? ' ' + spec.cls : ''));
        b.type = 'button';
        b.appendChild(markup(spec.t));
        b.addEventListener('click', () => (typeof spec.f === 'function' ? spec.f(handle, b) : close()));
        ft.appendChild(b);
      }
      box.appendChild(ft);
    }
    bg.appendChild(box);

    x.addEventListener('click', close);
    bg.addEventListener('click', (e) => { if (e.target === bg) close(); });
    bg.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && openSheets[openSheets.length - 1] === handle) { e.stopPropagation(); close(); }
    });

    doc().body.appendChild(bg);
    openSheets.push(handle);
    if (o.focus !== false) {
      setTimeout(() => {
        const field = firstTextField(bd);
        if (field && !closed) field.focus();
      }, FOCUS_DELAY_MS);
    }
    return handle;
  }

  function firstTextField(root) {
    for (const child of root.children || []) {
      if (isTextField(child)) return child;
      const inner = firstTextField(child);
      if (inner) return inner;
    }
    return null;
  }

  // true when OK is pressed, false on any other way of closing.
  function confirm(title, message, okLabel, danger) {
    return choose(title, message, [
      { t: 'Cancel', v: false },
      { t: okLabel || 'OK', v: true, cls: danger ? 'danger' : 'primary' },
    ]).then((v) => v === true);
  }

  // The value of the button pressed, null on any other way of closing.
  // `choices`: [{ t: label, v: value, cls }] in the order shown.
  function choose(title, message, choices) {
    return new Promise((resolve) => {
      let answer = null;
      const p = make('p', '', message === undefined || message === null ? '' : String(message));
      p.style.margin = '0';
      sheet({
        title,
        body: p,
        buttons: choices.map((c) => ({ t: Orvel.esc(c.t), cls: c.cls, f: (s) => { answer = c.v; s.close(); } })),
        onClose: () => resolve(answer),
      });
    });
  }

  function optionOf(o) {
    if (o && typeof o === 'object') return [String(o.value ?? o.v ?? ''), String(o.label ?? o.t ?? o.value ?? o.v ?? '')];
    const s = o === null || o === undefined ? '' : String(o);
    return [s, s];
  }

  function fieldControl(field) {
    const type = field.type || 'text';
    const value = field.value === null || field.value === undefined ? '' : field.value;
    let input;
    if (type === 'select') {
      input = make('select');
      for (const option of field.options || []) {
        const [v, label] = optionOf(option);
        const opt = make('option', '', label);
        opt.value = v;
        if (v === String(value)) opt.selected = true;
        input.appendChild(opt);
      }
    } else if (type === 'textarea') {
      input = make('textarea');
      input.value = String(value);
      if (field.placeholder) input.placeholder = String(field.placeholder);
    } else {
      input = make('input');
      input.type = type;
      if (type === 'checkbox') input.checked = value === true || value === 'true' || value === 'on';
      else input.value = String(value);
      if (field.placeholder) input.placeholder = String(field.placeholder);
      input.setAttribute('autocomplete', 'off');
    }
    input.setAttribute('data-k', String(field.k));
    return input;
  }

  // The value a form answers for one control; a checkbox answers whether ticked.
  function valueOf(input) {
    return input.tagName === 'INPUT' && String(input.type).toLowerCase() === 'checkbox' ? !!input.checked : input.value;
  }

  // An object of the fields' values by key when the OK button (or Enter in a
  // text input) is pressed; null on any other way of closing.
  function form(options) {
    const o = options || {};
    return new Promise((resolve) => {
      let answer = null;
      const body = doc().createDocumentFragment();
      if (o.intro) {
        const note = make('p', 'note', String(o.intro));
        note.style.margin = '0 0 12px';
        body.appendChild(note);
      }
      const inputs = [];
      for (const field of o.fields || []) {
        const label = make('label', 'f');
        label.appendChild(make('span', '', field.label === undefined ? '' : String(field.label)));
        const input = fieldControl(field);
        label.appendChild(input);
        if (Array.isArray(field.list) && field.list.length && input.tagName === 'INPUT') {
          const id = 'dl_' + field.k;
          const list = make('datalist');
          list.id = id;
          for (const suggestion of field.list) {
            const opt = make('option');
            opt.value = String(suggestion);
            list.appendChild(opt);
          }
          input.setAttribute('list', id);
          label.appendChild(list);
        }
        inputs.push(input);
        body.appendChild(label);
      }
      const submit = (s) => {
        answer = {};
        for (const input of inputs) answer[input.getAttribute('data-k')] = valueOf(input);
        s.close();
      };
      const handle = sheet({
        title: o.title,
        body,
        buttons: [{ t: 'Cancel' }, { t: Orvel.esc(o.ok || 'Save'), cls: 'primary', f: submit }],
        onClose: () => resolve(answer),
      });
      for (const input of inputs) {
        if (input.tagName !== 'INPUT') continue;
        input.addEventListener('keydown', (e) => {
          if (e.key !== 'Enter' || e.isComposing) return;
          e.preventDefault();
          submit(handle);
        });
      }
    });
  }

  const pad2 = (n) => (n < 10 ? '0' : '') + n;

  function sameDay(a, b) {
    return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  }

  // "Today 09:05", "Yesterday 18:40", or the local date ("3 Mar 14:02", with
  // the year when it is not this year).
  function when(ms, now) {
    const d = new Date(ms);
    const today = new Date(now === undefined ? Date.now() : now);
    const time = pad2(d.getHours()) + ':' + pad2(d.getMinutes());
    if (sameDay(d, today)) return 'Today ' + time;
    const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
    if (sameDay(d, yesterday)) return 'Yesterday ' + time;
    const dateOptions = { day: 'numeric', month: 'short' };
    if (d.getFullYear() !== today.getFullYear()) dateOptions.year = 'numeric';
    return d.toLocaleDateString(undefined, dateOptions) + ' ' + time;
  }

  const TEXT_FORMAT = ['font', 'size', 'line', 'spaceAfter'];
  const PAGE_FORMAT = TEXT_FORMAT.concat(['mTop', 'mBottom', 'mLeft', 'mRight']);

  // The Word format of a saved report: the settings, overlaid by the record's
  // own format (all of it for a Word document, the text fields for a report).
  function wordFormat(settings, record) {
    const fmt = {};
    for (const k of PAGE_FORMAT) fmt[k] = settings[k];
    const own = record.fmt;
    if (own && typeof own === 'object') {
      for (const k of record.kind === 'doc' ? PAGE_FORMAT : TEXT_FORMAT) {
        if (own[k] !== undefined && own[k] !== null) fmt[k] = own[k];
      }
    }
    return fmt;
  }

  // Shares or saves the report as a Word file; errors (a cancelled dialog
  // included, message "cancelled") go to the caller.
  async function exportReport(record, how) {
    if (how !== 'share' && how !== 'save') throw new Error('Unknown export: ' + how);
    if (typeof Orvel.htmlToDocx !== 'function') throw new Error('Word export is not available on this page.');
    const settings = await Orvel.settings.load();
    const blob = await Orvel.htmlToDocx(record.html || '', wordFormat(settings, record), { title: record.name });
    const name = (record.name || 'Report') + '.docx';
    if (how === 'share') return Orvel.native.shareFile(blob, name, record.name);
    const message = await Orvel.native.saveFile(blob, name);
    Orvel.toast(message, SAVE_TOAST_MS);
    return message;
  }

  Orvel.ui = { sheet, confirm, choose, form, when, exportReport, wordFormat };
})(globalThis.Orvel ??= {});
