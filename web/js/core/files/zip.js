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
  // Inner archives are held in memory whole for as long as the case is open:
  // bigger ones than the caller allows (default below) stay plain entries.
  const NESTED_ARCHIVE_LIMIT = 256 * 1024 * 1024;
  // An archive inside an archive hardly compresses (its entries are mostly
  // compressed already): one declared this many times its compressed size is
  // a bomb (1 MB holding a 1 GiB inner.zip is 1000) and is not expanded.
  const NESTED_ARCHIVE_MAX_RATIO = 100;
  // The 16-bit entry count of an archive without ZIP64 wraps past 65,535.
  const ENTRY_COUNT_WRAP = 65536;
  const LOCAL_HEADER_SIZE = 30;

  const OVERLAPPING = 'This zip cannot be opened: its entries overlap one another (a zip bomb, or a damaged zip).';
  const NESTED_BOMB = 'not unpacked, it would inflate to far more than its compressed size (a zip bomb?)';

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
  // Its size is asked of the file once, when first needed (for a picked file
  // that asks the disk), or learnt from a head read that reached the end.
  class FileEntry {
    constructor(file) {
      const rel = file.webkitRelativePath || '';
      const cut = rel.indexOf('/');
      this.name = cut > 0 ? rel.slice(cut + 1) : (rel || file.name || '');
      this.file = file;
      this.knownSize = undefined;
    }

    get size() {
      if (this.knownSize === undefined) this.knownSize = this.file.size;
      return this.knownSize;
    }

    // Resolves to the whole file (limit 0 or absent) or its first min(limit, size) bytes.
    async read(limit) {
      if (limit > 0) {
        const head = this.knownSize === undefined ? await core.readHead(this.file, limit) : null;
        if (!head) return readBytes(this.file, 0, Math.min(limit, this.size));
        if (head.length < limit) this.knownSize = head.length;
        return head;
      }
      if (core.isFileObject(this.file)) {
        return (await core.readLentWhole(this.file, this.knownSize)) || new Uint8Array(await this.file.arrayBuffer());
      }
      return readBytes(this.file, 0, this.size);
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
      zip64: false,
      entries: u16(tail, endPos + 10),
      size: u32(tail, endPos + 12),
      offset: u32(tail, endPos + 16),
    };
    const loc = endPos - ZIP64_LOCATOR_SIZE;
    if (loc >= 0 && u32(tail, loc) === SIG_ZIP64_LOCATOR) {
      const recordOffset = u64(tail, loc + 8);
      const rec = await readBytes(blob, recordOffset, recordOffset + ZIP64_END_SIZE);
      if (rec.length === ZIP64_END_SIZE && u32(rec, 0) === SIG_ZIP64_END) {
        where.zip64 = true;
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

  // Entries are stored one after another: an entry whose local header and data
  // reach into the next one's is the overlapping "non-recursive" bomb (one
  // compressed entry listed thousands of times), refused as a whole.
  function checkNoOverlap(fields) {
    const sorted = fields.slice().sort((a, b) => a.lho - b.lho);
    for (let i = 1; i < sorted.length; i++) {
      const prev = sorted[i - 1];
      if (prev.lho + LOCAL_HEADER_SIZE + prev.csize > sorted[i].lho) throw new ZipError(OVERLAPPING);
    }
  }

  // The number of entries the end record means, given `read` entries walked:
  // without ZIP64 the count is the true one modulo 65,536.
  function expectedEntries(where, read) {
    if (where.zip64 || read <= where.entries) return where.entries;
    return where.entries + Math.ceil((read - where.entries) / ENTRY_COUNT_WRAP) * ENTRY_COUNT_WRAP;
  }

  // Resolves to the entries of one archive, names behind `prefix`; throws
  // ZipError. The directory is walked by its size while its records continue
  // (the entry count of an old archive may have wrapped); when it ends before
  // the count of the end record, the list gets `unread`, the entries lost.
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
    const all = [];
    let p = 0;
    while (dir.length - p >= CENTRAL_HEADER_SIZE && u32(dir, p) === SIG_CENTRAL && (!where.zip64 || all.length < where.entries)) {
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
      all.push(fields);
      if (!isSkippedName(name)) entries.push(new ZipEntry(blob, prefix + name, fields));
    }
    checkNoOverlap(all);
    entries.unread = Math.max(0, expectedEntries(where, all.length) - all.length);
    return entries;
  }

  async function isArchive(file) {
    if (/\.zip$/i.test(file.name || '')) return true;
    if (file.size < END_RECORD_SIZE) return false;
    const head = await readBytes(file, 0, 4);
    return head.length === 4 && u32(head, 0) === SIG_LOCAL;
  }

  function unreadNote(name, entries) {
    return entries.unread + (entries.unread === 1 ? ' entry' : ' entries') + ' of ' + name +
      ' could not be read (damaged zip?)';
  }

  // Resolves to the flat FileEntry list of the opened files, archives (and the
  // archives directly inside them) replaced by their entries. An unreadable outer
  // archive rejects the whole list; an unreadable inner one, one not expanded
  // and the entries of a damaged directory are reported to `warn`. Inner
  // archives are held in memory: `nestedLimit` bounds their size. Files in the set
  // `archives` are known to be archives and are not looked at again.
  async function expandFiles(files, warn = () => {}, nestedLimit = NESTED_ARCHIVE_LIMIT, archives = null) {
    const out = [];
    for (const file of files) {
      if (!(archives && archives.has(file)) && !(await isArchive(file))) {
        out.push(new FileEntry(file));
        continue;
      }
      const entries = await readZip(file, '');
      if (entries.unread) warn(unreadNote(file.name || 'the zip', entries));
      for (const entry of entries) {
        const nested = /\.zip$/i.test(entry.name);
        if (nested && entry.size > entry.csize * NESTED_ARCHIVE_MAX_RATIO) {
          warn('Skipped ' + entry.name + ': ' + NESTED_BOMB);
          continue;
        }
        if (!nested || entry.size >= nestedLimit) {
          out.push(entry);
          continue;
        }
        try {
          const bytes = await entry.read(0);
          const inner = await readZip(new Blob([bytes]), entry.name + '/');
          if (inner.unread) warn(unreadNote(entry.name, inner));
          for (const e of inner) out.push(e);
        } catch (err) {
          warn('Skipped ' + entry.name + ': ' + (err && err.message));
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
