// Pointer, wheel, slider, double-click and series drops of the image windows. A press
// starts at most one drag (the current tool, the mouse buttons' own tools, a measurement
// handle, an MPR line or an add-on's handle); two fingers start a pinch instead.
//
// Functions take the page object `viewer` (see views.js); the drag, the pinch and the
// pressed pointers live in viewer.input (one per page).
(function (core) {
  'use strict';

  const TOUCH_LINE_TOLERANCE = 14;
  const MOUSE_LINE_TOLERANCE = 6;
  const BUTTON_LEFT = 0;
  const BUTTON_MIDDLE = 1;
  const BUTTON_RIGHT = 2;

  const { dot } = core.vec3;

  // The pressed pointers (id -> last canvas position), the drag and the pinch of the page.
  class InputState {
    constructor() {
      this.pointers = new Map();
      this.drag = null;
      this.pinch = null;
    }

    clear() {
      this.pointers.clear();
      this.drag = null;
      this.pinch = null;
    }
  }

  function inputOf(viewer) {
    if (!viewer.input) viewer.input = new InputState();
    return viewer.input;
  }

  function canvasPoint(canvas, ev) {
    const r = canvas.getBoundingClientRect();
    return [ev.clientX - r.left, ev.clientY - r.top];
  }

  function canvasSize(canvas) {
    return [canvas.clientWidth, canvas.clientHeight];
  }

  function makeActive(viewer, vp) {
    const i = viewer.vps().indexOf(vp);
    if (i >= 0) core.setActive(viewer, i);
  }

  function pointUnder(vp, x, y) {
    return core.s2p(vp, core.geom(vp), x, y);
  }

  const isTouch = (ev) => ev.pointerType === 'touch';

  // A primary press that the add-ons take: a hit hook's Drag, or the current add-on tool.
  function addonPress(viewer, drag, vp, g, x, y, ev) {
    const S = viewer.S;
    const hooks = viewer.hooks;
    if (S.tool !== 'laser') {
      const taken = core.firstAnswer(hooks.hit, [vp, g, x, y, ev], (a) => !!a && typeof a === 'object');
      if (taken) {
        drag.mode = 'ext';
        drag.g = taken;
        return true;
      }
    }
    const tool = hooks.tools && Object.prototype.hasOwnProperty.call(hooks.tools, S.tool) ? hooks.tools[S.tool] : null;
    if (typeof tool !== 'function') return false;
    const answer = core.guarded(tool, [vp, g, x, y, ev]);
    if (answer && typeof answer === 'object') {
      drag.mode = 'ext';
      drag.g = answer;
    } else {
      inputOf(viewer).drag = null;
    }
    return true;
  }

  function mprLinePress(viewer, drag, vp, g, x, y, ev) {
    const hit = core.hitMprLine(vp, g, x, y, isTouch(ev) ? TOUCH_LINE_TOLERANCE : MOUSE_LINE_TOLERANCE, viewer.mprVps());
    if (!hit) return;
    if (hit.kind === 'center') {
      drag.mode = 'mpr-center';
    } else if (hit.kind === 'rot') {
      const c = core.p2s(vp, g, vp.cur);
      drag.mode = 'mpr-rot';
      drag.ang = Math.atan2(y - c[1], x - c[0]);
    } else {
      drag.mode = 'mpr-line';
      drag.o = hit.o;
      drag.P = core.s2p(vp, g, x, y);
    }
  }

  // A measurement entry point's Drag takes the press: points follow the pointer, the release finishes it.
  function takeMeasureDrag(drag, taken) {
    drag.g = taken;
    drag.made = taken.made ? taken.m : null;
    drag.mode = taken.m && taken.m.type === 'pen' ? (taken.made ? 'pen' : 'none') : 'handle';
  }

  // What the press does by its mode once nothing else took it.
  function toolPress(viewer, drag, vp, g, x, y, ev) {
    const input = inputOf(viewer);
    const mode = drag.mode;
    if (mode === 'cross' || mode === 'mpr-center') {
      core.locate(viewer, vp, core.s2p(vp, g, x, y));
    } else if (mode === 'laser') {
      core.laserAt(viewer, vp, x, y);
    } else if (core.isMeasureTool(mode)) {
      // The text tool asks for its label and ends the press; outside the volume nothing is made.
      const taken = core.startMeasurement(viewer, vp, g, x, y, ev);
      if (taken) takeMeasureDrag(drag, taken);
      else input.drag = null;
    }
  }

  /** A pointer pressed on a pane's canvas. */
  function pointerDown(viewer, ev, pane) {
    const vp = pane.vp;
    if (!vp || !vp.vol) return;
    const S = viewer.S;
    const input = inputOf(viewer);
    makeActive(viewer, vp);
    try { pane.canvas.setPointerCapture(ev.pointerId); } catch (err) { /* capture is a nicety */ }
    const [x, y] = canvasPoint(pane.canvas, ev);
    input.pointers.set(ev.pointerId, { x, y });
    if (input.pointers.size === 2) {
      const drag = input.drag;
      // A second finger right after the first started an item: that item was no gesture of its own.
      if (drag && drag.made && !drag.moved && drag.g && typeof drag.g.drop === 'function') drag.g.drop();
      input.drag = null;
      const [a, b] = [...input.pointers.values()];
      input.pinch = { vp, ...core.pinchSpan(a, b), zoom: vp.zoom };
      viewer.redraw();
      return;
    }
    if (input.pointers.size > 2) return;
    let mode = S.tool;
    if (ev.pointerType === 'mouse') {
      if (ev.button === BUTTON_MIDDLE) mode = 'pan';
      else if (ev.button === BUTTON_RIGHT) mode = 'zoom';
      else if (ev.button !== BUTTON_LEFT) return;
      ev.preventDefault();
    }
    const primary = ev.pointerType !== 'mouse' || ev.button === BUTTON_LEFT;
    const drag = { vp, mode, id: ev.pointerId, x0: x, y0: y, lx: x, ly: y, acc: 0, moved: false };
    input.drag = drag;
    const g = core.geom(vp);
    if (primary && S.pend) {
      const taken = core.pendingAnglePress(viewer, vp, g, x, y);
      if (taken) {
        takeMeasureDrag(drag, taken);
        viewer.redraw();
        return;
      }
    }
    if (primary && addonPress(viewer, drag, vp, g, x, y, ev)) {
      viewer.redraw();
      return;
    }
    const grabbed = primary ? core.grabMeasurement(viewer, vp, g, x, y, ev) : null;
    if (grabbed) {
      takeMeasureDrag(drag, grabbed);
      viewer.redraw();
      return;
    }
    if (primary && !core.isMeasureTool(S.tool)) mprLinePress(viewer, drag, vp, g, x, y, ev);
    toolPress(viewer, drag, vp, g, x, y, ev);
    viewer.redraw();
  }

  // A mouse moving with no drag: the laser, the hover value, a waiting angle's third point, the MPR cursor.
  function hover(viewer, ev, pane, vp, x, y) {
    const S = viewer.S;
    if (S.tool === 'laser' && ev.pointerType === 'mouse') {
      core.laserAt(viewer, vp, x, y);
      return;
    }
    if (ev.pointerType !== 'mouse') return;
    const g = core.geom(vp);
    // Where the pointer is, not what lies there: the readout is read again at each drawing.
    S.hover = { vp, clientX: ev.clientX, clientY: ev.clientY };
    core.hoverMeasurement(viewer, vp, g, x, y);
    if (!core.isMeasureTool(S.tool)) {
      const hit = core.hitMprLine(vp, g, x, y, MOUSE_LINE_TOLERANCE, viewer.mprVps());
      pane.canvas.style.cursor = core.mprCursor(hit);
    }
    viewer.redraw();
  }

  // One move of the dragging pointer, by the drag's mode.
  function dragMove(viewer, drag, pane, x, y, ev) {
    const vp = drag.vp;
    const dx = x - drag.lx;
    const dy = y - drag.ly;
    drag.lx = x;
    drag.ly = y;
    if (core.hasMoved(drag.x0, drag.y0, x, y)) drag.moved = true;
    const [W, H] = canvasSize(pane.canvas);
    switch (drag.mode) {
      case 'wl': {
        const [w, c] = core.dragWindow(vp.vol, vp.ww, vp.wc, dx, dy);
        core.applyWL(viewer, w, c);
        break;
      }
      case 'scroll': {
        drag.acc += dy;
        const [n, rest] = core.scrollSlices(drag.acc, H, vp.ext ? vp.ext.count : 1);
        drag.acc = rest;
        if (n) core.step(viewer, vp, n);
        break;
      }
      case 'pan':
        vp.pan = [vp.pan[0] + dx, vp.pan[1] + dy];
        break;
      case 'zoom':
        core.zoomAt(vp, W, H, drag.x0, drag.y0, core.dragZoom(vp.zoom, dy));
        break;
      case 'cross':
      case 'mpr-center':
        core.locate(viewer, vp, pointUnder(vp, x, y));
        break;
      case 'mpr-line': {
        const P = pointUnder(vp, x, y);
        const N = drag.o.plane.N;
        const d = dot([P[0] - drag.P[0], P[1] - drag.P[1], P[2] - drag.P[2]], N);
        const c = vp.cur;
        core.copyInto(c, core.clampP(vp.vol, [c[0] + N[0] * d, c[1] + N[1] * d, c[2] + N[2] * d]));
        drag.P = P;
        break;
      }
      case 'mpr-rot': {
        const c = core.p2s(vp, core.geom(vp), vp.cur);
        const a = Math.atan2(y - c[1], x - c[0]);
        core.rotateOthers(viewer, vp, core.wrapAngle(a - drag.ang));
        drag.ang = a;
        break;
      }
      case 'handle':
      case 'pen':
        core.guarded(drag.g.move, [pointUnder(vp, x, y), x, y, ev]);
        break;
      case 'laser':
        core.laserAt(viewer, vp, x, y);
        break;
      case 'ext':
        if (typeof drag.g.move === 'function') core.guarded(drag.g.move, [pointUnder(vp, x, y), x, y, ev]);
        break;
      default:
        break;
    }
    viewer.redraw();
  }

  /** A pointer moving over (or captured by) a pane's canvas. */
  function pointerMove(viewer, ev, pane) {
    const vp = pane.vp;
    if (!vp || !vp.vol) return;
    const input = inputOf(viewer);
    const [x, y] = canvasPoint(pane.canvas, ev);
    if (input.pointers.has(ev.pointerId)) input.pointers.set(ev.pointerId, { x, y });
    if (input.pinch && input.pointers.size >= 2) {
      const [a, b] = [...input.pointers.values()];
      const [W, H] = canvasSize(input.pinch.vp.pane ? input.pinch.vp.pane.canvas : pane.canvas);
      core.pinchStep(input.pinch, W, H, a, b);
      viewer.redraw();
      return;
    }
    const drag = input.drag;
    if (!drag || drag.id !== ev.pointerId) {
      hover(viewer, ev, pane, vp, x, y);
      return;
    }
    dragMove(viewer, drag, pane, x, y, ev);
  }

  /** A pointer released or cancelled. */
  function pointerUp(viewer, ev) {
    const input = inputOf(viewer);
    input.pointers.delete(ev.pointerId);
    if (input.pointers.size < 2) input.pinch = null;
    const drag = input.drag;
    if (!drag || drag.id !== ev.pointerId) return;
    input.drag = null;
    // Add-on drags and measurement drags alike finish through their own `up`.
    if (drag.g && typeof drag.g.up === 'function') core.guarded(drag.g.up, [drag.moved]);
    viewer.redraw();
  }

  /** The wheel over a pane: Ctrl/Cmd zooms about the pointer, otherwise whole slices. */
  function wheel(viewer, ev, pane, state) {
    ev.preventDefault();
    const vp = pane.vp;
    if (!vp || !vp.vol) return;
    if (ev.ctrlKey || ev.metaKey) {
      const [x, y] = canvasPoint(pane.canvas, ev);
      const [W, H] = canvasSize(pane.canvas);
      core.zoomAt(vp, W, H, x, y, vp.zoom * core.wheelZoomFactor(ev.deltaY, ev.deltaMode));
      viewer.redraw();
      return;
    }
    const [steps, acc] = core.wheelSteps(ev.deltaY, ev.deltaMode, state.wheelAcc);
    state.wheelAcc = acc;
    if (!steps) return;
    makeActive(viewer, vp);
    core.step(viewer, vp, steps);
  }

  function carriesSeries(ev) {
    const types = ev.dataTransfer && ev.dataTransfer.types;
    return !!types && Array.prototype.indexOf.call(types, core.SERIES_TYPE) >= 0;
  }

  // A series dragged from the list onto a grid window is shown there.
  function wireSeriesDrop(viewer, pane) {
    const el = pane.el;
    const over = (ev) => {
      if (!carriesSeries(ev) || viewer.S.mode !== 'grid' || !pane.vp) return false;
      ev.preventDefault();
      ev.stopPropagation();
      if (ev.dataTransfer) ev.dataTransfer.dropEffect = 'copy';
      el.classList.add('dropping');
      return true;
    };
    el.addEventListener('dragenter', over);
    el.addEventListener('dragover', over);
    el.addEventListener('dragleave', () => el.classList.remove('dropping'));
    el.addEventListener('drop', (ev) => {
      const allowed = over(ev);
      el.classList.remove('dropping');
      if (!allowed) return;
      const si = Number(ev.dataTransfer.getData(core.SERIES_TYPE));
      const meta = viewer.S.meta;
      if (!meta || !Number.isInteger(si) || !meta.series[si]) return;
      makeActive(viewer, pane.vp);
      core.show(viewer, si);
    });
  }

  /** Wires a new pane's canvas, slider and element. */
  function wirePane(viewer, pane) {
    const canvas = pane.canvas;
    const state = { wheelAcc: 0 };
    canvas.addEventListener('pointerdown', (ev) => pointerDown(viewer, ev, pane));
    canvas.addEventListener('pointermove', (ev) => pointerMove(viewer, ev, pane));
    canvas.addEventListener('pointerup', (ev) => pointerUp(viewer, ev));
    canvas.addEventListener('pointercancel', (ev) => pointerUp(viewer, ev));
    canvas.addEventListener('pointerleave', () => {
      const S = viewer.S;
      const had = S.hover || S.laser;
      S.hover = null;
      S.laser = null;
      if (had) viewer.redraw();
    });
    canvas.addEventListener('wheel', (ev) => wheel(viewer, ev, pane, state), { passive: false });
    canvas.addEventListener('dblclick', () => {
      const vp = pane.vp;
      if (!vp || core.isMeasureTool(viewer.S.tool)) return;
      const i = viewer.vps().indexOf(vp);
      if (i >= 0) core.toggleEnlarged(viewer, i);
    });
    canvas.addEventListener('contextmenu', (ev) => ev.preventDefault());
    canvas.addEventListener('auxclick', (ev) => ev.preventDefault());
    canvas.addEventListener('dragstart', (ev) => ev.preventDefault());
    canvas.addEventListener('mousedown', (ev) => { if (ev.button === BUTTON_MIDDLE) ev.preventDefault(); });
    if (pane.slider) {
      pane.slider.addEventListener('input', () => {
        const vp = pane.vp;
        if (!vp || !vp.vol) return;
        makeActive(viewer, vp);
        core.setIdx(viewer, vp, Number(pane.slider.value));
      });
    }
    wireSeriesDrop(viewer, pane);
  }

  Object.assign(core, { InputState, pointerDown, pointerMove, pointerUp, wirePane });
})(globalThis.PexaCore ??= {});
