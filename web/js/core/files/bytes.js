// Byte-level reading shared by the archive and DICOM readers: unsigned 16- and
// 32-bit words at a position (little-endian unless `le` is false), and a byte
// range of a blob (a large one lent by the read worker when it can).
(function (core) {
  'use strict';

  function u16(b, p, le = true) { return le ? b[p] | (b[p + 1] << 8) : (b[p] << 8) | b[p + 1]; }
  function u32(b, p, le = true) {
    return le ? (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (b[p + 3] << 24)) >>> 0
      : ((b[p] << 24) | (b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3]) >>> 0;
  }

  // Bytes [start, end) of a blob; fewer when the blob ends first.
  async function readBytes(blob, start, end) {
    const lent = await core.readLent(blob, start, end);
    if (lent) return lent;
    return new Uint8Array(await blob.slice(start, end).arrayBuffer());
  }

  Object.assign(core, { u16, u32, readBytes });
})(globalThis.PexaCore ??= {});
