// DICOM RLE Lossless: up to 15 byte segments per frame, each one byte plane of
// the image, most significant byte of each sample first.
(function (core) {
  'use strict';

  const MAX_SEGMENTS = 15;
  const HEADER_BYTES = 64;

  // Segments are read from the header as far as the header and the frame go:
  // a damaged count never makes us read offsets out of the pixel data itself.
  function segmentOffsets(bytes) {
    if (bytes.length < 4) return [];
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const count = Math.min(view.getUint32(0, true), MAX_SEGMENTS, (Math.min(bytes.length, HEADER_BYTES) >> 2) - 1);
    const offsets = [];
    for (let i = 0; i < count; i++) offsets.push(view.getUint32(4 + i * 4, true));
    return offsets;
  }

  function decodeSegment(bytes, start, end, pixels) {
    const out = new Uint8Array(pixels);
    let p = start;
    let o = 0;
    while (p < end && o < pixels) {
      const n = bytes[p++];
      if (n < 128) {
        const stop = Math.min(p + n + 1, end);
        const room = Math.min(stop - p, pixels - o);
        out.set(bytes.subarray(p, p + room), o);
        o += room;
        p = stop;
      } else if (n > 128) {
        if (p >= end) break;
        const value = bytes[p++];
        const stop = Math.min(o + 257 - n, pixels);
        out.fill(value, o, stop);
        o = stop;
      }
    }
    return out;
  }

  /** Decodes the segments of one RLE frame, each one byte per pixel (missing ones are null). */
  function rleSegments(bytes, pixels) {
    const offsets = segmentOffsets(bytes);
    const segments = [];
    for (let s = 0; s < offsets.length; s++) {
      const start = Math.min(offsets[s], bytes.length);
      const end = Math.min(s + 1 < offsets.length ? offsets[s + 1] : bytes.length, bytes.length);
      segments.push(decodeSegment(bytes, start, Math.max(start, end), pixels));
    }
    return segments;
  }

  /**
   * Decodes one RLE frame: {grey} of 8-, 16- or 32-bit samples for one sample
   * per pixel, else {rgb} from the most significant byte of each component.
   */
  function decodeRle(bytes, pixels, spp, bitsAlloc) {
    const segments = rleSegments(bytes, pixels);
    const bytesPerSample = Math.max(1, Math.ceil(bitsAlloc / 8));
    const zero = new Uint8Array(pixels);
    const seg = (i) => segments[i] ?? null;
    if (spp === 1) {
      if (bytesPerSample === 1) return { grey: seg(0) ?? zero };
      const wide = bytesPerSample > 2;
      const out = wide ? new Uint32Array(pixels) : new Uint16Array(pixels);
      for (let b = 0; b < bytesPerSample; b++) {
        const plane = seg(b);
        if (!plane) continue;
        const shift = (bytesPerSample - 1 - b) * 8;
        if (shift >= 32) continue;
        for (let i = 0; i < pixels; i++) out[i] += plane[i] * 2 ** shift;
      }
      return { grey: out };
    }
    const rgb = new Uint8Array(pixels * 3);
    for (let c = 0; c < 3; c++) {
      const plane = seg(c * bytesPerSample) ?? seg(0) ?? zero;
      for (let i = 0, o = c; i < pixels; i++, o += 3) rgb[o] = plane[i];
    }
    return { rgb };
  }

  Object.assign(core, { decodeRle, rleSegments });
})(globalThis.PexaCore ??= {});
