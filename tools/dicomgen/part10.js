'use strict';
// Writer of DICOM Part 10 files from a plain element list.
//
//   writePart10([[tag, vr, value], ...], opts) -> Uint8Array
//
// tag: number (group << 16 | element). value by VR:
//   text VRs (AE AS CS DA DS DT IS LO LT PN SH ST TM UC UI UR UT): string, or a
//     number / list of numbers (joined with backslashes);
//   US SS UL SL FL FD AT: number or list of numbers;
//   OB OW OF OD OL UN: Uint8Array (bytes as they are) or a typed array of
//     16/32-bit words (written in the file's byte order);
//   SQ: list of items, each an element list;
//   encapsulated Pixel Data: {fragments: [Uint8Array], offsets: [numbers] | null}.
// opts: ts (transfer syntax UID, default explicit VR little endian; implicit,
//   big endian and deflated are written as such), preamble (default true),
//   meta (default true), sopClass / sopInstance (default: from the elements),
//   undefinedLengthSequences (default false).
const zlib = require('node:zlib');

const TS = {
  implicitLE: '1.2.840.10008.1.2',
  explicitLE: '1.2.840.10008.1.2.1',
  deflatedLE: '1.2.840.10008.1.2.1.99',
  explicitBE: '1.2.840.10008.1.2.2',
};
const IMPLEMENTATION_UID = '2.25.181716151413121110987654321';
const LONG_VR = new Set(['OB', 'OD', 'OF', 'OL', 'OV', 'OW', 'SQ', 'SV', 'UC', 'UN', 'UR', 'UT', 'UV']);
const TEXT_VR = new Set(['AE', 'AS', 'CS', 'DA', 'DS', 'DT', 'IS', 'LO', 'LT', 'PN', 'SH', 'ST', 'TM', 'UC', 'UI', 'UR', 'UT']);
// [byte width, Buffer writer without its LE/BE suffix]
const NUMBER_VR = {
  US: [2, 'writeUInt16'], SS: [2, 'writeInt16'], UL: [4, 'writeUInt32'],
  SL: [4, 'writeInt32'], FL: [4, 'writeFloat'], FD: [8, 'writeDouble'],
};
const UNDEFINED_LENGTH = 0xffffffff;
const TAG = {
  sopClass: 0x00080016, sopInstance: 0x00080018, pixelData: 0x7fe00010,
  item: 0xfffee000, itemEnd: 0xfffee00d, sequenceEnd: 0xfffee0dd,
};

class Out {
  constructor(le) { this.le = le; this.parts = []; this.length = 0; }
  bytes(b) { this.parts.push(b); this.length += b.length; }
  u16(v) { const b = Buffer.alloc(2); this.le ? b.writeUInt16LE(v) : b.writeUInt16BE(v); this.bytes(b); }
  u32(v) { const b = Buffer.alloc(4); this.le ? b.writeUInt32LE(v >>> 0) : b.writeUInt32BE(v >>> 0); this.bytes(b); }
  tag(t) { this.u16(t >>> 16); this.u16(t & 0xffff); }
  result() { return Buffer.concat(this.parts, this.length); }
}

function textValue(vr, value) {
  const text = Array.isArray(value) ? value.join('\\') : String(value);
  const b = Buffer.from(text, vr === 'UI' ? 'latin1' : 'utf8');
  if (b.length % 2 === 0) return b;
  return Buffer.concat([b, Buffer.from([vr === 'UI' ? 0 : 0x20])]);
}

function numberValue(vr, value, le) {
  const list = Array.isArray(value) ? value : [value];
  if (vr === 'AT') {
    const b = Buffer.alloc(4 * list.length);
    list.forEach((t, i) => {
      if (le) { b.writeUInt16LE(t >>> 16, 4 * i); b.writeUInt16LE(t & 0xffff, 4 * i + 2); }
      else { b.writeUInt16BE(t >>> 16, 4 * i); b.writeUInt16BE(t & 0xffff, 4 * i + 2); }
    });
    return b;
  }
  const [width, writer] = NUMBER_VR[vr];
  const method = writer + (le ? 'LE' : 'BE');
  const b = Buffer.alloc(width * list.length);
  list.forEach((v, i) => b[method](v, width * i));
  return b;
}

