// Byte-level reading shared by the archive and DICOM readers: unsigned 16- and
// 32-bit words at a position (little-endian unless `le` is false), a byte
// range of a blob (a large one lent by the read worker when it can, a view of
// the bytes of a file already in memory), a file's head and a whole file.
(function (core) {
  'use strict';

  function u16(b, p, le = true) { return le ? b[p] | (b[p + 1] << 8) : (b[p] << 8) | b[p + 1]; }
  function u32(b, p, le = true) {
    return le ? (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (b[p + 3] << 24)) >>> 0
      : ((b[p] << 24) | (b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3]) >>> 0;
  }

  // A file whose bytes are already in the page (an image retrieved from a PACS): it opens as
  // a picked file does, but every read of it here is a view of those bytes, never a copy (a
  // File made of each image would copy a 700 MB study once more, and reading it back again).
  // It still acts as a blob for whoever wants one (the report side reads its head by `slice`);
  // its bytes are not to be written to.
  class BytesFile {
    constructor(bytes, name, type = '') {
      this.bytes = bytes;
      this.name = name;
      this.type = type;
    }

    get size() { return this.bytes.length; }

    // As a blob's: negative positions count from the end; the part shares the bytes.
    slice(start = 0, end = this.size, type = '') {
      const at = (p) => (p < 0 ? Math.max(this.size + p, 0) : Math.min(p, this.size));
      return new BytesFile(this.bytes.subarray(at(start), Math.max(at(start), at(end))), '', type);
    }

    // A copy, as a blob's is: the caller may keep or hand it on.
    async arrayBuffer() { return this.bytes.slice().buffer; }
  }

  // Bytes [start, end) of a blob; fewer when the blob ends first.
  async function readBytes(blob, start, end) {
    if (blob instanceof BytesFile) return blob.bytes.subarray(start, end);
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

  Object.assign(core, { u16, u32, readBytes, readHead, BytesFile });
})(globalThis.PexaCore ??= {});
