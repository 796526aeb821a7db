// One DICOM data set read in place: per tag the offset and length of its value
// in the shared file buffer; values are decoded only when asked for.
(function (core) {
  'use strict';

  // Explicit VRs whose header is 12 bytes (VR, two reserved bytes, 32-bit length).
  const LONG_VR = ['OB', 'OD', 'OF', 'OL', 'OV', 'OW', 'SQ', 'SV', 'UC', 'UN', 'UR', 'UT', 'UV'];

  // VRs assumed for numbers read from elements that carry none (implicit VR).
  const IMPLICIT_VR = new Map([
    [0x00280002, 'US'], [0x00280006, 'US'], [0x00280010, 'US'], [0x00280011, 'US'],
    [0x00280100, 'US'], [0x00280101, 'US'], [0x00280102, 'US'], [0x00280103, 'US'],
    [0x00281101, 'US'], [0x00281102, 'US'], [0x00281103, 'US'],
    [0x00281201, 'OW'], [0x00281202, 'OW'], [0x00281203, 'OW'],
  ]);

  // Byte width of the VRs whose values are fixed-width binary numbers.
  const BINARY_WIDTH = { US: 2, SS: 2, UL: 4, SL: 4, FL: 4, FD: 8 };

  const SHORT_TEXT = 256;
  const SPECIFIC_CHARSET = 0x00080005;

  function isSpace(b) { return b === 0x20 || (b >= 0x09 && b <= 0x0d); }

  // Text of bytes [off, off + len) in the character set `charset` names (the raw Specific
  // Character Set; without one UTF-8, or Windows-1252 when that does not decode cleanly);
  // trailing NULs and white space and leading white space removed.
  function decodeText(buf, off, len, charset = '') {
    let end = off + len;
    let ascii = true;
    for (let i = off; i < end; i++) {
      // ESC: a code extension switches to another set (ISO 2022), in 7-bit bytes too.
      if (buf[i] >= 0x80 || buf[i] === 0x1B) { ascii = false; break; }
    }
    if (!ascii) {
      const s = core.dicomText(buf.subarray(off, end), charset);
      return s.replace(/[\0\s]+$/, '').replace(/^\s+/, '');
    }
    while (end > off && (buf[end - 1] === 0 || isSpace(buf[end - 1]))) end--;
    let start = off;
    while (start < end && isSpace(buf[start])) start++;
    if (end - start <= SHORT_TEXT) return String.fromCharCode.apply(null, buf.subarray(start, end));
    return core.decodeLatin1(buf.subarray(start, end));
  }

  // Numbers of a backslash-separated text; the first piece that gives no finite
  // number ends the list.
  function parseNumberList(text, firstOnly) {
    const out = [];
    for (const piece of text.split('\\')) {
      const t = piece.trim();
      if (!t) continue;
      const v = parseFloat(t);
      if (!Number.isFinite(v)) break;
      out.push(v);
      if (firstOnly) break;
    }
    return out;
  }

  class DataSet {
    constructor(buf, le, ts) {
      this.buf = buf;
      this.le = le;
      this.el = new Map();
      if (ts !== undefined) this.ts = ts;
      this._view = null;
      this.outer = null;
      this._charset = undefined;
    }

    has(tag) { return this.el.has(tag); }

    // The value bytes as a view into the buffer; null when absent or a sequence.
    raw(tag) {
      const e = this.el.get(tag);
      return e && !e.items ? this.buf.subarray(e.off, e.off + e.len) : null;
    }

    str(tag) {
      const e = this.el.get(tag);
      return e && !e.items ? decodeText(this.buf, e.off, e.len, this.charset()) : '';
    }

    // The raw Specific Character Set that holds for this data set: its own, else that of the
    // data set its sequence lies in (`outer`), else ''.
    charset() {
      if (this._charset === undefined) {
        const e = this.el.get(SPECIFIC_CHARSET);
        this._charset = e && !e.items ? decodeText(this.buf, e.off, e.len) : this.outer ? this.outer.charset() : '';
      }
      return this._charset;
    }

    nums(tag) { return this._numbers(tag, false); }

    num(tag, dflt = null) {
      const v = this._numbers(tag, true);
      return v ? v[0] : dflt;
    }

    // Item data sets of a sequence; empty when absent or not a sequence.
    seq(tag) {
      const e = this.el.get(tag);
      return e && e.items ? e.items : [];
    }

    _numbers(tag, firstOnly) {
      const e = this.el.get(tag);
      if (!e || e.items) return null;
      const vr = e.vr || IMPLICIT_VR.get(tag) || null;
      const width = vr ? BINARY_WIDTH[vr] : undefined;
      const out = width ? this._binary(vr, e.off, firstOnly ? Math.min(1, (e.len / width) | 0) : (e.len / width) | 0)
        : parseNumberList(decodeText(this.buf, e.off, e.len), firstOnly);
      return out.length ? out : null;
    }

    _binary(vr, off, count) {
      const view = this._view || (this._view = new DataView(this.buf.buffer, this.buf.byteOffset, this.buf.byteLength));
      const le = this.le;
      const out = new Array(count);
      for (let i = 0; i < count; i++) {
        switch (vr) {
          case 'US': out[i] = view.getUint16(off + 2 * i, le); break;
          case 'SS': out[i] = view.getInt16(off + 2 * i, le); break;
          case 'UL': out[i] = view.getUint32(off + 4 * i, le); break;
          case 'SL': out[i] = view.getInt32(off + 4 * i, le); break;
          case 'FL': out[i] = view.getFloat32(off + 4 * i, le); break;
          default: out[i] = view.getFloat64(off + 8 * i, le);
        }
      }
      return out;
    }
  }

  Object.assign(core, { DataSet, LONG_VR, IMPLICIT_VR, decodeText });
})(globalThis.PexaCore ??= {});
