// Turns what the user opened into a flat list of readable file entries. Archives
// are never unpacked as a whole: only the end record and the central directory
// are read here; each entry's bytes are read on demand (zip-entry.js), so a
// multi-gigabyte patient CD stays openable.
(function (core) {
  'use strict';

  const SIG_END = 0x06054b50;
  const SIG_ZIP64_LOCATOR = 0x07064b50;
  const SIG_ZIP64_END = 0x06064b50;
  const SIG_CENTRAL = 0x02014b50;
  const SIG_LOCAL = 0x04034b50;

  const END_RECORD_SIZE = 22;
  const ZIP64_LOCATOR_SIZE = 20;
  const ZIP64_END_SIZE = 56;
  const MAX_COMMENT = 65535;
  // End record, the longest comment it can carry and the ZIP64 locator before it.
  const TAIL_WINDOW = MAX_COMMENT + END_RECORD_SIZE + ZIP64_LOCATOR_SIZE;
  const CENTRAL_HEADER_SIZE = 46;
  const FLAG_ENCRYPTED = 0x0001;
  const FLAG_UTF8 = 0x0800;
  const EXTRA_ZIP64 = 0x0001;
  const ZIP64_MARK = 0xffffffff;
  // Inner archives are held in memory whole; bigger ones stay plain entries.
  const NESTED_ARCHIVE_LIMIT = 1500000000;

  const utf8 = new TextDecoder('utf-8');
  const utf8Strict = new TextDecoder('utf-8', { fatal: true });

  // Windows-1252, which the web platform means by "latin1": bytes 0x80 to 0x9F
  // are typographic characters there, not C1 controls. Decoded here because
  // not every runtime's decoder follows that.
  const CP1252_HIGH = [
    0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
    0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
  ];
  const CHUNK = 4096;

  // Returns the Windows-1252 text of `bytes`.
  function decodeLatin1(bytes) {
    let s = '';
    for (let p = 0; p < bytes.length; p += CHUNK) {
      const end = Math.min(p + CHUNK, bytes.length);
      const codes = new Array(end - p);
      for (let i = p; i < end; i++) {
        const b = bytes[i];
        codes[i - p] = b >= 0x80 && b < 0xa0 ? CP1252_HIGH[b - 0x80] : b;
      }
      s += String.fromCharCode.apply(null, codes);
    }
    return s;
  }

  class ZipError extends Error {
    constructor(message) {
      super(message);
      this.name = 'ZipError';
    }
  }

  const { u16, u32, readBytes } = core;
  function u64(b, p) { return u32(b, p) + u32(b, p + 4) * 4294967296; }

  // A loose file: `name` is its path below the chosen folder when it came from a
  // folder pick (the platform puts the folder's own name first), else its name.
  class FileEntry {
    constructor(file) {
      const rel = file.webkitRelativePath || '';
      const cut = rel.indexOf('/');
      this.name = cut > 0 ? rel.slice(cut + 1) : (rel || file.name || '');
      this.size = file.size;
      this.file = file;
    }

    // Resolves to the whole file (limit 0 or absent) or its first min(limit, size) bytes.
    read(limit) {
      const end = limit > 0 ? Math.min(limit, this.size) : this.size;
      return readBytes(this.file, 0, end);
    }
  }

  class ZipEntry {
    constructor(blob, name, fields) {
      this.name = name;
      this.size = fields.size;
      this.csize = fields.csize;
      this.method = fields.method;
      this.encrypted = fields.encrypted;
      this.lho = fields.lho;
      this.crc = fields.crc;
      this.blob = blob;
      this.ds = null;
    }

    // Resolves to the whole entry, or at least its first `limit` bytes; throws ZipError.
    read(limit) {
      return core.readZipEntry(this, limit > 0 ? limit : 0);
    }
  }

  function decodeName(bytes, flags) {
    if (flags & FLAG_UTF8) return utf8.decode(bytes);
    try {
      return utf8Strict.decode(bytes);
    } catch {
      return decodeLatin1(bytes);
    }
  }

  // Resource forks, Finder and Explorer litter, and folders never hold images.
  function isSkippedName(name) {
    if (name.endsWith('/') || name.startsWith('__MACOSX/')) return true;
    const last = name.slice(name.lastIndexOf('/') + 1);
    return last.startsWith('._') || last === '.DS_Store' || last === 'Thumbs.db';
  }

  function findEndRecord(tail) {
    for (let p = tail.length - END_RECORD_SIZE; p >= 0; p--) {
      if (tail[p] === 0x50 && u32(tail, p) === SIG_END) return p;
    }
    return -1;
  }

  async function readDirectoryLocation(blob, tail, endPos) {
    const where = {
      entries: u16(tail, endPos + 10),
      size: u32(tail, endPos + 12),
      offset: u32(tail, endPos + 16),
    };
    const loc = endPos - ZIP64_LOCATOR_SIZE;
    if (loc >= 0 && u32(tail, loc) === SIG_ZIP64_LOCATOR) {
      const recordOffset = u64(tail, loc + 8);
      const rec = await readBytes(blob, recordOffset, recordOffset + ZIP64_END_SIZE);
      if (rec.length === ZIP64_END_SIZE && u32(rec, 0) === SIG_ZIP64_END) {
        where.entries = u64(rec, 32);
        where.size = u64(rec, 40);
        where.offset = u64(rec, 48);
      }
    }
    return where;
  }

  // Fills the 64-bit values a ZIP64 extra field carries for the 32-bit fields
  // that hold the ZIP64 mark, in their fixed order.
  function applyZip64Extra(dir, start, end, fields) {
    let p = start;
    while (end - p >= 4) {
      const id = u16(dir, p);
      const size = u16(dir, p + 2);
      const dataEnd = Math.min(p + 4 + size, end);
      if (id === EXTRA_ZIP64) {
        let q = p + 4;
        for (const key of ['size', 'csize', 'lho']) {
          if (fields[key] !== ZIP64_MARK) continue;
          if (q + 8 > dataEnd) break;
          fields[key] = u64(dir, q);
          q += 8;
        }
      }
      p += 4 + size;
    }
  }

  // Resolves to the entries of one archive, names behind `prefix`; throws ZipError.
  async function readZip(blob, prefix = '') {
    const size = blob.size;
    if (size < END_RECORD_SIZE) throw new ZipError('Not a zip file');
    const tailStart = size - Math.min(size, TAIL_WINDOW);
    const tail = await readBytes(blob, tailStart, size);
    const endPos = findEndRecord(tail);
    if (endPos < 0) throw new ZipError('Not a zip file (or the zip is damaged / incomplete).');
    const where = await readDirectoryLocation(blob, tail, endPos);
    const dir = await readBytes(blob, where.offset, where.offset + where.size);

    const entries = [];
    let p = 0;
    for (let n = 0; n < where.entries && dir.length - p >= CENTRAL_HEADER_SIZE && u32(dir, p) === SIG_CENTRAL; n++) {
      const flags = u16(dir, p + 8);
      const nameLen = u16(dir, p + 28);
      const extraLen = u16(dir, p + 30);
      const commentLen = u16(dir, p + 32);
      const fields = {
        method: u16(dir, p + 10),
        crc: u32(dir, p + 16),
        csize: u32(dir, p + 20),
        size: u32(dir, p + 24),
        lho: u32(dir, p + 42),
        encrypted: (flags & FLAG_ENCRYPTED) !== 0,
      };
      const nameStart = p + CENTRAL_HEADER_SIZE;
      const name = decodeName(dir.subarray(nameStart, nameStart + nameLen), flags);
      applyZip64Extra(dir, nameStart + nameLen, Math.min(nameStart + nameLen + extraLen, dir.length), fields);
      p = nameStart + nameLen + extraLen + commentLen;
      if (!isSkippedName(name)) entries.push(new ZipEntry(blob, prefix + name, fields));
    }
    return entries;
  }

  async function isArchive(file) {
    if (/\.zip$/i.test(file.name || '')) return true;
    if (file.size < END_RECORD_SIZE) return false;
    const head = await readBytes(file, 0, 4);
    return head.length === 4 && u32(head, 0) === SIG_LOCAL;
  }

  // Resolves to the flat FileEntry list of the opened files, archives (and the
  // archives directly inside them) replaced by their entries. An unreadable outer
  // archive rejects the whole list; an unreadable inner one is reported to `warn`.
  // Files in the set `archives` are known to be archives and are not looked at.
  async function expandFiles(files, warn, archives) {
    const out = [];
    for (const file of files) {
      if (!(archives && archives.has(file)) && !(await isArchive(file))) {
        out.push(new FileEntry(file));
        continue;
      }
      for (const entry of await readZip(file, '')) {
        if (!/\.zip$/i.test(entry.name) || entry.size >= NESTED_ARCHIVE_LIMIT) {
          out.push(entry);
          continue;
        }
        try {
          const bytes = await entry.read(0);
          const inner = await readZip(new Blob([bytes]), entry.name + '/');
          for (const e of inner) out.push(e);
        } catch (err) {
          if (warn) warn('Skipped ' + entry.name + ': ' + (err && err.message));
        }
      }
    }
    return out;
  }

  Object.assign(core, {
    expandFiles, readZip, ZipError, FileEntry, ZipEntry, decodeLatin1,
    ZIP_SIG_LOCAL: SIG_LOCAL,
  });
})(globalThis.PexaCore ??= {});
