// Patient details for a new report, read straight from the opened files: a
// small element walker over the first 96 KiB of one image and a ZIP
// central-directory reader, so the report side needs neither the viewer's
// parser nor a scan of the whole case. Every read is bounded.
(function (Orvel) {
  'use strict';

  const WANT = 98304;           // bytes of one image that are walked
  const MAX_FILES = 30;         // files tried, in the order given
  const MAX_ENTRIES = 8;        // archive entries tried
  const MIN_SIZE = 256;         // smaller files and entries hold no image
  const EOCD_SPAN = 65557;      // end record (22) + the longest comment (65535)
  const IMPLICIT_LE = '1.2.840.10008.1.2';

  const TAGS = {
    '00100010': 'name', '00100020': 'pid', '00101010': 'age', '00100040': 'sex', '00100030': 'dob',
    '00080020': 'date', '00080090': 'ref', '00081030': 'study', '00080060': 'modality',
    '00080080': 'institution', '00080050': 'accession', '0008103E': 'series', '0020000D': 'uid',
  };
  const LONG_VR = new Set(['OB', 'OD', 'OF', 'OL', 'OV', 'OW', 'SQ', 'SV', 'UC', 'UN', 'UR', 'UT', 'UV']);
  const UNDEFINED = 0xFFFFFFFF;

  const hex4 = (n) => n.toString(16).toUpperCase().padStart(4, '0');
  const isCap = (b) => b >= 65 && b <= 90;

  function latin1(bytes, start, end) {
    let s = '';
    for (let i = start; i < end; i++) s += String.fromCharCode(bytes[i]);
    return s.replace(/\0/g, '').trim();
  }

  // A text value in the file's character set (`charset`: the raw (0008,0005) value), in the
  // viewer's own decoding (js/core/files/charset.js, joined into this script too).
  function text(bytes, start, end, charset) {
    return globalThis.PexaCore.dicomText(bytes.subarray(start, end), charset).replace(/\0/g, '').trim();
  }

  // One element header at `p`, or null when it does not fit: { group, elem,
  // len, value } with `value` the offset of its first value byte.
  function header(bytes, dv, p, explicit) {
    if (p + 8 > bytes.length) return null;
    const group = dv.getUint16(p, true);
    const elem = dv.getUint16(p + 2, true);
    if (group === 0xFFFE || !explicit) return { group, elem, len: dv.getUint32(p + 4, true), value: p + 8 };
    const vr = String.fromCharCode(bytes[p + 4], bytes[p + 5]);
    if (LONG_VR.has(vr)) {
      if (p + 12 > bytes.length) return null;
      return { group, elem, len: dv.getUint32(p + 8, true), value: p + 12 };
    }
    return { group, elem, len: dv.getUint16(p + 6, true), value: p + 8 };
  }

  // The raw wanted fields of the first bytes of a DICOM file.
  function parse(data) {
    const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const out = {};
    const preamble = bytes.length > 132 && latin1(bytes, 128, 132) === 'DICM';
    const guessExplicit = bytes.length >= 6 && isCap(bytes[4]) && isCap(bytes[5]);
    let metaEnd = -1;
    let syntax = '';
    let charset = '';

    const explicitAt = (p) => {
      if (preamble && (metaEnd < 0 || p < metaEnd)) return true;
      if (metaEnd >= 0) return syntax !== IMPLICIT_LE;
      return guessExplicit;
    };

    // Skips an undefined-length value that starts at `p`; the offset after
    // its delimiter, or -1 when the data run out.
    function skipUndefined(p, itemLevel) {
      const end = itemLevel ? 0xE00D : 0xE0DD;
      while (p + 8 <= bytes.length) {
        const h = header(bytes, dv, p, explicitAt(p));
        if (!h) return -1;
        if (h.group === 0xFFFE && h.elem === end) return h.value;
        if (h.len === UNDEFINED) {
          // an item (or a nested sequence) of undefined length
          p = skipUndefined(h.value, h.group === 0xFFFE && h.elem === 0xE000);
          if (p < 0) return -1;
        } else {
          p = h.value + h.len;
        }
      }
      return -1;
    }

    let p = preamble ? 132 : 0;
    while (p < bytes.length) {
      const h = header(bytes, dv, p, explicitAt(p));
      if (!h) break;
      if (h.group > 0x0020 && h.group !== 0xFFFE) break;
      if (h.group === 0x0002 && h.elem === 0x0000 && h.len === 4 && h.value + 4 <= bytes.length) {
        metaEnd = h.value + 4 + dv.getUint32(h.value, true);
      }
      if (h.len === UNDEFINED) {
        p = skipUndefined(h.value, h.group === 0xFFFE && h.elem === 0xE000);
        if (p < 0) break;
        continue;
      }
      const valueEnd = h.value + h.len;
      if (valueEnd <= bytes.length) {
        if (h.group === 0x0002 && h.elem === 0x0010) syntax = latin1(bytes, h.value, valueEnd);
        if (h.group === 0x0008 && h.elem === 0x0005) charset = latin1(bytes, h.value, valueEnd);
        const field = TAGS[hex4(h.group) + hex4(h.elem)];
        if (field) out[field] = text(bytes, h.value, valueEnd, charset);
      }
      p = valueEnd;
    }
    return out;
  }

  // ---- the cleaned record -------------------------------------------------

  const personName = (s) => globalThis.PexaCore.personNameText(s);

  function ageText(raw, dob, date) {
    if (raw) {
      const a = raw.replace(/^0+(?=\d)/, '');
      const m = /^(\d+)([YMWD])$/i.exec(a);
      if (!m) return a;
      const unit = m[2].toUpperCase();
      return unit === 'Y' ? m[1] + 'Y' : m[1] + ' ' + unit;
    }
    if (/^\d{8}$/.test(dob || '') && /^\d{8}$/.test(date || '')) {
      let years = Number(date.slice(0, 4)) - Number(dob.slice(0, 4));
      if (date.slice(4) < dob.slice(4)) years -= 1;
      if (years >= 0 && years <= 129) return years + 'Y';
    }
    return '';
  }

  function tidy(raw) {
    const r = {};
    const put = (k, v) => { if (v) r[k] = v; };
    put('name', raw.name && personName(raw.name));
    put('pid', raw.pid);
    put('age', ageText(raw.age, raw.dob, raw.date));
    put('sex', raw.sex && raw.sex.charAt(0).toUpperCase());
    const d = raw.date || '';
    put('date', /^\d{8}$/.test(d) ? d.slice(6, 8) + '-' + d.slice(4, 6) + '-' + d.slice(0, 4) : d);
    put('ref', raw.ref && personName(raw.ref));
    put('study', raw.study || raw.series);
    for (const k of ['modality', 'institution', 'accession', 'uid']) put(k, raw[k]);
    return r;
  }

  const hasDetails = (raw) => !!(raw.name || raw.pid || raw.date || raw.uid);

  // ---- archives ---------------------------------------------------------

  async function slice(blob, start, end) {
    return new Uint8Array(await blob.slice(start, end).arrayBuffer());
  }

  const u64 = (dv, p) => dv.getUint32(p, true) + dv.getUint32(p + 4, true) * 0x100000000;
  const SKIP_EXT = /\.(txt|htm|html|xml|pdf|jpg|jpeg|png|exe|dll|inf|ini|js|css|json)$/i;

  function candidate(entry) {
    const name = entry.name;
    if (name.endsWith('/') || name.startsWith('__MACOSX/')) return false;
    const base = name.slice(name.lastIndexOf('/') + 1);
    if (base.startsWith('.') || /^(dicomdir|thumbs\.db)$/i.test(base) || SKIP_EXT.test(base)) return false;
    return entry.usize >= MIN_SIZE;
  }

  // The candidate entries of an archive from its central directory; null
  // when no end record is found.
  async function zipEntries(blob) {
    const size = blob.size;
    const tailStart = Math.max(0, size - EOCD_SPAN);
    const tail = await slice(blob, tailStart, size);
    const tdv = new DataView(tail.buffer, tail.byteOffset, tail.byteLength);
    let eocd = -1;
    for (let i = tail.length - 22; i >= 0; i--) {
      if (tdv.getUint32(i, true) === 0x06054B50) { eocd = i; break; }
    }
    if (eocd < 0) return null;
    let count = tdv.getUint16(eocd + 10, true);
    let dirSize = tdv.getUint32(eocd + 12, true);
    let dirOffset = tdv.getUint32(eocd + 16, true);
    if ((dirOffset === UNDEFINED || dirSize === UNDEFINED) && eocd >= 20 &&
        tdv.getUint32(eocd - 20, true) === 0x07064B50) {
      const z64 = u64(tdv, eocd - 20 + 8);
      const rec = await slice(blob, z64, z64 + 56);
      if (rec.length === 56) {
        const rdv = new DataView(rec.buffer, rec.byteOffset, rec.byteLength);
        count = rdv.getUint32(32, true);
        dirSize = rdv.getUint32(40, true);
        dirOffset = u64(rdv, 48);
      }
    }
    if (dirOffset + dirSize > size) return null;
    const dir = await slice(blob, dirOffset, dirOffset + dirSize);
    const dv = new DataView(dir.buffer, dir.byteOffset, dir.byteLength);
    const out = [];
    let p = 0;
    for (let n = 0; n < count && p + 46 <= dir.length && dv.getUint32(p, true) === 0x02014B50; n++) {
      const nameLen = dv.getUint16(p + 28, true);
      const extraLen = dv.getUint16(p + 30, true);
      const commentLen = dv.getUint16(p + 32, true);
      const entry = {
        name: new TextDecoder().decode(dir.subarray(p + 46, p + 46 + nameLen)),
        method: dv.getUint16(p + 10, true),
        csize: dv.getUint32(p + 20, true),
        usize: dv.getUint32(p + 24, true),
        lho: dv.getUint32(p + 42, true),
      };
      let e = p + 46 + nameLen;
      const extraEnd = Math.min(e + extraLen, dir.length);
      while (e + 4 <= extraEnd) {
        const id = dv.getUint16(e, true);
        const len = dv.getUint16(e + 2, true);
        if (id === 1) {
          let q = e + 4;
          const end = Math.min(q + len, extraEnd);
          for (const k of ['usize', 'csize', 'lho']) {
            if (entry[k] !== UNDEFINED) continue;
            if (q + 8 > end) break;
            entry[k] = u64(dv, q);
            q += 8;
          }
        }
        e += 4 + len;
      }
      if (candidate(entry)) out.push(entry);
      p += 46 + nameLen + extraLen + commentLen;
    }
    return out;
  }

  // The first `want` bytes (or a few more) of one archive entry.
  async function readEntryHead(blob, entry, want) {
    const local = await slice(blob, entry.lho, entry.lho + 30);
    if (local.length < 30) return new Uint8Array(0);
    const ldv = new DataView(local.buffer, local.byteOffset, local.byteLength);
    const start = entry.lho + 30 + ldv.getUint16(26, true) + ldv.getUint16(28, true);
    if (entry.method === 0) return slice(blob, start, start + Math.min(want, entry.csize));
    if (entry.method !== 8 || typeof globalThis.DecompressionStream !== 'function') return new Uint8Array(0);
    const stream = blob.slice(start, start + entry.csize).stream()
      .pipeThrough(new globalThis.DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const parts = [];
    let got = 0;
    try {
      while (got < want) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
      }
    } catch (err) {
      // a cut-off stream: keep what arrived
    }
    try { await reader.cancel(); } catch (err) { /* already closed */ }
    const out = new Uint8Array(got);
    let o = 0;
    for (const part of parts) { out.set(part, o); o += part.length; }
    return out;
  }

  // ---- a case -------------------------------------------------------------

  async function fromArchive(file) {
    const entries = await zipEntries(file);
    if (!entries || !entries.length) return null;
    const dcm = entries.filter((e) => /\.dcm$/i.test(e.name));
    const rest = entries.filter((e) => !/\.dcm$/i.test(e.name));
    for (const entry of dcm.concat(rest).slice(0, MAX_ENTRIES)) {
      const raw = parse(await readEntryHead(file, entry, WANT));
      if (hasDetails(raw)) return tidy(raw);
    }
    return null;
  }

  // One read of the file's head serves both the archive test and the walk.
  async function fromFile(file) {
    const head = await slice(file, 0, WANT);
    if (head.length >= 2 && head[0] === 0x50 && head[1] === 0x4B) return fromArchive(file);
    if (file.size < MIN_SIZE || /^dicomdir$/i.test(String(file.name || ''))) return null;
    const raw = parse(head);
    return hasDetails(raw) ? tidy(raw) : null;
  }

  // The PatientRecord of a case: the details of the first of its first 30
  // files that has any; an empty record when none has.
  async function readPatient(files) {
    const list = Array.from(files || []).slice(0, MAX_FILES);
    for (const file of list) {
      try {
        const record = await fromFile(file);
        if (record) return record;
      } catch (err) {
        console.warn('[dicom-tags]', file && file.name, err);
      }
    }
    return {};
  }

  Orvel.dicom = { readPatient, parse, tidy, zipEntries, readEntryHead };
})(globalThis.Orvel ??= {});
