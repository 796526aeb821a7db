// Codec loading: the WebAssembly decoders (and the JPEG lossless script) are
// fetched from the codec folder and compiled the first time a frame needs them,
// and kept compiled for the life of the page. A started decoder holds a heap of
// its own (50 MB reserved, what its frames touched resident) that WebAssembly
// cannot shrink: once no volume is loading its instances are let go
// (`releaseCodecs`) and the next frame starts a new one from the compiled code.
// Where the page can have workers, frames are decoded there from the same compiled
// code (decode-worker.js), and letting go ends the workers.
(function (core) {
  'use strict';

  // key -> script file, WebAssembly module file (null: plain script) and the
  // global value the script defines. openjph's emscripten glue keeps the default
  // name `Module`; it never becomes a page global here because the script is
  // evaluated in a function scope of its own.
  const CODECS = {
    charls: { script: 'charlswasm_decode.js', module: 'charlswasm_decode.wasm', factory: 'CharLSWASM' },
    openjpeg: { script: 'openjpegwasm_decode.js', module: 'openjpegwasm_decode.wasm', factory: 'OpenJPEGWASM' },
    openjph: { script: 'openjphjs.js', module: 'openjphjs.wasm', factory: 'Module' },
    jpegLossless: { script: 'jpeg-lossless.js', module: null, factory: 'JpegLosslessDecoder' },
  };

  let codecBase = '';
  const loading = new Map(); // key -> promise of the module instance
  const compiled = new Map(); // key -> promise of {factory, module (WebAssembly.Module or null)}

  function decodeError(code, message) {
    const err = new Error(message);
    err.code = code;
    return err;
  }

  /** Sets the path prefix in front of the codec file names ("/codecs/" in the app). */
  function setCodecBase(prefix) {
    codecBase = String(prefix ?? '');
  }

  // Codec scripts are evaluated as page code, so they may only come from the
  // application itself: a codec base pointing at another host (a settings
  // value such as "https://elsewhere/") would otherwise run foreign code.
  // Scheme and host are compared rather than origins, which are "null" for
  // an application scheme such as orvelapp://localhost.
  function codecUrl(file) {
    const url = codecBase + file;
    const loc = globalThis.location;
    if (!loc || !loc.href) return url;
    const page = new URL(loc.href);
    const resolved = new URL(url, page);
    if (resolved.protocol !== page.protocol || resolved.host !== page.host) {
      throw new Error('codec address outside the application');
    }
    return resolved.href;
  }

  async function fetchCodecFile(file, kind) {
    const res = await globalThis.fetch(codecUrl(file), { credentials: 'same-origin' });
    if (!res.ok) throw new Error('codec ' + res.status);
    return kind === 'text' ? res.text() : res.arrayBuffer();
  }

  // The emscripten glue picks its environment from the names it can see: with
  // `exports`, `module` and `define` hidden it defines its factory as a plain
  // value, and with `process` and `require` hidden it behaves as it does in the
  // web view (also when these scripts run under Node for the tests).
  function evaluateCodecScript(text, factoryName) {
    const run = new Function('exports', 'module', 'define', 'process', 'require',
      text + '\n;return typeof ' + factoryName + ' === "undefined" ? undefined : ' + factoryName + ';');
    const value = run();
    if (value === undefined) throw new Error(factoryName + ' is not defined by the script');
    return value;
  }

  async function compileCodec(entry) {
    const [text, wasmBinary] = await Promise.all([
      fetchCodecFile(entry.script, 'text'),
      entry.module ? fetchCodecFile(entry.module, 'bytes') : null,
    ]);
    const factory = evaluateCodecScript(text, entry.factory);
    return { factory, text, module: wasmBinary ? await WebAssembly.compile(wasmBinary) : null };
  }

  function compiledCodec(key, entry) {
    let ready = compiled.get(key);
    if (!ready) {
      ready = compileCodec(entry);
      compiled.set(key, ready);
      ready.catch(() => { if (compiled.get(key) === ready) compiled.delete(key); });
    }
    return ready;
  }

  /**
   * The script text, factory name and compiled module (null for a plain script) of codec
   * `key`, for a decode worker to start its own from; rejects when it cannot be fetched.
   */
  async function codecSource(key) {
    const entry = Object.prototype.hasOwnProperty.call(CODECS, key) ? CODECS[key] : null;
    if (!entry) throw new Error('unknown codec');
    const { text, module } = await compiledCodec(key, entry);
    return { text, factory: entry.factory, module };
  }

  async function startCodec(key, entry) {
    const { factory, module } = await compiledCodec(key, entry);
    if (!module) return factory;
    const discard = () => {};
    let fail;
    const failed = new Promise((resolve, reject) => { fail = reject; });
    return await Promise.race([failed, factory({
      print: discard,
      printErr: discard,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), fail);
        return {};
      },
    })]);
  }

  /**
   * Lets go of the started WebAssembly decoders (their heaps) and ends the decode workers;
   * the compiled code stays for the next frame.
   */
  function releaseCodecs() {
    for (const [key, entry] of Object.entries(CODECS)) if (entry.module) loading.delete(key);
    if (core.endDecodeWorkers) core.endDecodeWorkers();
  }

  /** Resolves to the started codec module of `key`; rejects with the loading sentence and forgets the failure. */
  function loadCodec(key) {
    const cached = loading.get(key);
    if (cached) return cached;
    const entry = Object.prototype.hasOwnProperty.call(CODECS, key) ? CODECS[key] : null;
    const promise = (entry ? startCodec(key, entry) : Promise.reject(new Error('unknown codec')))
      .catch((err) => {
        loading.delete(key);
        const message = err && err.message ? err.message : String(err);
        throw decodeError('CODEC_LOAD', 'Could not load the image decoder (' + key + '): ' + message);
      });
    loading.set(key, promise);
    return promise;
  }

  /**
   * Decodes one frame with a codec's decoder class; resolves to a CodecFrame
   * {w, h, comps, data (Uint8Array or Uint16Array copied out of the module), planar}.
   * With `into` (byte count -> Uint8Array of at least that many bytes) the samples
   * are copied into the caller's array, which a loader reuses from frame to frame,
   * rather than into a new one per frame.
   */
  async function codecDecode(key, decoderClass, bytes, into) {
    // In a decode worker where the page can have one (decode-worker.js), else here.
    const done = core.decodeInWorker ? await core.decodeInWorker(key, decoderClass, bytes, into) : null;
    if (done) return done;
    const codec = await loadCodec(key);
    const decoder = new codec[decoderClass]();
    try {
      decoder.getEncodedBuffer(bytes.length).set(bytes);
      try {
        decoder.decode();
      } catch (err) {
        // A C++ exception of the module arrives as a bare number, which would
        // reach the user as "undefined"; real errors pass through as they are.
        if (err instanceof Error) throw err;
        throw codecFailed(key);
      }
      const info = decoder.getFrameInfo();
      const planar = decoderClass === 'JpegLSDecoder' && info.componentCount > 1 && decoder.getInterleaveMode() === 0;
      // A view of the module's memory (tools/build-web.mjs keeps OpenJPEG's and CharLS's
      // from being copied into a new array first), valid until the decoder is deleted.
      const decoded = decoder.getDecodedBuffer();
      return codecFrame(info, decoded, decoded.length, planar, into);
    } finally {
      decoder.delete();
    }
  }

  /** A decoded frame as codecDecode gives it: the `length` bytes of `samples` copied into a new or lent array. */
  function codecFrame(info, samples, length, planar, into) {
    const out = into ? into(length).subarray(0, length) : new Uint8Array(length);
    out.set(samples.length === length ? samples : samples.subarray(0, length));
    const data = info.bitsPerSample > 8 ? new Uint16Array(out.buffer, out.byteOffset, out.length >> 1) : out;
    return { w: info.width, h: info.height, comps: info.componentCount, data, planar };
  }

  const codecFailed = (key) => decodeError('CODEC_FAILED', 'The image decoder (' + key + ') could not read this image.');

  Object.assign(core, { CODECS, setCodecBase, loadCodec, releaseCodecs, codecDecode, codecSource, codecFrame, codecFailed, decodeError });
})(globalThis.PexaCore ??= {});
