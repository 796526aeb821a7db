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
    // pixelHeader: where the Pixel Data element's header (tag, VR, length) stands in `bytes`,
    // { at, length }; null without pixel data, and for an inflated body.
    return { ds, ts, pixel: walker.pixel, truncated: !walker.pixel && walker.cut, meta, warnings,
      pixelHeader: inflated ? null : walker.pixelHeader };
  }

  // A deflated data set inflates to its image plus the other elements; these
  // may take this much beside the pixels (icons, overlays, private data) and
  // no more. A body that inflates past that is a bomb or damage.
  const DEFLATED_OTHER_ELEMENTS = 32 * 1024 * 1024;
  const TAG_ROWS = 0x00280010;
  const TAG_COLUMNS = 0x00280011;
  const TAG_FRAMES = 0x00280008;
  const TAG_SAMPLES = 0x00280002;
  const TAG_BITS_ALLOCATED = 0x00280100;

  function unpackError(entry) {
    return new Error('Could not unpack ' + entry.name + ' (damaged file?)');
  }

  // Bytes the inflated body of a file may take, from the image header in its
  // head (`ds`, possibly null): rows x columns x frames x samples x bytes per
  // sample, plus DEFLATED_OTHER_ELEMENTS.
  function deflatedBodyLimit(ds) {
    if (!ds) return DEFLATED_OTHER_ELEMENTS;
    const positive = (tag, dflt) => {
      const v = ds.num(tag, dflt);
      return Number.isFinite(v) && v > 0 ? v : dflt;
    };
    const bytesPer = Math.ceil(positive(TAG_BITS_ALLOCATED, 16) / 8);
    const pixels = positive(TAG_ROWS, 0) * positive(TAG_COLUMNS, 0) * positive(TAG_FRAMES, 1) * positive(TAG_SAMPLES, 1);
    return pixels * bytesPer + DEFLATED_OTHER_ELEMENTS;
  }

  // Resolves to the inflated bytes of a raw DEFLATE stream, no more than
  // `max`: the web view's decompression stream, else fflate's (whose error
  // propagates). Past `max` it rejects with code INFLATE_TOO_LONG.
  async function inflateBody(bytes, max = DEFLATED_OTHER_ELEMENTS) {
    try {
      return (await core.inflateRaw(core.bytesStream(bytes), 0, max)).bytes;
    } catch (err) {
      if (err && err.code === core.INFLATE_TOO_LONG) throw err;
      const ff = globalThis.fflate;
      if (!ff || typeof ff.Inflate !== 'function') throw err;
      return core.inflateCapped(bytes, max);
    }
  }

  // The data set read from a head of an inflated body, cut anywhere.
  function headDataSet(bytes, head) {
    try {
      return parsePart10(bytes, head).ds || null;
    } catch {
      return null;
    }
  }

  // Resolves to the ParsedFile of a deflated file whose `bytes` (the whole
  // file, or its head when `partial`) hold the stream from `from`. The header
  // pass inflates only HEADER_READ bytes of what it read; a whole read stops
  // at the size the image header allows.
  async function readDeflated(entry, bytes, from, partial) {
    const head = await core.inflatePrefix(bytes.subarray(from), HEADER_READ);
    if (partial) {
      const parsed = parsePart10(bytes, head);
      if (!parsed.truncated) return parsed;
    }
    if (bytes.length < entry.size) bytes = await entry.read(0);
    let ds = headDataSet(bytes, head);
    // A head cut inside a sequence holds no data set: the elements before the
    // pixels fit in the allowance, so a head that long shows the image header.
    if (!ds) ds = headDataSet(bytes, await core.inflatePrefix(bytes.subarray(from), DEFLATED_OTHER_ELEMENTS));
    const limit = deflatedBodyLimit(ds);
    let body;
    try {
      body = await inflateBody(bytes.subarray(from), limit);
    } catch (err) {
      if (err && err.code === core.INFLATE_TOO_LONG) throw unpackError(entry);
      throw err;
    }
    return parsePart10(bytes, body);
  }

  // Resolves to the ParsedFile of a FileEntry: its first 64 KiB when `partial`,
  // more (the whole file, once) when they are not enough.
  async function readEntry(entry, partial) {
    let bytes = await entry.read(partial ? HEADER_READ : 0);
    let parsed = parsePart10(bytes);
    if (parsed.deflateFrom !== undefined) return readDeflated(entry, bytes, parsed.deflateFrom, partial);
    if (parsed.truncated && bytes.length < entry.size) {
      bytes = await entry.read(0);
      parsed = parsePart10(bytes);
    }
    return parsed;
  }

  /**
   * Where a parsed file's pixel data stands, for reading the whole file again later without
   * walking its elements (`pixelAgain`): the element's position and header bytes (tag, VR,
   * length) and how its value is read. Null when the file has no pixel data, when its body was
   * deflated, and for a palette colour image (its decoding reads the palette from the data set).
   */
  function pixelPlace(parsed, photometric) {
    if (!parsed || !parsed.pixelHeader || photometric === 'PALETTE COLOR') return null;
    const { ds, pixel, pixelHeader: { at, length } } = parsed;
    const len = Array.isArray(pixel.frags) ? core.UNDEFINED_LENGTH : pixel.len;
    return { at, header: ds.buf.slice(at, at + length), vr: pixel.vr, len, le: ds.le, ts: parsed.ts };
  }

  /**
   * The ParsedFile of a file's whole `bytes` from the place its header pass found
   * (`pixelPlace`): its pixel data as a walk would find it, and a data set that holds no
   * element (the decoders read only its bytes, byte order and syntax). Null when the element
   * header no longer stands there byte for byte: the caller then parses the bytes.
   */
  function pixelAgain(bytes, place) {
    const { at, header } = place;
    if (at + header.length > bytes.length) return null;
    for (let i = 0; i < header.length; i++) if (bytes[at + i] !== header[i]) return null;
    const pixel = new core.ElementWalker(bytes, place.le, true).pixelRef(place.vr, at + header.length, place.len);
    return { ds: new core.DataSet(bytes, place.le, place.ts), ts: place.ts, pixel, truncated: false,
      pixelHeader: { at, length: header.length } };
  }

  Object.assign(core, {
    parsePart10, inflateBody, readEntry, deflatedBodyLimit, pixelPlace, pixelAgain,
    TS_IMPLICIT_LE, TS_EXPLICIT_LE, TS_DEFLATED_LE, TS_EXPLICIT_BE,
  });
})(globalThis.PexaCore ??= {});
