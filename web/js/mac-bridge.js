// The page side of the desktop bridge: OrvelMac (files, links, dictation),
// OrvelMacCmd (menu commands), OrvelMacOpen (files the host hands over),
// OrvelMacSock (TCP sockets lent by the host) and OrvelMacReady. In a frame or an ordinary browser there is no host channel:
// OrvelMac.available is false and callers take their browser path.
(function (global) {
  'use strict';

  const NOT_IN_APP = 'not in the app';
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

  // Files past this size are saved in parts: one Base64 message of a whole case would pass
  // the bridge's message limit (and hold the file twice more in memory as text).
  const PART_BYTES = 8 * 1024 * 1024;

  async function savePieces(blob, name) {
    const id = await host.postMessage({ cmd: 'saveParts', act: 'open', name: String(name ?? '') });
    if (!id) return '';
    try {
      for (let at = 0; at < blob.size; at += PART_BYTES) {
        const data = await blobBase64(blob.slice(at, Math.min(blob.size, at + PART_BYTES)));
        await host.postMessage({ cmd: 'saveParts', act: 'write', id, data });
      }
    } catch (err) {
      host.postMessage({ cmd: 'saveParts', act: 'abort', id }).catch(() => {});
      throw err;
    }
    return host.postMessage({ cmd: 'saveParts', act: 'close', id });
  }

  /** Shows the save dialog and writes the blob: the saved path, or "" when cancelled. */
  function saveFile(blob, name) {
    if (!host) return Promise.reject(new Error(NOT_IN_APP));
    return blob.size > PART_BYTES ? savePieces(blob, name) : sendFile('save', blob, name, false);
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
      session,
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
    save: saveFile,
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

  // The desktop program's reader of handed-over files, which its web extension
  // puts in the top frame of the program's own pages: read(token, offset,
  // length) returns exactly those bytes of a file the host handed to this
  // page, straight from disk, and throws for anything else. Reads through the
  // file route cross the engine's IPC in small pieces and are several times
  // slower. Missing (no extension, a browser): the file route.
  const fileReader = (() => {
    const reader = global.__orvelFiles;
    return reader && typeof reader.read === 'function' ? reader : null;
  })();

  // A handed-over file as the viewer reads it: a blob-like view (name, size,
  // type, slice, arrayBuffer, stream, text) whose reads take just the bytes
  // they cover, from the reader above or the file route. Nothing is read
  // before the viewer reads and nothing is kept after: the header pass reads
  // the first bytes, the volume loader the whole file once. A read that fails
  // names the file.
  class HandedOverFile {
    constructor(href, name, start, end, token) {
      this.href = href;
      this.name = name;
      this.start = start;
      this.size = Math.max(0, end - start);
      this.type = '';
      this.token = token;
    }

    // Blob.slice: positions within this view, negative ones from its end.
    slice(start = 0, end = this.size) {
      const at = (p) => Math.min(this.size, Math.max(0, p < 0 ? this.size + p : p));
      const from = at(start);
      return new HandedOverFile(this.href, this.name, this.start + from, this.start + Math.max(from, at(end)), this.token);
    }

    // The request a worker makes to read this view (the page's read worker
    // lends large reads, so that their buffers are not collected beside the
    // volume); none when the reader above reads it faster on the page.
    rangeRequest() {
      if (this.direct()) return null;
      return { url: this.href, start: this.start, end: this.start + this.size };
    }

    direct() {
      return !!(fileReader && this.token);
    }

    // Whether the reader above can write this view's bytes into a buffer the
    // page lends (`readInto`), which the page then reads into again.
    readsInto() {
      return this.direct() && typeof fileReader.readInto === 'function';
    }

    // Writes this view's bytes to the start of `buffer` (at least `size` long)
    // and answers their count; throws when the reader refuses them (a file
    // gone since), and the caller then reads as usual, which names the file.
    readInto(buffer) {
      return fileReader.readInto(this.token, this.start, this.size, buffer);
    }

    async fetchBytes() {
      let response = null;
      try {
        response = await global.fetch(this.href, {
          cache: 'no-store',
          headers: { Range: 'bytes=' + this.start + '-' + (this.start + this.size - 1) },
        });
      } catch (e) {
        response = null;
      }
      if (!response || (response.status !== 206 && response.status !== 200)) throw new Error('Could not read ' + this.name);
      return response;
    }

    async arrayBuffer() {
      if (!this.size) return new ArrayBuffer(0);
      if (this.direct()) {
        try {
          return fileReader.read(this.token, this.start, this.size);
        } catch (e) {
          // A page the files were not shared with (or a file gone since):
          // the file route answers, or reports it.
        }
      }
      const response = await this.fetchBytes();
      let data;
      try {
        data = await response.arrayBuffer();
      } catch (e) {
        throw new Error('Could not read ' + this.name);
      }
      // A server that ignores the range sends the whole file.
      return response.status === 206 ? data : data.slice(this.start, this.start + this.size);
    }

    stream() {
      let reader = null;
      return new ReadableStream({
        pull: async (controller) => {
          if (!reader) reader = new Response(await this.arrayBuffer()).body.getReader();
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        },
      });
    }

    async text() {
      return new TextDecoder().decode(await this.arrayBuffer());
    }
  }

  // The token of a file route address (/__file/<token>/<name>), or ''.
  function fileToken(href) {
    const match = /^\/__file\/([0-9a-f]+)\//.exec(new URL(href).pathname);
    return match ? match[1] : '';
  }

  // The host sends each file's size as it stood at hand-over; a file it could
  // not find then has none, and is reported as unreadable.
  function handedOver(record) {
    const name = String(record && record.name);
    const size = record && record.size;
    if (!Number.isSafeInteger(size) || size < 0) throw new Error('Could not read ' + name);
    const href = new URL(String(record.url), global.location.href).href;
    return new HandedOverFile(href, name, 0, size, fileToken(href));
  }

  // Opens the handed-over files as one case at once: the viewer reads them
  // through the file route as it needs them.
  async function OrvelMacOpen(list) {
    const viewer = global.Pexa_host;
    if (!viewer) return;
    const records = Array.isArray(list) ? list : [];
    const n = records.length;
    viewer.say('Reading case…', 'Opening ' + n + ' file' + (n === 1 ? '' : 's'));
    try {
      await viewer.open(records.map(handedOver));
    } catch (err) {
      viewer.say('Could not open the file', err && err.message ? err.message : String(err),
        { text: 'OK', onclick: () => viewer.say('') });
    }
  }

  // ---- Sockets --------------------------------------------------------------
  // The host opens the TCP sockets and reports accepts, data and ends by
  // calling _accept, _data and _closed, in order. It hands each connection to
  // this page's own process where it can (the relay, __orvelSockets): bytes then
  // come as ArrayBuffers and leave through the relay. Otherwise they cross the
  // host as Base64.
  const relay = host && global.__orvelSockets ? global.__orvelSockets : null;

  // 32 KiB pieces keep String.fromCharCode within the engine's argument limits.
  const BASE64_PIECE = 32768;

  // The engine's own Base64 codec where it has one (Uint8Array.fromBase64 and
  // toBase64): a retrieve's every byte passes here, and a loop over a binary
  // string costs several times as much.
  const nativeBase64 = typeof Uint8Array.fromBase64 === 'function' && typeof Uint8Array.prototype.toBase64 === 'function';

  function bytesToBase64(bytes) {
    if (nativeBase64) return bytes.toBase64();
    let binary = '';
    for (let at = 0; at < bytes.length; at += BASE64_PIECE)
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + BASE64_PIECE));
    return global.btoa(binary);
  }

  function base64ToBytes(text) {
    if (nativeBase64) return Uint8Array.fromBase64(text);
    const binary = global.atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const sockets = new Map();
  const acceptors = new Map();

  // One connection: chunks that arrive before onData is set are held, and an
  // onClose set after the end runs at once.
  class BridgeSocket {
    constructor(id) {
      this.id = id;
      this._held = [];
      this._onData = null;
      this._onClose = null;
      this._ended = false;
    }
    get onData() { return this._onData; }
    set onData(fn) {
      this._onData = fn;
      if (typeof fn !== 'function') return;
      const held = this._held;
      this._held = [];
      for (const chunk of held) fn(chunk);
    }
    get onClose() { return this._onClose; }
    set onClose(fn) {
      this._onClose = fn;
      if (this._ended && typeof fn === 'function') fn();
    }
    send(bytes) {
      const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      try {
        if (relay && relay.send(this.id, view)) return Promise.resolve(true);
      } catch (e) {
        return Promise.reject(e);
      }
      return host.postMessage({ cmd: 'sockSend', id: this.id, data: bytesToBase64(view) }).then(() => true);
    }
    close() {
      if (this._ended || (relay && relay.close(this.id))) return;
      host.postMessage({ cmd: 'sockClose', id: this.id }).catch(() => {});
    }
    _data(chunk) {
      if (typeof this._onData === 'function') this._onData(chunk);
      else this._held.push(chunk);
    }
    _end() {
      if (this._ended) return;
      this._ended = true;
      if (typeof this._onClose === 'function') this._onClose();
    }
  }

  // A socket the relay holds sends its bytes once the page knows it.
  function register(id) {
    const sock = new BridgeSocket(id);
    sockets.set(id, sock);
    if (relay) relay.start(id);
    return sock;
  }

  const OrvelMacSock = {
    available: true,
    connect(hostName, port) {
      return host.postMessage({ cmd: 'sockConnect', host: String(hostName), port: Number(port) }).then(register);
    },
    listen(port, onSock) {
      return host.postMessage({ cmd: 'sockListen', port: Number(port) }).then((id) => {
        acceptors.set(id, onSock);
        return {
          close() {
            acceptors.delete(id);
            host.postMessage({ cmd: 'sockUnlisten', id }).catch(() => {});
          },
        };
      });
    },
    _accept(listenerId, id) {
      const sock = register(id);
      const onSock = acceptors.get(listenerId);
      if (typeof onSock === 'function') onSock(sock);
      else sock.close();
    },
    _data(id, chunk) {
      const sock = sockets.get(id);
      if (sock) sock._data(typeof chunk === 'string' ? base64ToBytes(chunk) : new Uint8Array(chunk));
    },
    _closed(id) {
      const sock = sockets.get(id);
      if (!sock) return;
      sockets.delete(id);
      sock._end();
    },
  };

  global.OrvelMacCmd = OrvelMacCmd;
  global.OrvelMacOpen = OrvelMacOpen;
  global.OrvelMacSock = OrvelMacSock;
  global.OrvelMacReady = true;
})(globalThis);
