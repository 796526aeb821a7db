// The DICOM Secondary Capture writer: one film page as one RGB image, filed as a new
// series of the patient's own study. Texts are written in UTF-8 under ISO_IR 192, and the
// patient's name keeps its "^" component separators, so a PACS files it under the same
// patient as the original images.
(function (film) {
  'use strict';

  const SC_CLASS = '1.2.840.10008.5.1.4.1.1.7';
  const EXPLICIT_LE = '1.2.840.10008.1.2.1';
  const IMPL_UID = '2.25.31870462961137488250694173385529061407';
  const IMPL_VERSION = 'ORVELDICOMVIEWER';
  const UTF8 = 'ISO_IR 192';
  const LONG_VR = new Set(['OB', 'OW', 'SQ', 'UN', 'UT']);
  const MAX_LO = 64;

  const encoder = new TextEncoder();

  /** "2.25." and 16 random bytes read as one unsigned big-endian number. */
  function newUid() {
    const b = new Uint8Array(16);
    globalThis.crypto.getRandomValues(b);
    let n = 0n;
    for (const x of b) n = (n << 8n) | BigInt(x);
    return '2.25.' + n.toString();
  }

  // The first n characters (code points, so no letter is cut in half).
  const firstChars = (s, n) => Array.from(String(s || '')).slice(0, n).join('');

  class Out {
    constructor() { this.parts = []; this.length = 0; }
    bytes(b) { this.parts.push(b); this.length += b.length; }
    element(tag, vr, value) {
      let padded = value;
      if (value.length % 2) {
        padded = new Uint8Array(value.length + 1);
        padded.set(value);
        padded[value.length] = vr === 'UI' || vr === 'OB' ? 0 : 0x20;
      }
      const long = LONG_VR.has(vr);
      const h = new Uint8Array(long ? 12 : 8);
      const v = new DataView(h.buffer);
      v.setUint16(0, tag >>> 16, true);
      v.setUint16(2, tag & 0xffff, true);
      h[4] = vr.charCodeAt(0);
      h[5] = vr.charCodeAt(1);
      if (long) v.setUint32(8, padded.length, true);
      else v.setUint16(6, padded.length, true);
      this.bytes(h);
      this.bytes(padded);
    }
    text(tag, vr, s) { this.element(tag, vr, encoder.encode(String(s == null ? '' : s))); }
    us(tag, n) { const b = new Uint8Array(2); new DataView(b.buffer).setUint16(0, n, true); this.element(tag, 'US', b); }
  }

  // Pixel data: red, green and blue of every pixel in row order.
  function rgbOf(rgba) {
    const n = rgba.length >> 2;
    const out = new Uint8Array(3 * n);
    for (let i = 0, j = 0, k = 0; i < n; i++, j += 4, k += 3) {
      out[k] = rgba[j];
      out[k + 1] = rgba[j + 1];
      out[k + 2] = rgba[j + 2];
    }
    return out;
  }

  /**
   * The bytes of one Secondary Capture file for an RGBA picture of W x H pixels. o: {T
   * (header record: patient and study), nameDicom (the name with its "^"), series, number,
   * inst, desc, sop (optional)}.
   */
  function dicomSC(rgba, W, H, o) {
    const T = o.T || {};
    const sop = o.sop || newUid();
    const meta = new Out();
    meta.element(0x00020001, 'OB', new Uint8Array([0, 1]));
    meta.text(0x00020002, 'UI', SC_CLASS);
    meta.text(0x00020003, 'UI', sop);
    meta.text(0x00020010, 'UI', EXPLICIT_LE);
    meta.text(0x00020012, 'UI', IMPL_UID);
    meta.text(0x00020013, 'SH', IMPL_VERSION);
    const ds = new Out();
    ds.text(0x00080005, 'CS', UTF8);
    ds.text(0x00080016, 'UI', SC_CLASS);
    ds.text(0x00080018, 'UI', sop);
    ds.text(0x00080020, 'DA', T.studyDate || '');
    ds.text(0x00080030, 'TM', T.studyTime || '');
    ds.text(0x00080050, 'SH', '');
    ds.text(0x00080060, 'CS', 'OT');
    ds.text(0x00080064, 'CS', 'WSD');
    ds.text(0x00080090, 'PN', '');
    ds.text(0x00081030, 'LO', firstChars(T.studyDesc, MAX_LO));
    ds.text(0x0008103e, 'LO', firstChars(o.desc, MAX_LO));
    ds.text(0x00100010, 'PN', firstChars(o.nameDicom != null ? o.nameDicom : T.patNameRaw || T.patName, MAX_LO));
    ds.text(0x00100020, 'LO', T.patID || '');
    ds.text(0x00100030, 'DA', '');
    ds.text(0x00100040, 'CS', T.patSex || '');
    ds.text(0x0020000d, 'UI', T.studyUID || o.studyUID || newUid());
    ds.text(0x0020000e, 'UI', o.series);
    ds.text(0x00200010, 'SH', '');
    ds.text(0x00200011, 'IS', String(o.number));
    ds.text(0x00200013, 'IS', String(o.inst));
    ds.text(0x00200020, 'CS', '');
    ds.us(0x00280002, 3);
    ds.text(0x00280004, 'CS', 'RGB');
    ds.us(0x00280006, 0);
    ds.us(0x00280010, H);
    ds.us(0x00280011, W);
    ds.us(0x00280100, 8);
    ds.us(0x00280101, 8);
    ds.us(0x00280102, 7);
    ds.us(0x00280103, 0);
    ds.element(0x7fe00010, 'OB', rgbOf(rgba));
    const file = new Out();
    file.bytes(new Uint8Array(128));
    file.bytes(encoder.encode('DICM'));
    const len = new Uint8Array(4);
    new DataView(len.buffer).setUint32(0, meta.length, true);
    file.element(0x00020000, 'UL', len);
    const all = new Uint8Array(file.length + meta.length + ds.length);
    let at = 0;
    for (const p of [...file.parts, ...meta.parts, ...ds.parts]) { all.set(p, at); at += p.length; }
    return all;
  }

  Object.assign(film, { dicomSC, newUid, rgbOf, SC_CLASS });
})(globalThis.PexaFilm ??= {});
