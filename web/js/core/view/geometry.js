// Screen geometry of a window: patient points to canvas positions and back, the value
// under a point, orientation letters, plane colours, the reference line of one window's
// slice on another and the MPR lines; plus the outlined text and number formatting every
// overlay and add-on draws with. Pure: only `text` touches a (given) 2D context.
(function (core) {
  'use strict';

  const PARALLEL_COS = 0.985; // planes closer to parallel than this show no reference line
  const SECOND_LETTER = 0.26; // a second orientation letter shows above this component
  const CLIP_RANGE = 1e6;
  const EDGE_PARALLEL = 1e-9;
  const MIN_LINE_LENGTH = 1e-6;
  const HANDLE_REACH = 0.38; // MPR rotation handles, as a share of the pane's shorter side
  const MINUS = '\u2212';

  const PLANE_COLOURS = { Axial: '#f2b544', Coronal: '#5cc8f5', Sagittal: '#f58ad0', Image: '#9aa6b5' };
  const OBLIQUE_COLOUR = '#a3e635';
  const OTHER_COLOUR = '#9aa6b5';
  const TEXT_OUTLINE = 'rgba(0,0,0,.85)';
  const TEXT_FILL = '#dfe5ec';

  // The desktop's own fonts, then the ones a Linux desktop may have. Each family a canvas
  // cannot find costs the web view a font lookup for every size and weight it is first used
  // at (10-15 ms a font with the families of other systems, 5-9 ms with these): the first
  // image's corner texts wait for them.
  const fonts = Object.freeze({
    ui: 'system-ui, Roboto, Arial, sans-serif',
    mono: 'ui-monospace, monospace',
  });

  const { dot, cross, sub, add, mul } = core.vec3;

  // How a window maps to its canvas (CSS pixels).
  class ScreenGeometry {
    constructor(W, H, ppm, cx, cy, um, vm) {
      this.W = W; this.H = H;
      this.ppm = ppm;
      this.cx = cx; this.cy = cy;
      this.um = um; this.vm = vm;
    }
  }

  // The pane's size: an off-screen pane's logical size, else the canvas as displayed.
  function paneSize(pane) {
    if (pane && typeof pane.W === 'number' && typeof pane.H === 'number') return [pane.W, pane.H];
    const canvas = pane && pane.canvas;
    return canvas ? [canvas.clientWidth || 0, canvas.clientHeight || 0] : [0, 0];
  }

  /** The window's ScreenGeometry: the extent fitted into the pane, times zoom, shifted by pan. */
  function geom(vp) {
    const [W, H] = paneSize(vp.pane);
    const ext = vp.ext;
    const fit = Math.min(W / (ext.umax - ext.umin), H / (ext.vmax - ext.vmin));
    return new ScreenGeometry(W, H, fit * vp.zoom, W / 2 + vp.pan[0], H / 2 + vp.pan[1],
      (ext.umin + ext.umax) / 2, (ext.vmin + ext.vmax) / 2);
  }

  /** Canvas position [x, y] of a point of the window's own space. */
  function p2s(vp, g, P) {
    const r = sub(P, vp.vol.center);
    return [g.cx + (dot(r, vp.plane.U) - g.um) * g.ppm, g.cy + (dot(r, vp.plane.V) - g.vm) * g.ppm];
  }

  /** The point of the shown slice under canvas position (x, y). */
  function s2p(vp, g, x, y) {
    const u = (x - g.cx) / g.ppm + g.um;
    const v = (y - g.cy) / g.ppm + g.vm;
    const d = core.sliceDepth(vp);
    const { U, V, N } = vp.plane;
    const c = vp.vol.center;
    return [0, 1, 2].map((k) => c[k] + U[k] * u + V[k] * v + N[k] * d);
  }

  /** True when P's voxel coordinates lie within [-0.5, n - 0.5] on every axis. */
  function insideVolume(vol, P) {
    const v = core.mm2vox(vol, P);
    for (let k = 0; k < 3; k++) if (!(v[k] >= -0.5 && v[k] <= vol.n[k] - 0.5)) return false;
    return true;
  }

  /** The real value of the voxel nearest P, or null outside the volume. */
  function valueAt(vol, P) {
    const v = core.mm2vox(vol, P);
    const i = Math.round(v[0]), j = Math.round(v[1]), k = Math.round(v[2]);
    if (!(i >= 0 && j >= 0 && k >= 0 && i < vol.n[0] && j < vol.n[1] && k < vol.n[2])) return null;
    return vol.data[i * vol.stride[0] + j * vol.stride[1] + k * vol.stride[2]] * vol.slope + vol.icpt;
  }

  /** Outlined text: a dark 3 px outline, then the fill. */
  function text(ctx, s, x, y, colour, align) {
    ctx.textAlign = align || 'left';
    ctx.lineJoin = 'round';
    ctx.lineWidth = 3;
    ctx.strokeStyle = TEXT_OUTLINE;
    ctx.strokeText(s, x, y);
    ctx.fillStyle = colour || TEXT_FILL;
    ctx.fillText(s, x, y);
  }

  /** x with dp decimals; never a negative zero; the minus sign is U+2212. */
  function fmt(x, dp) {
    const places = dp > 0 ? Math.min(100, Math.floor(dp)) : 0;
    if (typeof x !== 'number') x = Number(x);
    if (Number.isFinite(x) && Math.abs(x) < 0.5 * Math.pow(10, -places)) x = 0;
    let s = Number.isFinite(x) ? x.toFixed(places) : String(x);
    // A value that rounds to zero shows no sign, whatever side of zero it came from.
    if (/^-0(\.0*)?$/.test(s)) s = s.slice(1);
    return s.replace('-', MINUS);
  }

  /** A value with its unit: "SUV 2.35", "-1000 HU" (with U+2212), "12.5". */
  function unitText(vol, v) {
    if (vol.unit === 'SUV') return 'SUV ' + fmt(v, 2);
    const dp = Number.isInteger(vol.slope) && Number.isInteger(vol.icpt) ? 0 : 1;
    return fmt(v, dp) + (vol.unit ? ' ' + vol.unit : '');
  }

  /** The patient direction of a vector as one or two letters (x: L/R, y: P/A, z: S/I). */
  function orientationLetters(d) {
    const letters = [d[0] > 0 ? 'L' : 'R', d[1] > 0 ? 'P' : 'A', d[2] > 0 ? 'S' : 'I'];
    const order = [0, 1, 2].sort((a, b) => Math.abs(d[b]) - Math.abs(d[a]) || a - b);
    if (!(Math.abs(d[order[0]]) > 0)) return '';
    let s = letters[order[0]];
    if (Math.abs(d[order[1]]) > SECOND_LETTER) s += letters[order[1]];
    return s;
  }

  /** The colour of a plane's title, lines and outline. */
  function planeColour(plane) {
    if (!plane) return OTHER_COLOUR;
    if (plane.obl) return OBLIQUE_COLOUR;
    return PLANE_COLOURS[plane.name] || OTHER_COLOUR;
  }

  /** Windows whose patient positions may be shared: volumes synchronisable or stacks, one frame of reference. */
  function isLinked(a, b) {
    if (!a || !b || !a.vol || !b.vol) return false;
    const ok = (vol) => vol.sync || (vol.stack && vol.stack.length > 0);
    return !!(ok(a.vol) && ok(b.vol) && a.vol.frame === b.vol.frame);
  }

  /** The two canvas points on target of the line where src's shown slice cuts target's, or null. */
  function refLine(src, target, g) {
    if (!isLinked(src, target)) return null;
    const A = core.viewPlane(src);
    const B = core.viewPlane(target);
    if (Math.abs(dot(A.N, B.N)) > PARALLEL_COS) return null;
    const a = cross(A.N, B.N);
    const c0 = mul(add(mul(cross(B.N, a), dot(A.P, A.N)), mul(cross(a, A.N), dot(B.P, B.N))), 1 / dot(a, a));
    const c = A.toL(c0);
    const d = sub(A.toL(add(c0, a)), c);
    const m = sub(c, src.vol.center);
    const ext = src.ext;
    let t0 = -CLIP_RANGE, t1 = CLIP_RANGE;
    for (const [axis, lo, hi] of [[src.plane.U, ext.umin, ext.umax], [src.plane.V, ext.vmin, ext.vmax]]) {
      const gPos = dot(m, axis), e = dot(d, axis);
      if (Math.abs(e) < EDGE_PARALLEL) {
        if (gPos < lo || gPos > hi) return null;
        continue;
      }
      const ta = (lo - gPos) / e, tb = (hi - gPos) / e;
      t0 = Math.max(t0, Math.min(ta, tb));
      t1 = Math.min(t1, Math.max(ta, tb));
    }
    if (t0 >= t1) return null;
    const B2 = core.viewPlane(target);
    return [t0, t1].map((t) => p2s(target, g, B2.toL(A.fromL(add(c, mul(d, t))))));
  }

  /** The MPR lines on a window: one per other MPR window, through the cursor, with its rotation handles. */
  function mprLines(vp, g, others) {
    const c = p2s(vp, g, vp.cur);
    const R = HANDLE_REACH * Math.min(g.W, g.H);
    const lines = [];
    for (const o of others) {
      if (o === vp || !o.plane) continue;
      const s = cross(vp.plane.N, o.plane.N);
      const sx = dot(s, vp.plane.U), sy = dot(s, vp.plane.V);
      const len = Math.hypot(sx, sy);
      if (len < MIN_LINE_LENGTH) continue;
      const dx = sx / len, dy = sy / len;
      lines.push({
        vp: o, colour: planeColour(o.plane), c, dx, dy, R,
        handles: [[c[0] + dx * R, c[1] + dy * R], [c[0] - dx * R, c[1] - dy * R]],
      });
    }
    return lines;
  }

  Object.assign(core, {
    ScreenGeometry, paneSize, geom, p2s, s2p, insideVolume, valueAt, text, fmt, unitText, orientationLetters,
    planeColour, isLinked, refLine, mprLines, fonts,
  });
})(globalThis.PexaCore ??= {});
