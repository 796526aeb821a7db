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

  /** Retrieves a study (series by series) or one series: a list of {name, bytes}. */
  async function retrieve(server, query, onProgress) {
    const report = (p) => { if (onProgress) onProgress(p); };
    const limit = budget();
    const list = query.seriesUID ? [{ seriesUID: query.seriesUID }] : await findSeries(server, query.studyUID);
    const runs = list.length ? list.map((s) => s.seriesUID) : [''];
    const nSeries = list.length;
    const files = [];
    let held = 0;
    for (let i = 0; i < runs.length; i++) {
      const series = i + 1;
      const parts = await retrieveSeries(server, query.studyUID, runs[i], (bytes) => {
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
