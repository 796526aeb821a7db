// Raw-DEFLATE inflation that can stop early, and the CRC-32 that checks what
// came out. Shared by archive entries and deflated DICOM bodies.
(function (core) {
  'use strict';

  const ERR_TOO_LONG = 'INFLATE_TOO_LONG';
  const ERR_NO_INFLATER = 'INFLATE_UNAVAILABLE';

  // CRC-32 (IEEE, reflected) over eight table slices: eight bytes per step.
  const CRC_TABLES = (() => {
    const t = new Uint32Array(8 * 256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c;
    }
    for (let n = 0; n < 256; n++) {
      let c = t[n];
      for (let s = 1; s < 8; s++) {
        c = t[c & 0xff] ^ (c >>> 8);
        t[s * 256 + n] = c;
      }
    }
    return t;
  })();

  // Returns the CRC-32 of `bytes` as an unsigned number; `crc` continues an earlier run.
  function crc32(bytes, crc = 0) {
    const t = CRC_TABLES;
    let c = ~crc;
    let i = 0;
    const end8 = bytes.length - 7;
    for (; i < end8; i += 8) {
      const lo = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
      c = t[1792 + (lo & 0xff)] ^ t[1536 + ((lo >>> 8) & 0xff)] ^ t[1280 + ((lo >>> 16) & 0xff)] ^
        t[1024 + (lo >>> 24)] ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^
        t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
    }
    for (; i < bytes.length; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  function joinChunks(chunks, total) {
    if (chunks.length === 1) return chunks[0];
    const out = new Uint8Array(total);
    let p = 0;
    for (const c of chunks) {
      out.set(c, p);
      p += c.length;
    }
    return out;
  }

  function codedError(message, code) {
    const err = new Error(message);
    err.code = code;
    return err;
  }

  // Reader of the inflated bytes of a stream of raw-DEFLATE bytes: the web
  // view's decompression stream, or fflate's streaming inflate where the
  // platform has none.
  function inflatedReader(compressed) {
    const ff = globalThis.fflate;
    const hasFflate = !!ff && typeof ff.Inflate === 'function';
    if (typeof DecompressionStream === 'function') {
      try {
        return compressed.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
      } catch (err) {
        // A web view too old for "deflate-raw" refuses the format here.
        if (!hasFflate) throw err;
      }
    }
    if (!hasFflate) throw codedError('no raw-DEFLATE decompressor', ERR_NO_INFLATER);
    return fflateReader(ff, compressed.getReader());
  }

  function fflateReader(ff, input) {
    const queue = [];
    let ended = false;
    const inflater = new ff.Inflate((chunk, final) => {
      if (chunk.length) queue.push(chunk);
      if (final) ended = true;
    });
    return {
      async read() {
        while (!queue.length && !ended) {
          const { done, value } = await input.read();
          if (done) {
            // Pushing the end on a stream that did not finish raises fflate's error.
            inflater.push(new Uint8Array(0), true);
            ended = true;
          } else {
            inflater.push(value, false);
          }
        }
        return queue.length ? { done: false, value: queue.shift() } : { done: true, value: undefined };
      },
      cancel() { return input.cancel(); },
    };
  }

  // Inflates `compressed` (a ReadableStream of raw-DEFLATE bytes). Resolves to
  // {bytes, ended}: all of it, or (when `enough` > 0) whole chunks up to at
  // least `enough` bytes, the stream then cancelled. More than `max` bytes out
  // rejects with code INFLATE_TOO_LONG, so a hostile stream cannot fill memory.
  async function inflateRaw(compressed, enough = 0, max = Infinity) {
    const reader = inflatedReader(compressed);
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return { bytes: joinChunks(chunks, total), ended: true };
      chunks.push(value);
      total += value.length;
      if (total > max) {
        reader.cancel().catch(() => {});
        throw codedError('inflated data longer than declared', ERR_TOO_LONG);
      }
      if (enough > 0 && total >= enough) {
        // A failing cancel changes nothing: the bytes wanted are out.
        Promise.resolve().then(() => reader.cancel()).catch(() => {});
        return { bytes: joinChunks(chunks, total), ended: false };
      }
    }
  }

  function bytesStream(bytes) {
    return new Blob([bytes]).stream();
  }

  Object.assign(core, { crc32, inflateRaw, bytesStream, joinChunks });
})(globalThis.PexaCore ??= {});
