// The CRC-32 of ZIP and PNG: reflected polynomial 0xEDB88320, initial value and final
// exclusive-or 0xFFFFFFFF. The table is built on first use.
(function (ex) {
  'use strict';

  const POLYNOMIAL = 0xedb88320;
  let table = null;

  function buildTable() {
    const t = new Int32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? POLYNOMIAL ^ (c >>> 1) : c >>> 1;
      t[n] = c;
    }
    return t;
  }

  /** Continues a running CRC (start with 0) over more bytes; returns it unsigned. */
  function crc32Update(crc, bytes) {
    const t = table || (table = buildTable());
    let c = ~crc;
    for (let i = 0, n = bytes.length; i < n; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  /** The CRC-32 of the bytes as an unsigned 32-bit number. */
  function crc32(bytes) {
    return crc32Update(0, bytes);
  }

  Object.assign(ex, { crc32, crc32Update });
})(globalThis.OrvelExport ??= {});
