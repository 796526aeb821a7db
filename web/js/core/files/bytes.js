// Byte-level reading shared by the archive and DICOM readers: unsigned 16- and
// 32-bit words at a position (little-endian unless `le` is false), a byte
// range of a blob (a large one lent by the read worker when it can), a file's
// head and a whole file.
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

  // A file the user picked reads its size from the disk each time it is asked,
  // and so does slicing it: in Chromium each is a synchronous round trip to the
  // browser process on the page's thread (measured: 500 picked files, 90 ms to
  // read their sizes, 180 ms more to slice their heads). Reading the file's own
  // byte stream asks for neither, and the browser does half the work. Other
  // blobs (held in memory) slice at no cost, and faster than they stream.
  function byteReader(blob) {
    if (!core.isFileObject(blob) || typeof blob.stream !== 'function') return null;
    try {
      return blob.stream().getReader({ mode: 'byob' });
    } catch (e) {
      return null;
    }
  }

  /**
   * The first `limit` bytes of a blob (all of them when it is shorter) from its
   * byte stream; null where the engine offers no such stream or the stream
   * fails, and the caller reads a slice instead (with that read's own error).
   */
  async function readHead(blob, limit) {
    const reader = byteReader(blob);
    if (!reader) return null;
    let buffer = new ArrayBuffer(limit);
    let length = 0;
    try {
      while (length < limit) {
        const { done, value } = await reader.read(new Uint8Array(buffer, length, limit - length));
        if (value) buffer = value.buffer;
        if (done) break;
        length += value.byteLength;
      }
    } catch (e) {
      return null;
    }
    reader.cancel().catch(() => {});
    return new Uint8Array(buffer, 0, length);
  }

  Object.assign(core, { u16, u32, readBytes, readHead });
})(globalThis.PexaCore ??= {});
