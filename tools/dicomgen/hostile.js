'use strict';
// Small files that declare far more than they hold, for the tests of hostile input.
//
//   frameCountBomb({rows, cols, frames, present, declaredLength}) -> Uint8Array
//       an 8-bit monochrome multi-frame file declaring `frames` frames of rows x cols
//       (Number of Frames as written) and holding the pixels of `present` frames
//       (default 0); `declaredLength` (default: the bytes of every declared frame,
//       capped at 0xFFFFFFF0) is the Pixel Data length its header gives.
const { writePart10 } = require('./part10');

const MAX_DEFINED_LENGTH = 0xfffffff0;

function frameCountBomb({ rows, cols, frames, present = 0, declaredLength } = {}) {
  const frameBytes = rows * cols;
  const pixels = new Uint8Array(frameBytes * present).map((_, i) => (i * 7) & 0xff);
  const elements = [
    [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.7'], [0x00080018, 'UI', '2.25.4747'],
    [0x00080060, 'CS', 'OT'], [0x00100010, 'PN', 'Bomb^Frame'], [0x00100020, 'LO', 'FRAMES'],
    [0x0020000d, 'UI', '2.25.47'], [0x0020000e, 'UI', '2.25.4701'], [0x00200011, 'IS', 1],
    [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280008, 'IS', String(frames)],
    [0x00280010, 'US', rows], [0x00280011, 'US', cols],
    [0x00280100, 'US', 8], [0x00280101, 'US', 8], [0x00280102, 'US', 7], [0x00280103, 'US', 0],
    [0x7fe00010, 'OB', pixels],
  ];
  const bytes = Buffer.from(writePart10(elements));
  // Pixel Data is the last element: its 32-bit length sits just before its value.
  const length = declaredLength ?? Math.min(MAX_DEFINED_LENGTH, frameBytes * frames);
  bytes.writeUInt32LE(length >>> 0, bytes.length - pixels.length - 4);
  return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length);
}

module.exports = { frameCountBomb };
