// WADO-RS: a study or its series one after another as multipart/related
// DICOM, split into Part 10 files named in arrival order. The bytes of a
// retrieve are held to the memory budget while they stream: a study that
// outgrows it stops with a sentence instead of exhausting the page.
(function (P, W) {
  'use strict';

  const { fail, request, findSeries } = W;

  const AS_STORED = 'multipart/related; type="application/dicom"; transfer-syntax=*';
  const ANY_SYNTAX = 'multipart/related; type="application/dicom"';
  const PREAMBLE_AND_MAGIC = 132;

  function budget() {
    if (W.budget > 0) return W.budget;
    const D = P._dimse;
    if (D && D.retrieveBudget) return D.retrieveBudget();
    const hint = Number(globalThis.navigator && globalThis.navigator.deviceMemory) || 4;
    return hint >= 8 ? 1600000000 : hint >= 4 ? 700000000 : 300000000;
  }

  function indexOf(bytes, pattern, from) {
    const first = pattern[0];
    const last = bytes.length - pattern.length;
    for (let i = bytes.indexOf(first, from); i !== -1 && i <= last; i = bytes.indexOf(first, i + 1)) {
      let k = 1;
      while (k < pattern.length && bytes[i + k] === pattern[k]) k++;
      if (k === pattern.length) return i;
    }
    return -1;
  }

  const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
  const CRLF2 = ascii('\r\n\r\n');

  /** The body parts of a multipart body as views of it; a body without a boundary is one file. */
  function parseMultipart(bytes, contentType) {
    const m = /boundary=(?:"([^"]*)"|([^;]*))/i.exec(contentType || '');
    const boundary = m ? (m[1] !== undefined ? m[1] : m[2].trim()) : '';
    if (!boundary) return bytes.length > PREAMBLE_AND_MAGIC ? [bytes] : [];
    const delimiter = ascii('--' + boundary);
    const parts = [];
    let at = indexOf(bytes, delimiter, 0);
    while (at !== -1) {
      const after = at + delimiter.length;
      if (bytes[after] === 0x2d && bytes[after + 1] === 0x2d) break;
      const headEnd = indexOf(bytes, CRLF2, after);
      if (headEnd === -1) break;
      const start = headEnd + 4;
      const next = indexOf(bytes, delimiter, start);
      let end = next === -1 ? bytes.length : next;
      if (next !== -1 && end - start >= 2 && bytes[end - 2] === 0x0d && bytes[end - 1] === 0x0a) end -= 2;
      parts.push(bytes.subarray(start, end));
      at = next;
    }
    return parts;
  }

  /** The parts of one study or series; asks once more without transfer-syntax=* when that is refused. */
  async function retrieveSeries(server, studyUID, seriesUID, onBytes) {
    const path = '/studies/' + encodeURIComponent(studyUID) + (seriesUID ? '/series/' + encodeURIComponent(seriesUID) : '');
    let result;
    try {
      result = await request(server, path, AS_STORED, onBytes);
    } catch (e) {
      if (e.status !== 406 && e.status !== 400) throw e;
      result = await request(server, path, ANY_SYNTAX, onBytes);
    }
    return parseMultipart(result.bytes, result.type);
  }

  function tooLarge(limit, count) {
    const error = fail('The images are too large to keep in memory (more than ' + Math.round(limit / 1e6) +
      ' MB after ' + count + ' images). Retrieve one series at a time.');
    error.overBudget = true;
    return error;
  }

  // The same sentence as the DICOM client's for a retrieve known not to fit.
  function wontFit(series, count, bytes, limit) {
    const MB = (n) => Math.round(n / 1e6);
    const error = fail((series ? 'This series' : 'This study') + ' has ' + count + ' images, about ' + MB(bytes) + ' MB: more than the ' +
      MB(limit) + ' MB this computer can keep in memory.' + (series ? '' : ' Retrieve one series at a time.'));
    error.overBudget = true;
    return error;
  }

  // Follows a multipart body as it streams: how many delimiters came so far (a
  // delimiter cut between two chunks included) and where the latest began.
  // Each chunk is searched where it lies; only the seam with the bytes before
  // it is copied (a copy of every chunk would cost a whole study's bytes again).
  function partCounter() {
    let delimiter = null;
    let tail = new Uint8Array(0); // the last bytes before the chunk, fewer than a delimiter
    let consumed = 0; // stream position of the chunk's first byte
    const state = { seen: 0, lastAt: 0 };
    const found = (at) => { state.seen++; state.lastAt = at; };
    return (chunk, contentType) => {
      if (delimiter === null) {
        const m = /boundary=(?:"([^"]*)"|([^;]*))/i.exec(contentType || '');
        const boundary = m ? (m[1] !== undefined ? m[1] : m[2].trim()) : '';
        delimiter = boundary ? ascii('--' + boundary) : new Uint8Array(0);
      }
      if (!delimiter.length) return state;
      const keep = delimiter.length - 1;
      if (tail.length) {
        // A match here begins in the tail: fewer than a delimiter's bytes of the chunk are in the seam.
        const seam = new Uint8Array(tail.length + Math.min(chunk.length, keep));
        seam.set(tail);
        seam.set(chunk.subarray(0, seam.length - tail.length), tail.length);
        for (let at = indexOf(seam, delimiter, 0); at !== -1; at = indexOf(seam, delimiter, at + delimiter.length)) {
          found(consumed - tail.length + at);
        }
      }
      for (let at = indexOf(chunk, delimiter, 0); at !== -1; at = indexOf(chunk, delimiter, at + delimiter.length)) {
        found(consumed + at);
      }
      if (chunk.length >= keep) {
        tail = chunk.slice(chunk.length - keep);
      } else {
        const joined = new Uint8Array(tail.length + chunk.length);
        joined.set(tail);
        joined.set(chunk, tail.length);
        tail = joined.slice(Math.max(0, joined.length - keep));
      }
      consumed += chunk.length;
      return state;
    };
  }

  // The images the retrieve brings as the PACS counted them: each series' own
  // count, else the count the caller knows (the search answer's), else none.
  function announced(list, known) {
    const counts = list.map((s) => Number(s.nSeriesImages));
    if (list.length && counts.every((n) => n > 0)) return counts.reduce((a, b) => a + b, 0);
    return Number(known) > 0 ? Number(known) : 0;
  }

  /**
   * Retrieves a study (series by series) or one series: a list of {name, bytes}.
   * `options.expected`: the images the search answer counted. When the images
   * announced will not fit the memory budget, judged by the size of the first
   * ones, the retrieve stops before fetching the rest.
   */
  async function retrieve(server, query, onProgress, options = {}) {
    const report = (p) => { if (onProgress) onProgress(p); };
    const limit = budget();
    const list = query.seriesUID ? [{ seriesUID: query.seriesUID }] : await findSeries(server, query.studyUID);
    const runs = list.length ? list.map((s) => s.seriesUID) : [''];
    const nSeries = list.length;
    const expected = announced(query.seriesUID ? [] : list, options.expected);
    const files = [];
    let held = 0;
    for (let i = 0; i < runs.length; i++) {
      const series = i + 1;
      const follow = partCounter();
      const parts = await retrieveSeries(server, query.studyUID, runs[i], (bytes, chunk, type) => {
        if (expected && chunk) {
          // Every delimiter but the latest closes a whole part; they came in lastAt bytes.
          const { seen, lastAt } = follow(chunk, type);
          const done = seen - 1;
          if (done > 0 && files.length + done < expected) {
            const projected = held + (lastAt / done) * (expected - files.length);
            if (projected > limit) throw wontFit(!!query.seriesUID, expected, projected, limit);
          }
        }
        if (held + bytes > limit) throw tooLarge(limit, files.length);
        report({ received: files.length, bytes, series, nSeries });
      });
      for (const part of parts) {
        held += part.length;
        files.push({ name: 'IM' + String(files.length + 1).padStart(5, '0') + '.dcm', bytes: part });
      }
      report({ received: files.length, series, nSeries });
    }
    return files;
  }

  P.web = {
    findStudies: W.findStudies, findSeries, retrieve, test: W.test, parseMultipart,
    authHeader: W.authHeader, ROOTS: W.ROOTS,
  };
  if (typeof module === 'object' && module && module.exports) module.exports = P.web;
})(globalThis.OrvelPacs, globalThis.OrvelPacs._web);
