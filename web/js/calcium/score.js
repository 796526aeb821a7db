// Coronary calcium by the Agatston method: a calcification grown in 3D from one click, scored
// slice by slice (area times the weight of that slice's densest voxel, scaled to 3 mm slices),
// per-artery totals, the CAC-DRS grade and the report table. Pure: volumes, points and lists in,
// numbers and texts out; the page side lives in panel.js.
(function (cac) {
  'use strict';

  const core = globalThis.PexaCore;

  const THRESHOLD_HU = 130;
  const SEED_BOX_MM = 3; // the click may miss the plaque by this much on each axis
  const GROW_MM = 15; // one click follows a calcification this far from its seed
  const MAX_VOXELS = 200000;
  const MIN_SLICE_AREA = 1; // mm²: smaller slice parts are noise for the score
  const AREA_EPSILON = 1e-9;
  const REFERENCE_SLICE_MM = 3; // the method's slice spacing; other spacings are scaled to it
  const MIN_RADIUS_MM = 2;

  const ARTERIES = ['LM', 'LAD', 'LCx', 'RCA'];
  const COLOURS = { LM: '#ff6b6b', LAD: '#ffd54a', LCx: '#4ade80', RCA: '#60a5fa' };
  const OTHER_COLOUR = '#ff8bd1';

  const NOT_CT = 'Calcium scoring is for CT';
  const NOT_AXIAL = 'Calcium scoring needs axial slices: show the axial series of the calcium scan';
  const NO_SPACING = 'Calcium scoring needs the slice positions and pixel spacing of the images, and this series lacks them: the score would be wrong';
  const CUT_TEXTS = {
    reach: 'cut off at the 15 mm reach of one click: click its remaining part to add it',
    cap: 'cut off at 200,000 voxels: click its remaining part to add it',
  };
  const REPORT_TITLE = 'Coronary artery calcium score (Agatston)';
  const CELL_STYLE = 'border:1px solid #999;padding:2px 6px';

  const colourOf = (art) => COLOURS[art] || OTHER_COLOUR;

  /** Agatston weight of a HU value: 4 from 400, 3 from 300, 2 from 200, 1 from 130, else 0. */
  function weight(hu) {
    if (hu >= 400) return 4;
    if (hu >= 300) return 3;
    if (hu >= 200) return 2;
    if (hu >= THRESHOLD_HU) return 1;
    return 0;
  }

  /**
   * Why a CT volume cannot be scored, as a sentence, or '' when it can. The score's slice factor
   * and areas need real spacings: an unoriented series (slice spacing taken from the thickness
   * or 1 mm), one without pixel spacing (1 mm assumed) or a lone slice without thickness would
   * be scored with invented millimetres.
   */
  function refusal(vol) {
    if (!vol || !vol.ct) return NOT_CT;
    if (vol.stack || !vol.oriented || vol.calibrated === false) return NO_SPACING;
    if (vol.n[2] < 2 && !(vol.thick > 0)) return NO_SPACING;
    if (!(vol.sp[0] > 0 && vol.sp[1] > 0 && vol.sp[2] > 0) || !(vol.slope > 0)) return NO_SPACING;
    const N = vol.dir[2];
    const z = Math.abs(N[2]);
    if (!(z >= Math.abs(N[0]) && z >= Math.abs(N[1]))) return NOT_AXIAL;
    return '';
  }

  /** The lowest stored value of calcium in the volume. */
  function storedThreshold(vol) {
    return Math.ceil((THRESHOLD_HU - vol.icpt) / vol.slope);
  }

  // The densest voxel at or above the threshold in the box around voxel c (first in slice,
  // row, column order on a tie), as its index, or -1; voxels in `skip` are passed over.
  function findSeed(vol, c, threshold, skip) {
    const [nx, ny] = vol.n;
    const data = vol.data;
    const lo = [0, 0, 0];
    const hi = [0, 0, 0];
    for (let a = 0; a < 3; a++) {
      const r = Math.ceil(SEED_BOX_MM / vol.sp[a]);
      lo[a] = Math.max(0, c[a] - r);
      hi[a] = Math.min(vol.n[a] - 1, c[a] + r);
    }
    let best = -1;
    let bestValue = threshold - 1;
    for (let k = lo[2]; k <= hi[2]; k++) {
      for (let j = lo[1]; j <= hi[1]; j++) {
        let at = k * nx * ny + j * nx + lo[0];
        for (let i = lo[0]; i <= hi[0]; i++, at++) {
          if (data[at] > bestValue && !(skip && skip.has(at))) {
            bestValue = data[at];
            best = at;
          }
        }
      }
    }
    return best;
  }

  /**
   * The voxels of the calcification grown from voxel index seed over its 26 neighbours: those at
   * or above the threshold, within the reach around the seed and not in `counted` (the voxel
   * indices another calcification already holds). `cut` tells why a voxel of calcium was left
   * out: 'reach', 'cap', or '' when none was.
   */
  function grow(vol, seed, threshold, counted) {
    const [nx, ny, nz] = vol.n;
    const plane = nx * ny;
    const data = vol.data;
    const s = [seed % nx, Math.floor(seed / nx) % ny, Math.floor(seed / plane)];
    const r = [0, 1, 2].map((a) => Math.ceil(GROW_MM / vol.sp[a]));
    // Marks over the reachable box only: a whole-volume mask would cost a byte per voxel.
    const bx = 2 * r[0] + 1;
    const by = 2 * r[1] + 1;
    const taken = new Uint8Array(bx * by * (2 * r[2] + 1));
    const boxIndex = (i, j, k) => (i - s[0] + r[0]) + (j - s[1] + r[1]) * bx + (k - s[2] + r[2]) * bx * by;
    const out = [seed];
    const stack = [seed];
    taken[boxIndex(s[0], s[1], s[2])] = 1;
    let cut = '';
    while (stack.length) {
      const at = stack.pop();
      const i0 = at % nx;
      const j0 = Math.floor(at / nx) % ny;
      const k0 = Math.floor(at / plane);
      for (let dk = -1; dk <= 1; dk++) {
        const k = k0 + dk;
        if (k < 0 || k >= nz) continue;
        for (let dj = -1; dj <= 1; dj++) {
          const j = j0 + dj;
          if (j < 0 || j >= ny) continue;
          for (let di = -1; di <= 1; di++) {
            const i = i0 + di;
            if (i < 0 || i >= nx || (di === 0 && dj === 0 && dk === 0)) continue;
            const n = k * plane + j * nx + i;
            if (data[n] < threshold || (counted && counted.has(n))) continue;
            if (Math.abs(i - s[0]) > r[0] || Math.abs(j - s[1]) > r[1] || Math.abs(k - s[2]) > r[2]) {
              cut = cut || 'reach';
              continue;
            }
            const b = boxIndex(i, j, k);
            if (taken[b]) continue;
            if (out.length >= MAX_VOXELS) {
              cut = 'cap';
              continue;
            }
            taken[b] = 1;
            out.push(n);
            stack.push(n);
          }
        }
      }
    }
    return { voxels: Uint32Array.from(out), cut };
  }

  /**
   * The measures of voxels of one calcification: the Agatston score scaled to 3 mm slices,
   * volume, densest HU, slice count, centre, radius of the sphere of equal volume.
   */
  function measure(vol, voxels) {
    const [nx, ny] = vol.n;
    const plane = nx * ny;
    const perSlice = new Map(); // slice -> [count, densest stored value]
    let si = 0;
    let sj = 0;
    let sk = 0;
    for (const at of voxels) {
      const i = at % nx;
      const j = Math.floor(at / nx) % ny;
      const k = Math.floor(at / plane);
      si += i; sj += j; sk += k;
      const slice = perSlice.get(k);
      if (slice) {
        slice[0]++;
        if (vol.data[at] > slice[1]) slice[1] = vol.data[at];
      } else {
        perSlice.set(k, [1, vol.data[at]]);
      }
    }
    const pixelArea = vol.sp[0] * vol.sp[1];
    let sum = 0;
    let maxStored = -Infinity;
    for (const [count, densest] of perSlice.values()) {
      const area = count * pixelArea;
      if (area >= MIN_SLICE_AREA - AREA_EPSILON) sum += area * weight(densest * vol.slope + vol.icpt);
      if (densest > maxStored) maxStored = densest;
    }
    const n = voxels.length;
    const volume = n * pixelArea * vol.sp[2];
    return {
      agatston: sum * vol.sp[2] / REFERENCE_SLICE_MM,
      volume,
      maxHu: maxStored * vol.slope + vol.icpt,
      slices: perSlice.size,
      center: core.vox2mm(vol, [si / n, sj / n, sk / n]),
      radius: Math.max(MIN_RADIUS_MM, Math.cbrt(3 * volume / (4 * Math.PI))),
    };
  }

  /**
   * The calcification at patient point P: {status: 'none'} when no calcium is within reach of
   * the click, {status: 'counted'} when its densest voxel belongs to an earlier one, else
   * {status: 'new', lesion} with the measures, the seed point, `cut` (why it was cut off, or
   * ''; see grow) and its voxel indices `vox`, which a later calcification never counts again.
   * `counted` maps the voxels earlier calcifications hold to whether that one was cut off: a
   * click on a cut-off calcification goes on with the densest voxel it left out, so that its
   * remaining part can be added.
   */
  function findLesion(vol, P, counted) {
    const v = core.mm2vox(vol, P);
    const c = v.map(Math.round);
    const threshold = storedThreshold(vol);
    let seed = findSeed(vol, c, threshold, null);
    if (seed < 0) return { status: 'none' };
    if (counted && counted.has(seed)) {
      seed = counted.get(seed) ? findSeed(vol, c, threshold, counted) : -1;
      if (seed < 0) return { status: 'counted' };
    }
    const { voxels, cut } = grow(vol, seed, threshold, counted);
    const nx = vol.n[0];
    const ny = vol.n[1];
    const seedVox = [seed % nx, Math.floor(seed / nx) % ny, Math.floor(seed / (nx * ny))];
    const lesion = Object.assign(measure(vol, voxels), { seed: core.vox2mm(vol, seedVox), cut, vox: voxels });
    return { status: 'new', lesion };
  }

  /** The public measures of the calcification at P, or null: what `Pexa_x.cacLesion` answers. */
  function lesionAt(vol, P) {
    const found = findLesion(vol, P, null);
    if (found.status !== 'new') return null;
    const { agatston, volume, maxHu, slices, center, radius, seed } = found.lesion;
    return { agatston, volume, maxHu, slices, center, radius, seed };
  }

  /** Every voxel index the calcifications of series si hold, mapped to whether that one was cut off. */
  function countedVoxels(lesions, si) {
    const map = new Map();
    for (const l of lesions) if (l.si === si && l.vox) for (const n of l.vox) map.set(n, !!l.cut);
    return map;
  }

  /**
   * The series whose totals show: the active window's when it has calcifications, else the one
   * scored last, else the active window's. Totals never add two series: two reconstructions of
   * one scan hold the same plaques.
   */
  function scoredSeries(lesions, activeSi) {
    if (lesions.some((l) => l.si === activeSi)) return activeSi;
    return lesions.length ? lesions[lesions.length - 1].si : activeSi;
  }

  /** Per artery (the four always present) {ag, vol, n}, and the overall ag, vol and n, of series si. */
  function totals(lesions, si) {
    const out = { ag: 0, vol: 0, n: 0 };
    for (const art of ARTERIES) out[art] = { ag: 0, vol: 0, n: 0 };
    for (const l of lesions) {
      if (l.si !== si) continue;
      const t = out[l.art] || (out[l.art] = { ag: 0, vol: 0, n: 0 });
      t.ag += l.agatston;
      t.vol += l.volume;
      t.n++;
      out.ag += l.agatston;
      out.vol += l.volume;
      out.n++;
    }
    return out;
  }

  /**
   * The CAC-DRS grade of a total score. Any calcium at all is A1 at least: a total of 0.4 is a
   * small score, not none.
   */
  function drs(total) {
    if (!(total > 0)) return 'CAC-DRS 0 (no calcium)';
    if (total < 100) return 'CAC-DRS A1 (mild)';
    if (total < 300) return 'CAC-DRS A2 (moderate)';
    return 'CAC-DRS A3 (severe)';
  }

  const fixed1 = (v) => {
    const t = (Math.round(v * 10) / 10).toFixed(1);
    return t === '-0.0' ? '0.0' : t;
  };

  /** The report table of totals t as {html, text}, in the form every clinical table shares. */
  function reportTable(t, esc) {
    const head = ['Artery', 'Agatston', 'Volume (mm³)'];
    const rows = ARTERIES.map((art) => [art, fixed1(t[art].ag), fixed1(t[art].vol)]);
    rows.push(['Total', fixed1(t.ag), fixed1(t.vol)]);
    const cell = (tag, v, bold) => '<' + tag + ' style="' + CELL_STYLE + '">' + (bold ? '<b>' + esc(v) + '</b>' : esc(v)) + '</' + tag + '>';
    const grade = drs(t.ag) + '.';
    const html = '<p><b>' + esc(REPORT_TITLE) + '</b></p>'
      + '<table style="border-collapse:collapse"><tr>' + head.map((h) => cell('th', h, true)).join('') + '</tr>'
      + rows.map((r) => '<tr>' + r.map((v) => cell('td', v, false)).join('') + '</tr>').join('')
      + '</table><p>' + esc(grade) + '</p>';
    const text = [REPORT_TITLE, head.join('\t'), ...rows.map((r) => r.join('\t')), grade].join('\n');
    return { html, text };
  }

  Object.assign(cac, {
    ARTERIES, COLOURS, THRESHOLD_HU, MAX_VOXELS,
    TEXTS: { NOT_CT, NOT_AXIAL, NO_SPACING }, CUT_TEXTS,
    colourOf, weight, refusal, storedThreshold, findLesion, lesionAt, countedVoxels, scoredSeries,
    totals, drs, fixed1, reportTable,
  });
})(globalThis.PexaCalcium ??= {});
