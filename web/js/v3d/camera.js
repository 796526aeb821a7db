// The camera of the 3D view, in patient axes (x to the patient's left, y posterior,
// z superior): the standard views, turning, zoom and pan, the frame geometry the
// ray caster needs, the orientation letters, and the projection of the uploaded
// voxels onto the screen that scissors cuts are made with.
(function (lib) {
  'use strict';

  // Rows: the screen's right, its up, and the direction towards the viewer.
  const VIEWS = {
    A: [[1, 0, 0], [0, 0, 1], [0, -1, 0]],
    P: [[-1, 0, 0], [0, 0, 1], [0, 1, 0]],
    L: [[0, 1, 0], [0, 0, 1], [1, 0, 0]],
    R: [[0, -1, 0], [0, 0, 1], [-1, 0, 0]],
    S: [[-1, 0, 0], [0, -1, 0], [0, 0, 1]],
    I: [[1, 0, 0], [0, -1, 0], [0, 0, -1]],
  };
  const ZOOM_MIN = 0.2;
  const ZOOM_MAX = 20;
  const TURN_PER_PX = 0.01; // radians
  const ZOOM_PER_PX = 0.01;
  const WHEEL_PER_PX = 0.002;
  const WHEEL_PER_LINE = 0.05;
  const DEPTH_MARGIN = 1.02;
  const SECOND_LETTER = 0.38;
  const SINGULAR = 1e-12;

  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const norm = (v) => { const l = Math.hypot(v[0], v[1], v[2]); return l > 0 ? [v[0] / l, v[1] / l, v[2] / l] : v.slice(); };

  function viewRows(letter) {
    return (VIEWS[letter] || VIEWS.A).map((r) => r.slice());
  }

  function clampZoom(z) {
    return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
  }

  // Row-major 3 x 3 helpers.
  function mul3(a, b) {
    const out = [[0, 0, 0], [0, 0, 0], [0, 0, 0]];
    for (let i = 0; i < 3; i++) for (let j = 0; j < 3; j++) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return out;
  }
  const transpose = (a) => [[a[0][0], a[1][0], a[2][0]], [a[0][1], a[1][1], a[2][1]], [a[0][2], a[1][2], a[2][2]]];
  function inverse(a) {
    const c0 = cross(a.map((r) => r[1]), a.map((r) => r[2]));
    const det = a[0][0] * c0[0] + a[1][0] * c0[1] + a[2][0] * c0[2] || SINGULAR;
    const [[a00, a01, a02], [a10, a11, a12], [a20, a21, a22]] = a;
    return [
      [(a11 * a22 - a12 * a21) / det, (a02 * a21 - a01 * a22) / det, (a01 * a12 - a02 * a11) / det],
      [(a12 * a20 - a10 * a22) / det, (a00 * a22 - a02 * a20) / det, (a02 * a10 - a00 * a12) / det],
      [(a10 * a21 - a11 * a20) / det, (a01 * a20 - a00 * a21) / det, (a00 * a11 - a01 * a10) / det],
    ];
  }

  /** First row normalised, second made perpendicular to it, third their cross product. */
  function orthonormal(R) {
    const r0 = norm(R[0]);
    const d = dot(R[1], r0);
    const r1 = norm([R[1][0] - d * r0[0], R[1][1] - d * r0[1], R[1][2] - d * r0[2]]);
    return [r0, r1, cross(r0, r1)];
  }

  /** The rotation after a left drag of (dx, dy) CSS pixels. */
  function turn(R, dx, dy) {
    const ay = TURN_PER_PX * dx, ax = TURN_PER_PX * dy;
    const cy = Math.cos(ay), sy = Math.sin(ay), cx = Math.cos(ax), sx = Math.sin(ax);
    const Ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]];
    const Rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]];
    return orthonormal(mul3(Rx, mul3(Ry, R)));
  }

  function dragZoom(zoom, dy) { return clampZoom(zoom * Math.exp(-ZOOM_PER_PX * dy)); }
  function wheelZoom(zoom, deltaY, deltaMode) {
    return clampZoom(zoom * Math.exp(-deltaY * (deltaMode ? WHEEL_PER_LINE : WHEEL_PER_PX)));
  }

  /** Extent per axis (mm), the texture-to-patient matrix M and the bounding radius. */
  function volumeBox(vol) {
    const ext = [vol.n[0] * vol.sp[0], vol.n[1] * vol.sp[1], vol.n[2] * vol.sp[2]];
    // Column a of M is dir[a] x ext[a].
    const M = [0, 1, 2].map((r) => [0, 1, 2].map((a) => vol.dir[a][r] * ext[a]));
    return { ext, M, radius: Math.hypot(ext[0], ext[1], ext[2]) / 2 };
  }

  /** Half the visible width and height in mm for a W x H picture. */
  function halfExtent(radius, zoom, W, H) {
    const half = radius / zoom, aspect = W / H;
    return aspect >= 1 ? [half * aspect, half] : [half, half / aspect];
  }

  /** mm of pan per CSS pixel of drag. */
  function panPerPixel(radius, zoom, W, H) {
    return 2 * (radius / zoom) / Math.min(W, H);
  }

  /** The matrices and lengths a frame of W x H needs (see the fragment program's inputs). */
  function frameGeometry(vol, set, W, H) {
    const box = volumeBox(vol);
    const Minv = inverse(box.M);
    return {
      camToTex: mul3(Minv, transpose(set.R)),
      nrm: mul3(set.R, transpose(Minv)),
      half: halfExtent(box.radius, set.zoom, W, H),
      radius: box.radius,
      depth: DEPTH_MARGIN * box.radius,
    };
  }

  // The letter of direction v: up to two patient-axis letters, the larger first.
  function directionLabel(v) {
    const parts = [
      [v[0] >= 0 ? 'L' : 'R', Math.abs(v[0])],
      [v[1] >= 0 ? 'P' : 'A', Math.abs(v[1])],
      [v[2] >= 0 ? 'S' : 'I', Math.abs(v[2])],
    ].sort((a, b) => b[1] - a[1]);
    return parts[0][0] + (parts[1][1] > SECOND_LETTER ? parts[1][0] : '');
  }

  /** The orientation letters at the four edges: {right, left, top, bottom}. */
  function edgeLetters(R) {
    const neg = (v) => [-v[0], -v[1], -v[2]];
    return { right: directionLabel(R[0]), left: directionLabel(neg(R[0])), top: directionLabel(R[1]), bottom: directionLabel(neg(R[1])) };
  }

  /**
   * Where the centre of each uploaded voxel lands on a W x H (CSS px) picture:
   * X = b[0] + i d[0][0] + j d[1][0] + k d[2][0], and Y alike.
   */
  function projector(vol, m, set, W, H) {
    const box = volumeBox(vol);
    const [hx, hy] = halfExtent(box.radius, set.zoom, W, H);
    const col = [0, 1, 2].map((a) => {
      const v = [box.M[0][a], box.M[1][a], box.M[2][a]];
      return [dot(v, set.R[0]), dot(v, set.R[1])];
    });
    const sx = W / (2 * hx), sy = -H / (2 * hy);
    let px = 0, py = 0;
    for (let a = 0; a < 3; a++) {
      const t = 0.5 / m[a] - 0.5;
      px += col[a][0] * t;
      py += col[a][1] * t;
    }
    return {
      W, H,
      b: [W / 2 + (px - set.pan[0]) * sx, H / 2 + (py - set.pan[1]) * sy],
      d: col.map((c, a) => [c[0] / m[a] * sx, c[1] / m[a] * sy]),
    };
  }

  Object.assign(lib, {
    VIEWS, viewRows, clampZoom, turn, orthonormal, dragZoom, wheelZoom, volumeBox, halfExtent,
    panPerPixel, frameGeometry, directionLabel, edgeLetters, projector, mul3, inverse, transpose,
  });
})((globalThis.Orvel3D ??= {}).lib ??= {});
