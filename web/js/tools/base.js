// The reading aids' shared pieces: HTML escaping, the add-on look, floating side panels,
// toasts, and the hand-off of tables, texts and pictures to the open report or, when no
// report takes them, to the clipboard. Every later add-on (priors, PET, calcium, spine,
// films) builds on these members of `Pexa_x`.
//
// Loading this file only defines `PexaTools`; tools/attach.js attaches it to the page.
(function (tools) {
  'use strict';

  const TOAST_MS = 2800;
  const NARROW_STAGE = 820;
  const PANEL_ROOM = 300;

  const ADDED = 'Added to the report';
  const COPIED = 'Copied — paste it into your report (Ctrl+V / ⌘V)';
  const NOT_COPIED = 'Could not copy';
  const PICTURE_COPIED = 'Picture copied — paste it into your report';
  const OPEN_REPORT_FIRST = 'Open a report first (Report button), then try again';

  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  /** The value as HTML text: null and undefined give empty text. */
  function esc(v) {
    return v == null ? '' : String(v).replace(/[&<>"']/g, (c) => ESCAPES[c]);
  }

  /**
   * The stored JSON object under key, or null when storage cannot be read or holds no plain
   * object (a stored null, array, number or text is as good as nothing).
   */
  function storedObject(storage, key) {
    try {
      const text = storage && storage.getItem(key);
      if (!text) return null;
      const v = JSON.parse(text);
      return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
    } catch (err) {
      return null;
    }
  }

  /** Writes the value as JSON under key; false when storage refuses (a private window, say). */
  function storeObject(storage, key, value) {
    try {
      storage.setItem(key, JSON.stringify(value));
      return true;
    } catch (err) {
      return false;
    }
  }

  function storageOf(win) {
    try {
      return win.localStorage || null;
    } catch (err) {
      return null;
    }
  }

  const STYLE = `
#zxDock{position:absolute;top:8px;right:8px;display:flex;flex-direction:column;gap:8px;max-height:calc(100% - 16px);pointer-events:none;z-index:20}
.zxp{pointer-events:auto;width:286px;display:flex;flex-direction:column;min-height:0;background:rgba(18,22,27,.94);border:1px solid var(--line);border-radius:12px;font-size:12.5px;color:var(--text);box-shadow:0 6px 24px rgba(0,0,0,.45);overflow:hidden}
.zxp>header{display:flex;align-items:center;gap:6px;padding:7px 8px 7px 12px;border-bottom:1px solid var(--line)}
.zxp>header b{flex:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.zxp>header button{background:none;border:0;color:var(--dim);cursor:pointer;font:inherit;padding:2px 6px;border-radius:4px}
.zxp>header button:hover{color:var(--text);background:var(--panel2)}
.zxp.min .zxb{display:none}
.zxp.min>header{border-bottom:0}
.zxb{padding:10px 12px;overflow:auto;display:flex;flex-direction:column;gap:7px;min-height:0}
.zxrow{display:flex;flex-wrap:wrap;gap:6px;align-items:center}
.zxck{display:inline-flex;align-items:center;gap:5px;cursor:pointer}
.zxbtn{background:var(--panel2);color:var(--text);border:1px solid var(--line);border-radius:6px;padding:4px 9px;font:inherit;cursor:pointer}
.zxbtn:hover{border-color:var(--dim)}
.zxbtn.on{color:var(--accent);border-color:var(--accent);background:#0f1c2c}
.zxbtn.pri{background:var(--accent);color:var(--accent-ink);border-color:var(--accent)}
.zxbtn:disabled{opacity:.4;cursor:default}
.zxseg{display:inline-flex;border:1px solid var(--line);border-radius:6px;overflow:hidden}
.zxseg button{background:none;border:0;border-right:1px solid var(--line);color:var(--dim);padding:4px 9px;font:inherit;cursor:pointer}
.zxseg button:last-child{border-right:0}
.zxseg button.on{background:#0f1c2c;color:var(--accent)}
.zxhint{color:var(--dim);line-height:1.4}
.zxhint b{color:var(--text)}
.zxwarn{color:#f2b544}
.zxt{border-collapse:collapse;font-family:var(--mono);font-size:11.5px;width:100%}
.zxt th,.zxt td{padding:3px 5px;border-bottom:1px solid var(--line);text-align:left}
.zxt tr[data-i]{cursor:pointer}
.zxt tr[data-i]:hover{background:var(--panel2)}
.zxt tr.sel{background:#0f1c2c;color:var(--accent)}
.zxt .x{background:none;border:0;color:var(--dim);cursor:pointer;padding:0 4px}
.zxchips{display:flex;flex-wrap:wrap;gap:4px}
.zxchips button{background:var(--panel2);color:var(--text);border:1px solid var(--line);border-radius:10px;padding:2px 8px;font:inherit;font-size:11.5px;cursor:pointer}
.zxchips button.on{background:#ffd54a;color:#1a1400;border-color:#ffd54a}
#zxToast{position:fixed;left:50%;bottom:22px;transform:translateX(-50%);max-width:min(92vw,620px);z-index:60;background:rgba(18,22,27,.96);color:var(--text);border:1px solid var(--line);border-radius:8px;padding:8px 14px;font-size:13px;box-shadow:0 6px 24px rgba(0,0,0,.5);opacity:0;transition:opacity .18s;pointer-events:none}
#zxToast.show{opacity:1}
#zxCine{position:absolute;left:50%;bottom:14px;transform:translateX(-50%);z-index:15;display:flex;align-items:center;gap:6px;padding:5px 10px;background:rgba(18,22,27,.92);border:1px solid var(--line);border-radius:10px;color:var(--text);font-size:12px}
#zxCine button{background:var(--panel2);color:var(--text);border:1px solid var(--line);border-radius:6px;min-width:28px;padding:3px 6px;font:inherit;cursor:pointer}
#zxCine input{width:120px}
#zxCine span{min-width:42px;text-align:center;font-family:var(--mono)}
#zxFilm input,#zxFilm select{background:var(--bg);color:var(--text);border:1px solid var(--line);border-radius:4px;font:inherit;padding:2px 4px}
#morePanel{position:fixed;z-index:55;max-width:min(96vw,620px);max-height:calc(100vh - 120px);overflow:auto;background:var(--panel);border:1px solid var(--line);border-radius:10px;padding:8px 10px;box-shadow:0 8px 28px rgba(0,0,0,.55);color:var(--text);font-size:12px}
#morePanel h4{margin:6px 2px 4px;font-size:11px;font-weight:600;color:var(--dim);text-transform:uppercase;letter-spacing:.04em}
#morePanel .zxmrow{display:flex;flex-wrap:wrap;align-items:stretch;gap:2px;min-height:44px}
#morePanel .zxmrow select,#morePanel .zxmrow input{height:26px;background:var(--bg);color:var(--text);border:1px solid var(--line);border-radius:4px;font-size:12px;padding:0 4px}
#morePanel .zxmrow input{width:54px;font-family:var(--mono)}
#morePanel .zxpins input{margin:0;accent-color:var(--accent)}
#morePanel .zxpins{display:flex;flex-wrap:wrap;gap:10px;align-items:center;margin-top:8px;padding-top:8px;border-top:1px solid var(--line);color:var(--dim)}
#bMore{position:relative}
#bMore .zxbadge{position:absolute;top:2px;right:2px;min-width:14px;height:14px;border-radius:7px;background:var(--accent);color:var(--accent-ink);font-size:9.5px;line-height:14px;text-align:center;padding:0 3px}
#tools.zxcompact .tb>span:not(.zxbadge){display:none}
#tools.zxcompact .tb{min-width:34px}
#tools.zxcompact #ww,#tools.zxcompact #wc{width:52px}
#tools.zxcompact .wlbox select,#tools.zxcompact .slabbox select{max-width:96px}
#tools.zxcompact .tb .ic{width:21px;height:21px}
#layMenu{z-index:57}
#layMenu .zxhang{display:flex;flex-direction:column;gap:1px;margin-top:6px;padding-top:6px;border-top:1px solid var(--line)}
#layMenu .zxhang button{background:none;border:0;color:var(--text);text-align:left;font:inherit;font-size:12px;padding:5px 8px;border-radius:4px;cursor:pointer}
#layMenu .zxhang button:hover{background:var(--panel2)}
@media (max-width:820px){.zxp{width:min(86vw,300px)}}
`;

  function addStyle(doc) {
    if (doc.getElementById('zxStyle')) return;
    const style = doc.createElement('style');
    style.id = 'zxStyle';
    style.textContent = STYLE;
    doc.head.appendChild(style);
  }

  // ---- Panels ----

  /**
   * The right padding the stage needs while a panel shows: room for the panels where the
   * stage itself (not the window: the side list and the report panel take their share) is
   * wide enough to spare it; elsewhere the panels float over the images, which keep their size.
   */
  function stageRoom(anyPanelShown, stageWidth) {
    return anyPanelShown && stageWidth > NARROW_STAGE ? PANEL_ROOM : 0;
  }

  function dockOf(x, doc) {
    let dock = doc.getElementById('zxDock');
    if (!dock) {
      dock = x.el('div');
      dock.id = 'zxDock';
      doc.getElementById('stage').appendChild(dock);
    }
    return dock;
  }

  function updateRoom(doc) {
    const dock = doc.getElementById('zxDock');
    const shown = !!dock && [...dock.children].some((p) => !p.hidden);
    const stage = doc.getElementById('stage');
    if (!stage) return;
    // The stage's outer width, padding included, is its grid cell's: the room never feeds back.
    const room = stageRoom(shown, stage.getBoundingClientRect().width);
    const padding = room ? room + 'px' : '';
    if (stage.style.paddingRight !== padding) stage.style.paddingRight = padding;
  }

  class Panel {
    constructor(x, doc, win, id, title) {
      this.onshow = null;
      const el = x.el('section', 'zxp');
      el.id = id;
      el.hidden = true;
      const head = x.el('header');
      const name = x.el('b');
      name.innerHTML = esc(title);
      const fold = x.el('button', '', '–');
      fold.type = 'button';
      fold.title = 'Fold / unfold';
      const close = x.el('button', '', '✕');
      close.type = 'button';
      close.title = 'Close';
      head.append(name, fold, close);
      this.body = x.el('div', 'zxb');
      el.append(head, this.body);
      fold.addEventListener('click', () => el.classList.toggle('min'));
      close.addEventListener('click', () => this.show(false));
      // Typing in a panel's field must not reach the viewer's keys.
      el.addEventListener('keydown', (ev) => {
        const t = ev.target;
        if (t && (t.tagName === 'INPUT' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA')) ev.stopPropagation();
      });
      el.zxPanel = this;
      this.el = el;
      this._x = x;
      this._doc = doc;
      this._win = win;
      dockOf(x, doc).appendChild(el);
    }

    get open() { return !this.el.hidden; }

    show(on) {
      const next = on === undefined ? !this.open : !!on;
      this.el.hidden = !next;
      if (next) {
        this.el.classList.remove('min');
        this.el.parentNode.appendChild(this.el);
      }
      updateRoom(this._doc);
      if (typeof this.onshow === 'function') {
        try { this.onshow(next); } catch (err) { console.warn('[viewer] extension', err); }
      }
      this._x.toolbar();
    }
  }

  // ---- Toasts ----

  function toaster(x, doc, win) {
    let timer = 0;
    return function toast(text, ms) {
      let el = doc.getElementById('zxToast');
      if (!el) {
        el = x.el('div');
        el.id = 'zxToast';
        el.setAttribute('role', 'status');
        doc.body.appendChild(el);
      }
      el.textContent = text == null ? '' : String(text);
      el.classList.add('show');
      win.clearTimeout(timer);
      timer = win.setTimeout(() => el.classList.remove('show'), ms > 0 ? ms : TOAST_MS);
    };
  }

  // ---- Clipboard and the report ----

  // The page's copy command on a hidden text area: the fallback where the clipboard API refuses.
  function execCopy(doc, text) {
    const area = doc.createElement('textarea');
    area.value = text == null ? '' : String(text);
    area.setAttribute('readonly', '');
    Object.assign(area.style, { position: 'fixed', left: '-9999px', top: '0', opacity: '0' });
    doc.body.appendChild(area);
    try {
      area.select();
      return !!doc.execCommand('copy');
    } catch (err) {
      return false;
    } finally {
      area.remove();
    }
  }

  /** Puts text, and HTML when given, on the clipboard; resolves to true on success. */
  async function copy(win, text, html) {
    const clip = win.navigator && win.navigator.clipboard;
    try {
      if (html && clip && typeof clip.write === 'function' && typeof win.ClipboardItem === 'function') {
        await clip.write([new win.ClipboardItem({
          'text/html': new win.Blob([html], { type: 'text/html' }),
          'text/plain': new win.Blob([text == null ? '' : String(text)], { type: 'text/plain' }),
        })]);
        return true;
      }
      if (clip && typeof clip.writeText === 'function') {
        await clip.writeText(text == null ? '' : String(text));
        return true;
      }
    } catch (err) {
      // refused (no user gesture, no permission): the copy command may still work
    }
    return execCopy(win.document, text);
  }

  function reportPanel(win) {
    const r = win.Pexa_report;
    return r && typeof r.insert === 'function' && win.document.getElementById('rpFrame') ? r : null;
  }

  async function askReport(report, html, picture) {
    try {
      return (await report.insert(html, picture)) === true;
    } catch (err) {
      return false;
    }
  }

  /** Sends an HTML fragment to the open report, else it and its text to the clipboard. */
  async function toReport(x, win, html, text) {
    const report = reportPanel(win);
    if (report && await askReport(report, html)) {
      x.toast(ADDED);
      return true;
    }
    const ok = await copy(win, text, html);
    x.toast(ok ? COPIED : NOT_COPIED);
    return ok;
  }

  async function pictureToClipboard(win, picture) {
    const clip = win.navigator && win.navigator.clipboard;
    if (!clip || typeof clip.write !== 'function' || typeof win.ClipboardItem !== 'function') return false;
    try {
      await clip.write([new win.ClipboardItem({ [picture.type || 'image/png']: picture })]);
      return true;
    } catch (err) {
      return false;
    }
  }

  /**
   * Where a picture went: "report" (the report panel took it), "clipboard", or "" when
   * neither took it. The report panel is asked only when `tryReport` is not false.
   */
  async function deliverPicture(win, picture, tryReport) {
    const report = tryReport === false ? null : reportPanel(win);
    if (report && await askReport(report, null, picture)) return 'report';
    return (await pictureToClipboard(win, picture)) ? 'clipboard' : '';
  }

  /** Sends a picture to the open report, else to the clipboard; resolves to whether it arrived. */
  async function pictureToReport(x, win, picture) {
    const where = await deliverPicture(win, picture);
    if (where === 'clipboard') x.toast(PICTURE_COPIED);
    else if (!where) x.toast(OPEN_REPORT_FIRST);
    return !!where;
  }

  // ---- Plane check ----

  /** True when an item of series si on the plane with normal N through P shows in window vp. */
  function onPlane(x, vp, si, N, P) {
    if (!vp || vp.si !== si || !vp.plane || !vp.ext) return false;
    const V = x.vec;
    const n = vp.plane.N;
    if (Math.abs(V.dot(N, n)) < 0.9999) return false;
    const d = Math.abs(V.dot(V.sub(P, x.planePoint(vp)), n));
    return d <= vp.ext.step / 2 + 1e-6;
  }

  /** Attaches the shared members to the extension interface. */
  function installBase(x, win) {
    const doc = win.document;
    addStyle(doc);
    x.esc = esc;
    x.toast = toaster(x, doc, win);
    x.panel = (id, title) => {
      const el = doc.getElementById(id);
      if (el && el.zxPanel) return el.zxPanel;
      return new Panel(x, doc, win, id, title);
    };
    x.copy = (text, html) => copy(win, text, html);
    x.toReport = (html, text) => toReport(x, win, html, text);
    x.pictureToReport = (picture) => pictureToReport(x, win, picture);
    x.onPlane = (vp, si, N, P) => onPlane(x, vp, si, N, P);
    x.button = (id) => doc.getElementById(id);
    win.addEventListener('resize', () => updateRoom(doc));
    // The stage also narrows without the window: the report panel or the side list opening.
    // The padding changes in the next frame, outside the observer's own delivery.
    const stage = doc.getElementById('stage');
    if (stage && typeof win.ResizeObserver === 'function') {
      new win.ResizeObserver(() => win.requestAnimationFrame(() => updateRoom(doc))).observe(stage, { box: 'border-box' });
    }
    // A new case starts with the panels closed: what they showed was the old case's.
    if (Array.isArray(x.closed)) {
      x.closed.push(() => {
        const dock = doc.getElementById('zxDock');
        for (const el of dock ? [...dock.children] : []) if (el.zxPanel && el.zxPanel.open) el.zxPanel.show(false);
      });
    }
  }

  Object.assign(tools, {
    esc, storedObject, storeObject, storageOf, stageRoom, copy, deliverPicture, onPlane, installBase,
    REPORT_TEXTS: { ADDED, COPIED, NOT_COPIED, PICTURE_COPIED, OPEN_REPORT_FIRST },
  });
})(globalThis.PexaTools ??= {});
