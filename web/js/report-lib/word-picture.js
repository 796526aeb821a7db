// Picture bytes for Word files: Base64 in and out, data addresses, the
// natural size of PNG, GIF and JPEG pictures, and BMP pictures turned into
// PNG. Reports only hold PNG, JPEG and GIF pictures, and a Word file names
// each picture by its type, so a BMP either way is converted, never passed on
// under another type's name.
(function (Orvel) {
  'use strict';

  const FALLBACK_SIZE = { width: 200, height: 80 };
  // A picture this large is refused before its pixels are allocated.
  const MAX_BMP_PIXELS = 64 * 1024 * 1024;

  function pictureError(message, code) {
    const err = new Error(message);
    err.code = code;
    return err;
  }

  // ---- Base64 ------------------------------------------------------------

  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const SEXTET = new Int16Array(128).fill(-1);
  for (let k = 0; k < 64; k++) SEXTET[ALPHABET.charCodeAt(k)] = k;
  const SPACE = -2;
  for (const c of ' \t\n\r\f') SEXTET[c.charCodeAt(0)] = SPACE;

  // The bytes of Base64 text (white space ignored); throws an Error with the
  // code 'BAD_BASE64' for any other character, misplaced padding or a
  // length that cannot be Base64.
  function base64ToBytes(text) {
    const n = text.length;
    const out = new Uint8Array(Math.floor(n * 3 / 4) + 3);
    let acc = 0;
    let bits = 0;
    let o = 0;
    let count = 0;
    let padding = 0;
    for (let k = 0; k < n; k++) {
      const code = text.charCodeAt(k);
      const v = code < 128 ? SEXTET[code] : -1;
      if (v === SPACE) continue;
      if (code === 61) { padding++; count++; continue; }
      if (v < 0 || padding) throw pictureError('The picture data is not valid Base64.', 'BAD_BASE64');
      acc = (acc << 6) | v;
      bits += 6;
      count++;
      if (bits >= 8) {
        bits -= 8;
        out[o++] = (acc >> bits) & 0xff;
      }
    }
    if (count % 4 === 1 || padding > 2 || (padding && count % 4 !== 0)) {
      throw pictureError('The picture data is not valid Base64.', 'BAD_BASE64');
    }
    return out.subarray(0, o);
  }

  function bytesToBase64(bytes) {
    const parts = [];
    const CHUNK = 3 * 4096;
    for (let start = 0; start < bytes.length; start += CHUNK) {
      const end = Math.min(bytes.length, start + CHUNK);
      let s = '';
      let k = start;
      for (; k + 2 < end; k += 3) {
        const v = (bytes[k] << 16) | (bytes[k + 1] << 8) | bytes[k + 2];
        s += ALPHABET[v >> 18] + ALPHABET[(v >> 12) & 63] + ALPHABET[(v >> 6) & 63] + ALPHABET[v & 63];
      }
      if (k < end) {
        const v = (bytes[k] << 16) | ((k + 1 < end ? bytes[k + 1] : 0) << 8);
        s += ALPHABET[v >> 18] + ALPHABET[(v >> 12) & 63] + (k + 1 < end ? ALPHABET[(v >> 6) & 63] : '=') + '=';
      }
      parts.push(s);
    }
    return parts.join('');
  }

  const DATA_ADDRESS = /^data:([^;,]*)((?:;[^;,]*)*),/i;

  // { type, base64 } of a data address with Base64 content, else null.
  function parseDataAddress(src) {
    const text = String(src || '').trim();
    const m = DATA_ADDRESS.exec(text);
    if (!m || !/;base64$/i.test(m[2])) return null;
    return { type: m[1].toLowerCase(), base64: text.slice(m[0].length) };
  }

  // ---- kinds and sizes ---------------------------------------------------

  // 'png', 'gif', 'jpeg', 'bmp' or '' by the bytes' own signature.
  function sniff(bytes) {
    if (bytes.length >= 24 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4E && bytes[3] === 0x47) return 'png';
    if (bytes.length >= 10 && bytes[0] === 0x47 && bytes[1] === 0x49 && bytes[2] === 0x46) return 'gif';
    if (bytes.length >= 4 && bytes[0] === 0xFF && bytes[1] === 0xD8) return 'jpeg';
    if (bytes.length >= 26 && bytes[0] === 0x42 && bytes[1] === 0x4D) return 'bmp';
    return '';
  }

  function jpegSize(bytes) {
    let k = 2;
    while (k + 9 < bytes.length) {
      if (bytes[k] !== 0xFF) return null;
      const marker = bytes[k + 1];
      if (marker === 0xFF) { k++; continue; }
      if (marker === 0x01 || (marker >= 0xD0 && marker <= 0xD9)) { k += 2; continue; }
      if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
        return { height: (bytes[k + 5] << 8) | bytes[k + 6], width: (bytes[k + 7] << 8) | bytes[k + 8] };
      }
      k += 2 + ((bytes[k + 2] << 8) | bytes[k + 3]);
    }
    return null;
  }

  // The picture's size in pixels { width, height }; 200 x 80 when the bytes
  // do not tell.
  function naturalSize(bytes) {
    return pixelSize(bytes) || { ...FALLBACK_SIZE };
  }

  // The picture's size in pixels { width, height } as its header gives it,
  // or null when the bytes do not tell (a JPEG cut before its frame header).
  function pixelSize(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let size = null;
    switch (sniff(bytes)) {
      case 'png': size = { width: view.getUint32(16), height: view.getUint32(20) }; break;
      case 'gif': size = { width: view.getUint16(6, true), height: view.getUint16(8, true) }; break;
      case 'jpeg': size = jpegSize(bytes); break;
      case 'bmp': size = bmpHeader(bytes, view); size = size && { width: size.width, height: size.height }; break;
      default: break;
    }
    return size && size.width > 0 && size.height > 0 ? size : null;
  }

  // ---- BMP to PNG --------------------------------------------------------

  const CORE_HEADER = 12;
  const BI_RGB = 0;
  const BI_BITFIELDS = 3;
  const BI_ALPHABITFIELDS = 6;

  function bmpHeader(bytes, view) {
    if (bytes.length < 26) return null;
    const headerSize = view.getUint32(14, true);
    const dataOffset = view.getUint32(10, true);
    if (headerSize === CORE_HEADER) {
      return { headerSize, dataOffset, width: view.getUint16(18, true), height: view.getUint16(20, true),
        topDown: false, bpp: view.getUint16(24, true), compression: BI_RGB, colours: 0 };
    }
    if (headerSize < 40 || bytes.length < 14 + headerSize) return null;
    const rawHeight = view.getInt32(22, true);
    return { headerSize, dataOffset, width: view.getInt32(18, true), height: Math.abs(rawHeight),
      topDown: rawHeight < 0, bpp: view.getUint16(28, true), compression: view.getUint32(30, true),
      colours: view.getUint32(46, true) };
  }

  function maskShift(mask) {
    let shift = 0;
    while (shift < 32 && !((mask >>> shift) & 1)) shift++;
    return shift;
  }

  function maskMax(mask) {
    return mask ? (mask >>> maskShift(mask)) : 0;
  }

  // Pixels of an uncompressed BMP (1, 4, 8, 16, 24 or 32 bits, with or
  // without bit fields) as { width, height, rgba, alpha }.
  function decodeBmp(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const h = bmpHeader(bytes, view);
    const unsupported = () => pictureError('This BMP picture cannot be read.', 'BAD_BMP');
    if (!h || h.width <= 0 || h.height <= 0 || h.width * h.height > MAX_BMP_PIXELS) throw unsupported();
    const { width, height, bpp } = h;
    const fields = h.compression === BI_BITFIELDS || h.compression === BI_ALPHABITFIELDS;
    if (h.compression !== BI_RGB && !fields) throw unsupported();
    if (![1, 4, 8, 16, 24, 32].includes(bpp) || (fields && bpp !== 16 && bpp !== 32)) throw unsupported();

    let masks = null;
    if (bpp === 16 || bpp === 32) {
      if (fields) {
        const at = 14 + 40; // right after the basic header, also inside the longer ones
        const count = h.compression === BI_ALPHABITFIELDS || h.headerSize >= 56 ? 4 : 3;
        if (bytes.length < at + 4 * count) throw unsupported();
        masks = [view.getUint32(at, true), view.getUint32(at + 4, true), view.getUint32(at + 8, true),
          count === 4 ? view.getUint32(at + 12, true) : 0];
      } else {
        masks = bpp === 16 ? [0x7C00, 0x03E0, 0x001F, 0] : [0x00FF0000, 0x0000FF00, 0x000000FF, 0];
      }
    }
    let palette = null;
    if (bpp <= 8) {
      const entrySize = h.headerSize === CORE_HEADER ? 3 : 4;
      const count = h.colours || (1 << bpp);
      const at = 14 + h.headerSize;
      palette = new Uint8Array(256 * 3);
      for (let k = 0; k < Math.min(count, 256) && at + k * entrySize + 2 < bytes.length; k++) {
        palette[k * 3] = bytes[at + k * entrySize + 2];
        palette[k * 3 + 1] = bytes[at + k * entrySize + 1];
        palette[k * 3 + 2] = bytes[at + k * entrySize];
      }
    }
    const stride = Math.floor((bpp * width + 31) / 32) * 4;
    if (h.dataOffset + stride * height > bytes.length) throw unsupported();

    const rgba = new Uint8Array(width * height * 4);
    const shifts = masks && masks.map(maskShift);
    const maxes = masks && masks.map(maskMax);
    let alpha = false;
    for (let y = 0; y < height; y++) {
      const row = h.dataOffset + (h.topDown ? y : height - 1 - y) * stride;
      let o = y * width * 4;
      for (let x = 0; x < width; x++, o += 4) {
        if (palette) {
          const bit = x * bpp;
          const index = (bytes[row + (bit >> 3)] >> (8 - bpp - (bit & 7))) & ((1 << bpp) - 1);
          rgba[o] = palette[index * 3];
          rgba[o + 1] = palette[index * 3 + 1];
          rgba[o + 2] = palette[index * 3 + 2];
          rgba[o + 3] = 255;
        } else if (bpp === 24) {
          const p = row + x * 3;
          rgba[o] = bytes[p + 2];
          rgba[o + 1] = bytes[p + 1];
          rgba[o + 2] = bytes[p];
          rgba[o + 3] = 255;
        } else {
          const v = bpp === 16 ? view.getUint16(row + x * 2, true) : view.getUint32(row + x * 4, true);
          for (let c = 0; c < 3; c++) {
            rgba[o + c] = maxes[c] ? Math.round((((v & masks[c]) >>> shifts[c]) * 255) / maxes[c]) : 0;
          }
          if (maxes[3]) {
            rgba[o + 3] = Math.round((((v & masks[3]) >>> shifts[3]) * 255) / maxes[3]);
            if (rgba[o + 3] !== 255) alpha = true;
          } else {
            rgba[o + 3] = 255;
          }
        }
      }
    }
    return { width, height, rgba, alpha };
  }

  const CRC_TABLE = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    CRC_TABLE[n] = c >>> 0;
  }

  function crc32(bytes, start, end) {
    let c = 0xFFFFFFFF;
    for (let k = start; k < end; k++) c = CRC_TABLE[(c ^ bytes[k]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  function adler32(bytes) {
    let a = 1;
    let b = 0;
    const NMAX = 5552;
    for (let k = 0; k < bytes.length;) {
      const end = Math.min(bytes.length, k + NMAX);
      for (; k < end; k++) { a += bytes[k]; b += a; }
      a %= 65521;
      b %= 65521;
    }
    return ((b << 16) | a) >>> 0;
  }

  // A zlib stream of stored (uncompressed) blocks: valid everywhere, used
  // where the platform offers no compressor.
  function storedZlib(bytes) {
    const BLOCK = 65535;
    const blocks = Math.max(1, Math.ceil(bytes.length / BLOCK));
    const out = new Uint8Array(2 + blocks * 5 + bytes.length + 4);
    out[0] = 0x78;
    out[1] = 0x01;
    let o = 2;
    for (let b = 0; b < blocks; b++) {
      const start = b * BLOCK;
      const len = Math.min(BLOCK, bytes.length - start);
      out[o++] = b === blocks - 1 ? 1 : 0;
      out[o++] = len & 0xFF;
      out[o++] = len >> 8;
      out[o++] = ~len & 0xFF;
      out[o++] = (~len >> 8) & 0xFF;
      out.set(bytes.subarray(start, start + len), o);
      o += len;
    }
    const sum = adler32(bytes);
    out[o++] = sum >>> 24;
    out[o++] = (sum >>> 16) & 0xFF;
    out[o++] = (sum >>> 8) & 0xFF;
    out[o++] = sum & 0xFF;
    return out;
  }

  async function zlib(bytes) {
    if (typeof CompressionStream !== 'function' || typeof Response !== 'function') return storedZlib(bytes);
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  function pngChunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let k = 0; k < 4; k++) out[4 + k] = type.charCodeAt(k);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out, 4, 8 + data.length));
    return out;
  }

  // A promise of the PNG bytes of a BMP picture; rejects with the code
  // 'BAD_BMP' for a BMP this reader does not handle (RLE, JPEG inside).
  async function bmpToPng(bytes) {
    const { width, height, rgba, alpha } = decodeBmp(bytes);
    const channels = alpha ? 4 : 3;
    const rowBytes = width * channels + 1;
    const raw = new Uint8Array(rowBytes * height);
    for (let y = 0, o = 0, p = 0; y < height; y++) {
      raw[o++] = 0;
      for (let x = 0; x < width; x++, p += 4) {
        raw[o++] = rgba[p];
        raw[o++] = rgba[p + 1];
        raw[o++] = rgba[p + 2];
        if (alpha) raw[o++] = rgba[p + 3];
      }
    }
    const ihdr = new Uint8Array(13);
    const view = new DataView(ihdr.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    ihdr[8] = 8;
    ihdr[9] = alpha ? 6 : 2;
    const parts = [new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), pngChunk('IHDR', ihdr),
      pngChunk('IDAT', await zlib(raw)), pngChunk('IEND', new Uint8Array(0))];
    const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let o = 0;
    for (const part of parts) { out.set(part, o); o += part.length; }
    return out;
  }

  Orvel.picture = { base64ToBytes, bytesToBase64, parseDataAddress, sniff, naturalSize, pixelSize, bmpToPng, crc32 };
})(globalThis.Orvel ??= {});
