// Codec frames decoded in workers: the WebAssembly codecs' and lossless JPEG's. The volume
// loader's tasks then decode side by side, off the page's thread (a JPEG 2000 CT slice costs
// about 20 ms of decoding, a lossless JPEG one 2-3 ms), and what
// the decoders hold (their heaps, started from the page's compiled code, and whatever their
// glue leaves for the collector) goes with the workers when they end: once no volume is
// loading (`releaseCodecs`). A worker takes one frame at a time; the frame's bytes and its
// samples travel in two buffers that go back and forth with each frame, so a series leaves
// no array per slice behind. Without workers (Node), or when one cannot be started or
// fails, the frame is decoded on the page: same samples, same errors.
(function (core) {
  'use strict';

  // As many as the loader's tasks, which each wait for one frame at a time: a series whose
  // frames are decoded here is loaded by as many tasks as the device has cores to spare
  // beside the page's thread and the engine's own (a JPEG 2000 CT slice costs the worker
  // about 10 ms once warm, its storing the page well under one), at least 3 and at most 6.
  function decodeWorkerLimit() {
    const cores = (globalThis.navigator && globalThis.navigator.hardwareConcurrency) || 0;
    return Math.min(6, Math.max(3, cores - 2));
  }

  // The worker's body, started from its source text (with the page's `losslessFrame`). A
  // job names the codec and decoder class and carries the frame's bytes (the first `length`
  // of `input`), the buffer to answer in (`output`) and, the first time a codec is asked
  // for, its script text and compiled module (none for the lossless JPEG script). Both
  // buffers come back with every answer.
  function workerMain() {
    const started = new Map(); // codec key -> promise of the started module
    let lossless = null;

    function start(source) {
      const run = new Function('exports', 'module', 'define', 'process', 'require',
        source.text + '\n;return typeof ' + source.factory + ' === "undefined" ? undefined : ' + source.factory + ';');
      const factory = run();
      if (!source.module) {
        if (!factory) throw new Error(source.factory + ' is not defined by the script');
        return factory; // a plain script's library
      }
      if (typeof factory !== 'function') throw new Error(source.factory + ' is not defined by the script');
      let fail;
      const failed = new Promise((resolve, reject) => { fail = reject; });
      const discard = () => {};
      return Promise.race([failed, factory({
        print: discard,
        printErr: discard,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(source.module, imports).then((instance) => receive(instance, source.module), fail);
          return {};
        },
      })]);
    }

    self.onmessage = async (event) => {
      const job = event.data;
      let output = job.output;
      const answer = (fields) => self.postMessage({ id: job.id, input: job.input, output, ...fields }, [job.input, output]);
      let codec;
      try {
        if (!started.has(job.key)) {
          if (!job.source) throw new Error('no codec');
          started.set(job.key, Promise.resolve().then(() => start(job.source)));
        }
        codec = await started.get(job.key);
      } catch (err) {
        started.delete(job.key);
        answer({ unavailable: true });
        return;
      }
      if (job.key === 'jpegLossless') {
        // The lossless JPEG script's decoder, one for every frame, writes the samples
        // straight into the answer's buffer, which it is lent.
        try {
          const decoder = lossless ??= new codec[job.cls]();
          const lend = (n) => {
            if (output.byteLength < n) output = new ArrayBuffer(n);
            return new Uint8Array(output, 0, n);
          };
          const length = losslessFrame(decoder, job.input, 0, job.length, lend).byteLength;
          answer({ info: { width: decoder.xDim, height: decoder.yDim, componentCount: decoder.numComp, bitsPerSample: 8 }, planar: false, length });
        } catch (err) {
          answer({ error: err && err.message ? err.message : String(err) });
        }
        return;
      }
      let decoder = null;
      try {
        decoder = new codec[job.cls]();
        decoder.getEncodedBuffer(job.length).set(new Uint8Array(job.input, 0, job.length));
        try {
          decoder.decode();
        } catch (err) {
          if (err instanceof Error) throw err;
          answer({ failed: true });
          return;
        }
        const info = decoder.getFrameInfo();
        const comps = info.componentCount;
        const planar = job.cls === 'JpegLSDecoder' && comps > 1 && decoder.getInterleaveMode() === 0;
        const decoded = decoder.getDecodedBuffer();
        if (output.byteLength < decoded.length) output = new ArrayBuffer(decoded.length);
        new Uint8Array(output, 0, decoded.length).set(decoded);
        answer({ info: { width: info.width, height: info.height, componentCount: comps, bitsPerSample: info.bitsPerSample }, planar, length: decoded.length });
      } catch (err) {
        answer({ error: err && err.message ? err.message : String(err) });
      } finally {
        if (decoder) decoder.delete();
      }
    };
  }

  let workerUrl = null;
  let usable = true; // false once the page has been found unable to run them
  // { worker, job (the pending frame's resolve) or null, taken (by a decode, also before its
  // frame is sent), ending (to end once free), sent (codec keys it was given), input, output }
  let slots = [];
  const waiting = []; // resolves of decodes waiting for a free worker
  let lastId = 0;
  let started = 0;

  function workersPossible() {
    return usable && typeof Worker === 'function' && typeof Blob === 'function' && typeof URL === 'function' &&
      typeof URL.createObjectURL === 'function';
  }

  function startSlot() {
    if (!workerUrl) workerUrl = URL.createObjectURL(new Blob(['const losslessFrame = ' + core.losslessFrame + ';\n(' + workerMain + ')();'], { type: 'text/javascript' }));
    const slot = { worker: new Worker(workerUrl), job: null, sent: new Set(), input: new ArrayBuffer(0), output: new ArrayBuffer(0) };
    slot.worker.onmessage = (event) => {
      const resolve = slot.job;
      slot.job = null;
      if (resolve) resolve(event.data);
    };
    // A worker that fails answers nothing more: its frame goes to the page, later ones to
    // the other workers.
    slot.worker.onerror = slot.worker.onmessageerror = () => {
      slots = slots.filter((s) => s !== slot);
      slot.worker.terminate();
      const resolve = slot.job;
      slot.job = null;
      if (resolve) resolve(null);
      handOn();
    };
    slots.push(slot);
    started++;
    return slot;
  }

  // A free worker, taken for one frame: started when none is free and fewer than
  // decodeWorkerLimit() run; else the first one to come free.
  function freeSlot() {
    const idle = slots.find((s) => !s.job && !s.taken);
    if (idle) {
      idle.taken = true;
      return Promise.resolve(idle);
    }
    if (slots.length < decodeWorkerLimit()) {
      try {
        const slot = startSlot();
        slot.taken = true;
        return Promise.resolve(slot);
      } catch (err) {
        usable = false;
        return Promise.resolve(null);
      }
    }
    return new Promise((resolve) => waiting.push(resolve));
  }

  function handOn() {
    while (waiting.length) {
      const idle = slots.find((s) => !s.job && !s.taken);
      if (idle) {
        idle.taken = true;
        waiting.shift()(idle);
      } else if (slots.length === 0) {
        waiting.shift()(null);
      } else {
        return;
      }
    }
  }

  /**
   * Decodes one frame with a codec's decoder class in a worker; resolves to the CodecFrame
   * codecDecode gives (into the lent array when `into` is given), or to null when the page is
   * to decode it itself. Rejects with the sentences codecDecode rejects with.
   */
  async function decodeInWorker(key, decoderClass, bytes, into) {
    if (!workersPossible()) return null;
    // The worker starts while the codec is fetched and compiled.
    const slot = await freeSlot();
    if (!slot) return null;
    let answer;
    let source = null;
    try {
      try {
        source = await core.codecSource(key);
      } catch (err) {
        return null; // the page's own loading gives the sentence
      }
      if (slot.input.byteLength < bytes.length) slot.input = new ArrayBuffer(bytes.length);
      new Uint8Array(slot.input, 0, bytes.length).set(bytes);
      const job = { id: ++lastId, key, cls: decoderClass, length: bytes.length, input: slot.input, output: slot.output,
        source: slot.sent.has(key) ? null : source };
      answer = await new Promise((resolve) => {
        slot.job = resolve;
        try {
          slot.worker.postMessage(job, [job.input, job.output]);
          slot.sent.add(key);
        } catch (err) {
          // The engine cannot hand a compiled module or a buffer to a worker.
          usable = false;
          slot.job = null;
          resolve(null);
        }
      });
      if (answer) {
        slot.input = answer.input;
        slot.output = answer.output;
        if (answer.unavailable) slot.sent.delete(key); // sent again with the next frame
      }
    } finally {
      slot.taken = false;
      if ((source && !answer) || slot.ending) dropSlot(slot);
      handOn();
    }
    if (!answer || answer.unavailable) return null;
    if (answer.failed) throw core.codecFailed(key);
    if (answer.error !== undefined) throw new Error(answer.error);
    return core.codecFrame(answer.info, new Uint8Array(answer.output, 0, answer.length), answer.length, answer.planar, into);
  }

  function dropSlot(slot) {
    slot.worker.terminate();
    slots = slots.filter((s) => s !== slot);
  }

  /** Ends the decode workers (a busy one once its frame is done); the next frame starts new ones. */
  function endDecodeWorkers() {
    for (const slot of slots.slice()) {
      if (slot.job || slot.taken) slot.ending = true;
      else dropSlot(slot);
    }
  }

  /** Workers running now and started so far (for tests and benchmarks). */
  function decodeWorkers() {
    return { running: slots.length, started };
  }

  Object.assign(core, { decodeInWorker, endDecodeWorkers, decodeWorkers, decodeWorkerLimit });
})(globalThis.PexaCore ??= {});
