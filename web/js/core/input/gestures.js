// The arithmetic of pointer gestures, without events: zoom about a point, the window drag,
// the scroll drag and wheel accumulators, the pinch, and the hit test of the MPR lines.
// Pure: positions are canvas CSS pixels; windows are read, never drawn.
(function (core) {
  'use strict';

  const MEASURE_TOOLS = ['length', 'angle', 'roi', 'probe', 'arrow', 'text', 'pen'];
  const ZOOM_MIN = 0.2;
  const ZOOM_MAX = 30;
  const ZOOM_PER_PX = 0.01; // a zoom drag multiplies by e every 100 px upwards
  const WHEEL_ZOOM_PIXEL = 0.0025;
  const WHEEL_ZOOM_LINE = 0.05;
  const WHEEL_NOTCH = 40; // a delta this large is one slice by itself
  const WHEEL_GATHER = 30; // smaller deltas add up to this before they make a slice
  const LINE_PX = 40; // wheel deltas in lines or pages count as this many pixels each
  const WL_DIVISOR = 350;
  const SCROLL_PX_MIN = 2;
  const SCROLL_PX_MAX = 14;
  const MOVED_PX = 3;
  const CENTRE_REACH = 3; // the MPR centre hits within this many line tolerances of the cursor
  const HANDLE_TOLERANCE_MIN = 10;

  const clampNum = (x, lo, hi) => (x < lo ? lo : x > hi ? hi : x);

  /** True for the tools that make measurements and annotations. */
  function isMeasureTool(tool) {
    return MEASURE_TOOLS.includes(tool);
  }

  /** Zooms the window to z (limited to [0.2, 30]) about canvas point (x, y) of a W x H canvas: that point stays put. */
  function zoomAt(vp, W, H, x, y, z) {
    const zoom = clampNum(z, ZOOM_MIN, ZOOM_MAX);
    const s = zoom / vp.zoom;
    vp.pan = [x - W / 2 - (x - W / 2 - vp.pan[0]) * s, y - H / 2 - (y - H / 2 - vp.pan[1]) * s];
    vp.zoom = zoom;
  }

  /** The zoom after a zoom drag of dy px (up zooms in). */
  function dragZoom(zoom, dy) {
    return zoom * Math.exp(-ZOOM_PER_PX * dy);
  }

  /** The zoom factor of a Ctrl+wheel delta (pixel mode 0, else lines or pages). */
  function wheelZoomFactor(deltaY, deltaMode) {
    return Math.exp(-deltaY * (deltaMode === 0 ? WHEEL_ZOOM_PIXEL : WHEEL_ZOOM_LINE));
  }

  /** Slices to move for a wheel delta, with the pane's accumulator: [steps, new accumulator]. */
  function wheelSteps(deltaY, deltaMode, acc) {
    const d = deltaMode === 0 ? deltaY : deltaY * LINE_PX;
    if (Math.abs(d) >= WHEEL_NOTCH) return [Math.sign(d), acc];
    const sum = acc + d;
    if (Math.abs(sum) >= WHEEL_GATHER) return [Math.sign(sum), 0];
    return [0, sum];
  }

  /** Width and centre after a window drag of (dx, dy) px: right widens, down raises the level. */
  function dragWindow(vol, ww, wc, dx, dy) {
    const f = vol.ct ? Math.max(1, ww / WL_DIVISOR) : Math.max(0.05, ww / WL_DIVISOR);
    return [Math.max(1, ww + dx * f), wc + dy * f];
  }

  /** Whole slices of a scroll drag: [slices, remainder] for the accumulated dy on a pane H px high. */
  function scrollSlices(acc, H, count) {
    const per = clampNum(H / Math.max(1, count), SCROLL_PX_MIN, SCROLL_PX_MAX);
    const n = Math.trunc(acc / per);
    return [n, acc - n * per];
  }

  /** True once a pointer is more than 3 px from where it was pressed. */
  function hasMoved(x0, y0, x, y) {
    return Math.hypot(x - x0, y - y0) > MOVED_PX;
  }

  /** Distance (at least 1) and midpoint of two pointers. */
  function pinchSpan(a, b) {
    return { d: Math.max(1, Math.hypot(b.x - a.x, b.y - a.y)), mx: (a.x + b.x) / 2, my: (a.y + b.y) / 2 };
  }

  /** One pinch step: the window zooms about the old midpoint and pans with the midpoint; the pinch state follows. */
  function pinchStep(pinch, W, H, a, b) {
    const now = pinchSpan(a, b);
    const vp = pinch.vp;
    zoomAt(vp, W, H, pinch.mx, pinch.my, pinch.zoom * now.d / pinch.d);
    vp.pan = [vp.pan[0] + now.mx - pinch.mx, vp.pan[1] + now.my - pinch.my];
    pinch.mx = now.mx;
    pinch.my = now.my;
    pinch.zoom = vp.zoom;
    pinch.d = now.d;
  }

  /** The MPR line under (x, y) on window vp: {kind: "center"}, {kind: "rot", o}, {kind: "line", o} or null. */
  function hitMprLine(vp, geom, x, y, tolerance, mprVps) {
    if (!mprVps || mprVps.length !== 3 || !mprVps.includes(vp)) return null;
    const lines = core.mprLines(vp, geom, mprVps);
    const hits = [];
    for (const l of lines) {
      const rx = x - l.c[0];
      const ry = y - l.c[1];
      const along = rx * l.dx + ry * l.dy;
      if (Math.abs(-rx * l.dy + ry * l.dx) <= tolerance) hits.push({ l, along });
    }
    if (!hits.length) return null;
    const c = hits[0].l.c;
    if (hits.length >= 2 && Math.hypot(x - c[0], y - c[1]) <= CENTRE_REACH * tolerance) return { kind: 'center' };
    const first = hits[0];
    const R = first.l.R;
    if (Math.abs(Math.abs(first.along) - R) < Math.max(HANDLE_TOLERANCE_MIN, 2 * tolerance)) return { kind: 'rot', o: first.l.vp };
    return { kind: 'line', o: first.l.vp };
  }

  /** The cursor over an MPR line hit: move over the centre, grab over a handle, pointer over a line. */
  function mprCursor(hit) {
    if (!hit) return '';
    return hit.kind === 'center' ? 'move' : hit.kind === 'rot' ? 'grab' : 'pointer';
  }

  Object.assign(core, {
    MEASURE_TOOLS, ZOOM_MIN, ZOOM_MAX, isMeasureTool, zoomAt, dragZoom, wheelZoomFactor, wheelSteps, dragWindow,
    scrollSlices, hasMoved, pinchSpan, pinchStep, hitMprLine, mprCursor,
  });
})(globalThis.PexaCore ??= {});
