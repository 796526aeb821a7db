'use strict';
// Hand-made element bytes for the cases no writer produces on purpose
// (undefined-length UN, an element without VR in an explicit data set, cut
// files). Ordinary elements come from the generator's encoder.
const { encodeDataSet, writePart10, TS } = require('../../../tools/dicomgen/part10');

const UNDEFINED = 0xffffffff;

function u16(v, le = true) { const b = Buffer.alloc(2); le ? b.writeUInt16LE(v) : b.writeUInt16BE(v); return b; }
function u32(v, le = true) { const b = Buffer.alloc(4); le ? b.writeUInt32LE(v >>> 0) : b.writeUInt32BE(v >>> 0); return b; }
function tag(t, le = true) { return Buffer.concat([u16(t >>> 16, le), u16(t & 0xffff, le)]); }
function cat(...parts) { return Buffer.concat(parts.map((p) => Buffer.from(p))); }

// Explicit little-endian element with a 32-bit length field (OB, SQ, UN ...).
function longEl(t, vr, value, length = value.length) {
  return cat(tag(t), Buffer.from(vr, 'latin1'), u16(0), u32(length), value);
}
// Element without VR: tag and 32-bit length.
function implicitEl(t, value, length = value.length, le = true) {
  return cat(tag(t, le), u32(length, le), value);
}
function item(content, undefinedLength = false) {
  return undefinedLength
    ? cat(tag(0xfffee000), u32(UNDEFINED), content, tag(0xfffee00d), u32(0))
    : cat(tag(0xfffee000), u32(content.length), content);
}
const sequenceEnd = () => cat(tag(0xfffee0dd), u32(0));
const elements = (list, mode = { le: true, explicit: true }) => encodeDataSet(list, mode);

// Preamble, "DICM" and a meta group naming `ts` (none when ts is ''), then `body`.
function part10(body, ts = TS.explicitLE, { preamble = true } = {}) {
  const meta = [[0x00020001, 'OB', new Uint8Array([0, 1])], [0x00020002, 'UI', '1.2.840.10008.5.1.4.1.1.7'],
    [0x00020003, 'UI', '2.25.7']];
  if (ts) meta.push([0x00020010, 'UI', ts]);
  const group = elements(meta);
  return new Uint8Array(cat(preamble ? Buffer.alloc(128) : [], preamble ? Buffer.from('DICM') : [],
    elements([[0x00020000, 'UL', group.length]]), group, body));
}

module.exports = { UNDEFINED, u16, u32, tag, cat, longEl, implicitEl, item, sequenceEnd, elements, part10, writePart10, TS };