// Bytes of an OB/OW-like value; typed arrays of wider words follow the byte order.
function binaryValue(value, le) {
  let b;
  if (value instanceof Uint8Array || value instanceof Int8Array || value instanceof Uint8ClampedArray) {
    b = Buffer.from(value.buffer, value.byteOffset, value.byteLength);
  } else if (ArrayBuffer.isView(value)) {
    b = Buffer.from(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
    if (!le && value.BYTES_PER_ELEMENT > 1) {
      b = Buffer.from(b);
      if (value.BYTES_PER_ELEMENT === 2) b.swap16();
      else if (value.BYTES_PER_ELEMENT === 4) b.swap32();
      else b.swap64();
    }
  } else {
    throw new Error('binary value must be a typed array');
  }
  return b.length % 2 ? Buffer.concat([b, Buffer.alloc(1)]) : b;
}

function writeHeader(out, tag, vr, length, explicit) {
  out.tag(tag);
  if (!explicit) { out.u32(length); return; }
  out.bytes(Buffer.from(vr, 'latin1'));
  if (LONG_VR.has(vr)) { out.u16(0); out.u32(length); } else { out.u16(length); }
}

function encodeDataSet(elements, mode) {
  const out = new Out(mode.le);
  const sorted = [...elements].sort((a, b) => a[0] - b[0]);
  for (const [tag, vr, value] of sorted) {
    if (value === undefined || value === null) continue;
    if (vr === 'SQ') {
      const items = value.map((item) => encodeDataSet(item, mode));
      const undef = mode.undefinedLengthSequences;
      const body = new Out(mode.le);
      for (const it of items) {
        body.tag(TAG.item); body.u32(undef ? UNDEFINED_LENGTH : it.length); body.bytes(it);
        if (undef) { body.tag(TAG.itemEnd); body.u32(0); }
      }
      if (undef) { body.tag(TAG.sequenceEnd); body.u32(0); }
      const bytes = body.result();
      writeHeader(out, tag, 'SQ', undef ? UNDEFINED_LENGTH : bytes.length, mode.explicit);
      out.bytes(bytes);
      continue;
    }
    if (tag === TAG.pixelData && value && value.fragments) {
      writeHeader(out, tag, vr, UNDEFINED_LENGTH, mode.explicit);
      const items = new Out(true); // encapsulated items are always little endian
      const offsets = value.offsets || [];
      items.u16(0xfffe); items.u16(0xe000); items.u32(4 * offsets.length);
      for (const o of offsets) items.u32(o);
      for (const f of value.fragments) {
        const even = f.length % 2 ? Buffer.concat([Buffer.from(f), Buffer.alloc(1)]) : Buffer.from(f);
        items.u16(0xfffe); items.u16(0xe000); items.u32(even.length); items.bytes(even);
      }
      items.u16(0xfffe); items.u16(0xe0dd); items.u32(0);
      out.bytes(items.result());
      continue;
    }
    let bytes;
    if (TEXT_VR.has(vr)) bytes = textValue(vr, value);
    else if (NUMBER_VR[vr] || vr === 'AT') bytes = numberValue(vr, value, mode.le);
    else bytes = binaryValue(value, mode.le);
    writeHeader(out, tag, vr, bytes.length, mode.explicit);
    out.bytes(bytes);
  }
  return out.result();
}

function findValue(elements, tag) {
  const e = elements.find((x) => x[0] === tag);
  return e ? e[2] : undefined;
}

function metaGroup(opts, elements) {
  const ts = opts.ts || TS.explicitLE;
  const meta = encodeDataSet([
    [0x00020001, 'OB', new Uint8Array([0, 1])],
    [0x00020002, 'UI', opts.sopClass || findValue(elements, TAG.sopClass) || '1.2.840.10008.5.1.4.1.1.7'],
    [0x00020003, 'UI', opts.sopInstance || findValue(elements, TAG.sopInstance) || '2.25.1'],
    [0x00020010, 'UI', ts],
    [0x00020012, 'UI', IMPLEMENTATION_UID],
    [0x00020013, 'SH', 'DICOMGEN'],
  ], { le: true, explicit: true });
  const lengthElement = encodeDataSet([[0x00020000, 'UL', meta.length]], { le: true, explicit: true });
  return Buffer.concat([lengthElement, meta]);
}

function writePart10(elements, opts = {}) {
  const ts = opts.ts || TS.explicitLE;
  const mode = {
    le: ts !== TS.explicitBE,
    explicit: ts !== TS.implicitLE,
    undefinedLengthSequences: !!opts.undefinedLengthSequences,
  };
  let body = encodeDataSet(elements.filter((e) => e[0] >>> 16 !== 0x0002), mode);
  if (ts === TS.deflatedLE) body = zlib.deflateRawSync(body);
  const parts = [];
  if (opts.preamble !== false) parts.push(Buffer.alloc(128), Buffer.from('DICM', 'latin1'));
  if (opts.meta !== false) parts.push(metaGroup(opts, elements));
  parts.push(body);
  const all = Buffer.concat(parts);
  return new Uint8Array(all.buffer, all.byteOffset, all.length);
}

module.exports = { writePart10, encodeDataSet, TS, IMPLEMENTATION_UID };
