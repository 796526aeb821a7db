// Volumes: one series as signed 16-bit voxels, filled in the background in chunks from
// the middle slice outwards, cached per series under a memory budget; the automatic
// window; and the voxel <-> patient-point conversions of volumes and all-levels stacks.
//
// The page is reached only through the `viewer` object every function here takes:
//   viewer.casePlans          {plans} of the open case, or null
//   viewer.vols               Map, series index -> Volume (the page's volume cache)
//   viewer.windows()          every existing window (grid and MPR); read: si, vol, wlSet, fuse.si
//   viewer.say(title, text)   the message card
//   viewer.lut(vp)            rebuild a window's lookup table
//   viewer.refreshWlFields()  refresh the toolbar's width and centre fields
//   viewer.volumeChanged(vol) a chunk (or the whole load) arrived
//   viewer.requestFrame(fn)   optional: fn at the next animation frame (redraws are timed by it)
//   viewer.shownSlices(vol)   optional: the slices its shown windows show, stored first and drawn at once
//   viewer.drawPending()      optional: draws the redraw asked for now, not at the next animation frame
//   viewer.setListProgress(si, fraction)
//   viewer.refreshSeriesList()
//   viewer.budget             optional: bytes allowed, instead of the device's memoryBudget()
(function (core) {
  'use strict';

  // Bytes all cached volumes may take, by the device-memory hint in gigabytes.
  const LARGE_DEVICE_GB = 8;
  const MEDIUM_DEVICE_GB = 4;
  const BUDGET_LARGE = 1600000000;
  const BUDGET_MEDIUM = 700000000;
  const BUDGET_SMALL = 300000000;
  const ASSUMED_DEVICE_GB = 4; // the hint is missing in some web views (and in Node)

  const NO_WINDOW = [2000, 500];
  const LOADER_TASKS = 3;
  // Chunks of a large series arrive every few milliseconds in a fast engine, and
  // redrawing its windows and its list bar for each cost the page's thread more than
  // the chunk itself (measured in Chromium, a 512 x 512 x 500 CT in 84 chunks: about
  // 300 ms of 2.2 s). The first chunk shows at once, later ones at most this often,
  // and the full volume as soon as it is done.
  const CHUNK_REDRAW_MS = 100;
  // Where drawing is dear (the program's web view paints on the CPU: measured, 25-70 ms
  // per redraw of a 512 x 512 CT in two windows, beside about 1 ms of loading per slice),
  // redraws every 100 ms took about a third of the loading. The time a redraw took, from
  // its animation frame to the page's next turn, spaces the next one by this many times
  // it, so that drawing takes at most a fifth of the loading; never more than this far
  // apart (the time also holds loading work that came before the page's turn).
  const DRAW_SHARE_SPACING = 4;
  const CHUNK_REDRAW_MAX_MS = 400;
  // How long a new volume's windows wait for its first chunk before they are drawn anyway.
  const FIRST_CHUNK_WAIT_MS = 150;
  // How long the loader waits, once the shown slices are stored, for the frame that draws
  // them (a page that is not on screen has no animation frames).
  const FIRST_FRAME_WAIT_MS = 100;
  // At most this many shown slices go first (a thick slab); more load in chunks as before.
  const FIRST_SLICES_MAX = 16;
  const AUTO_SAMPLES = 30000;
  const AUTO_BACKGROUND = 0.02; // of the sampled range: air and background below it
  const AUTO_MIN_KEPT = 50;
  const AUTO_LOW = 0.01;
  const AUTO_HIGH = 0.995;
  const GREY_CAP = 255;

  const TOO_LARGE_TITLE = 'Study too large';
  const TOO_LARGE_TEXT = 'This device does not have enough memory for this series. Close other windows, or try a desktop browser.';
  const ALL_FAILED = 'The images could not be decoded.';
  const SIZE_CHANGES = 'image size changes inside the series';

  // A clock in ms that never gives the same time twice, so "least recently used" is a strict order.
  let lastTick = 0;
  function tick() {
    const t = now();
    lastTick = t > lastTick ? t : lastTick + 0.001;
    return lastTick;
  }

  function ignore() {}

  // Milestones of the latest opening and of its volumes' loading, as performance marks
  // named MARK_PREFIX + milestone (a volume's carry its series index as detail): where
  // the time of an opening goes can be read from the page, in every engine.
  const MARK_PREFIX = 'orvel:';
  function openingMark(name, first, detail) {
    const perf = globalThis.performance;
    if (!perf || typeof perf.mark !== 'function') return;
    if (first) {
      for (const m of perf.getEntriesByType('mark')) if (m.name.startsWith(MARK_PREFIX)) perf.clearMarks(m.name);
    }
    perf.mark(MARK_PREFIX + name, detail === undefined ? undefined : { detail });
  }

  function now() {
    return (globalThis.performance && performance.now()) || Date.now();
  }

  function giveWay() {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  /** Bytes allowed for all cached volumes, from the device-memory hint in GB (4 when absent). */
  function memoryBudget(hint = globalThis.navigator && globalThis.navigator.deviceMemory) {
    const gb = typeof hint === 'number' && hint > 0 ? hint : ASSUMED_DEVICE_GB;
    if (gb >= LARGE_DEVICE_GB) return BUDGET_LARGE;
    if (gb >= MEDIUM_DEVICE_GB) return BUDGET_MEDIUM;
    return BUDGET_SMALL;
  }

  /**
   * Bytes one series may take: the budget, and never less than a large device's. A series
   * over the budget still opens where the memory can be had (the others are let go); one
   * over this is refused before anything is made for it.
   */
  function seriesLimit(viewer) {
    const budget = viewer && viewer.budget > 0 ? viewer.budget : memoryBudget();
    return Math.max(budget, BUDGET_LARGE);
  }

  function volumeBytes(vol) {
    return vol.data.byteLength + (vol.rgb ? vol.rgb.byteLength : 0);
  }

  // Series shown in any existing window, and series fused onto one.
  function protectedSeries(viewer) {
    const shown = new Set();
    for (const vp of viewer.windows()) {
      if (!vp) continue;
      if (vp.vol) shown.add(vp.vol.si);
      if (vp.si >= 0) shown.add(vp.si);
      if (vp.fuse && vp.fuse.si >= 0) shown.add(vp.fuse.si);
    }
    return shown;
  }

  // Aborts a volume's loader and takes it out of the cache.
  function letGo(viewer, vol) {
    vol.ctl.abort();
    if (viewer.vols.get(vol.si) === vol) viewer.vols.delete(vol.si);
    viewer.setListProgress(vol.si, 0);
  }

  /** Lets go of cached volumes over the budget, least recently used first; never a shown or fused one, nor `keep`. */
  function evictVolumes(viewer, keep) {
    const budget = viewer.budget > 0 ? viewer.budget : memoryBudget();
    const shown = protectedSeries(viewer);
    let total = 0;
    for (const vol of viewer.vols.values()) total += volumeBytes(vol);
    const candidates = [...viewer.vols.values()]
      .filter((vol) => vol !== keep && !shown.has(vol.si))
      .sort((a, b) => a.used - b.used);
    for (const vol of candidates) {
      if (total <= budget) break;
      total -= volumeBytes(vol);
      letGo(viewer, vol);
    }
  }

  /** Aborts every loader and empties the cache (closing a case). */
  function dropVolumes(viewer) {
    for (const vol of [...viewer.vols.values()]) vol.ctl.abort();
    viewer.vols.clear();
  }

  // One loaded (or loading) series. `data` holds stored values: real = stored x slope + icpt.
  class Volume {
    constructor(si, meta, data, rgb) {
      const [nx, ny, nz] = meta.dims;
      this.si = si;
      this.n = [nx, ny, nz];
      this.sp = meta.spacing.slice();
      this.dir = Array.isArray(meta.dir) && meta.dir.length === 3 ? meta.dir.map(core.vec3.normalise) : [[1, 0, 0], [0, 1, 0], [0, 0, 1]];
      this.origin = Array.isArray(meta.origin) && meta.origin.length === 3 ? meta.origin.slice() : [0, 0, 0];
      this.stride = [1, nx, nx * ny];
      this.data = data;
      this.rgb = rgb;
      this.loaded = new Uint8Array(nz);
      this.nLoaded = 0;
      this.slope = typeof meta.slope === 'number' ? meta.slope : 1;
      this.icpt = typeof meta.intercept === 'number' ? meta.intercept : 0;
      this.unit = meta.unit || '';
      this.raw = meta.raw || null;
      this.pet = meta.pet || null;
      this.modality = meta.modality || '';
      this.ct = this.modality === 'CT';
      this.oriented = !!meta.oriented;
      this.sync = this.oriented && !!meta.frame;
      this.calibrated = !!meta.calibrated;
      this.label = meta.label || '';
      this.otherPatient = meta.otherPatient || null; // {name, id} when not the case's patient
      this.thick = typeof meta.thickness === 'number' ? meta.thickness : null;
      this.frame = meta.frame || '';
      this.win = meta.window ? meta.window.slice() : NO_WINDOW.slice();
      this.autoWin = !meta.window;
      this.stack = meta.stack || null;
      this.used = tick();
      this.ctl = new AbortController();
      this.done = false;
      this.error = null;
      // Until then (performance.now() time) its windows wait for the first chunk (render.js).
      this.blankUntil = 0;
      this.center = vox2mm(this, [(nx - 1) / 2, (ny - 1) / 2, (nz - 1) / 2]);
      this.ver = 0;
    }
  }

  // Some engines hand out far more than a page can use and fail only as it is filled.
  function allocate(meta, limit) {
    const voxels = meta.dims[0] * meta.dims[1] * meta.dims[2];
    if (!(voxels * (meta.rgb ? 5 : 2) <= limit)) throw new RangeError('a series of ' + voxels + ' voxels is over the memory a series may take');
    const data = core.volumeVoxels(meta.dims);
    const rgb = meta.rgb ? new Uint8Array(3 * voxels) : null;
    return { data, rgb };
  }

  /** The series' empty Volume, filled with its pad value; throws when the memory cannot be had. */
  function makeVolume(viewer, si) {
    const plan = viewer.casePlans && viewer.casePlans.plans[si];
    if (!plan) throw new Error('no series ' + si);
    const meta = plan.meta;
    const limit = seriesLimit(viewer);
    let arrays;
    try {
      arrays = allocate(meta, limit);
    } catch (err) {
      // Volumes nobody looks at are the first to go when memory runs short.
      const shown = new Set();
      for (const vp of viewer.windows()) {
        if (vp && vp.vol) shown.add(vp.vol.si);
        if (vp && vp.si >= 0) shown.add(vp.si);
      }
      for (const vol of [...viewer.vols.values()]) if (!shown.has(vol.si)) letGo(viewer, vol);
      arrays = allocate(meta, limit);
    }
    // The slices are stored chunk by chunk from the middle out: that part first.
    const order = chunkOrder(meta.chunks, meta.dims[2]);
    const slice = meta.dims[0] * meta.dims[1];
    prepareMemory(arrays.data, order, slice * arrays.data.BYTES_PER_ELEMENT);
    if (arrays.rgb) prepareMemory(arrays.rgb, order, 3 * slice);
    if (meta.pad) arrays.data.fill(meta.pad);
    return new Volume(si, meta, arrays.data, arrays.rgb);
  }

  // The program's web view makes a new volume's memory ready on a thread of its own (its
  // file reader's `prepare`: large pages where the system allows, faulted in ahead of the
  // slices, the chunks in the order they will be stored first); elsewhere the slices fault
  // it in as they are stored. The array itself goes, not its buffer: the engine does not
  // hand out the buffer of a WebAssembly memory, where a large volume's voxels are.
  function prepareMemory(array, chunks, sliceBytes) {
    const reader = globalThis.__orvelFiles;
    if (!reader || typeof reader.prepare !== 'function') return;
    const spans = new Float64Array(2 * chunks.length);
    chunks.forEach((c, i) => { spans[2 * i] = c.z * sliceBytes; spans[2 * i + 1] = c.n * sliceBytes; });
    try {
      reader.prepare(array, spans);
    } catch (e) {
      // memory as it comes
    }
  }

  /** The series' cached Volume (marked used), else a new one, loading; null (and the card) when memory is short. */
  function loadVolume(viewer, si) {
    const cached = viewer.vols.get(si);
    if (cached) {
      cached.used = tick();
      return cached;
    }
    if (!viewer.casePlans || !viewer.casePlans.plans[si]) return null;
    let vol;
    try {
      vol = makeVolume(viewer, si);
    } catch (err) {
      viewer.say(TOO_LARGE_TITLE, TOO_LARGE_TEXT, { text: 'OK', onclick: () => viewer.say(null) });
      return null;
    }
    viewer.vols.set(si, vol);
    startLoading(viewer, vol);
    evictVolumes(viewer, vol);
    return vol;
  }

  // A series whose frames the decode workers decode (a WebAssembly codec's syntax or lossless
  // JPEG) is loaded by as many tasks as there are workers for it; others by LOADER_TASKS.
  function loaderTasks(plan) {
    const first = plan.src[0] && plan.src[0].file;
    return first && core.codecSyntax(first.ts) ? core.decodeWorkerLimit() : LOADER_TASKS;
  }

  /** The chunks in load order: nearest the middle slice first, ties in slice order. */
  function chunkOrder(chunks, slices) {
    const middle = Math.floor((slices - 1) / 2);
    return chunks
      .map((c, i) => ({ c, i, d: Math.abs(c.z + c.n / 2 - middle) }))
      .sort((a, b) => a.d - b.d || a.c.z - b.c.z || a.i - b.i)
      .map((x) => x.c);
  }

  // Reads image files for one volume; a multi-frame file is parsed once and kept while it loads.
  // Where the header pass found the file's pixel data and its element still stands there, the
  // whole file is not walked again (measured: a 300-slice CT fills about 20 ms sooner, 9 %).
  function fileReader() {
    const kept = new Map();
    async function readWhole(file) {
      if (!file.place) return core.readEntry(file.ent, false);
      const bytes = await file.ent.read(0);
      return core.pixelAgain(bytes, file.place) ||
        core.readEntry({ name: file.ent.name, get size() { return file.ent.size; }, read: () => bytes }, false);
    }
    async function parse(file) {
      const parsed = await readWhole(file);
      if (!parsed.ds || !parsed.pixel) throw new Error('no image data in ' + file.ent.name);
      // A file that declares more frames than it holds was taken for the frames it holds.
      const T = file.T;
      const held = parsed.pixel.short && T && T.framesDeclared ? core.framesHeld(T, parsed, parsed.ds.buf.byteLength) : 0;
      if (parsed.pixel.short && !(held >= T.frames)) throw new Error(file.ent.name + ' is incomplete');
      return { ds: parsed.ds, pixel: parsed.pixel, T: file.T, kept: file.T && file.T.frames > 1 };
    }
    return function read(file) {
      if (!(file.T && file.T.frames > 1)) return parse(file);
      let pending = kept.get(file);
      if (!pending) {
        pending = parse(file);
        kept.set(file, pending);
        pending.catch(() => { if (kept.get(file) === pending) kept.delete(file); });
      }
      return pending;
    };
  }

  // Scratch arrays of one loader task, reused from slice to slice.
  function scratch() {
    let grey = null;
    let rgb = null;
    let decoded = null;
    return {
      grey(n) { if (!grey || grey.length < n) grey = new Int32Array(n); return grey; },
      rgb(n) { if (!rgb || rgb.length < 3 * n) rgb = new Uint8Array(3 * n); return rgb; },
      // What a codec decodes a slice into; even-sized, so 16-bit samples can be read in place.
      decoded: (n) => { if (!decoded || decoded.length < n) decoded = new Uint8Array(n + (n & 1)); return decoded; },
    };
  }

  function greyToRgb(grey, out, pixels) {
    for (let i = 0, p = 0; i < pixels; i++, p += 3) {
      const v = grey[i] > GREY_CAP ? GREY_CAP : grey[i];
      out[p] = v; out[p + 1] = v; out[p + 2] = v;
    }
    return out;
  }

  function luminance(rgb, out, pixels) {
    for (let i = 0, p = 0; i < pixels; i++, p += 3) {
      out[i] = Math.round(0.299 * rgb[p] + 0.587 * rgb[p + 1] + 0.114 * rgb[p + 2]);
    }
    return out;
  }

  // Decodes slice k of the plan (its file being read by `reading`) and stores it in the volume.
  // A file read for this slice alone is given back to the read worker once stored.
  async function loadSlice(vol, plan, k, reading, tmp) {
    const source = await reading;
    try {
      storeSlice(vol, plan, k, await core.decodeFrame(source, plan.src[k].frame, tmp.decoded), tmp);
    } finally {
      if (!source.kept) core.giveBack(source.ds.buf);
    }
  }

  function storeSlice(vol, plan, k, decoded, tmp) {
    const pixels = vol.n[0] * vol.n[1];
    const offset = k * pixels;
    if (decoded.grey) {
      if (decoded.grey.length < pixels) throw new Error(SIZE_CHANGES);
      if (vol.rgb) core.storeRgb(greyToRgb(decoded.grey, tmp.rgb(pixels), pixels), vol.data, offset, pixels, vol.rgb, 3 * offset);
      else core.mapValues(decoded.grey, plan.recipe, k, vol.data, offset, pixels);
      return;
    }
    if (!decoded.rgb || decoded.rgb.length < 3 * pixels) throw new Error(SIZE_CHANGES);
    if (vol.rgb) core.storeRgb(decoded.rgb, vol.data, offset, pixels, vol.rgb, 3 * offset);
    else core.mapValues(luminance(decoded.rgb, tmp.grey(pixels), pixels), plan.recipe, k, vol.data, offset, pixels);
  }

  function failureNote(count, message) {
    return count + (count > 1 ? ' images' : ' image') + ' could not be decoded: ' + message;
  }

  let loadersRunning = 0;

  /** Fills a new Volume in the background; resolves when its loader ends (never rejects). */
  function startLoading(viewer, vol) {
    // Its windows show nothing until the first chunk is stored, or this long (render.js).
    vol.blankUntil = now() + FIRST_CHUNK_WAIT_MS;
    const plan = viewer.casePlans.plans[vol.si];
    const signal = vol.ctl.signal;
    const slices = vol.n[2];
    const pixels = vol.n[0] * vol.n[1];
    const order = chunkOrder(plan.meta.chunks, slices);
    const read = fileReader();
    let next = 0;
    let failed = 0;
    let firstError = null;
    let firstChunk = false;
    let shownAt = -Infinity;
    let showTimer = null;
    let drawCost = 0;  // what the latest redraw took, from its animation frame to the page's next turn

    // Times the redraw about to be asked for: an animation frame asked for first runs first,
    // and a task it queues runs once the frame's drawing is done.
    function timeRedraw() {
      if (typeof viewer.requestFrame !== 'function') return;
      viewer.requestFrame(() => {
        const start = now();
        setTimeout(() => { drawCost = now() - start; }, 0);
      });
    }

    // Shown by the timer, or at once by a chunk that came after a late timer was due: the
    // timer then has nothing left to show.
    function showProgress() {
      stopShowing();
      if (signal.aborted) return;
      shownAt = now();
      drawCost = 0;
      timeRedraw();
      viewer.volumeChanged(vol);
      viewer.setListProgress(vol.si, vol.nLoaded / slices);
    }

    // A chunk is stored: shown now, or with the next redraw that is due. The timer asks
    // again when it fires: the last redraw may have turned out dearer meanwhile.
    function chunkStored() {
      const spacing = Math.min(CHUNK_REDRAW_MAX_MS, Math.max(CHUNK_REDRAW_MS, DRAW_SHARE_SPACING * drawCost));
      const wait = shownAt + spacing - now();
      if (wait <= 0) showProgress();
      else if (showTimer === null) showTimer = setTimeout(() => { showTimer = null; chunkStored(); }, wait);
    }

    function stopShowing() {
      if (showTimer !== null) clearTimeout(showTimer);
      showTimer = null;
    }

    // A failed read surfaces when its slice is loaded, not as an unhandled rejection
    // when the volume is let go before then.
    function readSlice(k) {
      const reading = read(plan.src[k].file);
      reading.catch(ignore);
      return reading;
    }

    // The first chunk's files are all asked for at once: the first image then waits for
    // one round of reads, not for one read after another (measured in Chromium, 512 x 512
    // slices in chunks of 6: the first chunk came 40-60 ms after its first slice). Where the
    // page tells the slices its windows show, those come first (`showFirst`) and the
    // first chunk's files are asked for once they are drawn.
    const early = new Map();
    function readFirstChunk() {
      if (order.length) for (let k = order[0].z; k < order[0].z + order[0].n; k++) if (!vol.loaded[k] && !early.has(k)) early.set(k, readSlice(k));
    }
    const pageShowsSlices = typeof viewer.shownSlices === 'function' && !vol.autoWin;
    if (!pageShowsSlices) readFirstChunk();
    function reading(k) {
      const asked = early.get(k);
      if (!asked) return readSlice(k);
      early.delete(k);
      return asked;
    }

    // Stores slice k (its file being read by `current`); a slice that fails keeps the pad value.
    async function storeOne(k, current, tmp) {
      try {
        await loadSlice(vol, plan, k, current, tmp);
      } catch (err) {
        failed++;
        if (!firstError) firstError = err;
        console.warn('[viewer] slice', k, err);
      }
      if (signal.aborted) return;
      if (!vol.loaded[k]) {
        vol.loaded[k] = 1;
        vol.nLoaded++;
      }
    }

    function firstShown() {
      if (!firstChunk) {
        firstChunk = true;
        openingMark('first-chunk', false, vol.si);
      }
    }

    async function task() {
      const tmp = scratch();
      while (next < order.length) {
        const chunk = order[next++];
        const ks = [];
        for (let k = chunk.z; k < chunk.z + chunk.n; k++) if (!vol.loaded[k]) ks.push(k);
        let ahead = null;
        for (let i = 0; i < ks.length; i++) {
          if (signal.aborted) return;
          // The next slice's file is read while this one is decoded: one read ahead per
          // task keeps the disk busy without piling up reads.
          const current = ahead || reading(ks[i]);
          ahead = i + 1 < ks.length ? reading(ks[i + 1]) : null;
          await storeOne(ks[i], current, tmp);
          if (signal.aborted) return;
        }
        if (!ks.length) continue;
        if (vol.autoWin) autoWindow(viewer, vol, chunk.z * pixels, chunk.n * pixels);
        firstShown();
        chunkStored();
        await giveWay();
      }
    }

    // The slices the page's windows show (an acquired-plane window's slice or slab, known
    // once the page has bound its windows) are stored before any other and drawn at once,
    // and the rest waits for that frame: the first image then waits for its own files
    // alone, not for the chunks of three loader tasks nor for their turns on the page's
    // thread. A volume whose window comes from its values waits for its first chunk.
    async function showFirst() {
      await null;
      if (signal.aborted) return;
      let shown = [];
      try {
        shown = viewer.shownSlices(vol).filter((k) => k >= 0 && k < slices && !vol.loaded[k]);
      } catch (err) {
        console.warn('[viewer] shown slices', err);
      }
      if (shown.length && shown.length <= FIRST_SLICES_MAX) {
        const tmp = scratch();
        const reads = shown.map(readSlice);
        for (let i = 0; i < shown.length; i++) {
          await storeOne(shown[i], reads[i], tmp);
          if (signal.aborted) return;
        }
        firstShown();
        const start = now();
        chunkStored();
        if (typeof viewer.drawPending === 'function') viewer.drawPending();
        // Drawn into the windows' canvases; the screen shows them with the next frame.
        openingMark('first-drawn', false, vol.si);
        await frameDrawn();
        // The first frame, drawn here and not at an animation frame, spaces the next redraw.
        drawCost = Math.max(drawCost, now() - start);
        if (signal.aborted) return;
      }
      readFirstChunk();
    }

    // Resolves once the frame asked for meanwhile has been drawn and the page had its turn,
    // or after FIRST_FRAME_WAIT_MS when no frame comes.
    function frameDrawn() {
      return new Promise((resolve) => {
        const timer = setTimeout(resolve, FIRST_FRAME_WAIT_MS);
        if (typeof viewer.requestFrame !== 'function') return;
        viewer.requestFrame(() => setTimeout(() => { clearTimeout(timer); resolve(); }, 0));
      });
    }

    async function run() {
      loadersRunning++;
      try {
        if (pageShowsSlices) await showFirst();
        const tasks = [];
        const count = loaderTasks(plan);
        if (!signal.aborted) for (let i = 0; i < count; i++) tasks.push(task());
        await Promise.all(tasks);
      } finally {
        // The decoders' heaps are let go once no volume needs them.
        if (--loadersRunning === 0) core.releaseCodecs();
      }
      stopShowing();
      if (signal.aborted) return;
      vol.done = true;
      openingMark('volume', false, vol.si);
      const message = firstError && firstError.message ? firstError.message : '';
      if (failed >= slices) vol.error = message || ALL_FAILED;
      if (failed > 0) {
        const note = failureNote(failed, message || ALL_FAILED);
        if (!plan.meta.notes.includes(note)) plan.meta.notes.push(note);
        viewer.refreshSeriesList();
      }
      viewer.setListProgress(vol.si, vol.nLoaded / slices);
      viewer.volumeChanged(vol);
    }

    return run().catch((err) => {
      stopShowing();
      // A fault of the page's own callbacks must not leave the volume loading forever.
      console.warn('[viewer] loader', err);
      if (!signal.aborted) {
        vol.done = true;
        vol.error = vol.error || (err && err.message) || ALL_FAILED;
      }
    });
  }

  /** Works out the volume's window from a run of its stored values (1 % to 99.5 % of the non-background). */
  function autoWindow(viewer, vol, first, count) {
    const data = vol.data;
    const end = Math.min(data.length, first + count);
    const step = Math.max(1, Math.floor(count / AUTO_SAMPLES));
    const sampled = Math.ceil(Math.max(0, end - first) / step);
    if (sampled === 0) return;
    let min = Infinity;
    let max = -Infinity;
    for (let i = first; i < end; i += step) {
      const v = data[i];
      if (v < min) min = v;
      if (v > max) max = v;
    }
    if (!(max > min)) return;
    const background = min + AUTO_BACKGROUND * (max - min);
    const kept = new Int16Array(sampled);
    let k = 0;
    for (let i = first; i < end; i += step) {
      const v = data[i];
      if (v > background) kept[k++] = v;
    }
    if (k < AUTO_MIN_KEPT) return;
    const values = kept.subarray(0, k).sort();
    const lo = values[Math.floor(k * AUTO_LOW)] * vol.slope + vol.icpt;
    const hi = values[Math.floor(k * AUTO_HIGH)] * vol.slope + vol.icpt;
    vol.win = [Math.max(1, hi - lo), (hi + lo) / 2];
    vol.autoWin = false;
    for (const vp of viewer.windows()) {
      if (!vp || vp.vol !== vol || vp.wlSet) continue;
      vp.ww = vol.win[0];
      vp.wc = vol.win[1];
      viewer.lut(vp);
    }
    viewer.refreshWlFields();
  }

  /** Patient point of a (fractional) voxel index. */
  function vox2mm(vol, ijk) {
    const [U, V, N] = vol.dir;
    const a = ijk[0] * vol.sp[0];
    const b = ijk[1] * vol.sp[1];
    const c = ijk[2] * vol.sp[2];
    const o = vol.origin;
    return [
      o[0] + a * U[0] + b * V[0] + c * N[0],
      o[1] + a * U[1] + b * V[1] + c * N[1],
      o[2] + a * U[2] + b * V[2] + c * N[2],
    ];
  }

  /** Fractional voxel index of a patient point. */
  function mm2vox(vol, P) {
    const [U, V, N] = vol.dir;
    const o = vol.origin;
    const d = [P[0] - o[0], P[1] - o[1], P[2] - o[2]];
    const dot = (w) => d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
    return [dot(U) / vol.sp[0], dot(V) / vol.sp[1], dot(N) / vol.sp[2]];
  }

  function clampIndex(x, n) {
    return x < 0 ? 0 : x > n - 1 ? n - 1 : x;
  }

  /** The patient point moved into the volume's box. */
  function clampP(vol, P) {
    const v = mm2vox(vol, P);
    return vox2mm(vol, [clampIndex(v[0], vol.n[0]), clampIndex(v[1], vol.n[1]), clampIndex(v[2], vol.n[2])]);
  }

  /** Patient point of a point in an all-levels stack's own space (its image by the rounded slice). */
  function sToP(vol, p) {
    const v = mm2vox(vol, p);
    const k = clampIndex(Math.round(v[2]), vol.stack.length);
    const img = vol.stack[k];
    const a = v[0] * vol.sp[0];
    const b = v[1] * vol.sp[1];
    return [
      img.o[0] + img.U[0] * a + img.V[0] * b,
      img.o[1] + img.U[1] * a + img.V[1] * b,
      img.o[2] + img.U[2] * a + img.V[2] * b,
    ];
  }

  /** The stack's own-space point of a patient point, taken on image k. */
  function pToS(vol, P, k) {
    const img = vol.stack[k];
    const d = [P[0] - img.o[0], P[1] - img.o[1], P[2] - img.o[2]];
    const along = (w) => d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
    return vox2mm(vol, [along(img.U) / vol.sp[0], along(img.V) / vol.sp[1], k]);
  }

  Object.assign(core, {
    Volume, memoryBudget, seriesLimit, evictVolumes, dropVolumes, makeVolume, loadVolume, startLoading, chunkOrder,
    autoWindow, openingMark, vox2mm, mm2vox, clampP, sToP, pToS, volumeBytes, protectedSeries,
  });
})(globalThis.PexaCore ??= {});
