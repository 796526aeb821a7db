// The toolbar: the left button's tool, windowing by fields and presets, inversion, full
// screen, slabs, the laser pointer and the hand-off to the 3D view. Every state change
// ends in the toolbar refresh, whose last step lets the add-ons update their buttons.
//
// Functions take the page object `viewer`: viewer.doc, viewer.S, viewer.hooks,
// viewer.activeVp(), viewer.panes, viewer.redraw(), viewer.say(...), viewer.stage.
(function (core) {
  'use strict';

  const NO_3D_TITLE = '3D not available';
  const NO_3D_TEXT = 'The 3D module did not load.';
  const CURSORS = { laser: 'none', text: 'text' };

  const byId = (viewer, id) => viewer.doc.getElementById(id);

  /** The windows a windowing change applies to: the three MPR windows in MPR, else the active window. */
  function wlTargets(viewer) {
    if (viewer.S.mode === 'mpr') return viewer.mprVps().slice();
    const vp = viewer.activeVp();
    return vp ? [vp] : [];
  }

  function activeVolume(viewer) {
    const vp = viewer.activeVp();
    return vp && vp.vol ? vp.vol : null;
  }

  /** Makes name the current tool; a waiting angle is dropped. */
  function setTool(viewer, name) {
    viewer.S.tool = name;
    if (viewer.S.pend) {
      const i = viewer.S.meas.indexOf(viewer.S.pend);
      if (i >= 0) viewer.S.meas.splice(i, 1);
      if (viewer.S.sel === viewer.S.pend.id) viewer.S.sel = null;
      viewer.S.pend = null;
    }
    toolbar(viewer);
    viewer.redraw();
  }

  function planeLabel(vp) {
    if (!vp || !vp.plane) return 'Plane';
    return vp.plane.obl ? 'Oblique' : vp.plane.name;
  }

  /** The toolbar refresh: buttons, cursors, toggles, labels, slab and window fields, then the `ui` hooks. */
  function toolbar(viewer) {
    const doc = viewer.doc;
    const S = viewer.S;
    for (const b of doc.querySelectorAll('#tools [data-tool]')) b.classList.toggle('on', b.dataset.tool === S.tool);
    const cursor = CURSORS[S.tool] || '';
    for (const pane of viewer.panes) if (pane.canvas && pane.canvas.style) pane.canvas.style.cursor = cursor;
    if (S.tool !== 'laser') S.laser = null;
    const vp = viewer.activeVp();
    byId(viewer, 'bInv').classList.toggle('on', !!(vp && vp.inv));
    byId(viewer, 'bSync').classList.toggle('on', !!S.sync);
    byId(viewer, 'bLines').classList.toggle('on', !!S.lines);
    byId(viewer, 'probeLbl').textContent = vp && vp.vol && !vp.vol.ct ? 'Value' : 'HU';
    byId(viewer, 'planeLbl').textContent = planeLabel(vp);
    slabUI(viewer);
    refreshWlFields(viewer);
    core.zxCall(viewer.hooks.ui);
  }

  /** Windows the targets at width max(1, ww) and centre wc, set by the user. */
  function applyWL(viewer, ww, wc) {
    for (const vp of wlTargets(viewer)) {
      vp.ww = Math.max(1, ww);
      vp.wc = wc;
      vp.wlSet = true;
      viewer.lut(vp);
    }
    refreshWlFields(viewer);
    viewer.redraw();
  }

  /** CT preset i (0-based) on the active window, when it shows a CT volume. */
  function applyPreset(viewer, i) {
    const vol = activeVolume(viewer);
    const p = core.CT_PRESETS[i];
    if (!vol || !vol.ct || !p) return;
    applyWL(viewer, p.ww, p.wc);
  }

  /** Rebuilds the preset choices for the active volume, then refreshes the fields. */
  function buildPresetList(viewer) {
    const select = byId(viewer, 'preset');
    select.textContent = '';
    for (const [value, label] of core.presetOptions(activeVolume(viewer))) {
      const o = viewer.doc.createElement('option');
      o.value = value;
      o.textContent = label;
      select.appendChild(o);
    }
    refreshWlFields(viewer);
  }

  /** Shows the active window's width and centre (unless a field is being typed in) and the matching preset. */
  function refreshWlFields(viewer) {
    const vp = viewer.activeVp();
    if (!vp || !vp.vol) return;
    const suv = vp.vol.unit === 'SUV';
    const focused = viewer.doc.activeElement;
    const ww = byId(viewer, 'ww');
    const wc = byId(viewer, 'wc');
    if (ww !== focused) ww.value = String(core.roundWindow(vp.ww, suv));
    if (wc !== focused) wc.value = String(core.roundWindow(vp.wc, suv));
    const select = byId(viewer, 'preset');
    const choice = core.presetChoice(vp.ww, vp.wc, vp.vol);
    if (Array.from(select.options).some((o) => o.value === choice)) select.value = choice;
  }

  /** Inverts every target to the opposite of the first target's state. */
  function invert(viewer) {
    const targets = wlTargets(viewer);
    if (!targets.length) return;
    const inv = !targets[0].inv;
    for (const vp of targets) {
      vp.inv = inv;
      viewer.lut(vp);
    }
    toolbar(viewer);
    viewer.redraw();
  }

  function toggleFullScreen(viewer) {
    const doc = viewer.doc;
    try {
      const p = doc.fullscreenElement ? doc.exitFullscreen() : doc.documentElement.requestFullscreen();
      if (p && typeof p.catch === 'function') p.catch(() => {});
    } catch (err) {
      // a refusal (no user gesture, a web view without full screen) changes nothing
    }
  }

  function slabAllowed(vp) {
    return !!(vp && vp.vol && !vp.vol.rgb && vp.ext && vp.ext.count > 1);
  }

  /** The slab controls follow the active window. */
  function slabUI(viewer) {
    const vp = viewer.activeVp();
    const mode = byId(viewer, 'slabMode');
    const mm = byId(viewer, 'slabMm');
    const slab = vp && vp.slab && vp.slab.mode ? vp.slab : null;
    mode.value = slab ? slab.mode : '';
    if (slab) mm.value = String(slab.mm);
    const allowed = slabAllowed(vp);
    mode.disabled = !allowed;
    mm.disabled = !(allowed && slab);
  }

  function chosenThickness(viewer) {
    const v = Number(byId(viewer, 'slabMm').value);
    return v > 0 ? v : core.SLAB_DEFAULT_MM;
  }

  /** Gives every target the slab {mode, mm}, or none for the empty mode. */
  function setSlab(viewer, mode, mm) {
    const targets = wlTargets(viewer);
    if (!targets.length || !targets[0].vol || targets[0].vol.rgb) return;
    const thickness = mm > 0 ? mm : chosenThickness(viewer);
    for (const vp of targets) vp.slab = mode ? { mode, mm: thickness } : null;
    slabUI(viewer);
    viewer.redraw();
  }

  /** The next slab mode of the cycle on the active window, at the chosen thickness. */
  function cycleSlab(viewer) {
    const vp = viewer.activeVp();
    if (!vp) return;
    setSlab(viewer, core.nextSlabMode(vp.slab ? vp.slab.mode : ''), chosenThickness(viewer));
  }

  /** Hands the active volume to the 3D view, or says that the 3D module is missing. */
  function open3d(viewer) {
    const vp = viewer.activeVp();
    if (!vp || !vp.vol) return;
    const v3d = globalThis.Orvel3D;
    if (!v3d || typeof v3d.open !== 'function') {
      viewer.say(NO_3D_TITLE, NO_3D_TEXT, { text: 'OK', onclick: () => viewer.say(null) });
      return;
    }
    v3d.open({ vol: vp.vol, ww: vp.ww, wc: vp.wc, stage: viewer.stage });
  }

  function click3d(viewer) {
    const v3d = globalThis.Orvel3D;
    if (v3d && typeof v3d.isOpen === 'function' && v3d.isOpen()) {
      if (typeof v3d.close === 'function') v3d.close();
      return;
    }
    open3d(viewer);
  }

  /** Adds a laser point at (x, y) of the window's canvas. */
  function laserAt(viewer, vp, x, y) {
    viewer.S.laser = core.laserTrail(viewer.S.laser, vp, x, y, Date.now());
    viewer.redraw();
  }

  function leaveField(ev) {
    if (ev && ev.target && typeof ev.target.blur === 'function') ev.target.blur();
  }

  /** Wires every toolbar control. */
  function wireToolbar(viewer) {
    const doc = viewer.doc;
    for (const b of doc.querySelectorAll('#tools [data-tool]')) {
      b.addEventListener('click', () => setTool(viewer, b.dataset.tool));
    }
    const ww = byId(viewer, 'ww');
    const wc = byId(viewer, 'wc');
    const fromFields = () => {
      const w = Number(ww.value);
      const c = Number(wc.value);
      if (ww.value === '' || wc.value === '' || !Number.isFinite(w) || !Number.isFinite(c)) return;
      if (viewer.activeVp()) applyWL(viewer, w, c);
    };
    ww.addEventListener('input', fromFields);
    wc.addEventListener('input', fromFields);
    byId(viewer, 'preset').addEventListener('change', (ev) => {
      const value = ev.target.value;
      const vp = viewer.activeVp();
      if (vp && vp.vol) {
        if (value === core.PRESET_DEFAULT) applyWL(viewer, vp.vol.win[0], vp.vol.win[1]);
        else if (value !== core.PRESET_CUSTOM) applyPreset(viewer, Number(value));
      }
      leaveField(ev);
    });
    byId(viewer, 'slabMode').addEventListener('change', (ev) => {
      setSlab(viewer, ev.target.value, chosenThickness(viewer));
      leaveField(ev);
    });
    byId(viewer, 'slabMm').addEventListener('change', (ev) => {
      const vp = viewer.activeVp();
      if (vp && vp.slab && vp.slab.mode) setSlab(viewer, vp.slab.mode, chosenThickness(viewer));
      leaveField(ev);
    });
    byId(viewer, 'bInv').addEventListener('click', () => invert(viewer));
    byId(viewer, 'bFull').addEventListener('click', () => toggleFullScreen(viewer));
    byId(viewer, 'b3d').addEventListener('click', () => click3d(viewer));
    byId(viewer, 'bReset').addEventListener('click', () => viewer.resetView());
    byId(viewer, 'bSync').addEventListener('click', () => viewer.toggleSync());
    byId(viewer, 'bLines').addEventListener('click', () => {
      viewer.S.lines = !viewer.S.lines;
      toolbar(viewer);
      viewer.redraw();
    });
    byId(viewer, 'bMpr').addEventListener('click', () => viewer.setMpr(viewer.S.mode !== 'mpr'));
    byId(viewer, 'bPlane').addEventListener('click', () => viewer.nextPlane());
    byId(viewer, 'bLayout').addEventListener('click', () => viewer.layoutMenu());
    byId(viewer, 'bDel').addEventListener('click', () => viewer.deleteMeasurement());
  }

  Object.assign(core, {
    wlTargets, setTool, toolbar, applyWL, applyPreset, buildPresetList, refreshWlFields, invert,
    toggleFullScreen, slabUI, setSlab, cycleSlab, open3d, laserAt, wireToolbar,
  });
})(globalThis.PexaCore ??= {});
