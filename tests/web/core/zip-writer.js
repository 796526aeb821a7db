'use strict';
// Hand-made ZIP archives in the shapes no archiver writes on purpose: entries
// sharing one compressed stream, a directory cut in the middle, a 16-bit entry
// count that wrapped, an entry declaring far more than it holds. Plain
// archives come from make_zips.py (Python's zipfile).
const zlib = require('node:zlib');

const ZERO_CHUNK = Buffer.alloc(16 * 1024 * 1024);

function u16(v) { const b = Buffer.alloc(2); b.writeUInt16LE(v & 0xffff); return b; }
function u32(v) { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; }

// Raw-DEFLATE of `parts` (byte arrays or strings, {zeros: n} for n zero
// bytes, {repeat: text, times: n} for text n times over),
// compressed as a stream so that the zeros are never in memory at once:
// {data, size, crc}.
async function deflateParts(parts) {
  const deflater = zlib.createDeflateRaw({ level: 9 });
  const out = [];
  deflater.on('data', (d) => out.push(d));
  const ended = new Promise((resolve, reject) => { deflater.on('end', resolve); deflater.on('error', reject); });
  let crc = 0;
  let size = 0;
  const write = async (chunk) => {
    crc = zlib.crc32(chunk, crc);
    size += chunk.length;
    if (!deflater.write(chunk)) await new Promise((resolve) => deflater.once('drain', resolve));
  };
  for (const part of parts) {
    if (typeof part === 'object' && part.repeat !== undefined) {
      const one = Buffer.from(part.repeat);
      const per = Math.max(1, Math.floor(ZERO_CHUNK.length / one.length));
      const block = Buffer.concat(Array(per).fill(one));
      for (let left = part.times; left > 0; left -= per) await write(left >= per ? block : block.subarray(0, left * one.length));
      continue;
    }
    if (part.zeros === undefined) { await write(Buffer.from(part)); continue; }
    for (let left = part.zeros; left > 0; left -= ZERO_CHUNK.length) await write(ZERO_CHUNK.subarray(0, Math.min(left, ZERO_CHUNK.length)));
  }
  deflater.end();
  await ended;
  return { data: Buffer.concat(out), size, crc };
}

// A deflated entry of `size` zero bytes.
async function zerosEntry(name, size) {
  return { name, method: 8, ...(await deflateParts([{ zeros: size }])) };
}

// A deflated entry of `parts` (as deflateParts takes them), with its
// declared size replaced by `declared` when given.
async function partsEntry(name, parts, declared) {
  const e = { name, method: 8, ...(await deflateParts(parts)) };
  if (declared !== undefined) e.size = declared;
  return e;
}

// A stored or deflated entry of `bytes`.
function entryOf(name, bytes, method = 8) {
  const raw = Buffer.from(bytes);
  return { name, data: method === 8 ? zlib.deflateRawSync(raw) : raw, size: raw.length, crc: zlib.crc32(raw), method };
}

function localHeader(e) {
  const name = Buffer.from(e.name);
  return Buffer.concat([u32(0x04034b50), u16(20), u16(0x0800), u16(e.method), u32(0), u32(e.crc),
    u32(e.data.length), u32(e.size), u16(name.length), u16(0), name]);
}

function centralRecord(e, lho) {
  const name = Buffer.from(e.name);
  return Buffer.concat([u32(0x02014b50), u16(20), u16(20), u16(0x0800), u16(e.method), u32(0), u32(e.crc),
    u32(e.data.length), u32(e.size), u16(name.length), u16(0), u16(0), u16(0), u16(0), u32(0), u32(lho), name]);
}

// The archive of `entries`. Options: `aliases` (n), central records for n
// more names all pointing at the first entry's local header; `count`, the
// entry count written in the end record (taken modulo 65,536, as old archivers
// did); `damage(dir)`, a change to the directory bytes before they are written.
function zipOf(entries, { aliases = 0, count, damage } = {}) {
  const locals = [];
  const records = [];
  let offset = 0;
  for (const e of entries) {
    const head = localHeader(e);
    records.push(centralRecord(e, offset));
    locals.push(head, e.data);
    offset += head.length + e.data.length;
  }
  for (let i = 0; i < aliases; i++) records.push(centralRecord({ ...entries[0], name: `alias${i}.dcm` }, 0));
  let dir = Buffer.concat(records);
  if (damage) dir = damage(dir);
  const n = count ?? records.length;
  const end = Buffer.concat([u32(0x06054b50), u16(0), u16(0), u16(n), u16(n), u32(dir.length), u32(offset), u16(0)]);
  return new Uint8Array(Buffer.concat([...locals, dir, end]));
}

module.exports = { deflateParts, zerosEntry, partsEntry, entryOf, zipOf };
