// Dictation into the report with the host's offline speech engine: the
// microphone button, the offer and download of the speech model, starting
// and stopping, one poll loop for the host's events, the dictation bar, and
// the insertion of cleaned phrases at the caret.
//
// Text goes in by hand, not with the web view's editing commands: while the
// user scrolls images and talks, the keyboard focus is often in the viewer
// beside the report panel, so phrases go to the last caret in the report.
// Phrases said before any caret was placed wait for one.
//
// The channel (OrvelMac.dictate) sends this page's own session id with every
// act; the host queues events for that session only. A page whose dictation
// is taken over by another page receives its "done" and stops polling.
(function (Orvel) {
  'use strict';

  const C = Orvel.editCore;
  const F = Orvel.editFormat;
  const D = Orvel.editDictClean;
  const S = C.state;

  const POLL_PAUSE_MS = 300;
  const ERROR_SHOWN_MS = 10000;
  const STOP_WAIT_MS = 12000;
  const DEFAULT_MB = 132;
  const MODEL_TERMS_URL = 'https://developers.google.com/health-ai-developer-foundations/terms';
  const COULD_NOT_START = 'Dictation could not start.';
  const DOWNLOAD_NOT_STARTED = 'The download could not start.';
  const DOWNLOADING = 'Downloading the speech model…';
  const STARTING = 'Starting…';
  const FINISHING = 'Finishing…';
  const HEARING = 'Hearing you. The text appears when you pause.';
  const LISTENING = 'Listening. The text appears when you pause. Press the microphone to stop.';
  const WAITING_FOR_CARET = 'Click in the report where the text should go';
  // Blocks a phrase belongs to; pictures and signatures (class keep) never take text.
  const CARET_BLOCK = 'p,li,h1,h2,h3,h4,h5,h6,div,td,th';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);

  const st = {
    ch: null, button: null, on: false, stopping: false, queue: [], bar: null, timer: null, stopTimer: null,
    downloading: false, polling: false,
  };

  const failureText = (e, fallback) => String((e && e.message) || fallback);
  const sleep = (ms) => new Promise((resolve) => globalThis.setTimeout(resolve, ms));

  // ---- the bar --------------------------------------------------------

  function makeBar() {
    const bar = doc().createElement('div');
    bar.id = 'dictBar';
    bar.setAttribute('role', 'status');
    const dot = doc().createElement('span');
    dot.className = 'd';
    const text = doc().createElement('span');
    text.className = 'x';
    bar.append(dot, text);
    doc().body.appendChild(bar);
    return bar;
  }

  function bar(text, isError) {
    globalThis.clearTimeout(st.timer);
    st.timer = null;
    if (!st.bar) st.bar = makeBar();
    st.bar.classList.toggle('err', !!isError);
    for (const b of st.bar.querySelectorAll('button')) b.remove();
    st.bar.querySelector('.x').textContent = text;
    st.bar.hidden = false;
    if (isError) st.timer = globalThis.setTimeout(hideBar, ERROR_SHOWN_MS);
  }

  function hideBar() {
    globalThis.clearTimeout(st.timer);
    st.timer = null;
    if (st.bar) st.bar.hidden = true;
  }

  function listening() {
    bar(st.queue.length ? WAITING_FOR_CARET : LISTENING);
  }

  function keepFocus(el) {
    el.addEventListener('mousedown', (e) => e.preventDefault());
    return el;
  }

  function offer(mb) {
    bar('');
    const text = st.bar.querySelector('.x');
    text.textContent = 'Dictation uses Google\'s MedASR, which runs on this computer: your audio is not sent anywhere. '
      + 'It needs a one-time download of ' + mb + ' MB, under ';
    const terms = keepFocus(doc().createElement('a'));
    terms.id = 'dictTerms';
    terms.href = '#';
    terms.textContent = 'Google\'s terms';
    terms.addEventListener('click', (e) => {
      e.preventDefault();
      Promise.resolve().then(() => st.ch.openUrl(MODEL_TERMS_URL)).catch(() => {});
    });
    text.append(terms, '. Always check the text before signing a report.');
    const later = keepFocus(doc().createElement('button'));
    later.type = 'button';
    later.textContent = 'Not now';
    later.addEventListener('click', hideBar);
    const go = keepFocus(doc().createElement('button'));
    go.type = 'button';
    go.className = 'go';
    go.textContent = 'Download';
    go.addEventListener('click', download);
    st.bar.append(later, go);
  }

  // ---- starting and stopping -----------------------------------------

  function state(on, stopping) {
    st.on = on;
    st.stopping = stopping;
    if (st.button) {
      st.button.classList.toggle('rec', on);
      st.button.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
    if (!on) {
      globalThis.clearTimeout(st.stopTimer);
      st.stopTimer = null;
      if (st.bar && !st.bar.classList.contains('err')) hideBar();
    }
  }

  async function start() {
    state(true, false);
    bar(STARTING);
    poll();
    try {
      await st.ch.start();
      if (st.on && !st.stopping) listening();
    } catch (e) {
      state(false, false);
      bar(failureText(e, COULD_NOT_START), true);
    }
  }

  function stop() {
    if (!st.on || st.stopping) return;
    state(true, true);
    bar(FINISHING);
    st.stopTimer = globalThis.setTimeout(() => state(false, false), STOP_WAIT_MS);
    Promise.resolve().then(() => st.ch.stop()).catch(() => state(false, false));
  }

  async function download() {
    st.downloading = true;
    bar(DOWNLOADING);
    poll();
    try {
      await st.ch.download();
    } catch (e) {
      st.downloading = false;
      bar(failureText(e, DOWNLOAD_NOT_STARTED), true);
    }
  }

  async function press() {
    if (st.on) { stop(); return; }
    if (st.downloading) return;
    let status;
    try {
      status = await st.ch.status();
    } catch (e) {
      bar(failureText(e, COULD_NOT_START), true);
      return;
    }
    status = status || {};
    if (status.downloading) {
      st.downloading = true;
      bar(DOWNLOADING + ' ' + (status.pct || 0) + '%');
      poll();
      // Another page started the download: ask to hear its outcome too (the
      // host starts no second download).
      Promise.resolve().then(() => st.ch.download()).catch(() => {});
    } else if (status.ready) {
      start();
    } else {
      offer(status.mb || DEFAULT_MB);
    }
  }

  // ---- events ---------------------------------------------------------

  // The one reader of this page's events: runs while dictating or downloading,
  // one request at a time, pausing after each answer.
  async function poll() {
    if (st.polling) return;
    st.polling = true;
    try {
      while (st.on || st.downloading) {
        let events = [];
        try {
          events = await st.ch.poll();
        } catch (_) {
          // a failed poll is tried again after the pause
        }
        if (Array.isArray(events)) for (const event of events) onEvent(event);
        await sleep(POLL_PAUSE_MS);
      }
    } finally {
      st.polling = false;
    }
  }

  function onEvent(event) {
    if (!event || typeof event !== 'object') return;
    // Events are this page's own; one naming another session is not.
    if (event.session !== undefined && st.ch.session !== undefined && event.session !== st.ch.session) return;
    switch (event.t) {
      case 'heard':
        if (st.on && !st.stopping) bar(HEARING);
        break;
      case 'final': {
        const { stop: ask, text } = D.readFinal(event.text);
        if (text !== null) {
          st.queue.push(text);
          dictFlush();
          if (st.on && !st.stopping) listening();
        }
        if (ask) stop();
        break;
      }
      case 'progress':
        st.downloading = true;
        bar(DOWNLOADING + ' ' + event.pct + '%');
        break;
      case 'ready':
        st.downloading = false;
        start();
        break;
      case 'error':
        st.downloading = false;
        bar(String(event.message || COULD_NOT_START), true);
        break;
      case 'done':
        state(false, false);
        break;
      default:
    }
  }

  // ---- insertion at the caret ----------------------------------------

  function inKeep(node) {
    const el = node && (node.nodeType === 1 ? node : node.parentElement);
    return !!(el && el.closest('.keep'));
  }

  function dictCaret() {
    const live = C.liveRange();
    const saved = S.savedRange;
    const r = live || (saved && C.rangeInEditor(saved) && saved.startContainer.isConnected ? saved : null);
    if (!r || inKeep(r.startContainer) || inKeep(r.endContainer)) return null;
    return r.cloneRange();
  }

  function blockOf(node) {
    let n = node.nodeType === 1 ? node : node.parentElement;
    while (n && n !== S.ed) {
      if (n.matches(CARET_BLOCK) && !n.classList.contains('keep')) return n;
      n = n.parentElement;
    }
    return S.ed;
  }

  const noZwsp = (text) => text.split(Orvel.editText.ZWSP).join('');

  function hasContent(el) {
    return noZwsp(el.textContent) !== '' || !!el.querySelector('img,br,.keep');
  }

  // A new paragraph at the caret; in a table cell or directly in #ed, a line break.
  function dictParagraph(range) {
    const block = blockOf(range.startContainer);
    range.deleteContents();
    if (block === S.ed || block.tagName === 'TD' || block.tagName === 'TH') {
      const br = doc().createElement('br');
      range.insertNode(br);
      range.setStartAfter(br);
      range.collapse(true);
      return;
    }
    const tail = doc().createRange();
    tail.setStart(range.startContainer, range.startOffset);
    tail.setEnd(block, block.childNodes.length);
    const copy = block.cloneNode(false);
    copy.removeAttribute('id');
    copy.appendChild(tail.extractContents());
    block.after(copy);
    if (!noZwsp(copy.textContent)) copy.appendChild(doc().createElement('br'));
    if (!hasContent(block)) block.appendChild(doc().createElement('br'));
    range.setStart(copy, 0);
    range.collapse(true);
  }

  // The text of a range with its line breaks.
  function textOf(range) {
    const box = doc().createElement('div');
    box.appendChild(range.cloneContents());
    for (const br of box.querySelectorAll('br')) br.replaceWith('\n');
    return box.textContent;
  }

  function dictText(range, phrase) {
    const block = blockOf(range.startContainer);
    const head = doc().createRange();
    head.setStart(block, 0);
    head.setEnd(range.startContainer, range.startOffset);
    const rest = doc().createRange();
    rest.setStart(range.endContainer, range.endOffset);
    rest.setEnd(block, block.childNodes.length);
    // Text after a line break starts a line of its own.
    const before = noZwsp(textOf(head)).replace(/^[^]*\n/, '');
    const after = noZwsp(rest.toString());
    let text = phrase;
    if (!before.trim() || /[.?!:]\s*$/.test(before)) {
      text = text.charAt(0).toUpperCase() + text.slice(1);
    } else if (/^\p{Lu}\p{Ll}/u.test(text) && !/^\p{Lu}\p{Ll}+\d/u.test(text)) {
      text = text.charAt(0).toLowerCase() + text.slice(1);
    }
    if (before && !/[\s(]$/.test(before) && !/^[,.;:?!)]/.test(text)) text = ' ' + text;
    if (/^[\p{L}\p{N}(]/u.test(after)) text += ' ';
    range.deleteContents();
    const node = doc().createTextNode(text);
    range.insertNode(node);
    range.setStartAfter(node);
    range.collapse(true);
  }

  function scrollToCaret(range) {
    const node = range.startContainer;
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (el && el.scrollIntoView) el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // Inserts every waiting phrase at the caret, as one undo step; without a
  // caret they keep waiting and the bar asks for one.
  function dictFlush() {
    if (!st.queue.length || !S.ed) return;
    if (!dictCaret()) {
      bar(WAITING_FOR_CARET);
      return;
    }
    C.record();
    F.dropPending();
    const range = dictCaret() || doc().createRange();
    if (!C.rangeInEditor(range)) return;
    const phrases = st.queue.splice(0);
    for (const phrase of phrases) {
      D.splitParagraphs(phrase).forEach((part, i) => {
        if (i > 0) dictParagraph(range);
        const cleaned = D.dictClean(part);
        if (cleaned) dictText(range, cleaned);
      });
    }
    C.setRange(range);
    S.savedRange = range.cloneRange();
    scrollToCaret(range);
    C.markChanged();
  }

  // ---- wiring ---------------------------------------------------------

  function channel() {
    const mac = globalThis.OrvelMac;
    return mac && mac.dictate ? mac.dictate : null;
  }

  // Shows the microphone button when the page runs in the host.
  function wire() {
    st.ch = channel();
    globalThis.__orvelDictEvent = onEvent;
    const button = $('bDictate');
    if (!st.ch || !button) return;
    st.button = keepFocus(button);
    const key = S.mac ? '⇧⌘D' : 'Ctrl+Shift+D';
    button.title = 'Dictate (' + key + '): text goes in at the cursor. Runs on this computer. Check it before signing.';
    button.hidden = false;
    for (const row of doc().querySelectorAll('.dictHelp')) row.hidden = false;
    button.addEventListener('click', press);
    doc().addEventListener('selectionchange', () => { if (st.queue.length) dictFlush(); });
    globalThis.addEventListener('pagehide', () => {
      if (st.on) Promise.resolve().then(() => st.ch.stop()).catch(() => {});
    });
  }

  Orvel.editDictate = { wire, state: st, onEvent, dictFlush };
})(globalThis.Orvel ??= {});
