// The ZIP writer: any number of files in one archive, each deflated when that pays.
// Archives past the classic format's limits (65,535 entries, 4 GB of data or offsets)
// carry ZIP64 records, so a large case is exported whole instead of as a corrupt archive
// reported as saved.
(function (ex) {
  'use strict';

  const LOCAL_SIG = 0x04034b50;
  const CENTRAL_SIG = 0x02014b50;
  const END_SIG = 0x06054b50;
  const END64_SIG = 0x06064b50;
  const LOCATOR64_SIG = 0x07064b50;
  const ZIP64_EXTRA = 0x0001;
  const VERSION = 20;
  const VERSION_ZIP64 = 45;
  const UTF8_NAMES = 0x0800;
  const STORED = 0;
  const DEFLATED = 8;
  const MAX16 = 0xffff;
  const MAX32 = 0xffffffff;
  const WORTH_IT = 0.95; // deflated data must be below this share of the original
  const YIELD_EVERY = 20;

  function dosStamp(d) {
    return {
      time: d.getHours() * 2048 + d.getMinutes() * 32 + Math.floor(d.getSeconds() / 2),
      date: Math.max(0, d.getFullYear() - 1980) * 512 + (d.getMonth() + 1) * 32 + d.getDate(),
    };
  }

  async function deflateRaw(bytes) {
    if (typeof CompressionStream !== 'function') return null;
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (err) {
      return null;
    }
  }

  const setU64 = (v, at, n) => { v.setUint32(at, n % 0x100000000, true); v.setUint32(at + 4, Math.floor(n / 0x100000000), true); };

  // The ZIP64 extra field holding the listed 64-bit values (in the order the format asks:
  // uncompressed size, compressed size, local header offset).
  function zip64Extra(values) {
    if (!values.length) return new Uint8Array(0);
    const b = new Uint8Array(4 + 8 * values.length);
    const v = new DataView(b.buffer);
    v.setUint16(0, ZIP64_EXTRA, true);
    v.setUint16(2, 8 * values.length, true);
    values.forEach((n, i) => setU64(v, 4 + 8 * i, n));
    return b;
  }

  function localHeader(e, stamp, limit) {
    const big = e.size >= limit || e.csize >= limit;
    const extra = big ? zip64Extra([e.size, e.csize]) : new Uint8Array(0);
    const b = new Uint8Array(30 + e.name.length + extra.length);
    const v = new DataView(b.buffer);
    v.setUint32(0, LOCAL_SIG, true);
    v.setUint16(4, big ? VERSION_ZIP64 : VERSION, true);
    v.setUint16(6, UTF8_NAMES, true);
    v.setUint16(8, e.method, true);
    v.setUint16(10, stamp.time, true);
    v.setUint16(12, stamp.date, true);
    v.setUint32(14, e.crc, true);
    v.setUint32(18, big ? MAX32 : e.csize, true);
    v.setUint32(22, big ? MAX32 : e.size, true);
    v.setUint16(26, e.name.length, true);
    v.setUint16(28, extra.length, true);
    b.set(e.name, 30);
    b.set(extra, 30 + e.name.length);
    return b;
  }

  function centralHeader(e, stamp, limit) {
    const wide = [];
    if (e.size >= limit) wide.push(e.size);
    if (e.csize >= limit) wide.push(e.csize);
    if (e.offset >= limit) wide.push(e.offset);
    const extra = zip64Extra(wide);
    const version = wide.length ? VERSION_ZIP64 : VERSION;
    const b = new Uint8Array(46 + e.name.length + extra.length);
    const v = new DataView(b.buffer);
    v.setUint32(0, CENTRAL_SIG, true);
    v.setUint16(4, version, true);
    v.setUint16(6, version, true);
    v.setUint16(8, UTF8_NAMES, true);
    v.setUint16(10, e.method, true);
    v.setUint16(12, stamp.time, true);
    v.setUint16(14, stamp.date, true);
    v.setUint32(16, e.crc, true);
    v.setUint32(20, e.csize >= limit ? MAX32 : e.csize, true);
    v.setUint32(24, e.size >= limit ? MAX32 : e.size, true);
    v.setUint16(28, e.name.length, true);
    v.setUint16(30, extra.length, true);
    v.setUint32(42, e.offset >= limit ? MAX32 : e.offset, true);
    b.set(e.name, 46);
    b.set(extra, 46 + e.name.length);
    return b;
  }

  // The end records: ZIP64 end record and locator first when a count, size or offset
  // does not fit the classic record.
  function endRecords(count, dirSize, dirOffset, limit, countLimit) {
    const wide = count >= countLimit || dirSize >= limit || dirOffset >= limit;
    const parts = [];
    if (wide) {
      const rec = new Uint8Array(56);
      const v = new DataView(rec.buffer);
      v.setUint32(0, END64_SIG, true);
      setU64(v, 4, 44);
      v.setUint16(12, VERSION_ZIP64, true);
      v.setUint16(14, VERSION_ZIP64, true);
      setU64(v, 24, count);
      setU64(v, 32, count);
      setU64(v, 40, dirSize);
      setU64(v, 48, dirOffset);
      const loc = new Uint8Array(20);
      const l = new DataView(loc.buffer);
      l.setUint32(0, LOCATOR64_SIG, true);
      setU64(l, 8, dirOffset + dirSize);
      l.setUint32(16, 1, true);
      parts.push(rec, loc);
    }
    const end = new Uint8Array(22);
    const v = new DataView(end.buffer);
    v.setUint32(0, END_SIG, true);
    v.setUint16(8, count >= countLimit ? MAX16 : count, true);
    v.setUint16(10, count >= countLimit ? MAX16 : count, true);
    v.setUint32(12, dirSize >= limit ? MAX32 : dirSize, true);
    v.setUint32(16, dirOffset >= limit ? MAX32 : dirOffset, true);
    parts.push(end);
    return parts;
  }

  const encoder = new TextEncoder();
  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

  // Archived bytes past this share are folded into a Blob, so a long export keeps its
  // finished entries out of the script's own memory.
  const FOLD_BYTES = 32 * 1024 * 1024;

  /**
   * An archive written one entry at a time: add({name, bytes, store}) deflates and appends
   * one entry (its source bytes may then be dropped); parts() ends the archive and gives
   * its parts in order; blob() the same as one Blob. `limits` lowers the ZIP64
   * thresholds (tests).
   */
  function zipStream(limits) {
    const limit = (limits && limits.size) || MAX32;
    const countLimit = (limits && limits.count) || MAX16;
    const stamp = dosStamp(new Date());
    const done = [];
    let pending = [];
    let pendingBytes = 0;
    const central = [];
    let offset = 0;
    let count = 0;
    const push = (part) => {
      pending.push(part);
      pendingBytes += part.length;
      if (pendingBytes >= FOLD_BYTES && typeof Blob === 'function') {
        done.push(new Blob(pending));
        pending = [];
        pendingBytes = 0;
      }
    };
    async function add(entry) {
      const raw = entry.bytes instanceof Uint8Array ? entry.bytes : new Uint8Array(entry.bytes);
      let data = raw;
      let method = STORED;
      if (!entry.store && raw.length) {
        const packed = await deflateRaw(raw);
        if (packed && packed.length < raw.length * WORTH_IT) {
          data = packed;
          method = DEFLATED;
        }
      }
      const e = { name: encoder.encode(String(entry.name)), method, crc: ex.crc32(raw), size: raw.length, csize: data.length, offset };
      const header = localHeader(e, stamp, limit);
      push(header);
      push(data);
      offset += header.length + data.length;
      central.push(centralHeader(e, stamp, limit));
      count++;
    }
    function tail() {
      let dirSize = 0;
      for (const c of central) dirSize += c.length;
      return central.concat(endRecords(count, dirSize, offset, limit, countLimit));
    }
    return {
      add,
      get count() { return count; },
      parts: () => done.concat(pending, tail()),
      blob: () => new Blob(done.concat(pending, tail()), { type: 'application/zip' }),
    };
  }

  /**
   * Promise of the archive's parts (Uint8Arrays, in order) for the entries ({name, bytes,
   * store}); progress(done, total) after each. `limits` lowers the ZIP64 thresholds (tests).
   */
  async function zipParts(entries, progress, limits) {
    const list = entries || [];
    const out = zipStream(Object.assign({}, limits));
    const all = [];
    // Kept as arrays (no folding): callers of the parts expect bytes.
    for (let i = 0; i < list.length; i++) {
      await out.add(list[i]);
      if (typeof progress === 'function') progress(i + 1, list.length);
      if ((i + 1) % YIELD_EVERY === 0) await pause();
    }
    for (const part of out.parts()) all.push(part instanceof Uint8Array ? part : new Uint8Array(await part.arrayBuffer()));
    return all;
  }

  /** Promise of a blob ("application/zip") of the entries; see zipParts. */
  async function zip(entries, progress, limits) {
    return new Blob(await zipParts(entries, progress, limits), { type: 'application/zip' });
  }

  Object.assign(ex, { zip, zipParts, zipStream, dosStamp });
})(globalThis.OrvelExport ??= {});
