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
    // One row past the limit tells whether the list is cut.
    params.append('limit', String(limit + 1));
    for (const tag of STUDY_FIELDS) params.append('includefield', tag);
    const result = await request(server, '/studies?' + params.toString(), JSON_TYPE);
    const rows = rowsOf(result);
    const list = rows.slice(0, limit);
    list.cut = rows.length > limit;
    return list;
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
