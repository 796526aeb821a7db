// The anonymising DICOM writer: one Part 10 file rewritten without the patient's identity.
// Values are copied as slices of the source and only replaced elements are re-encoded;
// pixel data are never decoded, so the copy holds exactly the source's image.
//
// Every sequence is walked, whatever its encoding, because names and old UIDs hide inside
// them: an SQ element, an implicit-VR element of a known sequence tag or of undefined
// length, any element whose value opens with an Item, and a UN element of undefined
// length, which holds implicit little-endian items however the file is encoded. Without
// that, a referring physician inside a request sequence or an old Study Instance UID in a
// reference would survive the export unseen.
(function (ex) {
  'use strict';

  const IMPLICIT = '1.2.840.10008.1.2';
  const EXPLICIT = '1.2.840.10008.1.2.1';
  const DEFLATED = '1.2.840.10008.1.2.1.99';
  const BIG = '1.2.840.10008.1.2.2';
  const IMPL_UID = '2.25.31870462961137488250694173385529061407';
  const IMPL_VERSION = 'ORVEL_DICOM_1';
  const LONG_VR = new Set(['OB', 'OD', 'OF', 'OL', 'OV', 'OW', 'SQ', 'SV', 'UC', 'UN', 'UR', 'UT', 'UV']);
  const UTF8_VR = new Set(['PN', 'LO', 'SH', 'LT', 'ST', 'UT', 'UC']);

  const UNDEFINED_LENGTH = 0xffffffff;
  const ITEM = 0xfffee000;
  const ITEM_END = 0xfffee00d;
  const SEQUENCE_END = 0xfffee0dd;
  const DELIMITER_GROUP = 0xfffe;
  const PIXEL_DATA = 0x7fe00010;
  const CHARSET = 0x00080005;
  const SOP_CLASS = 0x00080016;
  const SOP_INSTANCE = 0x00080018;
  const PATIENT_NAME = 0x00100010;
  const PATIENT_ID = 0x00100020;
  const STUDY_DESCRIPTION = 0x00081030;
  const IDENTITY_REMOVED = 0x00120062;
  const DEID_METHOD = 0x00120063;

  const BIG_ENDIAN = 'big-endian DICOM files are not supported';
  const DAMAGED = 'The DICOM file is damaged: an element runs past the end of the file.';
  const UNPACK_FAILED = 'The deflated DICOM file could not be unpacked (damaged?).';

  // Text elements of implicit-VR files that may hold letters outside ASCII and are kept:
  // in such files nothing else tells text from numbers when the copy moves to UTF-8.
  const IMPLICIT_TEXT = ex.TAGS.tagSet(`
    0008,0070 0008,0102 0008,0104 0008,1030 0008,103E 0008,1090 0018,0010 0018,0024
    0018,1016 0018,1018 0018,1019 0018,1020 0018,1160 0018,1210 0018,1400 0028,1055
    0054,0400
  `);

  const ascii = (bytes, from, to) => {
    let s = '';
    for (let i = from; i < to; i++) s += String.fromCharCode(bytes[i]);
    return s;
  };
  const cleanText = (s) => s.replace(/\0/g, '').trim();

  // ---- Output ----

  class Out {
    constructor() { this.parts = []; this.length = 0; }
    bytes(b) { if (b.length) { this.parts.push(b); this.length += b.length; } }
    header(tag, vr, length, explicit) {
      const long = !explicit || LONG_VR.has(vr);
      const h = new Uint8Array(long ? (explicit ? 12 : 8) : 8);
      const v = new DataView(h.buffer);
      v.setUint16(0, tag >>> 16, true);
      v.setUint16(2, tag & 0xffff, true);
      if (!explicit) {
        v.setUint32(4, length, true);
      } else {
        h[4] = vr.charCodeAt(0);
        h[5] = vr.charCodeAt(1);
        if (long) v.setUint32(8, length, true);
        else v.setUint16(6, length, true);
      }
      this.bytes(h);
    }
    element(tag, vr, value, explicit) {
      this.header(tag, vr, value.length, explicit);
      this.bytes(value);
    }
    result() {
      const all = new Uint8Array(this.length);
      let at = 0;
      for (const p of this.parts) { all.set(p, at); at += p.length; }
      return all;
    }
  }

  // A sink for walks whose output is thrown away (dropped sequences).
  const SINK = { bytes() {}, header() {}, element() {} };

  const utf8 = new TextEncoder();

  /** A text value encoded for its VR and padded to even length. */
  function strValue(vr, text) {
    text = String(text == null ? '' : text);
    let bytes;
    if (UTF8_VR.has(vr)) {
      bytes = utf8.encode(text);
    } else {
      bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
    }
    if (bytes.length % 2 === 0) return bytes;
    const padded = new Uint8Array(bytes.length + 1);
    padded.set(bytes);
    padded[bytes.length] = vr === 'UI' ? 0 : 0x20;
    return padded;
  }

  // ---- UIDs ----

  function randomUid() {
    const b = new Uint8Array(15);
    globalThis.crypto.getRandomValues(b);
    let n = 0n;
    for (const x of b) n = (n << 8n) | BigInt(x);
    return '2.25.' + n.toString();
  }

  /** The new UID for an old one through the export's map; empty stays empty. */
  function newUid(old, map) {
    if (!old) return '';
    let uid = map.get(old);
    if (!uid) {
      uid = randomUid();
      map.set(old, uid);
    }
    return uid;
  }

  // ---- Actions ----

  const KEEP = 0;
  const DROP = 1;
  const EMPTY = 2;
  const UID = 3;
  const VALUE = 4;

  /** What happens to one element: [action, value text, VR of the value]. */
  function action(tag, depth, opts) {
    const T = ex.TAGS;
    const group = tag >>> 16;
    if (group & 1) return [opts.keepPrivate ? KEEP : DROP];
    if (tag === PATIENT_NAME) return [VALUE, opts.name || 'Anonymous', 'PN'];
    if (tag === PATIENT_ID) return [VALUE, opts.id || 'ANON', 'LO'];
    if (T.UIDS.has(tag)) return [UID];
    if (T.DROP.has(tag)) return [DROP];
    if (T.EMPTY.has(tag)) return [EMPTY];
    if (T.DATES.has(tag) && !opts.keepDates) return [EMPTY];
    if (T.AGE_SEX.has(tag) && !opts.keepAgeSex) return [EMPTY];
    if (tag === STUDY_DESCRIPTION && opts.description != null) return [VALUE, opts.description, 'LO'];
    if ((tag === IDENTITY_REMOVED || tag === DEID_METHOD) && depth === 0) return [DROP];
    // Group lengths go stale once values change, and readers that trust them misread.
    if ((tag & 0xffff) === 0 && group !== 2) return [DROP];
    if (T.isOverlayGroup(group)) return [DROP];
    return [KEEP];
  }

  // Two values: one LO value holds at most 64 characters, and the element takes several.
  function methodText(opts) {
    return 'Orvel DICOM Viewer: basic de-identification\\(names, IDs' +
      (opts.keepDates ? '' : ', dates') + (opts.keepPrivate ? '' : ', private data') + ' removed)';
  }

  // ---- Walking a data set ----

  // True when the value [from, to) reads as a list of items: an Item first, whose length
  // is undefined or fits.
  function looksLikeItems(dv, from, to) {
    if (to - from < 8) return false;
    const tag = ((dv.getUint16(from, true) << 16) | dv.getUint16(from + 2, true)) >>> 0;
    if (tag !== ITEM) return false;
    const len = dv.getUint32(from + 4, true);
    return len === UNDEFINED_LENGTH || from + 8 + len <= to;
  }

  // Where the copy of encapsulated pixel data ends: after its Sequence Delimitation, or
  // at the end of the bytes when it is missing.
  function encapsulatedEnd(dv, p, end) {
    while (p + 8 <= end) {
      const tag = ((dv.getUint16(p, true) << 16) | dv.getUint16(p + 2, true)) >>> 0;
      const len = dv.getUint32(p + 4, true);
      if (tag === SEQUENCE_END) return p + 8;
      if (tag !== ITEM || len === UNDEFINED_LENGTH) return end;
      p += 8 + len;
    }
    return Math.min(p, end);
  }

  // Writes one element's new value (emptied, new UIDs or a given text).
  function writeReplaced(src, tag, vr, act, valueAt, len, explicit, depth, out, ctx) {
    const kind = act[0];
    const vrOut = explicit && vr ? vr : (act[2] || (kind === UID ? 'UI' : 'LO'));
    let value;
    if (kind === EMPTY) {
      value = new Uint8Array(0);
    } else if (kind === UID) {
      const old = ascii(src, valueAt, valueAt + len).replace(/\0/g, '');
      const uids = old.split('\\').map((part) => newUid(part.trim(), ctx.map)).join('\\');
      if (tag === SOP_INSTANCE && depth === 0) ctx.sop = uids;
      value = strValue('UI', uids);
    } else {
      value = strValue(vrOut, act[1]);
    }
    out.element(tag, vrOut, value, explicit);
  }

  // Writes a kept text value in UTF-8 when the copy moves to it; false when the element is
  // no text the character set governs.
  function writeTranscoded(src, tag, vr, valueAt, len, explicit, out, ctx) {
    const isText = explicit ? ex.CHARSET_VR.has(vr) : IMPLICIT_TEXT.has(tag);
    if (!isText) return false;
    let high = false;
    for (let i = valueAt; i < valueAt + len; i++) if (src[i] >= 0x80 || src[i] === 0x1b) { high = true; break; }
    if (!high) return false;
    const text = ctx.decode(src.subarray(valueAt, valueAt + len)).replace(/[\0 ]+$/, '');
    out.element(tag, explicit ? vr : 'LO', strValue('LO', text), explicit);
    return true;
  }

  // Depth-0 elements written before the first source element above their tag.
  function flushInserts(ctx, tag, explicit, out) {
    while (ctx.inserts.length && ctx.inserts[0][0] < tag) {
      const [t, vr, value] = ctx.inserts.shift();
      out.element(t, vr, value, explicit);
    }
  }

  // Rewrites a sequence whose header starts at p; returns where the walk goes on.
  function rewriteSequence(src, dv, p, end, hdr, len, tag, vr, explicit, itemsExplicit, depth, out, ctx) {
    const defined = len !== UNDEFINED_LENGTH;
    const seqEnd = defined ? p + hdr + len : end;
    if (seqEnd > end) throw damaged();
    out.header(tag, vr, UNDEFINED_LENGTH, explicit);
    let q = p + hdr;
    while (q + 8 <= seqEnd) {
      const itag = ((dv.getUint16(q, true) << 16) | dv.getUint16(q + 2, true)) >>> 0;
      if (itag === SEQUENCE_END) { q += 8; break; }
      if (itag !== ITEM) break;
      const ilen = dv.getUint32(q + 4, true);
      out.header(ITEM, '', UNDEFINED_LENGTH, false);
      if (ilen === UNDEFINED_LENGTH) {
        q = rewrite(src, dv, q + 8, seqEnd, itemsExplicit, depth + 1, out, ctx);
        if (q + 8 <= seqEnd && (((dv.getUint16(q, true) << 16) | dv.getUint16(q + 2, true)) >>> 0) === ITEM_END) q += 8;
      } else {
        const itemEnd = q + 8 + ilen;
        if (itemEnd > seqEnd) throw damaged();
        rewrite(src, dv, q + 8, itemEnd, itemsExplicit, depth + 1, out, ctx);
        q = itemEnd;
      }
      out.header(ITEM_END, '', 0, false);
    }
    out.header(SEQUENCE_END, '', 0, false);
    return defined ? seqEnd : q;
  }

  function damaged() {
    const err = new Error(DAMAGED);
    err.code = 'damaged';
    return err;
  }

  /** Rewrites the elements in [start, end); returns where the walk stopped. */
  function rewrite(src, dv, start, end, explicit, depth, out, ctx) {
    let p = start;
    while (p + 8 <= end) {
      const group = dv.getUint16(p, true);
      const tag = ((group << 16) | dv.getUint16(p + 2, true)) >>> 0;
      if (group === DELIMITER_GROUP) return p;
      let vr = '';
      let len;
      let hdr;
      if (explicit) {
        vr = String.fromCharCode(src[p + 4], src[p + 5]);
        if (LONG_VR.has(vr)) {
          if (p + 12 > end) return end;
          len = dv.getUint32(p + 8, true);
          hdr = 12;
        } else {
          len = dv.getUint16(p + 6, true);
          hdr = 8;
        }
      } else {
        len = dv.getUint32(p + 4, true);
        hdr = 8;
      }
      if (depth === 0) flushInserts(ctx, tag, explicit, out);
      const act = action(tag, depth, ctx.opts);
      const target = act[0] === DROP ? SINK : out;
      const valueAt = p + hdr;

      if (tag === PIXEL_DATA && len === UNDEFINED_LENGTH) {
        const stop = encapsulatedEnd(dv, valueAt, end);
        target.bytes(src.subarray(p, stop));
        p = stop;
        continue;
      }
      const undefinedLength = len === UNDEFINED_LENGTH;
      if (!undefinedLength && valueAt + len > end) throw damaged();
      let sequence = false;
      let itemsExplicit = explicit;
      if (explicit) {
        if (vr === 'SQ') sequence = true;
        else if (vr === 'UN' && (undefinedLength || looksLikeItems(dv, valueAt, valueAt + len))) {
          sequence = true;
          itemsExplicit = false;
        } else if (undefinedLength) {
          // Encapsulated data in another element (an icon's pixels): copied as it stands.
          const stop = encapsulatedEnd(dv, valueAt, end);
          target.bytes(src.subarray(p, stop));
          p = stop;
          continue;
        }
      } else {
        sequence = undefinedLength || ex.TAGS.SQ_TAGS.has(tag) || looksLikeItems(dv, valueAt, valueAt + len);
      }
      if (sequence) {
        p = rewriteSequence(src, dv, p, end, hdr, len, tag, vr === 'UN' ? 'UN' : 'SQ', explicit, itemsExplicit, depth, target, ctx);
        continue;
      }
      if (act[0] === KEEP) {
        if (tag === CHARSET && ctx.utf8) {
          out.element(tag, 'CS', strValue('CS', ex.UTF8_CHARSET), explicit);
          if (depth === 0) ctx.inserts = ctx.inserts.filter((e) => e[0] !== CHARSET);
        } else if (!(ctx.decode && writeTranscoded(src, tag, vr, valueAt, len, explicit, out, ctx))) {
          out.bytes(src.subarray(p, valueAt + len));
        }
      } else if (act[0] !== DROP) {
        writeReplaced(src, tag, vr, act, valueAt, len, explicit, depth, out, ctx);
      }
      p = valueAt + len;
    }
    return p;
  }

  // ---- One file ----

  function readMeta(src, dv) {
    const meta = new Map();
    let p = 132;
    while (p + 8 <= src.length && dv.getUint16(p, true) === 2) {
      const element = dv.getUint16(p + 2, true);
      const vr = String.fromCharCode(src[p + 4], src[p + 5]);
      let len;
      let hdr;
      if (LONG_VR.has(vr)) {
        len = dv.getUint32(p + 8, true);
        hdr = 12;
      } else {
        len = dv.getUint16(p + 6, true);
        hdr = 8;
      }
      if (p + hdr + len > src.length) throw damaged();
      meta.set(element, ascii(src, p + hdr, p + hdr + len));
      p += hdr + len;
    }
    return { meta, bodyAt: p };
  }

  // The text of one top-level element of a body, read from the elements up to its tag
  // ('' when the body has none).
  function topLevelText(body, dv, explicit, want) {
    let p = 0;
    while (p + 8 <= body.length) {
      const tag = ((dv.getUint16(p, true) << 16) | dv.getUint16(p + 2, true)) >>> 0;
      if (tag > want) break;
      let len;
      let hdr = 8;
      if (explicit) {
        const vr = String.fromCharCode(body[p + 4], body[p + 5]);
        if (LONG_VR.has(vr)) { len = dv.getUint32(p + 8, true); hdr = 12; } else len = dv.getUint16(p + 6, true);
      } else {
        len = dv.getUint32(p + 4, true);
      }
      if (len === UNDEFINED_LENGTH) break;
      if (tag === want) return cleanText(ascii(body, p + hdr, Math.min(body.length, p + hdr + len)));
      p += hdr + len;
    }
    return '';
  }

  // The SOP class (0008,0016) and the Specific Character Set (0008,0005) of a body.
  const sopClassOf = (body, dv, explicit) => topLevelText(body, dv, explicit, SOP_CLASS);
  const charsetOf = (body, dv, explicit) => topLevelText(body, dv, explicit, CHARSET);

  // A deflated body often goes on after the end of its DEFLATE stream (padded to an even
  // length, or more): the web views' decompression streams refuse any byte past the end,
  // so the page's fflate, which stops at the final block, takes over then.
  async function inflateRaw(bytes) {
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (err) {
      const ff = globalThis.fflate;
      if (!ff || typeof ff.inflateSync !== 'function') throw new Error(UNPACK_FAILED);
      try {
        return ff.inflateSync(bytes);
      } catch (inner) {
        throw new Error(UNPACK_FAILED);
      }
    }
  }

  const needsUtf8 = (opts) => [opts.name, opts.id, opts.description].some((v) => v != null && !ex.isAscii(String(v)));

  function writeMeta(sopClass, sopInstance, syntax) {
    const meta = new Out();
    meta.element(0x00020001, 'OB', new Uint8Array([0, 1]), true);
    meta.element(0x00020002, 'UI', strValue('UI', sopClass), true);
    meta.element(0x00020003, 'UI', strValue('UI', sopInstance), true);
    meta.element(0x00020010, 'UI', strValue('UI', syntax), true);
    meta.element(0x00020012, 'UI', strValue('UI', IMPL_UID), true);
    meta.element(0x00020013, 'SH', strValue('SH', IMPL_VERSION), true);
    const group = new Uint8Array(4);
    new DataView(group.buffer).setUint32(0, meta.length, true);
    const out = new Out();
    out.bytes(new Uint8Array(128));
    out.bytes(new Uint8Array([0x44, 0x49, 0x43, 0x4d]));
    out.element(0x00020000, 'UL', group, true);
    for (const part of meta.parts) out.bytes(part);
    return out;
  }

  /**
   * Promise of the anonymised Part 10 bytes of one DICOM file. `map` (old UID -> new UID)
   * is shared by every file of one export. Rejects for big-endian and damaged sources.
   */
  async function anonymize(bytes, options, map) {
    const opts = options || {};
    const uidMap = map || new Map();
    let src = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    let dv = new DataView(src.buffer, src.byteOffset, src.byteLength);
    let meta = new Map();
    let bodyAt = 0;
    let syntax;
    if (src.length > 132 && ascii(src, 128, 132) === 'DICM') {
      ({ meta, bodyAt } = readMeta(src, dv));
      syntax = cleanText(meta.get(0x0010) || '') || IMPLICIT;
    } else {
      syntax = src.length >= 6 && /^[A-Z]{2}$/.test(ascii(src, 4, 6)) ? EXPLICIT : IMPLICIT;
    }
    if (syntax === BIG) throw Object.assign(new Error(BIG_ENDIAN), { code: 'big-endian' });
    let body = src.subarray(bodyAt);
    let outSyntax = syntax;
    if (syntax === DEFLATED) {
      body = await inflateRaw(body);
      outSyntax = EXPLICIT;
    }
    const explicit = outSyntax !== IMPLICIT;
    const bodyView = new DataView(body.buffer, body.byteOffset, body.byteLength);

    const ctx = { opts, map: uidMap, sop: '', utf8: false, decode: null, inserts: [] };
    if (needsUtf8(opts)) {
      ctx.utf8 = true;
      const old = charsetOf(body, bodyView, explicit);
      if (old !== ex.UTF8_CHARSET) ctx.decode = ex.textDecoder(old);
      ctx.inserts.push([CHARSET, 'CS', strValue('CS', ex.UTF8_CHARSET)]);
    }
    ctx.inserts.push([IDENTITY_REMOVED, 'CS', strValue('CS', 'YES')]);
    ctx.inserts.push([DEID_METHOD, 'LO', strValue('LO', methodText(opts))]);

    const out = new Out();
    rewrite(body, bodyView, 0, body.length, explicit, 0, out, ctx);
    flushInserts(ctx, 0xffffffff, explicit, out);

    const sopClass = cleanText(meta.get(0x0002) || '') || sopClassOf(body, bodyView, explicit);
    const oldInstance = cleanText(meta.get(0x0003) || '');
    const sopInstance = ctx.sop || (oldInstance ? newUid(oldInstance, uidMap) : randomUid());
    const file = writeMeta(sopClass, sopInstance, outSyntax);
    for (const part of out.parts) file.bytes(part);
    return file.result();
  }

  Object.assign(ex, {
    anonymize, strValue, newUid, randomUid, methodText,
    SYNTAX: { IMPLICIT, EXPLICIT, DEFLATED, BIG }, IMPL_UID,
    TEXTS: Object.assign(ex.TEXTS || {}, { BIG_ENDIAN, DAMAGED }),
  });
})(globalThis.OrvelExport ??= {});
