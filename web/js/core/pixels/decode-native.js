// Per-pixel building blocks of frame decoding: reading uncompressed samples,
// colour conversions and reductions to 8-bit RGB, palette lookup.
(function (core) {
  'use strict';

  const { decodeError } = core;

  const sizeMismatch = () => decodeError('SIZE_MISMATCH', 'image size does not match its header');

  function asBytes(buf) {
    return buf instanceof Uint8Array ? buf : new Uint8Array(buf.buffer ?? buf, buf.byteOffset ?? 0, buf.byteLength);
  }

  /**
   * Reads `count` samples of `bits` bits from `offset` of `buf` in the given byte
   * order: 8-bit and aligned little-endian 16-bit data come back as views.
   * Throws when the samples run past the buffer or the width is unsupported.
   */
  function readNativeSamples(buf, offset, count, bits, littleEndian) {
    const bytes = asBytes(buf);
    const end = offset + count * (bits / 8);
    if (bits === 8) {
      if (end > bytes.length) throw sizeMismatch();
      return bytes.subarray(offset, end);
    }
    if (bits !== 16 && bits !== 32) {
      throw decodeError('BITS_UNSUPPORTED', bits + '-bit pixels are not supported');
    }
    if (end > bytes.length) throw decodeError('CUT_SHORT', 'image data is cut short (incomplete file?)');
    if (bits === 16) {
      const start = bytes.byteOffset + offset;
      if (littleEndian && (start & 1) === 0) return new Uint16Array(bytes.buffer, start, count);
      const out = new Uint16Array(count);
      if (littleEndian) {
        for (let i = 0, p = offset; i < count; i++, p += 2) out[i] = bytes[p] | (bytes[p + 1] << 8);
      } else {
        for (let i = 0, p = offset; i < count; i++, p += 2) out[i] = (bytes[p] << 8) | bytes[p + 1];
      }
      return out;
    }
    const view = new DataView(bytes.buffer, bytes.byteOffset + offset, count * 4);
    const out = new Uint32Array(count);
    for (let i = 0; i < count; i++) out[i] = view.getUint32(i * 4, littleEndian);
    return out;
  }

  /** Converts interleaved 8-bit YBR_FULL triplets to RGB in place. */
  function ybrToRgb(rgb) {
    const n = rgb.length - (rgb.length % 3);
    for (let p = 0; p < n; p += 3) {
      const y = rgb[p];
      const cb = rgb[p + 1] - 128;
      const cr = rgb[p + 2] - 128;
      let r = y + 1.402 * cr;
      let g = y - 0.344136 * cb - 0.714136 * cr;
      let b = y + 1.772 * cb;
      r = r < 0 ? 0 : r > 255 ? 255 : Math.floor(r + 0.5);
      g = g < 0 ? 0 : g > 255 ? 255 : Math.floor(g + 0.5);
      b = b < 0 ? 0 : b > 255 ? 255 : Math.floor(b + 0.5);
      rgb[p] = r;
      rgb[p + 1] = g;
      rgb[p + 2] = b;
    }
    return rgb;
  }

  /**
   * YBR_FULL_422 frame (Y1 Y2 Cb Cr per pixel pair) to RGB; throws when the
   * frame runs past the buffer.
   */
  function ybr422ToRgb(buf, offset, pixels) {
    const bytes = asBytes(buf);
    if (offset + pixels * 2 > bytes.length) throw sizeMismatch();
    const rgb = new Uint8Array(pixels * 3);
    for (let i = 0, p = offset; i < pixels; i += 2, p += 4) {
      const cb = bytes[p + 2];
      const cr = bytes[p + 3];
      const o = i * 3;
      rgb[o] = bytes[p];
      rgb[o + 1] = cb;
      rgb[o + 2] = cr;
      if (i + 1 < pixels) {
        rgb[o + 3] = bytes[p + 1];
        rgb[o + 4] = cb;
        rgb[o + 5] = cr;
      }
    }
    return ybrToRgb(rgb);
  }

  /**
   * Planes (one after the other) to interleaved 3-channel samples of the same
   * type; a missing plane repeats plane 0.
   */
  function planesToRgb(samples, planes, pixels) {
    const out = new samples.constructor(pixels * 3);
    for (let c = 0; c < 3; c++) {
      const from = (c < planes ? c : 0) * pixels;
      for (let i = 0, o = c; i < pixels; i++, o += 3) out[o] = samples[from + i];
    }
    return out;
  }

  /**
   * Interleaved samples of `comps` components to 8-bit RGB, shifted so the
   * largest sample of the frame fits 8 bits (values below 256 stay unchanged).
   */
  function toRgb8(samples, comps, pixels) {
    const n = Math.min(samples.length, pixels * comps);
    let max = 0;
    for (let i = 0; i < n; i++) if (samples[i] > max) max = samples[i];
    const shift = Math.max(0, 32 - Math.clz32(max) - 8);
    const out = new Uint8Array(pixels * 3);
    const c1 = comps > 1 ? 1 : 0;
    const c2 = comps > 2 ? 2 : 0;
    for (let i = 0, s = 0, o = 0; i < pixels; i++, s += comps, o += 3) {
      out[o] = samples[s] >>> shift;
      out[o + 1] = samples[s + c1] >>> shift;
      out[o + 2] = samples[s + c2] >>> shift;
    }
    return out;
  }

  /** Maps stored values through a palette into 8-bit RGB. */
  function applyPalette(samples, palette, pixels) {
    const out = new Uint8Array(pixels * 3);
    const channels = [palette.r, palette.g, palette.b];
    for (let c = 0; c < 3; c++) {
      const table = channels[c].out;
      const first = channels[c].first;
      const last = table.length - 1;
      for (let i = 0, o = c; i < pixels; i++, o += 3) {
        let index = samples[i] - first;
        index = index < 0 ? 0 : index > last ? last : index;
        out[o] = table[index];
      }
    }
    return out;
  }

  Object.assign(core, { readNativeSamples, ybrToRgb, ybr422ToRgb, planesToRgb, toRgb8, applyPalette });
})(globalThis.PexaCore ??= {});
