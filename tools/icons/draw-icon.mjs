// Draws the application icon (a rounded dark tile with a light cross-section
// ring around an accent disc) and encodes it as PNG with nothing but zlib.
import zlib from 'node:zlib';

const BACKGROUND_TOP = [0x1d, 0x2b, 0x3a];
const BACKGROUND_BOTTOM = [0x0e, 0x15, 0x1e];
const RING = [0xe4, 0xee, 0xf7];
const ACCENT = [0x4f, 0x9d, 0xde];
const SUBSAMPLES = 4;

// Coverage of one sample point by each shape, in units of the icon size.
function insideRoundedSquare(x, y, inset, radius) {
  const lo = inset, hi = 1 - inset;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const cx = Math.min(Math.max(x, lo + radius), hi - radius);
  const cy = Math.min(Math.max(y, lo + radius), hi - radius);
  return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius;
}

// RGBA pixels of the icon at `size`; `maskable` fills the whole square and
// keeps the picture inside the central safe zone.
export function drawIcon(size, { maskable = false } = {}) {
  const pixels = new Uint8Array(size * size * 4);
  const scale = maskable ? 0.78 : 1;
  const ringOuter = 0.34 * scale, ringInner = 0.26 * scale, disc = 0.15 * scale;
  const step = 1 / SUBSAMPLES;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let tile = 0, ring = 0, accent = 0;
      for (let sy = 0; sy < SUBSAMPLES; sy++) {
        for (let sx = 0; sx < SUBSAMPLES; sx++) {
          const x = (px + (sx + 0.5) * step) / size, y = (py + (sy + 0.5) * step) / size;
          if (!maskable && !insideRoundedSquare(x, y, 0.04, 0.2)) continue;
          tile++;
          const r = Math.hypot(x - 0.5, y - 0.5);
          if (r <= ringOuter && r >= ringInner) ring++;
          else if (r <= disc) accent++;
        }
      }
      const n = SUBSAMPLES * SUBSAMPLES;
      const t = py / (size - 1);
      const at = (py * size + px) * 4;
      for (let c = 0; c < 3; c++) {
        const bg = BACKGROUND_TOP[c] * (1 - t) + BACKGROUND_BOTTOM[c] * t;
        const value = tile === 0 ? 0 : (bg * (tile - ring - accent) + RING[c] * ring + ACCENT[c] * accent) / tile;
        pixels[at + c] = Math.round(value);
      }
      pixels[at + 3] = Math.round((tile / n) * 255);
    }
  }
  return pixels;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An 8-bit RGBA PNG of the pixels.
export function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // colour type RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    rows[y * (width * 4 + 1)] = 0;  // filter: none
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(rows, y * (width * 4 + 1) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function iconPng(size, options) {
  return encodePng(size, size, drawIcon(size, options));
}
