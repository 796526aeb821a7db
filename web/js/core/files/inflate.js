// Raw-DEFLATE inflation, streamed so that it can stop early or in one call for
// a whole entry, and the CRC-32 that checks what came out. Shared by archive
// entries and deflated DICOM bodies.
(function (core) {
  'use strict';

  const ERR_TOO_LONG = 'INFLATE_TOO_LONG';
  const ERR_NO_INFLATER = 'INFLATE_UNAVAILABLE';
  const ERR_TOO_SHORT = 'INFLATE_TOO_SHORT';
  // No DEFLATE stream inflates past 258 bytes (the longest match) for every two
  // bits (the shortest length code plus the shortest distance code). A declared
  // size beyond that is a lie, and is not worth allocating.
  const MAX_INFLATE_RATIO = 1032;
  // Nor does any encoder take much more room than the data itself (a stored block
  // adds 5 bytes to 65,535). Compressed bytes far beyond the declared size mean
  // a bomb or damage: one call would decode them all before the overrun shows,
  // where the stream is cancelled at the declared size.
  const MAX_DEFLATE_GROWTH = 2;
  const DEFLATE_SLACK = 1024;

  // CRC-32 (IEEE, reflected) over sixteen table slices: sixteen bytes per step,
  // read as four little-endian words where the host allows.
  const CRC_SLICES = 16;
  const CRC_TABLES = (() => {
    const t = new Int32Array(CRC_SLICES * 256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c;
    }
    for (let n = 0; n < 256; n++) {
      let c = t[n];
      for (let s = 1; s < CRC_SLICES; s++) {
        c = t[c & 0xff] ^ (c >>> 8);
        t[s * 256 + n] = c;
      }
    }
    return t;
  })();
  const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  // Returns the CRC-32 of `bytes` as an unsigned number; `crc` continues an earlier run.
  function crc32(bytes, crc = 0) {
    const t = CRC_TABLES;
    const n = bytes.length;
    let c = ~crc;
    let i = 0;
    // Bytewise up to a 4-byte boundary of the buffer, so the words below can be an Int32Array view.
    const head = (4 - (bytes.byteOffset & 3)) & 3;
    if (LITTLE_ENDIAN && n >= head + 16) {
      for (; i < head; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
      const words = new Int32Array(bytes.buffer, bytes.byteOffset + i, (n - i) >> 2);
      const wordsEnd = words.length & ~3;
      for (let w = 0; w < wordsEnd; w += 4) {
        const a = c ^ words[w];
        const b = words[w + 1];
        const d = words[w + 2];
        const e = words[w + 3];
        c = t[3840 + (a & 0xff)] ^ t[3584 + ((a >>> 8) & 0xff)] ^ t[3328 + ((a >>> 16) & 0xff)] ^ t[3072 + (a >>> 24)] ^
          t[2816 + (b & 0xff)] ^ t[2560 + ((b >>> 8) & 0xff)] ^ t[2304 + ((b >>> 16) & 0xff)] ^ t[2048 + (b >>> 24)] ^
          t[1792 + (d & 0xff)] ^ t[1536 + ((d >>> 8) & 0xff)] ^ t[1280 + ((d >>> 16) & 0xff)] ^ t[1024 + (d >>> 24)] ^
          t[768 + (e & 0xff)] ^ t[512 + ((e >>> 8) & 0xff)] ^ t[256 + ((e >>> 16) & 0xff)] ^ t[e >>> 24];
      }
      i += wordsEnd * 4;
    }
    for (; i < n; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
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

  // True when inflateWhole can take an entry of `size` bytes inflated from `csize`.
  function canInflateWhole(size, csize) {
    const ff = globalThis.fflate;
    return !!ff && typeof ff.inflateSync === 'function' && size <= csize * MAX_INFLATE_RATIO &&
      csize <= size * MAX_DEFLATE_GROWTH + DEFLATE_SLACK;
  }

  // Returns the inflated bytes of the raw-DEFLATE `compressed`, which must be
  // exactly `size` long; throws INFLATE_TOO_LONG, INFLATE_TOO_SHORT or fflate's
  // error. Several times faster than the stream for a whole entry: no chunks to
  // hand over and join, and the output is allocated once.
  function inflateWhole(compressed, size) {
    // fflate never grows a buffer it is given: what does not fit is dropped
    // and decoding stops at the end of that block. A spare byte past the
    // declared size is what shows the overrun, with no more allocated for a bomb.
    const out = globalThis.fflate.inflateSync(compressed, { out: new Uint8Array(size + 1) });
    if (out.length > size) throw codedError('inflated data longer than declared', ERR_TOO_LONG);
    if (out.length < size) throw codedError('inflated data shorter than declared', ERR_TOO_SHORT);
    return out;
  }

  // Compressed bytes go to an inflater this many at a time: one piece inflates
  // to at most ~1 MiB (MAX_INFLATE_RATIO), so a stream is stopped at its limit
  // before a bomb has put much more than that in memory.
  const INFLATE_PIECE = 1024;

  // A ReadableStream of `bytes` in INFLATE_PIECE slices.
  function bytesStream(bytes) {
    let p = 0;
    return new ReadableStream({
      pull(controller) {
        if (p >= bytes.length) { controller.close(); return; }
        controller.enqueue(bytes.subarray(p, p + INFLATE_PIECE));
        p += INFLATE_PIECE;
      },
    });
  }

  // Feeds `bytes` to fflate's streaming inflate piece by piece until `stop(total)`
  // says so; returns {chunks, total}. A damaged stream throws fflate's error.
  function pushPieces(ff, bytes, stop) {
    const chunks = [];
    let total = 0;
    const inflater = new ff.Inflate((chunk) => {
      if (chunk.length) { chunks.push(chunk); total += chunk.length; }
    });
    let p = 0;
    for (; p < bytes.length && !stop(total); p += INFLATE_PIECE) {
      inflater.push(bytes.subarray(p, Math.min(p + INFLATE_PIECE, bytes.length)), false);
    }
    // All of it pushed: the end raises fflate's error on a stream that did not finish.
    if (p >= bytes.length && !stop(total)) inflater.push(new Uint8Array(0), true);
    return { chunks, total };
  }

  // Resolves to the first `enough` (or a little more) inflated bytes of the
  // raw-DEFLATE `bytes`, which may be the cut head of a longer stream: it
  // inflates only what it needs, and a stream cut short or damaged further on
  // gives what came out before.
  async function inflatePrefix(bytes, enough) {
    const ff = globalThis.fflate;
    if (ff && typeof ff.Inflate === 'function') {
      let out = { chunks: [], total: 0 };
      try {
        out = pushPieces(ff, bytes, (total) => total >= enough);
      } catch {
        // fflate throws from push: what it handed over before is kept below.
      }
      return joinChunks(out.chunks, out.total);
    }
    const reader = inflatedReader(bytesStream(bytes));
    const chunks = [];
    let total = 0;
    try {
      while (total < enough) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        total += value.length;
      }
      reader.cancel().catch(() => {});
    } catch {
      // The cut end of the input: what came out before it is the prefix.
    }
    return joinChunks(chunks, total);
  }

  // Returns the inflated bytes of the raw-DEFLATE `bytes`, decoded with
  // fflate's stream (which ignores bytes after the end of the stream); more
  // than `max` bytes out throws INFLATE_TOO_LONG.
  function inflateCapped(bytes, max) {
    const ff = globalThis.fflate;
    if (!ff || typeof ff.Inflate !== 'function') throw codedError('no raw-DEFLATE decompressor', ERR_NO_INFLATER);
    const out = pushPieces(ff, bytes, (total) => total > max);
    if (out.total > max) throw codedError('inflated data longer than declared', ERR_TOO_LONG);
    return joinChunks(out.chunks, out.total);
  }

  Object.assign(core, {
    crc32, inflateRaw, canInflateWhole, inflateWhole, bytesStream, joinChunks, inflatePrefix, inflateCapped,
    INFLATE_TOO_LONG: ERR_TOO_LONG,
  });
})(globalThis.PexaCore ??= {});
