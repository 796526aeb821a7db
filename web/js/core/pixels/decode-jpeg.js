// JPEG frames: precision sniffing, 8-bit lossy pictures through the web view's
// own image decoder, and lossless (process 14) through the lossless decoder.
(function (core) {
  'use strict';

  const { decodeError, loadCodec } = core;

  const isStartOfFrame = (m) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;

  /** Sample precision of a JPEG stream from its start-of-frame header; 8 when none is found. */
  function jpegPrecision(bytes) {
    let p = 2;
    while (p + 5 <= bytes.length) {
      if (bytes[p] !== 0xff) { p++; continue; }
      const marker = bytes[p + 1];
      if (isStartOfFrame(marker)) return bytes[p + 4];
      if (marker === 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) p += 2;
      else if (marker === 0xff) p += 1;
      else p += 2 + ((bytes[p + 2] << 8) | bytes[p + 3]);
    }
    return 8;
  }

  // Segments before the first scan that say how the colour is coded: JFIF
  // means YCbCr, an Adobe segment carries its own transform flag. Decoders
  // ignore an Adobe segment too short to hold that flag (some writers end it
  // after the version), so such a segment says nothing.
  const ADOBE_LENGTH = 14;
  function hasColourMarker(bytes) {
    let p = 2;
    while (p + 4 <= bytes.length && bytes[p] === 0xff) {
      const marker = bytes[p + 1];
      if (marker === 0xda || marker === 0xd9) break;
      if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { p += 2; continue; }
      if (marker === 0xff) { p += 1; continue; }
      const length = (bytes[p + 2] << 8) | bytes[p + 3];
      const id = String.fromCharCode(...bytes.subarray(p + 4, p + 9));
      if ((marker === 0xe0 && id.startsWith('JFIF')) || (marker === 0xee && id === 'Adobe' && length >= ADOBE_LENGTH)) return true;
      p += 2 + length;
    }
    return false;
  }

  // Adobe segment, transform 0: the three components are R, G and B as coded.
  const ADOBE_RGB = new Uint8Array([0xff, 0xee, 0, 14, 0x41, 0x64, 0x6f, 0x62, 0x65, 0, 100, 0, 0, 0, 0, 0]);

  /**
   * The stream to hand to the picture decoder: a colour stream the file calls
   * RGB but that names no colour coding would be read as YCbCr by the web
   * view, so it gets the Adobe segment that says RGB.
   */
  function pictureStream(bytes, photometric, spp) {
    if (spp !== 3 || photometric !== 'RGB' || bytes.length < 4 || hasColourMarker(bytes)) return bytes;
    const out = new Uint8Array(bytes.length + ADOBE_RGB.length);
    out.set(bytes.subarray(0, 2));
    out.set(ADOBE_RGB, 2);
    out.set(bytes.subarray(2), 2 + ADOBE_RGB.length);
    return out;
  }

  function pictureCanvas(w, h) {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

  /**
   * Decodes an 8-bit JPEG with the web view's decoder, without colour
   * management; resolves to `channels` (1 or 3) bytes per pixel.
   */
  async function decodeJpegPicture(bytes, cols, rows, channels) {
    const blob = new Blob([bytes], { type: 'image/jpeg' });
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    let rgba;
    try {
      if (bitmap.width !== cols || bitmap.height !== rows) {
        throw decodeError('SIZE_MISMATCH', 'image size does not match its header');
      }
      const canvas = pictureCanvas(cols, rows);
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(bitmap, 0, 0);
      rgba = ctx.getImageData(0, 0, cols, rows).data;
    } finally {
      bitmap.close();
    }
    const pixels = cols * rows;
    const out = new Uint8Array(pixels * channels);
    if (channels === 1) {
      for (let i = 0, p = 0; i < pixels; i++, p += 4) out[i] = rgba[p];
    } else {
      for (let i = 0, p = 0, o = 0; i < pixels; i++, p += 4, o += 3) {
        out[o] = rgba[p];
        out[o + 1] = rgba[p + 1];
        out[o + 2] = rgba[p + 2];
      }
    }
    return out;
  }

  /**
   * Decodes a lossless JPEG frame; resolves to its first pixels x spp samples,
   * 16-bit when the decoder wrote two bytes per sample, else 8-bit. With `into`
   * (byte count -> Uint8Array) the samples are written into the caller's array.
   */
  // One decoder for every frame: a new one allocates its empty Huffman tables
  // (100,000 entries) each time. What a frame leaves behind that the next one
  // could read is reset first; the tables are rebuilt from each frame's own.
  // `lend` (byte count -> Uint8Array) is the array the samples go into. Uses
  // nothing around it: a decode worker runs it from its source text.
  function losslessFrame(decoder, buffer, offset, length, lend) {
    Object.assign(decoder, { numBytes: 0, restartInterval: 0, marker: 0, markerIndex: 0, restarting: false, outputData: null, lend: lend || null });
    try {
      return decoder.decode(buffer, offset, length);
    } finally {
      decoder.outputData = null;
      decoder.lend = null;
    }
  }

  // The lossless decoder script's codec key and decoder class, as the decode workers are given them.
  const LOSSLESS_CODEC = Object.freeze(['jpegLossless', 'Decoder']);
  let losslessDecoder = null;

  async function decodeJpegLossless(bytes, pixels, spp, into) {
    // In a decode worker where the page can have one (decode-worker.js), else here.
    const done = core.decodeInWorker ? await core.decodeInWorker(...LOSSLESS_CODEC, bytes, into) : null;
    let decoded;
    if (done) {
      decoded = done.data;
    } else {
      const lib = await loadCodec(LOSSLESS_CODEC[0]);
      decoded = losslessFrame(losslessDecoder ??= new lib[LOSSLESS_CODEC[1]](), bytes.buffer, bytes.byteOffset, bytes.byteLength, into);
    }
    const count = pixels * spp;
    if (decoded.byteLength >= count * 2) return new Uint16Array(decoded.buffer, decoded.byteOffset, count);
    if (decoded.byteLength < count) throw decodeError('SIZE_MISMATCH', 'image size does not match its header');
    return new Uint8Array(decoded.buffer, decoded.byteOffset, count);
  }

  Object.assign(core, { jpegPrecision, pictureStream, decodeJpegPicture, decodeJpegLossless, losslessFrame, LOSSLESS_CODEC });
})(globalThis.PexaCore ??= {});
