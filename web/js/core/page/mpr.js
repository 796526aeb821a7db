// MPR: the three windows of one series (its acquired plane and the two other standard
// planes) sharing one cursor, the rotation of their planes to oblique ones and back, the
// next-plane button, and the reset of the view that straightens them again.
//
// Functions take the page object `viewer` (see views.js); the three MPR windows hold the
// same cursor array, so every change of it is made in place.
(function (core) {
  'use strict';

  const { dot, cross, normalise: norm } = core.vec3;

  /** The volume's planes in MPR order: the acquired plane, then the other standard planes. */
  function planeList(vol) {
    const set = core.planesFor(vol);
    return [set.acq, ...set.std];
  }

  function sameSeries(vp, si) {
    return !!vp && vp.si === si && !!vp.vol;
  }

  function copyInto(target, P) {
    target[0] = P[0];
    target[1] = P[1];
    target[2] = P[2];
    return target;
  }

  /** MPR on series si, taking over the active grid window's cursor and window when it shows that series. */
  function enterMpr(viewer, si) {
    const S = viewer.S;
    const source = S.mode === 'mpr' ? null : viewer.activeVp();
    const vol = core.loadVolume(viewer, si);
    if (!vol || !vol.oriented || vol.stack || vol.n[2] < 2) return false;
    for (const vp of viewer.mpr) viewer.releaseWindow(vp);
    viewer.mpr = [];
    const from = sameSeries(source, si) ? source : null;
    const cursor = from ? core.clampP(vol, from.cur) : vol.center.slice();
    for (const plane of planeList(vol)) {
      const vp = viewer.newWindow();
      vp.si = si;
      vp.vol = vol;
      vp.plane = core.mkPlane(plane);
      vp.cur = cursor;
      if (from) {
        vp.ww = from.ww;
        vp.wc = from.wc;
        vp.inv = from.inv;
        vp.wlSet = from.wlSet;
        vp.slab = from.slab ? { mode: from.slab.mode, mm: from.slab.mm } : null;
      } else {
        vp.ww = vol.win[0];
        vp.wc = vol.win[1];
        vp.inv = core.defaultInversion(vol);
      }
      core.computeExtent(vp, viewer.makeCanvas);
      viewer.lut(vp);
      viewer.mpr.push(vp);
    }
    S.mode = 'mpr';
    S.act = 0;
    S.max = null;
    core.buildPresetList(viewer);
    core.layoutPanes(viewer);
    return true;
  }

  /** Leaves MPR for the grid; the grid window it started from takes the MPR cursor and window. */
  function leaveMpr(viewer) {
    const S = viewer.S;
    if (S.mode !== 'mpr') return;
    const back = viewer.grid[S.gridAct || 0];
    const first = viewer.mpr[0];
    if (back && first && back.si === first.si) {
      back.cur = first.cur.slice();
      back.ww = first.ww;
      back.wc = first.wc;
      back.inv = first.inv;
      back.wlSet = first.wlSet;
      viewer.lut(back);
    }
    for (const vp of viewer.mpr) viewer.releaseWindow(vp);
    viewer.mpr = [];
    S.mode = 'grid';
    S.act = Math.max(0, Math.min(S.gridAct || 0, viewer.grid.length - 1));
    S.max = null;
    core.buildPresetList(viewer);
    core.layoutPanes(viewer);
  }

  /** MPR on (from the active grid window) or off. */
  function setMpr(viewer, on) {
    const S = viewer.S;
    if (!on) {
      leaveMpr(viewer);
      return;
    }
    if (S.mode === 'mpr') return;
    const vp = viewer.activeVp();
    if (!core.mprPossible(vp)) return;
    S.gridAct = S.act;
    enterMpr(viewer, vp.si);
  }

  /** v turned about the unit axis k by angle (radians), by Rodrigues' formula. */
  function rotateVector(v, k, angle) {
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    const kxv = cross(k, v);
    const kv = dot(k, v);
    return [0, 1, 2].map((q) => v[q] * c + kxv[q] * s + k[q] * kv * (1 - c));
  }

  /** Turns the other MPR planes about the normal of vp's plane; a plane off the volume axes becomes oblique. */
  function rotateOthers(viewer, vp, angle) {
    const axis = norm(cross(vp.plane.U, vp.plane.V));
    for (const o of viewer.mpr) {
      if (o === vp || !o.plane || !o.vol) continue;
      const p = o.plane;
      p.U = norm(rotateVector(p.U, axis, angle));
      p.V = norm(rotateVector(p.V, axis, angle));
      p.N = norm(rotateVector(p.N, axis, angle));
      core.computeExtent(o, viewer.makeCanvas);
      p.obl = !p.fast;
    }
    core.paintPaneOutlines(viewer);
    core.toolbar(viewer);
    viewer.redraw();
  }

  /** Angle a wrapped into (-pi, pi]. */
  function wrapAngle(a) {
    let x = a % (2 * Math.PI);
    if (x > Math.PI) x -= 2 * Math.PI;
    if (x <= -Math.PI) x += 2 * Math.PI;
    return x;
  }

  /** Gives the MPR windows their standard planes again (straightening rotated ones). */
  function straightenMpr(viewer) {
    const first = viewer.mpr[0];
    if (!first || !first.vol) return;
    const planes = planeList(first.vol);
    viewer.mpr.forEach((vp, i) => {
      if (!planes[i]) return;
      vp.plane = core.mkPlane(planes[i]);
      core.computeExtent(vp, viewer.makeCanvas);
    });
  }

  /** The place of the window's plane in the volume's plane list, or -1 for an oblique or unknown one. */
  function planePlace(planes, plane) {
    if (!plane || plane.obl) return -1;
    return planes.findIndex((p) => p.name === plane.name && p.acq === plane.acq);
  }

  /** Button `bPlane` and key V: the next MPR window, or the window's next standard plane in the grid. */
  function nextPlane(viewer) {
    const S = viewer.S;
    const vp = viewer.activeVp();
    if (!vp || !vp.vol) return;
    if (S.mode === 'mpr') {
      core.setActive(viewer, (S.act + 1) % viewer.mpr.length);
      return;
    }
    const planes = planeList(vp.vol);
    if (planes.length < 2) return;
    const i = planePlace(planes, vp.plane);
    const next = i < 0 || i === planes.length - 1 ? planes[0] : planes[i + 1];
    vp.plane = core.mkPlane(next);
    vp.zoom = 1;
    vp.pan = [0, 0];
    core.computeExtent(vp, viewer.makeCanvas);
    core.toolbar(viewer);
    viewer.redraw();
  }

  /** Reset of the view: zoom and pan of every window, straight MPR planes, the series' own window and inversion, no marks. */
  function resetView(viewer) {
    const S = viewer.S;
    const active = viewer.activeVp();
    if (!active || !active.vol) return;
    for (const vp of viewer.vps()) {
      vp.zoom = 1;
      vp.pan = [0, 0];
    }
    if (S.mode === 'mpr') straightenMpr(viewer);
    for (const vp of core.wlTargets(viewer)) {
      if (!vp.vol) continue;
      // Back to how the series opens: a PET window reads inverted again.
      vp.inv = core.defaultInversion(vp.vol);
      vp.ww = vp.vol.win[0];
      vp.wc = vp.vol.win[1];
      vp.wlSet = false;
      viewer.lut(vp);
    }
    S.mark = null;
    core.dropPendingAngle(viewer);
    S.sel = null;
    core.toolbar(viewer);
    core.layoutPanes(viewer);
  }

  /** The inversion a series opens with: PET reads black on white. */
  function defaultInversion(vol) {
    return !!vol && vol.modality === 'PT';
  }

  Object.assign(core, {
    enterMpr, leaveMpr, setMpr, rotateVector, rotateOthers, wrapAngle, straightenMpr, planePlace, nextPlane,
    resetView, defaultInversion, copyInto,
  });
})(globalThis.PexaCore ??= {});
