// Series grouping: images of a case become ordered series groups, angled blocks of one
// acquisition are also joined into an extra all-levels stack, and every group is planned.
(function (core) {
  'use strict';

  const IOP_ROUND = 1000;
  // Blocks less tilted against each other than this are one ordinary series, not a stack.
  const STACK_MIN_SPREAD_DEGREES = 2;
  // Planes further than this from the blocks' common lean (a localizer's) never join.
  const STACK_MAX_LEAN_COS = Math.cos(Math.PI / 4);
  const STACK_MIN_IMAGES = 3;
  const STACK_MAX_IMAGES = 2000;
  const NAME_KEY_MAX_IMAGES = 15;
  const NAME_KEY_MIN_SERIES = 3;
  const POWER_ITERATIONS = 40;
  const DEGREES = 180 / Math.PI;

  const { dot, cross, normalise } = core.vec3;
  const { hasPosition } = core;



  function signOf(x) {
    return x < 0 ? -1 : 1;
  }

  function sixCosines(iop) {
    return Array.isArray(iop) && iop.length === 6 && iop.every(Number.isFinite);
  }

  function roundedIop(iop) {
    if (!sixCosines(iop)) return null;
    return iop.map((x) => {
      const r = Math.round(x * IOP_ROUND) / IOP_ROUND;
      return r === 0 ? 0 : r;
    });
  }

  function planeNormal(iop) {
    return normalise(cross(normalise(iop.slice(0, 3)), normalise(iop.slice(3, 6))));
  }

  function compareText(a, b) {
    return a < b ? -1 : a > b ? 1 : 0;
  }

  // Returns the SeriesGroup list of the items, sorted as the series list shows it.
  function collectGroups(items) {
    const byKey = new Map();
    for (const item of items) {
      const T = item.T;
      if (!(T.rows >= 1) || !(T.cols >= 1)) continue;
      const iop = roundedIop(T.iop);
      const seriesUID = T.seriesUID || '?';
      const key = [seriesUID, iop ? iop.join(',') : '', T.rows, T.cols, T.frames > 1 ? item.file.id : ''].join('|');
      let group = byKey.get(key);
      if (!group) {
        group = {
          key, seriesUID, iop, rows: T.rows, cols: T.cols, items: [],
          number: T.seriesNumber || 0,
          desc: T.seriesDesc || '',
          modality: T.modality || 'OT',
          frames: T.frames || 1,
          study: T.studyUID || '',
          part: 1,
        };
        byKey.set(key, group);
      }
      group.items.push(item);
    }
    return [...byKey.values()].sort((a, b) =>
      compareText(a.study, b.study)
      || a.number - b.number
      || b.items.length - a.items.length
      || compareText(a.seriesUID, b.seriesUID));
  }

  function candidateKeys(groups) {
    const candidates = new Map();
    const enter = (key, group) => {
      if (!candidates.has(key)) candidates.set(key, []);
      candidates.get(key).push(group);
    };
    for (const group of groups) {
      if (!group.iop || group.frames !== 1 || !group.items.every((it) => hasPosition(it.T))) continue;
      enter('u|' + group.seriesUID + '|' + group.rows + '|' + group.cols, group);
      const T = group.items[0].T;
      const desc = String(T.seriesDesc ?? '').trim();
      if (desc && group.items.length <= NAME_KEY_MAX_IMAGES) {
        enter(['d', T.studyUID ?? '', desc.toLowerCase(), T.frameUID ?? '', group.rows, group.cols, T.modality ?? ''].join('|'), group);
      }
    }
    return candidates;
  }

  // True when the members' planes lean against each other like blocks of one angled acquisition.
  function tiltedBlocks(members) {
    const normals = members.map((g) => planeNormal(g.iop));
    let spread = 0;
    for (let i = 0; i < normals.length; i++) {
      for (let j = i + 1; j < normals.length; j++) {
        spread = Math.max(spread, Math.acos(Math.min(1, Math.abs(dot(normals[i], normals[j])))) * DEGREES);
      }
    }
    // The allowance keeps a spread of exactly the threshold from failing on rounding.
    if (spread < STACK_MIN_SPREAD_DEGREES - 1e-9) return false;
    const sum = [0, 0, 0];
    for (const n of normals) {
      const s = signOf(dot(n, normals[0]));
      sum[0] += n[0] * s; sum[1] += n[1] * s; sum[2] += n[2] * s;
    }
    const mean = normalise(sum);
    // Two planes at right angles sit exactly on the limit; rounding must not let them join.
    return normals.every((n) => Math.abs(dot(n, mean)) >= STACK_MAX_LEAN_COS + 1e-9);
  }

  function imageFrame(T) {
    const u = normalise(T.iop.slice(0, 3));
    const v = normalise(T.iop.slice(3, 6));
    const ps = Array.isArray(T.ps) && T.ps.length >= 2 ? T.ps : [1, 1];
    const a = ((T.cols - 1) / 2) * ps[1];
    const b = ((T.rows - 1) / 2) * ps[0];
    const c = [0, 1, 2].map((k) => T.ipp[k] + u[k] * a + v[k] * b);
    return { u, v, n: normalise(cross(u, v)), c };
  }

  // Orders the images head to feet along the main axis of their centres.
  function headToFeet(items) {
    const frames = items.map((it) => imageFrame(it.T));
    const m = [0, 0, 0];
    for (const f of frames) { m[0] += f.c[0]; m[1] += f.c[1]; m[2] += f.c[2]; }
    m[0] /= frames.length; m[1] /= frames.length; m[2] /= frames.length;
    const C = [[0, 0, 0], [0, 0, 0], [0, 0, 0]];
    for (const f of frames) {
      const d = [f.c[0] - m[0], f.c[1] - m[1], f.c[2] - m[2]];
      for (let r = 0; r < 3; r++) for (let k = 0; k < 3; k++) C[r][k] += d[r] * d[k];
    }
    let axis = [0, 0, 0];
    for (const f of frames) {
      const s = signOf(f.n[2]);
      axis[0] += f.n[0] * s; axis[1] += f.n[1] * s; axis[2] += f.n[2] * s;
    }
    axis = normalise(axis);
    for (let i = 0; i < POWER_ITERATIONS; i++) {
      const w = [dot(C[0], axis), dot(C[1], axis), dot(C[2], axis)];
      if (Math.hypot(w[0], w[1], w[2]) < 1e-9) break;
      axis = normalise(w);
    }
    if (axis[2] < 0) axis = [-axis[0], -axis[1], -axis[2]];
    const order = items.map((item, i) => ({ item, frame: frames[i], t: dot(frames[i].c, axis) }));
    order.sort((a, b) => b.t - a.t || (a.item.T.instNum || 0) - (b.item.T.instNum || 0));
    return order;
  }

  function buildStack(key, members, ordered) {
    const first = members[0];
    return {
      key: 'stack|' + key,
      seriesUID: first.seriesUID + '#all',
      iop: null,
      rows: first.rows,
      cols: first.cols,
      items: ordered.map((o, i) => ({
        file: o.item.file,
        frame: o.item.frame,
        T: Object.assign({}, o.item.T, { instNum: i + 1, acqNum: 0, tempPos: 0 }),
      })),
      number: first.number,
      desc: (first.desc || 'Series ' + first.number) + ' · all levels',
      modality: first.modality,
      frames: 1,
      study: first.study,
      part: 1,
      stackGeo: ordered.map((o) => ({ o: o.item.T.ipp.slice(), U: o.frame.u, V: o.frame.v, N: o.frame.n })),
      stackParts: members.length,
    };
  }

  // Returns a new group list with each all-levels stack directly before its first member.
  function Mt3(groups) {
    const out = groups.slice();
    const used = new Set();
    for (const [key, all] of candidateKeys(groups)) {
      const members = all.filter((g) => !used.has(g));
      if (members.length < 2) continue;
      if (key.startsWith('d|')) {
        if (members.length < NAME_KEY_MIN_SERIES) continue;
        if (new Set(members.map((g) => g.seriesUID)).size !== members.length) continue;
      }
      if (!tiltedBlocks(members)) continue;
      const items = members.flatMap((g) => g.items);
      if (items.length < STACK_MIN_IMAGES || items.length > STACK_MAX_IMAGES) continue;
      const stack = buildStack(key, members, headToFeet(items));
      for (const g of members) used.add(g);
      const at = Math.min(...members.map((g) => out.indexOf(g)));
      out.splice(at, 0, stack);
    }
    return out;
  }

  // Returns the SeriesPlan list of the case in display order. A group that cannot be
  // planned is dropped: the console gets a warning and `skipNotes`, when given, a sentence.
  // `limit`, when given, is the bytes one series may take (planSeries).
  function groupSeries(items, skipNotes, limit) {
    const groups = Mt3(collectGroups(items));
    const count = new Map();
    for (const g of groups) {
      g.part = (count.get(g.seriesUID) || 0) + 1;
      count.set(g.seriesUID, g.part);
    }
    const plans = [];
    for (const g of groups) {
      try {
        plans.push(core.planSeries(g, count.get(g.seriesUID) > 1, limit));
      } catch (err) {
        console.warn('[viewer] skipped a series:', err);
        if (Array.isArray(skipNotes)) {
          const name = g.desc || 'Series ' + g.number;
          const note = name + ' (' + g.modality + ') not shown: '
            + (err && err.code === core.UNSUPPORTED_SERIES ? err.message : 'it could not be read');
          // The parts of one split series fail alike: one sentence says it for all of them.
          if (!skipNotes.includes(note)) skipNotes.push(note);
        }
      }
    }
    return plans;
  }

  Object.assign(core, { groupSeries, Mt3, collectGroups });
})(globalThis.PexaCore ??= {});
