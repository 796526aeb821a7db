// Reading one DICOM file: the file meta, then the body walked into a DataSet
// (dicom-dataset.js, dicom-walk.js) up to the Pixel Data. Accepts Part 10
// files with and without the preamble and bare data sets without meta.
(function (core) {
  'use strict';

  const TS_IMPLICIT_LE = '1.2.840.10008.1.2';
  const TS_EXPLICIT_LE = '1.2.840.10008.1.2.1';
  const TS_DEFLATED_LE = '1.2.840.10008.1.2.1.99';
  const TS_EXPLICIT_BE = '1.2.840.10008.1.2.2';

  const PREAMBLE_SIZE = 128;
  const PART10_HEAD = PREAMBLE_SIZE + 4;
  const META_GROUP = 0x0002;
  const TAG_TRANSFER_SYNTAX = 0x00020010;
  // The header pass of a case reads this much of each file.
  const HEADER_READ = 65536;

  const { u16, u32 } = core;
  function isUpper(c) { return c >= 0x41 && c <= 0x5a; }
  // Explicit VR shows as two capital letters at bytes 4 and 5 of an element.
  function looksExplicit(b, p) { return b.length - p >= 6 && isUpper(b[p + 4]) && isUpper(b[p + 5]); }

  function hasPart10Head(b) {
    return b.length >= PART10_HEAD && b[128] === 0x44 && b[129] === 0x49 && b[130] === 0x43 && b[131] === 0x4d;
  }

  // Reads the group 0002 elements from `pos` into `meta`; returns the position
  // after them (possibly past the end when the group is cut).
  function readMeta(b, pos, meta) {
    const longVr = core.LONG_VR;
    while (b.length - pos >= 8 && u16(b, pos) === META_GROUP) {
      const tag = ((META_GROUP << 16) | u16(b, pos + 2)) >>> 0;
      let vr = null;
      let len;
      let value;
      if (isUpper(b[pos + 4]) && isUpper(b[pos + 5])) {
        vr = String.fromCharCode(b[pos + 4], b[pos + 5]);
        if (longVr.includes(vr)) {
          if (b.length - pos < 12) return Infinity;
          len = u32(b, pos + 8);
          value = pos + 12;
        } else {
          len = u16(b, pos + 6);
          value = pos + 8;
        }
      } else {
        len = u32(b, pos + 4);
        value = pos + 8;
      }
      if (value + len <= b.length) meta.el.set(tag, { vr, off: value, len });
      pos = value + len;
    }
    return pos;
  }

  // Returns the ParsedFile of `bytes` (the body taken from `inflated` when
  // given). Throws "bad sequence" for a malformed sequence; a shortage of bytes
  // is reported in the result, never thrown.
  function parsePart10(bytes, inflated) {
    const warnings = [];
    let pos = hasPart10Head(bytes) ? PART10_HEAD : 0;
    const meta = new core.DataSet(bytes, true);
    if (bytes.length - pos >= 2 && u16(bytes, pos) === META_GROUP) {
      pos = readMeta(bytes, pos, meta);
      if (pos > bytes.length) return { truncated: true };
    }
    let ts = meta.str(TAG_TRANSFER_SYNTAX).replace(/\0/g, '').trim();

    let buf = bytes;
    let start = pos;
    if (inflated) {
      buf = inflated;
      start = 0;
    } else if (ts === TS_DEFLATED_LE) {
      return { ts, deflateFrom: pos, meta };
    }

    let le = true;
    let explicit = true;
    if (!ts) {
      explicit = looksExplicit(buf, start);
      ts = explicit ? TS_EXPLICIT_LE : TS_IMPLICIT_LE;
      warnings.push('no transfer syntax; read as ' + (explicit ? 'explicit' : 'implicit') + ' VR little endian');
    } else if (ts === TS_EXPLICIT_BE) {
      le = false;
    } else if (ts === TS_IMPLICIT_LE) {
      explicit = false;
    }

    const ds = new core.DataSet(buf, le, ts);
    const walker = new core.ElementWalker(buf, le, explicit);
    try {
      walker.walk(start, buf.length, ds, 0);
    } catch (err) {
      if (err instanceof core.TruncatedError) return { truncated: true, ts };
      throw err;
    }
    return { ds, ts, pixel: walker.pixel, truncated: !walker.pixel && walker.cut, meta, warnings };
  }

  // Resolves to the inflated bytes of a raw DEFLATE stream: the web view's
  // decompression stream, else fflate's raw inflate (whose error propagates).
  async function inflateBody(bytes) {
    try {
      return (await core.inflateRaw(core.bytesStream(bytes))).bytes;
    } catch (err) {
      const ff = globalThis.fflate;
      if (!ff || typeof ff.inflateSync !== 'function') throw err;
      return ff.inflateSync(bytes);
    }
  }

  // Resolves to the ParsedFile of a FileEntry: its first 64 KiB when `partial`,
  // more (the whole file, once) when they are not enough.
  async function readEntry(entry, partial) {
    let bytes = await entry.read(partial ? HEADER_READ : 0);
    let parsed = parsePart10(bytes);
    if (parsed.deflateFrom !== undefined) {
      if (bytes.length < entry.size) bytes = await entry.read(0);
      const body = await inflateBody(bytes.subarray(parsed.deflateFrom));
      return parsePart10(bytes, body);
    }
    if (parsed.truncated && bytes.length < entry.size) {
      bytes = await entry.read(0);
      parsed = parsePart10(bytes);
    }
    return parsed;
  }

  Object.assign(core, {
    parsePart10, inflateBody, readEntry,
    TS_IMPLICIT_LE, TS_EXPLICIT_LE, TS_DEFLATED_LE, TS_EXPLICIT_BE,
  });
})(globalThis.PexaCore ??= {});
