// The DICOM network client's own small element codec: DIMSE command sets and
// query identifiers out, command sets and response identifiers back in as a
// flat map of top-level elements, and received data sets wrapped into Part 10
// files. Little-endian transfer syntaxes only; sequences are skipped.
// Needs only TextEncoder and TextDecoder (strict UTF-8 and Latin-1), so it runs
// in the page and in Node alike.
(function (D) {
  'use strict';

  const UID = {
    IMPLICIT: '1.2.840.10008.1.2',
    EXPLICIT: '1.2.840.10008.1.2.1',
    DEFLATED: '1.2.840.10008.1.2.1.99',
    APP_CONTEXT: '1.2.840.10008.3.1.1.1',
    VERIFY: '1.2.840.10008.1.1',
    FIND: '1.2.840.10008.5.1.4.1.2.2.1',
    MOVE: '1.2.840.10008.5.1.4.1.2.2.2',
    GET: '1.2.840.10008.5.1.4.1.2.2.3',
  };

  const CMD = {
    STORE_RQ: 0x0001, STORE_RSP: 0x8001, GET_RQ: 0x0010, GET_RSP: 0x8010, FIND_RQ: 0x0020, FIND_RSP: 0x8020,
    MOVE_RQ: 0x0021, MOVE_RSP: 0x8021, ECHO_RQ: 0x0030, ECHO_RSP: 0x8030, CANCEL: 0x0FFF,
  };
  const NO_DATA = 0x0101;

  const IMPL_UID = '2.25.31870462961137488250694173385529061407';
  const IMPL_VER = 'ORVEL_DICOM_1';

  const STORE_TS = [
    '1.2.840.10008.1.2.1', '1.2.840.10008.1.2', '1.2.840.10008.1.2.4.70', '1.2.840.10008.1.2.4.57',
    '1.2.840.10008.1.2.4.50', '1.2.840.10008.1.2.4.80', '1.2.840.10008.1.2.4.81', '1.2.840.10008.1.2.4.90',
    '1.2.840.10008.1.2.4.91', '1.2.840.10008.1.2.5', '1.2.840.10008.1.2.1.99', '1.2.840.10008.1.2.2',
    '1.2.840.10008.1.2.4.201', '1.2.840.10008.1.2.4.202', '1.2.840.10008.1.2.4.203',
  ];

  const STORAGE = [
    '2', '2.1', '4', '4.1', '1', '1.1', '1.1.1', '1.2', '1.2.1', '6.1', '3.1', '7', '7.2', '7.3', '7.4',
    '12.1', '12.2', '20', '128', '130', '13.1.3', '12.1.1', '481.1', '4.2',
  ].map((s) => '1.2.840.10008.5.1.4.1.1.' + s);

  // The value representation of every tag the client writes (PS3.6).
  const VR = new Map([
    [0x00000000, 'UL'], [0x00000002, 'UI'], [0x00000003, 'UI'], [0x00000100, 'US'], [0x00000110, 'US'],
    [0x00000120, 'US'], [0x00000600, 'AE'], [0x00000700, 'US'], [0x00000800, 'US'], [0x00000900, 'US'],
    [0x00001000, 'UI'], [0x00001020, 'US'], [0x00001021, 'US'], [0x00001022, 'US'], [0x00001023, 'US'],
    [0x00080005, 'CS'], [0x00080016, 'UI'], [0x00080018, 'UI'], [0x00080020, 'DA'], [0x00080030, 'TM'],
    [0x00080050, 'SH'], [0x00080052, 'CS'], [0x00080060, 'CS'], [0x00080061, 'CS'], [0x00080090, 'PN'],
    [0x00081030, 'LO'], [0x0008103E, 'LO'], [0x00100010, 'PN'], [0x00100020, 'LO'], [0x00100030, 'DA'],
    [0x00100040, 'CS'], [0x00101010, 'AS'], [0x0020000D, 'UI'], [0x0020000E, 'UI'], [0x00200011, 'IS'],
    [0x00201206, 'IS'], [0x00201208, 'IS'], [0x00201209, 'IS'],
  ]);
  const LONG_VR = new Set(['OB', 'OD', 'OF', 'OL', 'OV', 'OW', 'SQ', 'SV', 'UC', 'UN', 'UR', 'UT', 'UV']);
  const SINGLE_BYTE_VR = new Set(['UI', 'AE', 'CS', 'DA', 'TM', 'IS']);

  const UNDEFINED_LENGTH = 0xFFFFFFFF;
  const ITEM = 0xFFFEE000;
  const ITEM_END = 0xFFFEE00D;
  const SEQUENCE_END = 0xFFFEE0DD;

  const utf8 = new TextEncoder();
  const strictUtf8 = new TextDecoder('utf-8', { fatal: true });
  const latin1 = new TextDecoder('latin1');

  function vrOf(tag) {
    return VR.get(tag >>> 0) || 'LO';
  }

  function singleBytes(text) {
    const out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i) & 0xFF;
    return out;
  }

  function concat(parts) {
    let n = 0;
    for (const p of parts) n += p.length;
    const out = new Uint8Array(n);
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function encodeValue(vr, value) {
    if (vr === 'US' || vr === 'UL') {
      const out = new Uint8Array(vr === 'US' ? 2 : 4);
      const view = new DataView(out.buffer);
      if (vr === 'US') view.setUint16(0, Number(value) & 0xFFFF, true);
      else view.setUint32(0, Number(value) >>> 0, true);
      return out;
    }
    const text = value === undefined || value === null ? '' : String(value);
    const bytes = SINGLE_BYTE_VR.has(vr) ? singleBytes(text) : utf8.encode(text);
    if (bytes.length % 2 === 0) return bytes;
    const padded = new Uint8Array(bytes.length + 1);
    padded.set(bytes);
    padded[bytes.length] = vr === 'UI' ? 0 : 0x20;
    return padded;
  }

  function sortedByTag(elements) {
    return elements.slice().sort((a, b) => (a[0] >>> 0) - (b[0] >>> 0));
  }

  function encodeElement(tag, value, explicit) {
    const vr = vrOf(tag);
    const bytes = encodeValue(vr, value);
    const long = LONG_VR.has(vr);
    const head = new Uint8Array(explicit ? (long ? 12 : 8) : 8);
    const view = new DataView(head.buffer);
    view.setUint16(0, tag >>> 16, true);
    view.setUint16(2, tag & 0xFFFF, true);
    if (!explicit) {
      view.setUint32(4, bytes.length, true);
    } else {
      head[4] = vr.charCodeAt(0);
      head[5] = vr.charCodeAt(1);
      if (long) view.setUint32(8, bytes.length, true);
      else view.setUint16(6, bytes.length, true);
    }
    return [head, bytes];
  }

  function encodeDataset(elements, explicit) {
    const parts = [];
    for (const [tag, value] of sortedByTag(elements)) parts.push(...encodeElement(tag, value, explicit));
    return concat(parts);
  }

  function encodeCommand(elements) {
    const body = encodeDataset(elements.filter(([tag]) => tag >>> 0 !== 0), false);
    const length = encodeDataset([[0x00000000, body.length]], false);
    return concat([length, body]);
  }

  function isUpper(b) {
    return b >= 0x41 && b <= 0x5A;
  }

  // The header at p: { tag, vr, length, size } or null when it does not fit.
  // `le` is false only for Explicit VR Big Endian, which the storage receiver
  // reads to check what it was sent.
  function readHeader(bytes, view, p, explicit, le = true) {
    if (p + 8 > bytes.length) return null;
    const tag = ((view.getUint16(p, le) << 16) | view.getUint16(p + 2, le)) >>> 0;
    if (tag >>> 16 === 0xFFFE) return { tag, vr: null, length: view.getUint32(p + 4, le), size: 8 };
    if (explicit && p + 6 <= bytes.length && isUpper(bytes[p + 4]) && isUpper(bytes[p + 5])) {
      const vr = String.fromCharCode(bytes[p + 4], bytes[p + 5]);
      if (LONG_VR.has(vr)) {
        if (p + 12 > bytes.length) return null;
        return { tag, vr, length: view.getUint32(p + 8, le), size: 12 };
      }
      return { tag, vr, length: view.getUint16(p + 6, le), size: 8 };
    }
    return { tag, vr: VR.get(tag) || null, length: view.getUint32(p + 4, le), size: 8 };
  }

  // Skips a sequence or item content of undefined length starting at p;
  // returns the position after its delimiter, or -1 when the structure breaks.
  function skipUndefined(bytes, view, p, explicit, endTag, le) {
    while (true) {
      const h = readHeader(bytes, view, p, explicit, le);
      if (!h) return -1;
      p += h.size;
      if (h.tag === endTag) return p;
      if (endTag === SEQUENCE_END) {
        if (h.tag !== ITEM) return -1;
        if (h.length === UNDEFINED_LENGTH) {
          p = skipUndefined(bytes, view, p, explicit, ITEM_END, le);
          if (p < 0) return -1;
        } else {
          p += h.length;
        }
      } else if (h.length === UNDEFINED_LENGTH) {
        // an element of undefined length inside an item: a nested sequence
        p = skipUndefined(bytes, view, p, explicit, SEQUENCE_END, le);
        if (p < 0) return -1;
      } else {
        p += h.length;
      }
    }
  }

  function parseDataset(bytes, explicit, bigEndian = false) {
    const le = !bigEndian;
    const out = new Map();
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let p = 0;
    while (bytes.length - p >= 8) {
      const h = readHeader(bytes, view, p, explicit, le);
      if (!h) break;
      p += h.size;
      if (h.length === UNDEFINED_LENGTH) {
        p = skipUndefined(bytes, view, p, explicit, SEQUENCE_END, le);
        if (p < 0) break;
        continue;
      }
      if (h.tag >>> 16 !== 0xFFFE) out.set(h.tag, { vr: h.vr, v: bytes.subarray(p, Math.min(p + h.length, bytes.length)) });
      p += h.length;
    }
    return out;
  }

  // Text of value bytes, trimmed: in the set `charset` names (a raw Specific Character Set)
  // through the viewer's decoder (js/core.js) where the page has it, so that a PACS answering
  // in Cyrillic or Greek lists readable names; else strict UTF-8, or Latin-1 when that fails.
  function decodeStr(bytes, charset = '') {
    const core = globalThis.PexaCore;
    let text;
    if (core && typeof core.dicomText === 'function') {
      text = core.dicomText(bytes, charset);
    } else {
      try {
        text = strictUtf8.decode(bytes);
      } catch (e) {
        text = latin1.decode(bytes);
      }
    }
    return text.replace(/[\0\s]+$/, '').replace(/^\s+/, '');
  }

  function dsStr(ds, tag) {
    const e = ds.get(tag >>> 0);
    if (!e) return '';
    const charset = ds.get(0x00080005);
    return decodeStr(e.v, charset ? latin1.decode(charset.v) : '');
  }

  function dsUS(ds, tag) {
    const e = ds.get(tag >>> 0);
    if (!e || e.v.length < 2) return undefined;
    return e.v[0] | (e.v[1] << 8);
  }

  function dsUI(ds, tag) {
    return dsStr(ds, tag).replace(/\0/g, '');
  }

  function metaElement(group2Element, vr, value) {
    const pad = vr === 'SH' ? 0x20 : 0;
    let bytes = singleBytes(value);
    if (bytes.length % 2) {
      const padded = new Uint8Array(bytes.length + 1);
      padded.set(bytes);
      padded[bytes.length] = pad;
      bytes = padded;
    }
    const head = new Uint8Array(8);
    const view = new DataView(head.buffer);
    view.setUint16(0, 0x0002, true);
    view.setUint16(2, group2Element, true);
    head[4] = vr.charCodeAt(0);
    head[5] = vr.charCodeAt(1);
    view.setUint16(6, bytes.length, true);
    return concat([head, bytes]);
  }

  function part10(sopClass, sopInstance, transferSyntax, dataset) {
    const version = Uint8Array.of(0x02, 0x00, 0x01, 0x00, 0x4F, 0x42, 0, 0, 2, 0, 0, 0, 0x00, 0x01);
    const meta = concat([
      version,
      metaElement(0x0002, 'UI', sopClass),
      metaElement(0x0003, 'UI', sopInstance),
      metaElement(0x0010, 'UI', transferSyntax),
      metaElement(0x0012, 'UI', IMPL_UID),
      metaElement(0x0013, 'SH', IMPL_VER),
    ]);
    const groupLength = Uint8Array.of(0x02, 0x00, 0x00, 0x00, 0x55, 0x4C, 4, 0, 0, 0, 0, 0);
    new DataView(groupLength.buffer).setUint32(8, meta.length, true);
    const out = new Uint8Array(132 + groupLength.length + meta.length + dataset.length);
    out.set(singleBytes('DICM'), 128);
    out.set(groupLength, 132);
    out.set(meta, 144);
    out.set(dataset, 144 + meta.length);
    return out;
  }

  Object.assign(D, {
    UID, CMD, NO_DATA, IMPL_UID, IMPL_VER, STORE_TS, STORAGE, VR, LONG_VR,
    concat, singleBytes, encodeValue, encodeDataset, encodeCommand, parseDataset,
    decodeStr, dsStr, dsUS, dsUI, part10,
  });
})((globalThis.OrvelPacs ??= {})._dimse ??= {});
