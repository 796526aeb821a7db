// ---- pacs-web/request.js
// One DICOMweb request. In the application every request goes through the
// host's route /__proxy (any PACS on the network, whatever its cross-origin
// rules); in an ordinary browser it goes to the server directly. The body is
// read as a stream, so that the caller can show megabytes as they arrive and
// stop a retrieve that outgrows the memory budget.
//
// Reaches: OrvelMac.available (mac-bridge), fetch, TextEncoder, btoa, location.
(function (W) {
  'use strict';

  const ADDRESS_NEEDED = 'The DICOMweb address must start with http:// or https://';
  const LOGIN_REFUSED = 'The PACS refused the login (check user name / password or token).';
  const APP_NAME = 'Orvel DICOM Viewer app for Linux';
  const PROXY_ROUTE = '/__proxy?u=';

  /** An error with the user's sentence and, for an HTTP failure, its status. */
  function fail(message, status) {
    const error = new Error(message);
    if (status !== undefined) error.status = status;
    return error;
  }

  const trimAddress = (text) => String(text || '').trim().replace(/\/+$/, '');
  const isWebAddress = (text) => /^https?:\/\//i.test(String(text || ''));

  function base64Utf8(text) {
    const bytes = new TextEncoder().encode(text);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  /** The Authorization value of a server record: its token, else Basic of user and password, else none. */
  function authHeader(server) {
    if (server.token) return 'Bearer ' + server.token;
    if (server.user) return 'Basic ' + base64Utf8(server.user + ':' + (server.pass || ''));
    return '';
  }

  // Basic sends the password readable by anyone on the way; over plain http
  // it is sent only when the server record says so (`plainLogin`).
  function plainLoginBlocked(server, address) {
    return !server.token && !!server.user && /^http:\/\//i.test(address) && server.plainLogin !== '1';
  }
  const PLAIN_LOGIN = 'This PACS address is plain http: the password would travel unencrypted. Use its https address, ' +
    'or allow the password over plain http in the server\'s settings.';

  /** True when requests go through the host's proxy: in the application, or when a test says so. */
  function viaProxy() {
    if (W.proxy === true || W.proxy === false) return W.proxy;
    const mac = globalThis.OrvelMac;
    return !!(mac && mac.available);
  }

  function browserFailure(address) {
    const loc = globalThis.location;
    const mixed = loc && loc.protocol === 'https:' && /^http:\/\//i.test(address);
    return 'This browser could not reach the PACS. ' +
      (mixed ? 'This page is https and the PACS address is http, which browsers block. ' : '') +
      'The PACS must allow this website (CORS) — or use the ' + APP_NAME + ', which has no such limits.';
  }

  function send(address, accept, auth, signal) {
    if (viaProxy()) {
      const headers = { 'X-Orvel-Accept': accept };
      if (auth) headers['X-Orvel-Auth'] = auth;
      return fetch(PROXY_ROUTE + encodeURIComponent(address), { headers, cache: 'no-store', signal });
    }
    const headers = { Accept: accept };
    if (auth) headers.Authorization = auth;
    return fetch(address, { headers, cache: 'no-store', credentials: 'omit', mode: 'cors', signal });
  }

  // Reads the body chunk by chunk, telling `onBytes` the running total; the
  // chunks are joined once at the end. `onBytes` may throw to stop the read.
  async function readBody(response, onBytes, controller) {
    if (!response.body || !response.body.getReader) {
      const whole = new Uint8Array(await response.arrayBuffer());
      if (onBytes) onBytes(whole.length);
      return whole;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        total += value.length;
        if (onBytes) onBytes(total);
      }
    } catch (e) {
      if (controller) controller.abort();
      throw e;
    }
    if (chunks.length === 1) return chunks[0];
    const out = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  const pathOnly = (path) => path.split('?')[0];

  /**
   * One request: {status, bytes, type}. Fails with the sentence of the failure;
   * an HTTP failure carries its status.
   */
  async function requestAt(server, base, path, accept, onBytes) {
    const address = trimAddress(base) + path;
    if (!isWebAddress(address)) throw fail(ADDRESS_NEEDED);
    if (plainLoginBlocked(server, address)) throw fail(PLAIN_LOGIN);
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    let response;
    try {
      response = await send(address, accept, authHeader(server), controller && controller.signal);
    } catch (e) {
      throw fail(viaProxy() ? 'Could not reach ' + address + '.' : browserFailure(address));
    }
    const status = response.status;
    if (status === 502 && viaProxy()) {
      const text = (await response.text().catch(() => '')).trim();
      throw fail('Could not reach ' + address + ' (' + (text || 'no answer') + ').', 502);
    }
    if (status === 401 || status === 403) {
      if (controller) controller.abort();
      throw fail(LOGIN_REFUSED, status);
    }
    if (status === 204) return { status, bytes: new Uint8Array(0), type: '' };
    if (status < 200 || status > 299) {
      if (controller) controller.abort();
      throw fail('The PACS answered ' + status + ' for ' + pathOnly(path) + '.', status);
    }
    const type = response.headers.get('content-type') || '';
    let bytes;
    try {
      bytes = await readBody(response, onBytes, controller);
    } catch (e) {
      if (e && e.overBudget) throw e;
      throw fail('The answer of ' + address + ' broke off before its end.');
    }
    return { status, bytes, type };
  }

  Object.assign(W, { fail, trimAddress, isWebAddress, authHeader, requestAt, viaProxy, PLAIN_LOGIN, ADDRESS_NEEDED });
})((globalThis.OrvelPacs ??= {})._web ??= {});
// ---- pacs-web/qido.js
// QIDO-RS: studies and series as rows of the same shape as the DICOM
// client's, read from DICOM JSON; and root discovery: when the typed address
// is a server's home page rather than its DICOMweb root, the usual roots
// behind it are tried and the one that answers DICOM JSON is kept.
(function (W) {
  'use strict';

  const { fail, trimAddress, requestAt } = W;

  const ROOTS = ['/dicom-web', '/dicomweb', '/wado-rs', '/dcm4chee-arc/aets/DCM4CHEE/rs'];
  const JSON_TYPE = 'application/dicom+json';
  const NOT_DICOMWEB = 'The address answered, but not as a DICOMweb server.';
  const EXAMPLE_ROOT = 'http://192.168.1.20:8042/dicom-web';
  const HINT = ' Check that this is the PACS\'s DICOMweb address — for Orthanc it ends in /dicom-web (e.g. ' +
    EXAMPLE_ROOT + '), for dcm4chee in /aets/DCM4CHEE/rs.';
  const STUDY_FIELDS = ['00081030', '00080061', '00201206', '00201208', '00100030', '00100040', '00080090', '00080050'];
  const SERIES_FIELDS = '?includefield=0008103E&includefield=00201209&includefield=00200011';

  const decoder = new TextDecoder();

  /** The JSON of a body, or undefined when it is not DICOM JSON (an empty body reads as no rows). */
  function dicomJson(result) {
    const text = decoder.decode(result.bytes);
    if (!/json/i.test(result.type) && text.trimStart().startsWith('<')) return undefined;
    let value;
    try {
      value = text.trim() === '' ? [] : JSON.parse(text);
    } catch (e) {
      return undefined;
    }
    if (!Array.isArray(value)) return undefined;
    if (value.length && (typeof value[0] !== 'object' || value[0] === null || Array.isArray(value[0]))) return undefined;
    return value;
  }

  // The root is already named when the address says so; an empty Orthanc
  // answers [] at its home address too, so "answers JSON" alone is not proof.
  const namesARoot = (address) => /dicomweb|dicom-web|wado/i.test(address) || /\/rs$/.test(address);

  /** One request with root discovery; corrects server.url (and sets `fixed`) when another root answers. */
  async function request(server, path, accept, onBytes) {
    const json = /json/.test(accept) && path.startsWith('/studies');
    const typed = trimAddress(server.url);
    const rootNamed = namesARoot(typed);
    let remembered = null;
    let fallback = null;
    try {
      const result = await requestAt(server, typed, path, accept, onBytes);
      if (!json) return result;
      if (dicomJson(result) === undefined) remembered = fail(NOT_DICOMWEB);
      else if (rootNamed) return result;
      else fallback = result; // a home page's JSON counts only when no usual root answers
    } catch (e) {
      // a refused login or an unreachable server ends the search at once
      if (![400, 404, 405].includes(e.status)) throw e;
      remembered = e;
    }
    if (!rootNamed) {
      for (const root of ROOTS) {
        let result;
        try {
          result = await requestAt(server, typed + root, path, accept, onBytes);
        } catch (e) {
          continue;
        }
        if (json && dicomJson(result) === undefined) continue;
        server.url = typed + root;
        server.fixed = true;
        return result;
      }
    }
    if (fallback) return fallback;
    throw fail(remembered.message + HINT, remembered.status);
  }

  // ---- rows ------------------------------------------------------------------

  function valueOf(item, tag) {
    const attr = item && item[tag];
    const values = attr && attr.Value;
    if (!Array.isArray(values) || !values.length) return '';
    if (attr.vr === 'PN') {
      const first = values[0] || {};
      const group = first.Alphabetic || first.Ideographic || '';
      return String(group).replace(/\^+/g, ' ').trim();
    }
    if (attr.vr === 'CS' && values.length > 1) return values.map((v) => String(v ?? '')).join(', ');
    const v = values[0];
    return v === null || v === undefined ? '' : String(v);
  }

  function rowOf(item) {
    const v = (tag) => valueOf(item, tag);
    return {
      patientName: v('00100010'), patientId: v('00100020'), birthDate: v('00100030'), sex: v('00100040'),
      studyDate: v('00080020'), studyTime: v('00080030'), accession: v('00080050'), modalities: v('00080061'),
      referring: v('00080090'), studyDescription: v('00081030'), studyUID: v('0020000D'), nSeries: v('00201206'),
      nImages: v('00201208'), seriesUID: v('0020000E'), modality: v('00080060'), seriesNumber: v('00200011'),
      seriesDescription: v('0008103E'), nSeriesImages: v('00201209'),
    };
  }

  function rowsOf(result) {
    const list = dicomJson(result);
    if (list === undefined) throw fail(NOT_DICOMWEB);
    return list.map(rowOf);
  }

  const MATCH_KEYS = ['PatientName', 'PatientID', 'AccessionNumber', 'ModalitiesInStudy', 'StudyDate'];

  async function findStudies(server, match = {}, limit = 200) {
    const params = new URLSearchParams();
    for (const key of MATCH_KEYS) if (match[key]) params.append(key, match[key]);
    params.append('limit', String(limit));
    for (const tag of STUDY_FIELDS) params.append('includefield', tag);
    const result = await request(server, '/studies?' + params.toString(), JSON_TYPE);
    return rowsOf(result);
  }

  async function findSeries(server, studyUID) {
    const path = '/studies/' + encodeURIComponent(studyUID) + '/series' + SERIES_FIELDS;
    const rows = rowsOf(await request(server, path, JSON_TYPE));
    const number = (r) => Number(r.seriesNumber) || 0;
    return rows.map((r, i) => [r, i]).sort((a, b) => number(a[0]) - number(b[0]) || a[1] - b[1]).map((p) => p[0]);
  }

  async function test(server) {
    await request(server, '/studies?limit=1', JSON_TYPE);
    return true;
  }

  Object.assign(W, { ROOTS, EXAMPLE_ROOT, request, dicomJson, rowOf, findStudies, findSeries, test });
})(globalThis.OrvelPacs._web);
// ---- pacs-web/wado.js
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
