// Large file reads made in a worker and lent to the page. A buffer the page
// reads itself belongs to the page's heap, which also holds the volumes: the
// engines size their next collection by that heap, so spent file buffers can
// pile up beside a filling volume. Measured in WebKitGTK beside a 262 MB
// volume, 500 reads of 525 kB left the web process at 747 MB when made on the
// page and 526 MB when made in a worker and dropped there; opening a 500-slice
// CT it ended at 590-850 MB before, 590-605 MB since. A lent buffer is given
// back to the worker once its slice is stored (`giveBack`), and the worker's
// own small heap frees it soon. Without workers (Node) or when the worker
// cannot read something, the page reads itself: same bytes, same errors.
(function (core) {
  'use strict';

  // Reads of a file's head (the header pass takes 64 KiB) stay on the page:
  // they are made before any volume exists and are collected promptly.
  const LEND_ABOVE = 65536;

  // The worker's body, started from its source text. A request is a Blob
  // range, or a URL range of the page's own origin (a handed-over file). Where
  // the engine can read a blob into a given buffer, buffers sent back are kept
  // (a few) and read into again, so a series of same-sized files reuses the
  // same memory; otherwise a buffer sent back is simply dropped.
  function workerMain() {
    const KEEP = 8;
    const SPARE = 65536;  // a kept buffer this much longer than a read still serves it
    const kept = [];
    let fills = null;  // whether blobs can be read into a given buffer; known at the first blob read

    function keptBuffer(n) {
      let best = -1;
      for (let i = 0; i < kept.length; i++) {
        const size = kept[i].byteLength;
        if (size >= n && size - n <= SPARE && (best < 0 || size < kept[best].byteLength)) best = i;
      }
      // A little longer than asked, and the newest kept: as the page's own pool below.
      return best < 0 ? new ArrayBuffer(Math.ceil(n / 4096) * 4096) : kept.splice(best, 1)[0];
    }

    async function readBlob(blob) {
      const n = blob.size;
      let reader = null;
      if (fills !== false) {
        try {
          reader = blob.stream().getReader({ mode: 'byob' });
          fills = true;
        } catch (e) {
          fills = false;
        }
      }
      if (!reader) return { buffer: await blob.arrayBuffer(), length: n };
      let buffer = keptBuffer(n);
      let length = 0;
      while (length < n) {
        const { done, value } = await reader.read(new Uint8Array(buffer, length, n - length));
        if (value) buffer = value.buffer;
        if (done) break;
        length += value.byteLength;
      }
      return { buffer, length };
    }

    async function fetchRange(what) {
      const last = what.end - 1;
      const response = await fetch(what.url, { cache: 'no-store', headers: { Range: 'bytes=' + what.start + '-' + last } });
      if (response.status !== 206 && response.status !== 200) throw new Error('status ' + response.status);
      let buffer = await response.arrayBuffer();
      if (response.status === 200) buffer = buffer.slice(what.start, what.end);
      return { buffer, length: buffer.byteLength };
    }

    self.onmessage = async (event) => {
      const what = event.data;
      if (what instanceof ArrayBuffer) {
        if (fills === true) {
          if (kept.length >= KEEP) kept.shift();
          kept.push(what);
        }
        return;
      }
      let got = null;
      try {
        got = what.blob ? await readBlob(what.blob) : await fetchRange(what);
      } catch (e) {
        got = null;
      }
      if (got && (what.whole || got.length === what.end - what.start)) self.postMessage({ id: what.id, buffer: got.buffer, length: got.length }, [got.buffer]);
      else self.postMessage({ id: what.id, buffer: null });
    };
  }

  // Reads are shared among a few workers: each takes its part of the copying
  // out of the engine's file streams, which one worker alone cannot keep up
  // with (measured in Chromium, 500 whole reads of 525 kB: 520 ms through one
  // worker, 420 ms through two, no less through three).
  const WORKERS = 2;

  /** True for a File: one the user picked or dropped asks the disk for its size, each time. */
  function isFileObject(blob) {
    return typeof File === 'function' && blob instanceof File;
  }

  const lentBy = new WeakMap();  // lent buffer -> the worker it came from
  let pool;  // undefined: not tried yet; [] when none can be had
  let lastId = 0;

  function startWorker(url) {
    const reader = { worker: new Worker(url), waiting: new Map() };
    reader.worker.onmessage = (event) => {
      const answer = event.data;
      const resolve = reader.waiting.get(answer.id);
      reader.waiting.delete(answer.id);
      if (resolve) resolve(answer.buffer ? answer : null);
    };
    // A worker that fails answers nothing more: every read waiting on it goes
    // to the page, and later ones to the other workers (or the page).
    reader.worker.onerror = () => {
      pool = pool.filter((r) => r !== reader);
      for (const resolve of reader.waiting.values()) resolve(null);
      reader.waiting.clear();
    };
    return reader;
  }

  // The least busy worker, or null when there is none.
  function readerWorker() {
    if (pool === undefined) {
      pool = [];
      if (typeof Worker !== 'function' || typeof URL === 'undefined' || typeof Blob !== 'function') return null;
      try {
        const source = new Blob(['(' + workerMain + ')();'], { type: 'text/javascript' });
        const url = URL.createObjectURL(source);
        for (let i = 0; i < WORKERS; i++) pool.push(startWorker(url));
      } catch (e) {
        pool = [];
      }
    }
    let best = null;
    for (const reader of pool) if (!best || reader.waiting.size < best.waiting.size) best = reader;
    return best;
  }

  /**
   * Starts the read workers ahead of the first whole read. A worker takes a while to start,
   * part of it on the page's thread: started when the volume loader first reads, its start
   * (measured in Chromium, 120 ms) came before the first image; started as the files arrive,
   * it overlaps the header pass.
   */
  function warmReadWorkers() {
    readerWorker();
  }

  // What the worker can read of bytes [start, end) of `blob`: a Blob slice,
  // the URL range of an object that offers one (`rangeRequest`), else null.
  function request(blob, start, end) {
    if (typeof Blob === 'function' && blob instanceof Blob) return { blob: blob.slice(start, end), start, end };
    if (blob && typeof blob.rangeRequest === 'function') {
      const range = blob.slice(start, end).rangeRequest();
      return range && range.end > range.start ? { url: range.url, start: range.start, end: range.end } : null;
    }
    return null;
  }

  // Buffers of the page lent to the program's reader of handed-over files
  // (`readInto`): each whole read of a volume's files used to be a new buffer
  // the engine allocated, zero-filled and later collected (measured in
  // WebKitGTK, 300 reads of 525 kB: 530-1040 ms; into one buffer read again:
  // 20 ms). A few buffers given back are kept and read into again, so a
  // buffer may be given back only when nothing reads it any more (the volume
  // loader gives a slice's back once it is stored). Detaching it instead, as
  // the worker's are, would copy it (measured: 300 transfers, 1.4-1.9 s).
  // A scanner's files differ by a few bytes (their headers' numbers), so a new buffer is
  // made a little longer than the read that asks for it, and a buffer given back to a full
  // pool takes the place of the one kept longest: the pool follows what is being read (the
  // header pass's heads first, then a volume's whole files), never stays full of buffers
  // too short for every read to come.
  const FROM_PAGE = { page: true };  // lentBy's mark of a buffer from the page's own pool
  const PAGE_KEEP = 8;
  const PAGE_SPARE = 65536;  // a kept buffer this much longer than a read still serves it
  const PAGE_ROUND = 4096;
  const pageKept = [];

  function pageBuffer(n) {
    let best = -1;
    for (let i = 0; i < pageKept.length; i++) {
      const size = pageKept[i].byteLength;
      if (size >= n && size - n <= PAGE_SPARE && (best < 0 || size < pageKept[best].byteLength)) best = i;
    }
    return best < 0 ? new ArrayBuffer(Math.ceil(n / PAGE_ROUND) * PAGE_ROUND) : pageKept.splice(best, 1)[0];
  }

  function keepPageBuffer(buffer) {
    if (pageKept.length >= PAGE_KEEP) pageKept.shift();
    pageKept.push(buffer);
  }

  // The bytes of a view that reads into lent buffers, or null when its reader refuses
  // them (the page then reads the usual way, with that read's own error).
  function lendFromPage(view) {
    const buffer = pageBuffer(view.size);
    let length;
    try {
      length = view.readInto(buffer);
    } catch (e) {
      keepPageBuffer(buffer);
      return null;
    }
    if (length !== view.size) return null;
    lentBy.set(buffer, FROM_PAGE);
    return new Uint8Array(buffer, 0, length);
  }

  // Reads of handed-over files from this size up are lent from the page's pool too: the
  // header pass's 64 KiB heads, given back once read (a head would otherwise be a new
  // buffer each, 300 of them for a CT), and whole small files. Smaller reads (a ZIP's
  // records) would only hold a kept buffer for a few bytes.
  const PAGE_LEND_FROM = 16384;

  /** Bytes [start, end) of a blob lent by the worker or the page's pool, or null when the page must read them itself. */
  function readLent(blob, start, end) {
    if (blob && typeof blob.readsInto === 'function' && blob.readsInto()) {
      return end - start >= PAGE_LEND_FROM ? lendFromPage(blob.slice(start, end)) : null;
    }
    if (!(end - start > LEND_ABOVE)) return null;
    return lend(request(blob, start, end));
  }

  /**
   * The whole of a file the user picked, lent by the worker, or null when the page must read it
   * itself. The file itself goes to the worker, not a slice: slicing it, or asking its size, would
   * ask the disk on the page's thread. `size` is its size when already known.
   */
  function readLentWhole(file, size) {
    if (!isFileObject(file) || (size !== undefined && !(size > LEND_ABOVE))) return null;
    return lend({ blob: file, whole: true });
  }

  async function lend(what) {
    const reader = what && readerWorker();
    if (!reader) return null;
    what.id = ++lastId;
    const answer = await new Promise((resolve) => {
      reader.waiting.set(what.id, resolve);
      try {
        reader.worker.postMessage(what);
      } catch (e) {
        reader.waiting.delete(what.id);
        resolve(null);
      }
    });
    if (!answer) return null;
    lentBy.set(answer.buffer, reader);
    return new Uint8Array(answer.buffer, 0, answer.length);
  }

  /** Hands a lent buffer back to its worker (it is detached here); other bytes are left alone. */
  function giveBack(bytes) {
    const buffer = bytes && bytes.buffer;
    const reader = buffer && lentBy.get(buffer);
    if (!reader || buffer.byteLength === 0) return;
    lentBy.delete(buffer);
    if (reader === FROM_PAGE) {
      keepPageBuffer(buffer);
      return;
    }
    if (!pool.includes(reader)) return;
    try {
      reader.worker.postMessage(buffer, [buffer]);
    } catch (e) {
      // Already handed elsewhere: nothing to give back.
    }
  }

  Object.assign(core, { readLent, readLentWhole, giveBack, isFileObject, warmReadWorkers });
})(globalThis.PexaCore ??= {});
