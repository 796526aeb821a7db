// OrvelUpdate.check and the update card of the viewer page: the host fetches
// the published manifest (checked against the program's signing key), the
// page compares it with this build and its release label (/release.json) and
// offers the update with what is new, "Later" and "Update now" (or "Download
// the update" for a copy that cannot replace itself). Every text from the
// manifest or the host goes in as text, never as markup.
//
// Only a top-level window with the host channel checks; in a browser or a
// frame this script defines nothing.
(function (global) {
  'use strict';

  const R = global.Orvel.updateRules;
  const LATER_KEY = 'orvelUpdateLater';
  const AUTO_CHECK_MS = 4000;
  const UP_TO_DATE_MS = 3500;
  const TITLE = 'Update available';
  const LATEST = 'You have the latest version';
  const UP_TO_DATE = 'Orvel DICOM Viewer is up to date.';
  const CHECK = 'Check for Updates';
  const COULD_NOT_CHECK = 'Could not check for updates: ';
  const OFF = 'Updates are off in this build';
  const OFF_WHY = 'This build of Orvel DICOM Viewer was made without an update key, so it does not look for new versions.';
  const STAYS = ' of Orvel DICOM Viewer is ready. Your reports and settings stay as they are.';
  const OPENING = 'Opening the download…';
  const DOWNLOADING = 'Downloading…';
  const IN_BROWSER = 'The update is downloading in your browser. When it has finished, open it and replace Orvel DICOM Viewer with it (your reports stay).';
  const STOPPED = 'The download stopped. Check the internet connection and try again.';
  const INSTALLING = 'Downloaded. Installing; Orvel DICOM Viewer opens again by itself…';
  const CSS = '#orvelUpd{position:fixed;right:16px;bottom:16px;z-index:80;width:min(400px,calc(100vw - 32px));box-sizing:border-box;'
    + 'background:var(--panel,#1f2937);color:var(--text,#f3f4f6);border:1px solid var(--line,#374151);border-radius:14px;'
    + 'box-shadow:0 18px 50px rgba(0,0,0,.55);padding:16px 18px;font:13.5px/1.45 system-ui,sans-serif}'
    + '#orvelUpd h2{margin:0 0 6px;font-size:15px}#orvelUpd p{margin:0 0 8px}'
    + '#orvelUpd .notes{max-height:38vh;overflow:auto;margin:0 0 10px}#orvelUpd .notes h3{margin:8px 0 2px;font-size:13.5px}'
    + '#orvelUpd .notes ul{margin:0;padding-left:18px}#orvelUpd .prog{margin:0 0 10px}'
    + '#orvelUpd .bar{height:6px;border-radius:3px;background:var(--line,#374151);overflow:hidden}'
    + '#orvelUpd .bar i{display:block;height:100%;width:0;background:var(--accent,#60a5fa);transition:width .2s}'
    + '#orvelUpd .msg{margin-top:6px}#orvelUpd .btns{display:flex;justify-content:flex-end;gap:8px}'
    + '#orvelUpd button{height:34px;border-radius:8px;padding:0 14px;border:1px solid var(--line,#374151);'
    + 'background:transparent;color:inherit;font:inherit;cursor:pointer}'
    + '#orvelUpd button.primary{background:var(--accent,#60a5fa);border-color:var(--accent,#60a5fa);color:#0b1220;font-weight:700}'
    + '#orvelUpd button:disabled{cursor:progress;opacity:.6}';

  function hostChannel() {
    try {
      if (global.top !== global) return null;
    } catch (_) {
      return null;
    }
    const desktop = global.OrvelDesktop;
    return desktop && desktop.native ? desktop.native : null;
  }

  const channel = hostChannel();
  if (!channel) return;
  const doc = global.document;

  function ask(message) {
    return Promise.resolve().then(() => channel.postMessage(Object.assign({ cmd: 'update' }, message)));
  }

  async function thisRelease() {
    try {
      const answer = await global.fetch('/release.json', { cache: 'no-store' });
      if (!answer.ok) return null;
      const value = await answer.json();
      return value && typeof value.release === 'string' ? value.release : null;
    } catch (_) {
      return null;
    }
  }

  async function find() {
    const [reply, release] = await Promise.all([ask({ act: 'check' }).catch(() => null), thisRelease()]);
    return R.checkOutcome(reply, release);
  }

  function el(tag, props, ...children) {
    const node = doc.createElement(tag);
    Object.assign(node, props || {});
    node.append(...children);
    return node;
  }

  function addCss() {
    if (doc.getElementById('orvelUpdCss')) return;
    doc.head.appendChild(el('style', { id: 'orvelUpdCss', textContent: CSS }));
  }

  function removeCard() {
    const old = doc.getElementById('orvelUpd');
    if (old) old.remove();
  }

  function showCard(card) {
    addCss();
    removeCard();
    card.id = 'orvelUpd';
    doc.body.appendChild(card);
    return card;
  }

  function upToDate() {
    const card = showCard(el('div', { role: 'status' }, el('h2', { textContent: LATEST }), el('p', { textContent: UP_TO_DATE })));
    global.setTimeout(() => card.remove(), UP_TO_DATE_MS);
  }

  // A note that stays until it is closed: why no check could be made.
  function note(title, text) {
    const close = el('button', { type: 'button', className: 'primary', textContent: 'Close' });
    const card = showCard(el('div', { role: 'alert' }, el('h2', { textContent: title }), el('p', { textContent: text }),
      el('div', { className: 'btns' }, close)));
    close.addEventListener('click', () => card.remove());
  }

  function notesOf(manifest, release) {
    const box = el('div', { className: 'notes' });
    const releases = R.newReleases(manifest, release);
    for (const item of releases) {
      box.append(el('h3', { textContent: item.label }), el('ul', {}, ...item.notes.map((n) => el('li', { textContent: n }))));
    }
    if (!releases.length) box.append(el('p', { textContent: R.NO_NOTES }));
    return box;
  }

  function offerCard(offer) {
    const { reply, manifest } = offer;
    const open = reply.mode === 'open';
    const fill = el('i');
    const msg = el('div', { className: 'msg' });
    const progress = el('div', { className: 'prog', hidden: true }, el('div', { className: 'bar' }, fill), msg);
    const later = el('button', { type: 'button', textContent: 'Later' });
    const primary = el('button', { type: 'button', className: 'primary', textContent: open ? 'Download the update' : 'Update now' });
    const card = el('div', { role: 'dialog' },
      el('h2', { textContent: TITLE }),
      el('p', {}, 'Version ', el('b', { textContent: String(manifest.version ?? '') }), STAYS),
      notesOf(manifest, offer.release), progress, el('div', { className: 'btns' }, later, primary));
    card.setAttribute('aria-label', TITLE);

    const say = (text) => {
      progress.hidden = false;
      msg.textContent = String(text);
    };
    later.addEventListener('click', () => {
      try {
        global.localStorage.setItem(LATER_KEY, JSON.stringify(R.laterRecord(manifest, Date.now())));
      } catch (_) {
        // the card goes all the same
      }
      card.remove();
    });
    primary.addEventListener('click', async () => {
      primary.disabled = true;
      say(open ? OPENING : DOWNLOADING);
      try {
        const value = await ask({ act: 'install', url: String(manifest.url ?? '') });
        if (value && typeof value === 'object' && value.error) {
          say(value.error);
          primary.disabled = false;
        } else if (open) {
          say(IN_BROWSER);
        }
      } catch (e) {
        say((e && e.message) || e);
        primary.disabled = false;
      }
    });
    global.orvelUpdateProgress = (x, message) => {
      if (!card.isConnected) return;
      progress.hidden = false;
      if (x < 0) {
        msg.textContent = message ? String(message) : STOPPED;
        primary.disabled = false;
        primary.textContent = 'Try again';
        return;
      }
      const pct = Math.round(x * 100);
      fill.style.width = pct + '%';
      msg.textContent = x >= 1 ? INSTALLING : 'Downloading… ' + pct + '%';
    };
    return showCard(card);
  }

  function laterRecord() {
    try {
      return JSON.parse(global.localStorage.getItem(LATER_KEY) || 'null');
    } catch (_) {
      return null;
    }
  }

  // An automatic check that finds nothing, or cannot be made, stays silent;
  // one asked for from the menu always answers.
  async function check(manual) {
    let found;
    try {
      found = await find();
    } catch (e) {
      found = { failed: String((e && e.message) || e) };
    }
    const offer = found.offer;
    if (!offer) {
      if (!manual) return false;
      if (found.off) note(OFF, OFF_WHY);
      else if (found.failed) note(CHECK, COULD_NOT_CHECK + found.failed);
      else upToDate();
      return false;
    }
    if (!manual && R.suppressedByLater(laterRecord(), offer.manifest, Date.now())) return false;
    offerCard(offer);
    return true;
  }

  global.OrvelUpdate = { check: (manual) => check(!!manual) };
  global.setTimeout(() => global.OrvelUpdate.check(false), AUTO_CHECK_MS);
})(globalThis);
