// Frame decoding: one frame of one image file becomes greyscale samples as
// stored ({grey}) or 8-bit RGB ({rgb}), whatever its transfer syntax.
(function (core) {
  'use strict';

  const {
    decodeError, codecDecode, readNativeSamples, ybrToRgb, ybr422ToRgb, planesToRgb, toRgb8,
    applyPalette, decodeRle, jpegPrecision, pictureStream, decodeJpegPicture, decodeJpegLossless,
  } = core;

  const EXPLICIT_LE = '1.2.840.10008.1.2.1';
  const NATIVE_SYNTAXES = new Set(['1.2.840.10008.1.2', EXPLICIT_LE, '1.2.840.10008.1.2.1.99', '1.2.840.10008.1.2.2']);
  const RLE = '1.2.840.10008.1.2.5';
  const JPEG_LOSSY = new Set(['1.2.840.10008.1.2.4.50', '1.2.840.10008.1.2.4.51']);
  const JPEG_LOSSLESS = new Set(['1.2.840.10008.1.2.4.57', '1.2.840.10008.1.2.4.70']);
  // HTJ2K .204 and .205 only point at pixel data held on a JPIP server: the
  // file carries nothing to decode, so they are not offered as supported.
  const CODEC_SYNTAXES = new Map([
    ['1.2.840.10008.1.2.4.80', ['charls', 'JpegLSDecoder']],
    ['1.2.840.10008.1.2.4.81', ['charls', 'JpegLSDecoder']],
    ['1.2.840.10008.1.2.4.90', ['openjpeg', 'J2KDecoder']],
    ['1.2.840.10008.1.2.4.91', ['openjpeg', 'J2KDecoder']],
    ['1.2.840.10008.1.2.4.201', ['openjph', 'HTJ2KDecoder']],
    ['1.2.840.10008.1.2.4.202', ['openjph', 'HTJ2KDecoder']],
    ['1.2.840.10008.1.2.4.203', ['openjph', 'HTJ2KDecoder']],
  ]);
  const VIDEO_NAMES = new Map([
    ['1.2.840.10008.1.2.4.100', 'MPEG-2 video'], ['1.2.840.10008.1.2.4.101', 'MPEG-2 video'],
    ['1.2.840.10008.1.2.4.102', 'MPEG-4 video'], ['1.2.840.10008.1.2.4.103', 'MPEG-4 video'],
    ['1.2.840.10008.1.2.4.104', 'MPEG-4 video'], ['1.2.840.10008.1.2.4.105', 'MPEG-4 video'],
    ['1.2.840.10008.1.2.4.106', 'MPEG-4 video'],
    ['1.2.840.10008.1.2.4.107', 'HEVC video'], ['1.2.840.10008.1.2.4.108', 'HEVC video'],
  ]);

  const JPEG_12BIT_REFUSED =
    '12-bit JPEG (lossy extended) is not supported in the browser. Export the case uncompressed or JPEG-lossless.';

  // The decoder a case's syntax needs is fetched and compiled as soon as the header pass
  // meets it, while the rest of the headers are read, so that the first frame does not
  // wait for it. A failure is forgotten: the frame's own decode then says what went wrong.
  const preparing = new Set();
  function prepareDecoder(uid) {
    const codec = frameCodec(uid);
    if (!codec || preparing.has(codec[0])) return;
    preparing.add(codec[0]);
    core.codecSource(codec[0]).catch(() => preparing.delete(codec[0]));
  }

  // The codec [key, decoder class] a syntax's frames are decoded with, in the decode workers
  // where the page has them: a WebAssembly codec's or the lossless JPEG script's.
  const frameCodec = (uid) => CODEC_SYNTAXES.get(uid) || (JPEG_LOSSLESS.has(uid) ? core.LOSSLESS_CODEC : null);

  /** True for a syntax whose frames a codec decodes, in the decode workers where the page has them. */
  const codecSyntax = (uid) => frameCodec(uid) !== null;

  /** True for a missing UID and for every syntax a frame can be decoded from. */
  function isSupportedSyntax(uid) {
    return !uid || NATIVE_SYNTAXES.has(uid) || uid === RLE || JPEG_LOSSY.has(uid) ||
      JPEG_LOSSLESS.has(uid) || CODEC_SYNTAXES.has(uid);
  }

  /** Name of a syntax for the notes of skipped files. */
  function syntaxName(uid) {
    return VIDEO_NAMES.get(uid) ?? 'transfer syntax ' + uid;
  }

  function joinFragments(bytes, frags) {
    if (frags.length === 1) return bytes.subarray(frags[0].off, frags[0].off + frags[0].len);
    let total = 0;
    for (const f of frags) total += f.len;
    const out = new Uint8Array(total);
    let at = 0;
    for (const f of frags) {
      out.set(bytes.subarray(f.off, f.off + f.len), at);
      at += f.len;
    }
    return out;
  }

  const startsFrame = (bytes, f) => f.len >= 2 && bytes[f.off] === 0xff && (bytes[f.off + 1] === 0xd8 || bytes[f.off + 1] === 0x4f);

  /** Bytes of frame `k` of an encapsulated value; throws when it cannot be found. */
  function frameBytes(buf, pixel, frames, k) {
    const bytes = buf instanceof Uint8Array ? buf : new Uint8Array(buf);
    const frags = pixel.frags;
    if (!frags || frags.length === 0) throw decodeError('NO_IMAGE_DATA', 'no image data');
    if (frames <= 1) return joinFragments(bytes, frags);
    const bot = pixel.bot;
    if (bot && bot.length === frames && frames > 1) {
      const base = frags[0].off;
      const from = bot[k];
      const to = k + 1 < frames ? bot[k + 1] : Infinity;
      const picked = frags.filter((f) => f.off - base >= from && f.off - base < to);
      if (picked.length) return joinFragments(bytes, picked);
    }
    if (frags.length === frames) return joinFragments(bytes, [frags[k]]);
    const groups = [];
    for (const f of frags) {
      if (groups.length === 0 || startsFrame(bytes, f)) groups.push([]);
      groups[groups.length - 1].push(f);
    }
    if (k < groups.length) return joinFragments(bytes, groups[k]);
    throw decodeError('FRAME_NOT_FOUND', 'frame ' + (k + 1) + ' not found');
  }

  // The palette tables are read once per data set; every frame shares them.
  const palettes = new WeakMap();
  function paletteOf(ds) {
    let palette = palettes.get(ds);
    if (palette === undefined) {
      palette = core.readPalette(ds);
      palettes.set(ds, palette);
    }
    if (!palette) throw decodeError('PALETTE_MISSING', 'palette missing');
    return palette;
  }

  function greyOrPalette(samples, ctx) {
    return ctx.palette ? { rgb: applyPalette(samples, paletteOf(ctx.ds), ctx.pixels) } : { grey: samples };
  }

  function decodeNative(ctx, buf, pixel, frame) {
    const { pixels, spp, bitsAlloc, planar } = ctx;
    if (bitsAlloc === 1) throw decodeError('ONE_BIT', '1-bit images are not supported');
    if (ctx.photometric === 'YBR_FULL_422') {
      return { rgb: ybr422ToRgb(buf, pixel.off + frame * pixels * 2, pixels) };
    }
    const count = pixels * spp;
    const samples = readNativeSamples(buf, pixel.off + frame * count * (bitsAlloc / 8), count, bitsAlloc, ctx.le);
    if (spp === 1 || ctx.palette) return greyOrPalette(samples, ctx);
    let rgb;
    if (bitsAlloc === 8) {
      if (planar === 1) rgb = planesToRgb(samples, spp, pixels);
      else if (spp === 3) rgb = samples.slice();
      else rgb = toRgb8(samples, spp, pixels);
    } else if (planar === 1) {
      rgb = toRgb8(planesToRgb(samples, spp, pixels), 3, pixels);
    } else {
      rgb = toRgb8(samples, spp, pixels);
    }
    return { rgb: ctx.ybr ? ybrToRgb(rgb) : rgb };
  }

  function decodeRleFrame(ctx, bytes) {
    const out = decodeRle(bytes, ctx.pixels, ctx.spp, ctx.bitsAlloc);
    if (out.grey) return greyOrPalette(out.grey, ctx);
    return { rgb: ctx.ybr ? ybrToRgb(out.rgb) : out.rgb };
  }

  async function decodeJpegLossyFrame(ctx, bytes) {
    if (jpegPrecision(bytes) > 8) throw decodeError('JPEG_12BIT', JPEG_12BIT_REFUSED);
    const colour = ctx.spp > 1;
    const out = await decodeJpegPicture(pictureStream(bytes, ctx.photometric, ctx.spp), ctx.cols, ctx.rows, colour ? 3 : 1);
    if (colour) return { rgb: out };
    return greyOrPalette(out, ctx);
  }

  async function decodeJpegLosslessFrame(ctx, bytes, into) {
    const samples = await decodeJpegLossless(bytes, ctx.pixels, ctx.spp, into);
    if (ctx.spp === 1) return greyOrPalette(samples, ctx);
    const rgb = samples instanceof Uint8Array && ctx.spp === 3 ? samples : toRgb8(samples, ctx.spp, ctx.pixels);
    return { rgb: ctx.ybr ? ybrToRgb(rgb) : rgb };
  }

  async function decodeCodecFrame(ctx, bytes, key, decoderClass, into) {
    const f = await codecDecode(key, decoderClass, bytes, into);
    if (f.w !== ctx.cols || f.h !== ctx.rows) throw decodeError('SIZE_MISMATCH', 'image size does not match its header');
    const pixels = ctx.pixels;
    if (f.comps === 1) return greyOrPalette(f.data, ctx);
    let rgb;
    if (f.planar) {
      rgb = f.data instanceof Uint8Array ? planesToRgb(f.data, f.comps, pixels) : toRgb8(planesToRgb(f.data, f.comps, pixels), 3, pixels);
    } else if (f.data instanceof Uint8Array && f.comps === 3) {
      rgb = f.data;
    } else {
      rgb = toRgb8(f.data, f.comps, pixels);
    }
    return { rgb: ctx.ybr && decoderClass === 'JpegLSDecoder' ? ybrToRgb(rgb) : rgb };
  }

  /**
   * Decodes frame `frame` (from 0) of an image file {ds, pixel, T}; resolves to
   * {grey} or {rgb}, rejects with an Error whose message is shown to the user.
   * `into` (optional, byte count -> Uint8Array) lends the array a codec's or
   * the lossless JPEG decoder's samples are written into: the result then
   * lives only until the next frame decoded into the same array, and a volume
   * loader that stores each slice at once keeps no frame behind it (a new array per frame, half a megabyte for a
   * CT slice, is left for the collector, which gives the memory back late).
   */
  async function decodeFrame(source, frame, into) {
    const { ds, pixel, T } = source;
    if (!pixel) throw decodeError('NO_IMAGE_DATA', 'no image data');
    const ts = ds.ts || EXPLICIT_LE;
    const photometric = T.photometric || '';
    const spp = T.spp || 1;
    const ctx = {
      ds, cols: T.cols, rows: T.rows, pixels: T.cols * T.rows, spp, bitsAlloc: T.bitsAlloc,
      planar: T.planar, photometric, le: ds.le !== false,
      palette: photometric === 'PALETTE COLOR',
      ybr: photometric.startsWith('YBR') && photometric !== 'YBR_ICT' && photometric !== 'YBR_RCT',
    };
    const buf = ds.buf;
    const encapsulated = Array.isArray(pixel.frags);
    if (NATIVE_SYNTAXES.has(ts) && !encapsulated) return decodeNative(ctx, buf, pixel, frame);

    const bytes = encapsulated
      ? frameBytes(buf, pixel, T.frames || 1, frame)
      : (buf instanceof Uint8Array ? buf : new Uint8Array(buf)).subarray(pixel.off, pixel.off + pixel.len);
    if (ts === RLE) return decodeRleFrame(ctx, bytes);
    if (JPEG_LOSSY.has(ts)) return decodeJpegLossyFrame(ctx, bytes);
    if (JPEG_LOSSLESS.has(ts)) return decodeJpegLosslessFrame(ctx, bytes, into);
    const codec = CODEC_SYNTAXES.get(ts);
    if (codec) return decodeCodecFrame(ctx, bytes, codec[0], codec[1], into);
    throw decodeError('UNSUPPORTED_SYNTAX', 'This file uses ' + syntaxName(ts) + ', which the viewer cannot read.');
  }

  Object.assign(core, { decodeFrame, prepareDecoder, codecSyntax, isSupportedSyntax, syntaxName, frameBytes, JPEG_12BIT_REFUSED });
})(globalThis.PexaCore ??= {});
