// Planes of a volume: the acquired and standard planes, the axis walk of a plane that runs
// along the volume's axes, the reslice grid (extent) and slice bitmap of a window, slice
// positions and stepping, and the own space of all-levels stack windows.
//
// Pure except for two seams, taken by the few functions that need the page:
//   computeExtent(vp, makeCanvas)       makeCanvas(w, h) -> a canvas with getContext('2d')
//                                       (default: OffscreenCanvas, else a document canvas)
//   setIdx(viewer, vp, i, quiet)        viewer.redraw(), viewer.syncScroll(vp) (optional),
//                                       viewer.hooks.moved (the `moved` hook list, optional)
(function (core) {
  'use strict';

  const ALIGNED = 0.99999; // |cos| above which a plane axis counts as lying along a volume axis
  const MAX_SIDE = 1024; // off-axis bitmaps keep about this many pixels per side at most
  const COUNT_EPSILON = 1e-6;
  const PERMUTATION_TIE = 1e-9;
  const OFF_STACK_IMAGE = 100000; // added to the distance of a stack image whose area misses the point
  const PERMUTATIONS = [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]];

  const { dot } = core.vec3;
  const scaled = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
  const clampNum = (x, lo, hi) => (x < lo ? lo : x > hi ? hi : x);

  // The plane a window shows. `fast` is the AxisWalk when it lies along the volume's axes.
  class Plane {
    constructor(name, U, V, N, acq, obl) {
      this.name = name;
      this.U = U.slice();
      this.V = V.slice();
      this.N = N.slice();
      this.acq = !!acq;
      this.obl = !!obl;
      this.ver = 0;
      this.fast = null;
    }
  }

  class PlaneSet {
    constructor(acq, std) {
      this.acq = acq;
      this.std = std;
    }
  }

  // Volume axis and sign along screen x (a, sa), screen y (b, sb) and the slice index (c, sc).
  class AxisWalk {
    constructor(a, sa, b, sb, c, sc) {
      this.a = a; this.sa = sa;
      this.b = b; this.sb = sb;
      this.c = c; this.sc = sc;
    }
  }

  // The reslice grid of a window, in mm relative to the volume centre.
  class Extent {
    constructor(w, h, su, sv, umin, vmin, nmin, step, count) {
      this.w = w; this.h = h;
      this.su = su; this.sv = sv;
      this.umin = umin; this.vmin = vmin;
      this.umax = umin + w * su;
      this.vmax = vmin + h * sv;
      this.nmin = nmin;
      this.step = step;
      this.count = count;
    }
  }

  function defaultCanvas(w, h) {
    if (typeof globalThis.OffscreenCanvas === 'function') return new globalThis.OffscreenCanvas(w, h);
    const canvas = globalThis.document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

  // Every pixel coloured is opaque: an opaque context takes them as they are, where Chromium
  // otherwise premultiplies each by its alpha on the way in (twice the cost of a copy).
  const CPU_CANVAS = { willReadFrequently: true, alpha: false };

  let valueWrites = 0;

  // One window's slice: stored values (`vals`, NaN outside the volume), colour bytes for
  // colour volumes, and the coloured pixels on an off-screen canvas.
  //
  // The values are the reslicer's: it writes them through writeVals(), which gives them a new
  // `valsToken`. The colouring kernel keeps the values it last coloured and, while the token is
  // the same, colours a window change from them without copying them again. Whoever takes the
  // array through `vals` may write it at any time, so from then on the bitmap's values are
  // copied afresh on every colouring (`valsShared`); code that only reads them, there and
  // then, uses readVals().
  //
  // A slice whose values the kernel holds as stored 16-bit values may leave the float values
  // unmade (deferVals): they are filled the first time `vals` or readVals() is asked for, so a
  // reader always finds them as the reslice left them. Only while nothing has taken the array:
  // a holder could otherwise write values the filling would then overwrite.
  //
  // The pixels likewise: until something takes `img` or `buf`, the colouring may put the
  // kernel's pixels on the canvas straight from its memory and leave the bitmap's own copy
  // behind; the first taker gets them copied over (core.settlePixels), and from then on
  // (`pixelsShared`) every colouring writes them into the bitmap's own pixels first.
  class SliceBitmap {
    #vals;
    #fill = null;
    #img;
    #buf;

    constructor(w, h, colour, makeCanvas = defaultCanvas) {
      this.w = w;
      this.h = h;
      this.off = makeCanvas(w, h);
      // Filled from script on every colouring: a context kept in main
      // memory. WebKitGTK otherwise backs it with the graphics processor and puts a 1024 x 1024
      // frame in about 4 ms instead of 0.2 ms; Chromium puts and draws it a little faster too.
      this.ctx = this.off.getContext('2d', CPU_CANVAS);
      this.#img = this.ctx.createImageData(w, h);
      const bytes = this.#img.data;
      this.#buf = new Uint32Array(bytes.buffer, bytes.byteOffset, w * h);
      this.pixelsShared = false;
      this.#vals = new Float32Array(w * h);
      this.valsToken = 0;
      this.valsShared = false;
      this.rgb = colour ? new Uint8Array(3 * w * h) : null;
      this.cnt = null;
      // Every value is a whole stored value (no NaN, no fraction): colouring may skip rounding.
      this.whole = false;
    }

    get vals() {
      this.#settleVals();
      this.valsShared = true;
      return this.#vals;
    }

    /** The values, only to read at once: neither written nor kept. */
    readVals() {
      this.#settleVals();
      return this.#vals;
    }

    #settleVals() {
      const fill = this.#fill;
      if (!fill) return;
      this.#fill = null;
      fill(this.#vals, this);
    }

    get img() {
      this.#sharePixels();
      return this.#img;
    }

    get buf() {
      this.#sharePixels();
      return this.#buf;
    }

    #sharePixels() {
      if (!this.pixelsShared && core.settlePixels) core.settlePixels(this.#buf);
      this.pixelsShared = true;
    }

    /** The pixel data and its words, for the colouring alone. */
    ownPixels() {
      return [this.#img, this.#buf];
    }

    /** The values for the reslicer to fill; they are new values from here on. */
    writeVals() {
      this.#fill = null;
      this.valsToken = ++valueWrites;
      return this.#vals;
    }

    /**
     * New values the reslicer leaves to `fill`(vals, bitmap), called the first time they are
     * read; answers their token. Not for a bitmap whose values were taken (`valsShared`).
     */
    deferVals(fill) {
      if (this.valsShared) throw new Error('values taken: they must be written at once');
      this.#fill = fill;
      return (this.valsToken = ++valueWrites);
    }
  }

  class Slab {
    constructor(mode, mm) {
      this.mode = mode;
      this.mm = mm;
    }
  }

  // The shown slice of a window in patient space: a point, the normal, and the conversions
  // between the patient and the window's own space (identity except for stacks).
  class WindowPlane {
    constructor(P, N, toL, fromL) {
      this.P = P;
      this.N = N;
      this.toL = toL;
      this.fromL = fromL;
    }
  }

  const identity = (P) => P.slice();

  /** A fresh copy of a plane: new vectors, boolean flags, version 0 and no walk. */
  function mkPlane(plane) {
    return new Plane(plane.name, plane.U, plane.V, plane.N, plane.acq, plane.obl);
  }

  // Name of an all-levels stack's plane, from the normal of its middle image.
  function stackPlaneName(stack) {
    const N = stack[Math.floor(stack.length / 2)].N;
    const x = Math.abs(N[0]), y = Math.abs(N[1]), z = Math.abs(N[2]);
    if (z >= x && z >= y) return 'Axial';
    if (y >= x) return 'Coronal';
    return 'Sagittal';
  }

  /** The acquired plane and the other standard planes of a volume. */
  function planesFor(vol) {
    const dir = vol.dir;
    if (!vol.oriented || vol.n[2] < 2) {
      const name = vol.stack && vol.stack.length ? stackPlaneName(vol.stack) : 'Image';
      return new PlaneSet(new Plane(name, dir[0], dir[1], dir[2], true, false), []);
    }
    // The volume axis closest to each patient axis.
    let best = PERMUTATIONS[0];
    let bestScore = -Infinity;
    for (const p of PERMUTATIONS) {
      const score = Math.abs(dir[p[0]][0]) + Math.abs(dir[p[1]][1]) + Math.abs(dir[p[2]][2]);
      if (score > bestScore + PERMUTATION_TIE) {
        best = p;
        bestScore = score;
      }
    }
    // Volume axis closest to patient axis j, turned towards its positive (f = 1) or negative side.
    const o = (j, f) => scaled(dir[best[j]], dir[best[j]][j] * f >= 0 ? 1 : -1);
    const planes = [
      { axis: best[2], plane: new Plane('Axial', o(0, 1), o(1, 1), o(2, -1), false, false) },
      { axis: best[1], plane: new Plane('Coronal', o(0, 1), o(2, -1), o(1, 1), false, false) },
      { axis: best[0], plane: new Plane('Sagittal', o(1, 1), o(2, -1), o(0, 1), false, false) },
    ];
    const along = planes.find((p) => p.axis === 2).plane;
    const acq = new Plane(along.name, dir[0], dir[1], along.N, true, false);
    return new PlaneSet(acq, planes.filter((p) => p.axis !== 2).map((p) => p.plane));
  }

  // The first volume axis a vector lies along, with the sign; null when none.
  function axisOf(vol, v) {
    for (let k = 0; k < 3; k++) {
      const c = dot(v, vol.dir[k]);
      if (Math.abs(c) > ALIGNED) return { k, s: c > 0 ? 1 : -1 };
    }
    return null;
  }

  /** The AxisWalk of a plane lying along the volume's axes, else null. */
  function findAxisWalk(vol, plane) {
    const u = axisOf(vol, plane.U);
    const v = axisOf(vol, plane.V);
    if (!u || !v || u.k === v.k) return null;
    const c = 3 - u.k - v.k;
    const n = dot(plane.N, vol.dir[c]);
    if (!(Math.abs(n) > ALIGNED)) return null;
    return new AxisWalk(u.k, u.s, v.k, v.s, c, n > 0 ? 1 : -1);
  }

  function walkExtent(vol, walk) {
    const { n, sp } = vol;
    const w = n[walk.a], h = n[walk.b];
    return new Extent(w, h, sp[walk.a], sp[walk.b], -w * sp[walk.a] / 2, -h * sp[walk.b] / 2,
      -(n[walk.c] - 1) * sp[walk.c] / 2, sp[walk.c], n[walk.c]);
  }

  // The grid of an off-axis plane: the volume's corners projected on U, V and N.
  function obliqueExtent(vol, plane) {
    const lo = [Infinity, Infinity, Infinity];
    const hi = [-Infinity, -Infinity, -Infinity];
    const axes = [plane.U, plane.V, plane.N];
    const last = [vol.n[0] - 1, vol.n[1] - 1, vol.n[2] - 1];
    for (let corner = 0; corner < 8; corner++) {
      const ijk = [corner & 1 ? last[0] : 0, corner & 2 ? last[1] : 0, corner & 4 ? last[2] : 0];
      const P = core.vox2mm(vol, ijk);
      const r = [P[0] - vol.center[0], P[1] - vol.center[1], P[2] - vol.center[2]];
      for (let q = 0; q < 3; q++) {
        const d = dot(r, axes[q]);
        if (d < lo[q]) lo[q] = d;
        if (d > hi[q]) hi[q] = d;
      }
    }
    const uRange = hi[0] - lo[0], vRange = hi[1] - lo[1], nRange = hi[2] - lo[2];
    const finest = Math.min(vol.sp[0], vol.sp[1], vol.sp[2]);
    const b = Math.max(finest, (uRange + finest) / MAX_SIDE, (vRange + finest) / MAX_SIDE);
    const w = Math.max(1, Math.ceil(uRange / b + 1));
    const h = Math.max(1, Math.ceil(vRange / b + 1));
    const count = Math.max(1, Math.floor(nRange / finest + COUNT_EPSILON) + 1);
    return new Extent(w, h, b, b, (lo[0] + hi[0]) / 2 - w * b / 2, (lo[1] + hi[1]) / 2 - h * b / 2, lo[2], finest, count);
  }

  /** Computes the window's extent (and walk), making its bitmap when size or colour kind changed. */
  function computeExtent(vp, makeCanvas) {
    const vol = vp.vol;
    const plane = vp.plane;
    plane.fast = findAxisWalk(vol, plane);
    const ext = plane.fast ? walkExtent(vol, plane.fast) : obliqueExtent(vol, plane);
    vp.ext = ext;
    const colour = !!vol.rgb;
    const bm = vp.bm;
    if (!bm || bm.w !== ext.w || bm.h !== ext.h || !!bm.rgb !== colour) {
      vp.bm = new SliceBitmap(ext.w, ext.h, colour, makeCanvas || defaultCanvas);
    }
    plane.ver++;
    vp.sKey = '';
    return ext;
  }

  function depthOf(vp) {
    const c = vp.cur, m = vp.vol.center, N = vp.plane.N;
    return (c[0] - m[0]) * N[0] + (c[1] - m[1]) * N[1] + (c[2] - m[2]) * N[2];
  }

  /** The window's slice index: the slice through its cursor. */
  function sliceIdx(vp) {
    const ext = vp.ext;
    const i = Math.round((depthOf(vp) - ext.nmin) / ext.step);
    return i < 0 ? 0 : i > ext.count - 1 ? ext.count - 1 : i || 0;
  }

  /** Depth (mm along N from the volume centre) of the shown slice. */
  function sliceDepth(vp) {
    return vp.ext.nmin + sliceIdx(vp) * vp.ext.step;
  }

  /** Where the shown slice's plane meets the normal through the volume centre. */
  function planePoint(vp) {
    const d = sliceDepth(vp);
    const c = vp.vol.center, N = vp.plane.N;
    return [c[0] + N[0] * d, c[1] + N[1] * d, c[2] + N[2] * d];
  }

  // Guarded call of every `moved` hook (an add-on that throws never stops the viewer).
  function callMoved(viewer, vp) {
    const list = viewer.hooks && viewer.hooks.moved;
    if (!list) return;
    for (const fn of list.slice()) {
      try {
        fn(vp);
      } catch (err) {
        console.warn('[viewer] extension', err);
      }
    }
  }

  /** Moves the window to slice i (rounded, clamped); Sync, a redraw and the `moved` hooks follow. */
  function setIdx(viewer, vp, i, quiet) {
    const ext = vp.ext;
    let target = Math.round(i);
    if (!(target >= 0)) target = 0;
    if (target > ext.count - 1) target = ext.count - 1;
    if (target === sliceIdx(vp)) return;
    const move = ext.nmin + target * ext.step - depthOf(vp);
    const N = vp.plane.N, c = vp.cur;
    const P = core.clampP(vp.vol, [c[0] + N[0] * move, c[1] + N[1] * move, c[2] + N[2] * move]);
    // The cursor object may be shared (the three MPR windows hold one), so it changes in place.
    c[0] = P[0]; c[1] = P[1]; c[2] = P[2];
    if (!quiet && viewer.syncScroll) viewer.syncScroll(vp);
    if (viewer.redraw) viewer.redraw();
    if (!vp.film) callMoved(viewer, vp);
  }

  /** Moves the window d slices. */
  function step(viewer, vp, d) {
    setIdx(viewer, vp, sliceIdx(vp) + d);
  }

  /** The window's WindowPlane: for a stack, the shown image's own plane. */
  function viewPlane(vp) {
    const vol = vp.vol;
    if (vol.stack && vol.stack.length) {
      const k = clampNum(sliceIdx(vp), 0, vol.stack.length - 1);
      const img = vol.stack[k];
      return new WindowPlane(img.o.slice(), img.N.slice(), (P) => core.pToS(vol, P, k), (p) => core.sToP(vol, p));
    }
    return new WindowPlane(planePoint(vp), vp.plane.N.slice(), identity, identity);
  }

  /** Index of the stack image nearest a patient point, preferring images whose area covers it. */
  function nearestStackImage(vol, P) {
    let best = 0;
    let bestDistance = Infinity;
    for (let k = 0; k < vol.stack.length; k++) {
      const img = vol.stack[k];
      const d = [P[0] - img.o[0], P[1] - img.o[1], P[2] - img.o[2]];
      const x = dot(d, img.U) / vol.sp[0];
      const y = dot(d, img.V) / vol.sp[1];
      let distance = Math.abs(dot(d, img.N));
      if (x < -0.5 || x > vol.n[0] - 0.5 || y < -0.5 || y > vol.n[1] - 0.5) distance += OFF_STACK_IMAGE;
      if (distance < bestDistance) {
        best = k;
        bestDistance = distance;
      }
    }
    return best;
  }

  /** Jumps a stack window to the image nearest the patient point P. */
  function stackGo(vp, P) {
    const vol = vp.vol;
    const k = nearestStackImage(vol, P);
    vp.cur = core.clampP(vol, core.pToS(vol, P, k));
    return k;
  }

  Object.assign(core, {
    Plane, PlaneSet, AxisWalk, Extent, SliceBitmap, Slab, WindowPlane,
    mkPlane, planesFor, findAxisWalk, computeExtent, sliceIdx, sliceDepth, planePoint, setIdx, step,
    viewPlane, stackGo, nearestStackImage,
  });
})(globalThis.PexaCore ??= {});
