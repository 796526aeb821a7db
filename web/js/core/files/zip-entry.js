// Reading the bytes of one archive entry, whole or only its head. Whole reads
// are checked against the sizes and CRC-32 of the central directory, and
// inflation never runs past the declared size: a damaged or hostile entry
// fails as one unreadable file instead of showing corrupt pixels or filling
// the page's memory.
(function (core) {
  'use strict';

  const LOCAL_HEADER_SIZE = 30;
  const METHOD_STORED = 0;
  const METHOD_DEFLATED = 8;

  const { u16, u32, readBytes } = core;

  function damaged(entry) {
    return new core.ZipError('Could not unpack ' + entry.name + ' (damaged zip?)');
  }

  async function dataOffset(entry) {
    if (entry.ds !== null) return entry.ds;
    const h = await readBytes(entry.blob, entry.lho, entry.lho + LOCAL_HEADER_SIZE);
    if (h.length < LOCAL_HEADER_SIZE || u32(h, 0) !== core.ZIP_SIG_LOCAL) {
      throw new core.ZipError('Damaged zip entry: ' + entry.name);
    }
    entry.ds = entry.lho + LOCAL_HEADER_SIZE + u16(h, 26) + u16(h, 28);
    return entry.ds;
  }

  function checkWhole(entry, bytes) {
    if (bytes.length !== entry.size || core.crc32(bytes) !== entry.crc) throw damaged(entry);
    return bytes;
  }

  async function readStored(entry, start, limit) {
    const n = limit > 0 ? Math.min(limit, entry.csize) : entry.csize;
    const bytes = await readBytes(entry.blob, start, start + n);
    return limit > 0 ? bytes : checkWhole(entry, bytes);
  }

  async function readDeflatedWhole(entry, start) {
    const compressed = await readBytes(entry.blob, start, start + entry.csize);
    let bytes;
    try {
      bytes = core.inflateWhole(compressed, entry.size);
    } catch {
      throw damaged(entry);
    } finally {
      core.giveBack(compressed);
    }
    return checkWhole(entry, bytes);
  }

  // A whole entry inflates in one call; a limited read streams, so that it can
  // stop once the bytes wanted are out.
  async function readDeflated(entry, start, limit) {
    if (limit === 0 && core.canInflateWhole(entry.size, entry.csize)) return readDeflatedWhole(entry, start);
    const compressed = entry.blob.slice(start, start + entry.csize).stream();
    let result;
    try {
      result = await core.inflateRaw(compressed, limit, entry.size);
    } catch {
      throw damaged(entry);
    }
    return result.ended && limit === 0 ? checkWhole(entry, result.bytes) : result.bytes;
  }

  // Resolves to the entry's bytes: all of them (limit 0), or at least the first
  // `limit` (stored: exactly min(limit, size)); throws ZipError.
  async function readZipEntry(entry, limit) {
    if (entry.encrypted) {
      throw new core.ZipError('This zip is password-protected. Please make an unprotected zip.');
    }
    const start = await dataOffset(entry);
    if (entry.method === METHOD_STORED) return readStored(entry, start, limit);
    if (entry.method !== METHOD_DEFLATED) {
      throw new core.ZipError('Unsupported zip compression (method ' + entry.method + '). Use a normal zip.');
    }
    return readDeflated(entry, start, limit);
  }

  Object.assign(core, { readZipEntry });
})(globalThis.PexaCore ??= {});
