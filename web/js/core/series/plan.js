// Series plan: slice order, geometry, the recipe into the signed 16-bit volume, default
// window, load chunks and notes of one series; and the loader's per-frame value mapping.
(function (core) {
  'use strict';

  const INT16_MIN = -32768;
  const INT16_MAX = 32767;
  const UNSIGNED16_SHIFT = 32768;
  const MAX_VOLUME_BITS = 16;
  // A "scale" recipe spreads the series' whole real range over -32000..32000.
  const SCALE_SPAN = 64000;
  const AIR_HU = -1024;
  const DEPTH_ROUND = 100; // slice positions closer than 0.01 mm are the same slice
  const UNEVEN_GAP = 0.05;
  const TILT_NOTE_DEGREES = 1;
  const CHUNK_BYTES = 3000000;
  const CHUNK_MAX_SLICES = 32;
  const CT_WINDOW = [400, 40];
  const SUV_WINDOW = [6, 3];

  // What one slice costs beyond its voxels: its source record, recipe entries, load mark
  // and the like. Counted with the voxels against the memory a series may take.
  const SLICE_BOOKKEEPING_BYTES = 256;
  const TOO_LARGE = 'it is too large for the memory the viewer may use';

  // Planning failures that mean "this series cannot be shown" carry this code.
  const UNSUPPORTED_SERIES = 'UNSUPPORTED_SERIES';

  function roundTo(x, decimals) {
    const f = Math.pow(10, decimals);
    const r = Math.round(x * f) / f;
    return r === 0 ? 0 : r; // no negative zero
  }

  const { dot, cross, normalise } = core.vec3;



  // An image header with a three-value, finite position.
  function hasPosition(T) {
    return Array.isArray(T.ipp) && T.ipp.length === 3 && T.ipp.every(Number.isFinite);
  }

  function isColour(T) {
    const pi = String(T.photometric ?? '').toUpperCase();
    return (T.spp || 1) > 1 || pi === 'RGB' || pi === 'PALETTE COLOR' || pi.startsWith('YBR');
  }

  function unsupported(message) {
    const e = new Error(message);
    e.code = UNSUPPORTED_SERIES;
    return e;
  }

  // Slices are images of the group, or frames of its one unsplit multi-frame file.
  function sliceList(group) {
    if (group.frames > 1) {
      const it = group.items[0];
      const slices = [];
      for (let f = 0; f < group.frames; f++) slices.push({ file: it.file, frame: f, T: it.T });
      return slices;
    }
    return group.items.map((it) => ({ file: it.file, frame: it.frame, T: it.T }));
  }

  function byInstance(a, b) {
    return (a.T.instNum || 0) - (b.T.instNum || 0);
  }

  function byAcquisition(a, b) {
    return (a.T.acqNum || 0) - (b.T.acqNum || 0)
      || (a.T.tempPos || 0) - (b.T.tempPos || 0)
      || byInstance(a, b);
  }

  // The volume's frame from one image's own cosines: the grouping key keeps them to 3 decimals,
  // which is right for telling series apart but turns an oblique frame by up to about 0.06
  // degrees, enough to move far voxels by a noticeable part of a voxel.
  function frameOf(iop) {
    const U = normalise(iop.slice(0, 3));
    const col = normalise(iop.slice(3, 6));
    const along = dot(col, U);
    // Gram-Schmidt: a slightly skewed pair still gives a right-angled frame.
    const square = normalise([col[0] - along * U[0], col[1] - along * U[1], col[2] - along * U[2]]);
    const V = square[0] || square[1] || square[2] ? square : col;
    return [U, V, normalise(cross(U, V))];
  }

  // Orders the slices and fills the geometry of `g`; returns the slices in display order.
  function orderSlices(group, slices, g) {
    if (group.frames > 1) {
      const ft = slices[0].T.frameTime;
      if (typeof ft === 'number' && ft !== 0) g.notes.push('cine, ' + group.frames + ' frames');
      return slices;
    }
    if (!group.iop) return slices.slice().sort(byInstance);
    // Every image of the group shares the rounded cosines; the first one's unrounded ones
    // (the series header's) are the geometry.
    const own = group.items[0].T.iop;
    const frame = frameOf(Array.isArray(own) && own.length === 6 && own.every(Number.isFinite) ? own : group.iop);
    if (slices.every((s) => hasPosition(s.T))) return orderByDepth(frame, slices, g);
    const sorted = slices.slice().sort(byInstance);
    if (sorted.length === 1) {
      g.dir = frame;
      g.oriented = true;
    }
    return sorted;
  }

  function orderByDepth(frame, slices, g) {
    const N = frame[2];
    const keyed = slices.map((s) => {
      const depth = dot(s.T.ipp, N);
      return { s, depth, rounded: Math.round(depth * DEPTH_ROUND) / DEPTH_ROUND };
    });
    keyed.sort((a, b) => a.rounded - b.rounded || byInstance(a.s, b.s));
    const duplicates = keyed.length - new Set(keyed.map((k) => k.rounded)).size;
    g.dir = frame;
    if (duplicates > 0) {
      const sorted = slices.slice().sort(byAcquisition);
      g.origin = sorted[0].T.ipp.slice();
      g.notes.push(duplicates + ' images share a slice position (phases / echoes / b-values?)'
        + ' - all shown in acquisition order, MPR off');
      return sorted;
    }
    g.oriented = true;
    g.origin = keyed[0].s.T.ipp.slice();
    if (keyed.length > 1) measureSpacing(keyed, N, g);
    return keyed.map((k) => k.s);
  }

  function measureSpacing(keyed, N, g) {
    const gaps = [];
    for (let i = 1; i < keyed.length; i++) gaps.push(keyed[i].depth - keyed[i - 1].depth);
    const sortedGaps = gaps.slice().sort((a, b) => a - b);
    const median = sortedGaps[Math.floor(sortedGaps.length / 2)];
    g.sliceSpacing = median > 0 ? median : (g.thickness || 1);
    let worst = 0;
    for (const gap of gaps) worst = Math.max(worst, Math.abs(gap - g.sliceSpacing) / g.sliceSpacing);
    if (worst > UNEVEN_GAP) g.notes.push('uneven slice spacing - reformats approximate');

    const first = keyed[0].s.T.ipp;
    const last = keyed[keyed.length - 1].s.T.ipp;
    const d = [last[0] - first[0], last[1] - first[1], last[2] - first[2]];
    const len = Math.hypot(d[0], d[1], d[2]);
    if (len > 0) {
      const angle = Math.acos(Math.min(1, Math.abs(dot(d, N)) / len)) * 180 / Math.PI;
      if (angle > TILT_NOTE_DEGREES) g.notes.push('gantry tilt ' + angle.toFixed(1) + ' degrees - reformats sheared');
    }
  }

  // Builds the RescaleRecipe (before any SUV factor); adds the rescale note when needed.
  function makeRecipe(T, slices, colour, notes) {
    let bits = 8;
    let signed = false;
    let mono1 = false;
    const rs = new Array(slices.length);
    const ri = new Array(slices.length);
    if (colour) {
      rs.fill(1);
      ri.fill(0);
    } else {
      const stored = Number.isFinite(T.bitsStored) && T.bitsStored > 0 ? Math.round(T.bitsStored) : MAX_VOLUME_BITS;
      // Wider samples (32-bit dose grids, for one) cannot land in the 16-bit volume without
      // losing values: keeping their low bits would show silently wrong numbers.
      const widest = slices.reduce((m, s) => Math.max(m, s.T.bitsStored || 0), stored);
      if (widest > MAX_VOLUME_BITS) {
        throw unsupported('its images store ' + widest + ' bits per pixel, more than the viewer can show');
      }
      bits = Math.max(1, stored);
      signed = T.pixRep === 1;
      mono1 = String(T.photometric ?? '').toUpperCase() === 'MONOCHROME1';
      for (let i = 0; i < slices.length; i++) {
        const s = slices[i].T;
        rs[i] = typeof s.slope === 'number' && Number.isFinite(s.slope) && s.slope !== 0 ? s.slope : 1;
        ri[i] = typeof s.intercept === 'number' && Number.isFinite(s.intercept) ? s.intercept : 0;
      }
    }
    const vmin = signed ? -Math.pow(2, bits - 1) : 0;
    const vmax = signed ? Math.pow(2, bits - 1) - 1 : Math.pow(2, bits) - 1;
    const recipe = {
      mode: 'shift', shift: 0, rs, ri, bits, signed, mono1, vmin, vmax,
      slope: rs[0], icpt: ri[0], floor: INT16_MIN, colour,
      containerBits: Number.isFinite(T.bitsAlloc) && T.bitsAlloc > 0 ? T.bitsAlloc : 16,
    };
    const uniform = rs.every((x) => x === rs[0]) && ri.every((x) => x === ri[0]);
    if (uniform) {
      recipe.shift = !signed && bits === 16 ? UNSIGNED16_SHIFT : 0;
      recipe.icpt = ri[0] + recipe.shift * rs[0];
    } else {
      let lo = Infinity;
      let hi = -Infinity;
      for (let i = 0; i < rs.length; i++) {
        for (const end of [vmin, vmax]) {
          const v = end * rs[i] + ri[i];
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
      }
      recipe.mode = 'scale';
      recipe.slope = Math.max((hi - lo) / SCALE_SPAN, 1e-9);
      recipe.icpt = (hi + lo) / 2;
      notes.push('values rescaled to 16 bits');
    }
    return recipe;
  }

  function clamp16(x) {
    return Math.min(INT16_MAX, Math.max(INT16_MIN, x)) + 0; // + 0 drops a negative zero
  }

  // Floor and pad: CT keeps nothing below air so unloaded voxels read as air.
  function floorAndPad(modality, recipe) {
    if (modality === 'CT') {
      // The small allowance keeps -1024 HU itself when the division is a hair off.
      const floor = clamp16(Math.ceil((AIR_HU - recipe.icpt) / recipe.slope - 1e-6));
      return { floor, pad: floor };
    }
    return { floor: INT16_MIN, pad: clamp16(Math.round(-recipe.icpt / recipe.slope)) };
  }

  function defaultWindow(mid, modality, colour, recipe, first) {
    if (!colour && typeof mid.ww === 'number' && mid.ww >= 1 && typeof mid.wc === 'number') {
      let centre = mid.wc;
      if (recipe.mono1 && recipe.mode === 'shift') {
        // Inverting a sample s gives vmax + vmin - s, so a real value r becomes
        // (vmax + vmin) x slope + 2 x intercept - r; that holds for signed and unsigned data.
        const slope = recipe.rs[0];
        const icpt = recipe.ri[0];
        centre = (recipe.vmax + recipe.vmin) * slope + 2 * icpt - centre;
      }
      return [roundTo(mid.ww, 1), roundTo(centre, 1)];
    }
    if (modality === 'CT') return CT_WINDOW.slice();
    if (recipe.bits <= 8) {
      const lo = recipe.vmin * first.slope + first.icpt;
      const hi = recipe.vmax * first.slope + first.icpt;
      return [roundTo(Math.abs(hi - lo) + 1, 1), roundTo((hi + lo) / 2, 1)];
    }
    return null;
  }

  function loadChunks(rows, cols, slices) {
    const size = Math.min(CHUNK_MAX_SLICES, Math.max(1, Math.round(CHUNK_BYTES / (rows * cols * 2))));
    const chunks = [];
    for (let z = 0; z < slices; z += size) chunks.push({ z, n: Math.min(size, slices - z) });
    return chunks;
  }

  // Returns the SeriesPlan of one group; throws (with code UNSUPPORTED_SERIES when the
  // series cannot be shown) so that the caller drops the series.
  // `limit`: the bytes one series may take (none when not given); a series over it is
  // refused before anything is made per slice.
  function planSeries(group, split, limit) {
    const T = group.items[0].T;
    const modality = group.modality || T.modality || 'OT';
    const colour = isColour(T);
    const notes = [];
    const sliceCount = group.frames > 1 ? group.frames : group.items.length;
    const sliceBytes = group.rows * group.cols * (colour ? 5 : 2) + SLICE_BOOKKEEPING_BYTES;
    if (limit > 0 && !(sliceCount * sliceBytes <= limit)) throw unsupported(TOO_LARGE);
    for (const item of group.items) {
      const claim = item.T.framesDeclared;
      if (claim > item.T.frames) {
        const note = 'the file holds ' + item.T.framesHeld + ' of the ' + claim + ' frames it declares';
        if (!notes.includes(note)) notes.push(note);
      }
    }

    const ps = T.ps;
    const calibrated = Array.isArray(ps) && ps.length >= 2 && ps[0] > 0 && ps[1] > 0;
    const rowSpacing = calibrated ? ps[0] : 1;
    const colSpacing = calibrated ? ps[1] : 1;
    const thickness = typeof T.thick === 'number' && T.thick > 0 ? T.thick : null;
    const g = {
      oriented: false,
      dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
      origin: [0, 0, 0],
      thickness,
      sliceSpacing: thickness || 1,
      notes,
    };

    const slices = orderSlices(group, sliceList(group), g);
    const recipe = makeRecipe(T, slices, colour, notes);
    const { floor, pad } = floorAndPad(modality, recipe);
    recipe.floor = floor;
    const first = { slope: recipe.rs[0], icpt: recipe.ri[0] };
    let window = defaultWindow(slices[Math.floor(slices.length / 2)].T, modality, colour, recipe, first);

    let slope = recipe.slope;
    let intercept = recipe.icpt;
    const raw = { slope, icpt: intercept };
    let pet = null;
    if (!colour && modality === 'PT') {
      pet = core.petCalc(slices.map((s) => s.T), T.patSex);
      if (pet) {
        pet.mode = pet.bw != null ? 'bw' : '';
        if (pet.bw != null) {
          slope *= pet.bw;
          intercept *= pet.bw;
          window = SUV_WINDOW.slice();
        }
        if (pet.why) notes.push('PET: ' + pet.why);
      }
    }
    if (group.stackGeo) {
      notes.push('all ' + group.stackParts + ' angled blocks in one stack, head to feet (no MPR)');
    }

    let label = group.desc || 'Series ' + group.number;
    if (split) label += ' (' + group.part + ')';
    let unit = '';
    if (modality === 'CT') unit = 'HU';
    else if (modality === 'PT') unit = pet && pet.bw != null ? 'SUV' : 'Bq/ml';

    const meta = {
      label,
      modality,
      number: group.number || 0,
      dims: [group.cols, group.rows, slices.length],
      spacing: [roundTo(colSpacing, 5), roundTo(rowSpacing, 5), roundTo(g.sliceSpacing, 5)],
      thickness: thickness === null ? null : roundTo(thickness, 3),
      dir: g.dir.map((v) => v.map((c) => roundTo(c, 6))),
      origin: g.origin.map((c) => roundTo(c, 3)),
      oriented: g.oriented,
      calibrated,
      slope,
      intercept,
      raw,
      pet,
      unit,
      pad,
      window,
      rgb: colour,
      chunks: loadChunks(group.rows, group.cols, slices.length),
      notes,
      study: group.study,
      frame: T.frameUID || 'study:' + group.study,
      stack: group.stackGeo || null,
    };
    // Each source keeps its own header: a frame split from an enhanced multi-frame file and an
    // image of an all-levels stack have their own position, orientation and number.
    return { meta, src: slices.map((s) => ({ file: s.file, frame: s.frame, T: s.T })), recipe };
  }

  // Shift recipes of 16-bit samples without inversion, the usual CT and MR case, in
  // loops of one element type each. Only recipes whose largest shifted value fits the
  // volume take them (signed data is not shifted; unsigned 16-bit data is shifted by
  // 2^15), so only the floor needs clamping.
  function copyAboveFloor(src, out, offset, count, shift, floor) {
    for (let j = 0, i = offset; j < count; j++, i++) {
      const v = src[j] - shift;
      out[i] = v < floor ? floor : v;
    }
  }

  // Where the voxels lie in their own memory, the colouring kernel raises the copied slice to
  // the floor eight values at a time (core.floorByKernel). Elsewhere a block copy and a
  // read-only pass beat one loop that writes every element: the pass reads the slice just
  // decoded (still in the cache) rather than the volume, and the volume is revisited only from
  // the first value below the floor, if there is one: measured, this halves the cost in Node
  // and in Chromium alike.
  function copyThenFloor(src, out, offset, count, floor) {
    out.set(src.subarray(0, count), offset);
    if (floor <= INT16_MIN) return;
    if (core.floorByKernel && core.floorByKernel(out, offset, count, floor)) return;
    let first = count;
    for (let j = 0; j < count; j++) if (src[j] < floor) { first = j; break; }
    const end = offset + count;
    for (let i = offset + first; i < end; i++) if (out[i] < floor) out[i] = floor;
  }

  function copySignedBits(src, out, offset, count, signShift, floor) {
    for (let j = 0, i = offset; j < count; j++, i++) {
      const v = (src[j] << signShift) >> signShift;
      out[i] = v < floor ? floor : v;
    }
  }

  function copyMaskedBits(src, out, offset, count, mask, floor) {
    for (let j = 0, i = offset; j < count; j++, i++) {
      const v = src[j] & mask;
      out[i] = v < floor ? floor : v;
    }
  }

  // True when the samples went through a 16-bit fast path.
  function mapShift16(samples, recipe, out, offset, count) {
    if (recipe.mode === 'scale' || recipe.mono1 || count > samples.length || !(out instanceof Int16Array)) return false;
    if (!(samples instanceof Uint16Array || samples instanceof Int16Array)) return false;
    const bits = recipe.bits;
    const floor = recipe.floor;
    const signed = recipe.signed;
    const largest = (signed ? Math.pow(2, bits - 1) - 1 : Math.pow(2, bits) - 1) - recipe.shift;
    if (!(bits >= 1 && bits <= 16 && largest <= INT16_MAX)) return false;
    if (bits === 16) {
      // Reading the container as the stored signedness is the sign extension (or the mask) itself.
      const src = signed
        ? (samples instanceof Int16Array ? samples : new Int16Array(samples.buffer, samples.byteOffset, count))
        : (samples instanceof Uint16Array ? samples : new Uint16Array(samples.buffer, samples.byteOffset, count));
      const shift = recipe.shift;
      if (signed && shift === 0) copyThenFloor(src, out, offset, count, floor);
      else copyAboveFloor(src, out, offset, count, shift, floor);
      return true;
    }
    if (recipe.shift !== 0) return false;
    const u16 = samples instanceof Uint16Array ? samples : new Uint16Array(samples.buffer, samples.byteOffset, count);
    if (signed) copySignedBits(u16, out, offset, count, 32 - bits, floor);
    else copyMaskedBits(u16, out, offset, count, (1 << bits) - 1, floor);
    return true;
  }

  // Maps `count` stored samples of one grey frame into the volume from `offset` on.
  function mapValues(samples, recipe, slice, out, offset, count) {
    if (mapShift16(samples, recipe, out, offset, count)) return;
    const bits = recipe.bits;
    // Keeping only the stored bits clears (or, for signed data, sign-extends over) whatever
    // sits above them in the container; for clean data it changes nothing.
    const signShift = 32 - bits;
    const mask = bits >= 32 ? -1 : (Math.pow(2, bits) - 1) | 0;
    const signed = recipe.signed;
    const mirror = recipe.mono1 ? recipe.vmax + recipe.vmin : 0;
    const mono1 = recipe.mono1;
    const floor = recipe.floor;
    const end = offset + count;
    let j = 0;
    if (recipe.mode === 'scale') {
      const a = recipe.rs[slice] / recipe.slope;
      const b = (recipe.ri[slice] - recipe.icpt) / recipe.slope;
      for (let i = offset; i < end; i++, j++) {
        let s = signed ? (samples[j] << signShift) >> signShift : samples[j] & mask;
        if (mono1) s = mirror - s;
        let v = Math.floor(s * a + b + 0.5);
        if (v < floor) v = floor; else if (v > INT16_MAX) v = INT16_MAX;
        out[i] = v;
      }
      return;
    }
    const shift = recipe.shift;
    for (let i = offset; i < end; i++, j++) {
      let s = signed ? (samples[j] << signShift) >> signShift : samples[j] & mask;
      if (mono1) s = mirror - s;
      let v = s - shift;
      if (v < floor) v = floor; else if (v > INT16_MAX) v = INT16_MAX;
      out[i] = v;
    }
  }

  // Stores each RGB pixel's luminance in the volume and copies the bytes into the colour copy.
  function storeRgb(rgb, out, offset, count, colour, colourOffset) {
    for (let i = 0, p = 0; i < count; i++, p += 3) {
      out[offset + i] = Math.round(0.299 * rgb[p] + 0.587 * rgb[p + 1] + 0.114 * rgb[p + 2]);
    }
    const bytes = 3 * count;
    if (typeof rgb.subarray === 'function') colour.set(rgb.subarray(0, bytes), colourOffset);
    else for (let i = 0; i < bytes; i++) colour[colourOffset + i] = rgb[i];
  }

  Object.assign(core, { planSeries, mapValues, storeRgb, hasPosition, UNSUPPORTED_SERIES, SLICE_BOOKKEEPING_BYTES });
})(globalThis.PexaCore ??= {});
