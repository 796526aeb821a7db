// The report namespace's small plain helpers: HTML escaping, identifiers, page
// addresses and the one toast the report pages share.
(function (Orvel) {
  'use strict';

  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  // The value as text safe inside HTML text and quoted attributes; null and
  // undefined give ''.
  function esc(value) {
    if (value === null || value === undefined) return '';
    return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
  }

  const UID_RANDOM_CHARS = 5;

  function randomBase36(count) {
    const bytes = new Uint8Array(count);
    if (globalThis.crypto && globalThis.crypto.getRandomValues) globalThis.crypto.getRandomValues(bytes);
    else for (let i = 0; i < count; i++) bytes[i] = Math.floor(Math.random() * 256);
    let out = '';
    for (let i = 0; i < count; i++) out += (bytes[i] % 36).toString(36);
    return out;
  }

  // prefix + the time in ms in base 36 + five random base-36 characters.
  function uid(prefix) {
    return (prefix || '') + Date.now().toString(36) + randomBase36(UID_RANDOM_CHARS);
  }

  // The address of a report page ('viewer', 'hub', 'new', 'edit') with an
  // optional query; throws for a page the configuration does not name.
  function url(page, query) {
    const pages = (globalThis.ORVEL_CONFIG && globalThis.ORVEL_CONFIG.pages) || {};
    const base = pages[page];
    if (typeof base !== 'string') throw new Error('Unknown report page: ' + page);
    if (query === undefined || query === null || query === '') return base;
    return base + (base.includes('?') ? '&' : '?') + query;
  }

  const TOAST_ID = 'orvelToast';
  const TOAST_MS = 3200;
  const TOAST_STYLE = [
    'position:fixed', 'left:50%', 'bottom:84px', 'transform:translateX(-50%)', 'z-index:2147483647',
    'max-width:88vw', 'padding:11px 16px', 'border-radius:10px', 'background:#111827', 'color:#fff',
    'font:14px/1.35 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif', 'text-align:center',
    'box-shadow:0 8px 24px rgba(0,0,0,.35)', 'opacity:0', 'transition:opacity .2s', 'pointer-events:none',
  ].join(';');
  let toastTimer = null;

  // Shows the message in the page's one toast element for `ms` (3200 by
  // default); a newer call replaces the text and restarts the timer.
  function toast(message, ms) {
    const doc = globalThis.document;
    if (!doc || !doc.body) return;
    let el = doc.getElementById(TOAST_ID);
    if (!el) {
      el = doc.createElement('div');
      el.id = TOAST_ID;
      el.setAttribute('role', 'status');
      el.style.cssText = TOAST_STYLE;
      doc.body.appendChild(el);
    }
    el.textContent = message === null || message === undefined ? '' : String(message);
    el.style.opacity = '1';
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { el.style.opacity = '0'; }, ms > 0 ? ms : TOAST_MS);
  }

  const ZIP_LIBRARY = '/assets/jszip.min.js';
  let zipLoading = null;

  // The zip library Word files are read and written with: the page's own, or, on a page
  // that leaves it out of its start (the viewer seldom needs it), fetched the first time
  // it is asked for. Resolves with null where it cannot be had; a later call tries again.
  function zipLibrary() {
    const loaded = () => (typeof globalThis.JSZip === 'function' ? globalThis.JSZip : null);
    if (loaded()) return Promise.resolve(loaded());
    const doc = globalThis.document;
    if (!doc || typeof doc.createElement !== 'function') return Promise.resolve(null);
    zipLoading ??= new Promise((resolve) => {
      const script = doc.createElement('script');
      const done = () => {
        zipLoading = null;
        resolve(loaded());
      };
      script.onload = done;
      script.onerror = done;
      script.src = ZIP_LIBRARY;
      (doc.head || doc.documentElement).appendChild(script);
    });
    return zipLoading;
  }

  Object.assign(Orvel, { esc, uid, url, toast, zipLibrary });
})(globalThis.Orvel ??= {});
