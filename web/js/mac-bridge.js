// The page side of the desktop bridge: OrvelMac (files, links, dictation),
// OrvelMacCmd (menu commands), OrvelMacOpen (files the host hands over) and
// OrvelMacReady. In a frame or an ordinary browser there is no host channel:
// OrvelMac.available is false and callers take their browser path.
(function (global) {
  'use strict';

  const NOT_IN_APP = 'not in the app';
  // Files handed over are fetched this many at a time: a patient CD can hold
  // tens of thousands, and each request costs the host a thread.
  const OPEN_CONCURRENCY = 6;
  const TEXT_INPUTS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

  function channelOf(win) {
    try {
      const desktop = win && win.OrvelDesktop;
      return desktop && desktop.native ? { native: desktop.native, dictation: desktop.dictation !== false } : null;
    } catch (e) {
      return null; // a parent of another origin
    }
  }

  const own = channelOf(global);
  const host = own ? own.native : null;
  const fromParent = !own && global.parent && global.parent !== global ? channelOf(global.parent) : null;
  const dictationSource = own || fromParent;
  const dictation = dictationSource && dictationSource.dictation ? dictationSource.native : null;

  function send(channel, message) {
    return channel ? channel.postMessage(message) : Promise.reject(new Error(NOT_IN_APP));
  }

  // Base64 of a blob's bytes: the text after the first comma of its data URL.
  function blobBase64(blob) {
    return new Promise((resolve, reject) => {
      const reader = new global.FileReader();
      reader.onload = () => {
        const url = String(reader.result);
        const comma = url.indexOf(',');
        resolve(comma < 0 ? '' : url.slice(comma + 1));
      };
      reader.onerror = () => reject(reader.error || new Error('The file could not be read.'));
      reader.readAsDataURL(blob);
    });
  }

  function sendFile(cmd, blob, name, withMime) {
    if (!host) return Promise.reject(new Error(NOT_IN_APP));
    return blobBase64(blob).then((data) => {
      const message = { cmd, name: String(name ?? '') };
      if (withMime) message.mime = blob.type || 'application/octet-stream';
      message.data = data;
      return host.postMessage(message);
    });
  }

  // Each page load is a dictation session of its own: the host queues
  // recognised text only for the session that started the dictation, so it
  // never lands in another window's report or in a page loaded since.
  function newSessionId() {
    const c = global.crypto;
    if (c && typeof c.randomUUID === 'function') return c.randomUUID();
    return Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
  }

  function dictateApi() {
    const session = newSessionId();
    const ask = (message) => send(dictation, Object.assign({ cmd: 'dictate', session }, message));
    return {
      status: () => ask({ act: 'status' }),
      download: () => ask({ act: 'download' }),
      start: () => ask({ act: 'start' }),
      stop: () => ask({ act: 'stop' }),
      poll: () => ask({ act: 'poll' }),
      openUrl: (url) => ask({ cmd: 'open', url: String(url) }),
    };
  }

  global.OrvelMac = {
    available: !!host,
    save: (blob, name) => sendFile('save', blob, name, false),
    share: (blob, name) => sendFile('share', blob, name, true),
    openUrl: (url) => send(host, { cmd: 'open', url: String(url) }),
    // The paper (inches, after orientation) the next print dialog starts with.
    printPaper: (width, height) => send(host, { cmd: 'print', act: 'paper', name: width + 'x' + height }),
    dictate: dictation ? dictateApi() : null,
  };
  if (!host) return;

  // The window a menu command acts on: a reachable frame that has the focus
  // (the viewer's report panel), else this one.
  function commandTarget() {
    const focused = global.document && global.document.activeElement;
    if (focused && focused.tagName === 'IFRAME') {
      try {
        const win = focused.contentWindow;
        if (win && win.document) return win;
      } catch (e) {
        // another origin: this window
      }
    }
    return global;
  }

  function OrvelMacCmd(cmd) {
    const target = commandTarget();
    const doc = target.document;
    if (cmd === 'print') {
      const button = doc && doc.getElementById('bPrint');
      if (button) button.click();
      else target.print();
      return true;
    }
    if (cmd === 'undo' || cmd === 'redo') {
      const own = cmd === 'undo' ? target.__orvelUndo : target.__orvelRedo;
      const focused = doc && doc.activeElement;
      if (typeof own === 'function' && !(focused && TEXT_INPUTS.has(focused.tagName))) {
        own.call(target);
        return true;
      }
      try {
        doc.execCommand(cmd);
      } catch (e) {
        // nothing to undo here
      }
    }
    return true;
  }

  async function fetchOpenedFile(record) {
    let response;
    try {
      response = await global.fetch(new URL(String(record.url), global.location.href).href);
    } catch (e) {
      response = null;
    }
    if (!response || !response.ok) throw new Error('Could not read ' + record.name);
    const body = await response.blob();
    return new global.File([body], String(record.name), { type: body.type || 'application/octet-stream' });
  }

  // Every record's file, in list order, at most OPEN_CONCURRENCY in flight;
  // the first failure stops the rest.
  async function fetchOpenedFiles(records) {
    const files = new Array(records.length);
    let next = 0;
    let failed = false;
    async function worker() {
      while (!failed && next < records.length) {
        const at = next++;
        try {
          files[at] = await fetchOpenedFile(records[at]);
        } catch (e) {
          failed = true;
          throw e;
        }
      }
    }
    const workers = [];
    for (let i = 0; i < Math.min(OPEN_CONCURRENCY, records.length); i++) workers.push(worker());
    await Promise.all(workers);
    return files;
  }

  async function OrvelMacOpen(list) {
    const viewer = global.Pexa_host;
    if (!viewer) return;
    const records = Array.isArray(list) ? list : [];
    const n = records.length;
    viewer.say('Reading case…', 'Opening ' + n + ' file' + (n === 1 ? '' : 's'));
    try {
      const files = await fetchOpenedFiles(records);
      await viewer.open(files);
    } catch (err) {
      viewer.say('Could not open the file', err && err.message ? err.message : String(err),
        { text: 'OK', onclick: () => viewer.say('') });
    }
  }

  global.OrvelMacCmd = OrvelMacCmd;
  global.OrvelMacOpen = OrvelMacOpen;
  global.OrvelMacReady = true;
})(globalThis);
