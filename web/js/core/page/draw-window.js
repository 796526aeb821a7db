// Drawing one window: the coloured slice, then what lies over it (annotations, the laser,
// the add-ons' drawings, MPR or reference lines, the Locate mark, measurements) and the
// corner texts. The same drawing serves the screen and the off-screen windows of films
// and pictures, which leave out everything interactive.
//
// The page is reached through the `viewer` object: viewer.S (ViewerState), viewer.vps()
// (the shown windows), viewer.activeVp(), viewer.mprVps(), viewer.hooks (the hook lists),
// viewer.redrawSoon(ms) (one redraw after a pause, for the laser's fading).
(function (core) {
  'use strict';

  const NARROW_PANE = 330;
  const MARGIN = 8;
  const LINE1 = 18;
  const TOP_LINE_DESCENT = 6; // px below the first line's baseline that its letters may reach
  const LINE2 = 34;
  const LINE3 = 50;
  const BOTTOM1 = 26;
  const BOTTOM2 = 42;
  const MPR_GAP = 14;
  const MPR_DOT = 4;
  const LOCATE_COLOUR = '#7df9ff';
  const LOCATE_ARM_FROM = 3;
  const LOCATE_ARM_TO = 9;
  const STACK_THICKNESS = 3;
  const TEXT_COLOUR = '#dfe5ec';
  const DIM_COLOUR = '#aab4c0';
  const AMBER = '#f2b544';
  const ERROR_COLOUR = '#ff7b72';
  const ERROR_LINE = 17; // px from one line of a wrapped load error to the next
  const LETTER_PLATE = 'rgba(0,0,0,.7)';
  const LETTER_CAP = 0.73; // capital height of the monospace stack, as a share of the font size
  const LETTER_PAD = 1.5;
  const SLAB_NAMES = { mip: 'MIP', minip: 'MinIP', avg: 'AVG' };

  const mono = (weight, px) => (weight ? weight + ' ' : '') + px + 'px ' + core.fonts.mono;

  function thicknessText(mm) {
    return String(Number(mm.toFixed(2))) + ' mm';
  }

  function planeTitle(info) {
    let s = info.obl ? 'OBLIQUE' : String(info.planeName || '').toUpperCase();
    if (!info.acq && info.planeName !== 'Image' && info.W >= NARROW_PANE) s += info.mpr ? ' · MPR' : ' · REFORMAT';
    return s;
  }

  // Which corner text gives way to which in a narrow pane (lower places first), and how:
  // the orientation letters never move; the plane name, the series label and the
  // other-patient warning may be cut short; the values show whole or not at all (the
  // window setting first tries the zoom row, which then gives way).
  const PLACING = {
    letter: [0, 'keep'], slice: [1, 'whole'], plane: [2, 'cut'], otherPatient: [3, 'cut'], window: [4, 'whole'],
    slab: [5, 'whole'], thickness: [5, 'whole'], hoverValue: [6, 'whole'], hoverVoxel: [7, 'whole'],
    zoom: [8, 'whole'], label: [9, 'cut'], loading: [10, 'whole'],
  };

  /**
   * The corner texts of a window as {s, x, y, align, font, colour, kind, rank, fit}, from what the window shows:
   * W, H, planeName, obl, acq, mpr, label, otherPatient (text or ''), idx, count, slab {mode, mm} or null, colourVol,
   * thick (mm or null), calibrated, slices, suv, ww, wc, zoom, onScreen, loading (percent or
   * null), hover ({value, vox} or null), letters ({left, right, top, bottom} or null).
   * Every text at its own place; `fitCornerTexts` then settles what a narrow pane can show.
   */
  function cornerTexts(info) {
    const { W, H } = info;
    const out = [];
    const put = (kind, s, x, y, align, font, colour) => {
      const [rank, fit] = PLACING[kind];
      const t = { s, x, y, align, font, colour, kind, rank, fit };
      out.push(t);
      return t;
    };
    put('plane', planeTitle(info), MARGIN, LINE1, 'left', mono(600, 12), info.planeColour);
    if (W >= NARROW_PANE || !info.mpr) put('label', info.label || '', MARGIN, LINE2, 'left', mono(0, 12), DIM_COLOUR);
    if (info.otherPatient) put('otherPatient', info.otherPatient, MARGIN, LINE3, 'left', mono(600, 12), AMBER);
    put('slice', 'Im ' + (info.idx + 1) + '/' + info.count, W - MARGIN, LINE1, 'right', mono(0, 12), TEXT_COLOUR);
    const slabShown = !!(info.slab && info.slab.mode && !info.colourVol);
    if (slabShown) {
      put('slab', SLAB_NAMES[info.slab.mode] + ' ' + info.slab.mm + ' mm', W - MARGIN, LINE2, 'right', mono(0, 12), AMBER);
    } else if (info.calibrated && info.slices > 1 && info.thick > 0) {
      put('thickness', thicknessText(info.thick), W - MARGIN, LINE2, 'right', mono(0, 12), DIM_COLOUR);
    }
    const dp = info.suv ? 1 : 0;
    const windowText = put('window', (info.suv ? 'SUV ' : '') + 'W ' + core.fmt(info.ww, dp) + '  L ' + core.fmt(info.wc, dp),
      MARGIN, H - BOTTOM1, 'left', mono(0, 12), TEXT_COLOUR);
    windowText.alt = { x: MARGIN, y: H - BOTTOM2, align: 'left', font: windowText.font };
    if (info.onScreen) {
      put('zoom', 'Zoom ' + Math.round(info.zoom * 100) + '%', MARGIN, H - BOTTOM2, 'left', mono(0, 12), DIM_COLOUR);
      if (info.loading != null) put('loading', 'Loading ' + info.loading + '%', W / 2, LINE1, 'center', mono(0, 12), AMBER);
    }
    if (info.hover) {
      put('hoverValue', info.hover.value, W - MARGIN, H - BOTTOM1, 'right', mono(0, 12), TEXT_COLOUR);
      const v = info.hover.vox;
      put('hoverVoxel', 'x' + Math.round(v[0]) + ' y' + Math.round(v[1]) + ' z' + Math.round(v[2]),
        W - MARGIN, H - BOTTOM2, 'right', mono(0, 12), DIM_COLOUR);
    }
    if (info.letters) {
      const f = mono(600, 13);
      put('letter', info.letters.left, MARGIN, H / 2 + 4, 'left', f, TEXT_COLOUR);
      put('letter', info.letters.right, W - MARGIN, H / 2 + 4, 'right', f, TEXT_COLOUR);
      put('letter', info.letters.top, W / 2, LINE2, 'center', f, TEXT_COLOUR);
      put('letter', info.letters.bottom, W / 2, H - BOTTOM1, 'center', f, TEXT_COLOUR);
    }
    return out;
  }

  const neg = (v) => [-v[0], -v[1], -v[2]];

  // The U and V the letters describe: the plane's, or the shown image's on an all-levels stack.
  function letterAxes(vp) {
    const vol = vp.vol;
    if (vol.stack) {
      const img = vol.stack[core.sliceIdx(vp)];
      return img ? [img.U, img.V] : null;
    }
    return vol.oriented ? [vp.plane.U, vp.plane.V] : null;
  }

  // The point under a still pointer and its value, read on every drawing of the window: a wheel
  // step, a key, the slider, cine, Sync or Locate, another series or plane each change what
  // lies under the pointer without a move. Null where the window shows nothing there.
  function hoverReading(viewer, vp) {
    const h = viewer.S.hover;
    if (!h || h.vp !== vp || !vp.pane) return null;
    const r = vp.pane.canvas.getBoundingClientRect();
    const x = h.clientX - r.left;
    const y = h.clientY - r.top;
    if (!(x >= 0 && y >= 0 && x < r.width && y < r.height)) return null;
    const P = core.s2p(vp, core.geom(vp), x, y);
    if (!core.insideVolume(vp.vol, P)) return null;
    const val = core.valueAt(vp.vol, P);
    return val == null ? null : { P, val };
  }

  function windowInfo(viewer, vp, W, H, onScreen) {
    const S = viewer.S;
    const vol = vp.vol;
    const plane = vp.plane;
    const ext = vp.ext;
    const axes = letterAxes(vp);
    const hover = onScreen ? hoverReading(viewer, vp) : null;
    return {
      W, H,
      planeName: plane.name, obl: !!plane.obl, acq: !!plane.acq, planeColour: core.planeColour(plane),
      mpr: S.mode === 'mpr',
      label: vol.label,
      otherPatient: core.otherPatientText(vol.otherPatient, !!S.anon),
      idx: core.sliceIdx(vp), count: ext.count,
      slab: vp.slab, colourVol: !!vol.rgb,
      thick: plane.acq && vol.thick > 0 ? vol.thick : ext.step,
      calibrated: !!vol.calibrated, slices: vol.n[2],
      suv: vol.unit === 'SUV', ww: vp.ww, wc: vp.wc, zoom: vp.zoom,
      onScreen,
      loading: onScreen && !vol.done && !vol.error ? Math.round(100 * vol.nLoaded / vol.n[2]) : null,
      hover: hover ? { value: core.unitText(vol, hover.val), vox: core.mm2vox(vol, hover.P) } : null,
      letters: axes ? {
        left: core.orientationLetters(neg(axes[0])), right: core.orientationLetters(axes[0]),
        top: core.orientationLetters(neg(axes[1])), bottom: core.orientationLetters(axes[1]),
      } : null,
    };
  }

  function prepareCanvas(pane, W, H, dpr) {
    const ratio = dpr || globalThis.devicePixelRatio || 1;
    const cw = Math.round(W * ratio);
    const ch = Math.round(H * ratio);
    const canvas = pane.canvas;
    if (canvas.width !== cw) canvas.width = cw;
    if (canvas.height !== ch) canvas.height = ch;
    const ctx = pane.ctx;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, W, H);
    return ctx;
  }

  function drawSlice(ctx, vp, g) {
    const bm = vp.bm && core.shownBitmap(vp);
    const ext = vp.ext;
    if (!bm || !ext) return;
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(bm.off, g.cx + (ext.umin - g.um) * g.ppm, g.cy + (ext.vmin - g.vm) * g.ppm,
      (ext.umax - ext.umin) * g.ppm, (ext.vmax - ext.vmin) * g.ppm);
  }

  function updateSlider(vp) {
    const slider = vp.pane.slider;
    if (!slider) return;
    const count = vp.ext ? vp.ext.count : 1;
    const hidden = count < 2;
    if (slider.hidden !== hidden) slider.hidden = hidden;
    const max = String(Math.max(0, count - 1));
    if (slider.max !== max) slider.max = max;
    const value = String(core.sliceIdx(vp));
    if (slider.value !== value) slider.value = value;
  }

  function resetStyle(ctx) {
    ctx.textAlign = 'left';
    ctx.textBaseline = 'alphabetic';
    ctx.globalAlpha = 1;
    if (ctx.setLineDash) ctx.setLineDash([]);
  }

  // The load error at the pane's centre, broken at spaces onto as many lines as the pane's
  // width needs: one line of a long sentence would run past both edges of a grid window.
  function drawLoadError(ctx, vol, W, H) {
    if (!vol.error) return;
    ctx.font = '13px ' + core.fonts.ui;
    const lines = wrapAtSpaces(ctx, String(vol.error), W - 2 * MARGIN);
    const top = H / 2 - (lines.length - 1) * ERROR_LINE / 2;
    lines.forEach((s, i) => core.text(ctx, s, W / 2, top + i * ERROR_LINE, ERROR_COLOUR, 'center'));
  }

  // The lines of s, each as many words as fit in width (a longer word keeps a line of its own).
  function wrapAtSpaces(ctx, s, width) {
    const lines = [];
    let line = '';
    for (const word of s.split(' ')) {
      const longer = line ? line + ' ' + word : word;
      if (line && ctx.measureText(longer).width > width) {
        lines.push(line);
        line = word;
      } else {
        line = longer;
      }
    }
    lines.push(line);
    return lines;
  }

  function line(ctx, x0, y0, x1, y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
  }

  function drawMprLines(ctx, viewer, vp, g, W, H) {
    const diag = Math.hypot(W, H);
    for (const l of core.mprLines(vp, g, viewer.mprVps())) {
      const R = l.R;
      const [cx, cy] = l.c;
      ctx.strokeStyle = l.colour;
      ctx.fillStyle = l.colour;
      ctx.lineWidth = 1;
      ctx.globalAlpha = 0.8;
      line(ctx, cx - l.dx * diag, cy - l.dy * diag, cx - l.dx * MPR_GAP, cy - l.dy * MPR_GAP);
      line(ctx, cx + l.dx * MPR_GAP, cy + l.dy * MPR_GAP, cx + l.dx * diag, cy + l.dy * diag);
      ctx.globalAlpha = 1;
      for (const sgn of [-1, 1]) {
        ctx.beginPath();
        ctx.arc(cx + sgn * l.dx * R, cy + sgn * l.dy * R, MPR_DOT, 0, 2 * Math.PI);
        ctx.fill();
      }
    }
    ctx.globalAlpha = 1;
  }

  function drawReferenceLine(ctx, viewer, vp, g) {
    const active = viewer.activeVp();
    if (!viewer.S.lines || !active || active === vp || !active.vol) return;
    const seg = core.refLine(active, vp, g);
    if (!seg) return;
    ctx.strokeStyle = core.planeColour(active.plane);
    ctx.lineWidth = 1.5;
    ctx.globalAlpha = 0.9;
    line(ctx, seg[0][0], seg[0][1], seg[1][0], seg[1][1]);
    ctx.globalAlpha = 1;
  }

  function drawLocateMark(ctx, viewer, vp, g) {
    const mark = viewer.S.mark;
    const vol = vp.vol;
    if (!mark || !(vol.sync || vol.stack) || vol.frame !== mark.frame) return;
    const wp = core.viewPlane(vp);
    const d = core.vec.sub(mark.P, wp.P);
    const dist = Math.abs(core.vec.dot(d, wp.N));
    const near = vol.stack ? Math.max(1.5, 0.6 * (vol.thick || STACK_THICKNESS)) : 0.75 * vp.ext.step;
    if (dist > near) return;
    const [x, y] = core.p2s(vp, g, wp.toL(mark.P));
    ctx.strokeStyle = LOCATE_COLOUR;
    ctx.lineWidth = 1.5;
    line(ctx, x - LOCATE_ARM_TO, y, x - LOCATE_ARM_FROM, y);
    line(ctx, x + LOCATE_ARM_FROM, y, x + LOCATE_ARM_TO, y);
    line(ctx, x, y - LOCATE_ARM_TO, x, y - LOCATE_ARM_FROM);
    line(ctx, x, y + LOCATE_ARM_FROM, x, y + LOCATE_ARM_TO);
  }

  // An orientation letter is drawn once, light on a dark plate: the outline every other
  // text has reads as a second, offset letter over a bright image (an inverted PET).
  function drawLetter(ctx, t) {
    const px = core.fontPx(t.font);
    ctx.fillStyle = LETTER_PLATE;
    ctx.fillRect(t.box.x0, t.y - LETTER_CAP * px - LETTER_PAD, t.box.x1 - t.box.x0, LETTER_CAP * px + 2 * LETTER_PAD);
    ctx.textAlign = t.align;
    ctx.fillStyle = t.colour;
    ctx.fillText(t.s, t.x, t.y);
  }

  function drawCornerTexts(ctx, info) {
    const measure = (s, font) => {
      ctx.font = font;
      return ctx.measureText(s).width;
    };
    for (const t of core.fitCornerTexts(cornerTexts(info), info.W, measure)) {
      ctx.font = t.font;
      if (t.kind === 'letter') drawLetter(ctx, t);
      else core.text(ctx, t.s, t.x, t.y, t.colour, t.align);
    }
  }

  /** Draws the laser trail of this window (nothing for another window's trail); schedules the fading. */
  function laserDraw(viewer, ctx, vp) {
    const S = viewer.S;
    const trail = S.laser;
    if (!trail || trail.vp !== vp) return;
    const now = Date.now();
    const pic = core.laserPicture(trail, now);
    ctx.save();
    ctx.lineCap = 'round';
    for (const s of pic.segments) {
      ctx.strokeStyle = 'rgba(255,40,40,' + s.alpha + ')';
      ctx.lineWidth = s.width;
      line(ctx, s.x0, s.y0, s.x1, s.y1);
    }
    if (pic.dot) {
      const r = 14;
      const grad = ctx.createRadialGradient(pic.dot.x, pic.dot.y, 0, pic.dot.x, pic.dot.y, r);
      grad.addColorStop(0, '#fff');
      grad.addColorStop(0.25, 'rgba(255,40,40,1)');
      grad.addColorStop(1, 'rgba(255,40,40,0)');
      ctx.fillStyle = grad;
      ctx.beginPath();
      ctx.arc(pic.dot.x, pic.dot.y, r, 0, 2 * Math.PI);
      ctx.fill();
    }
    ctx.restore();
    if (pic.again) viewer.redrawSoon(core.LASER_AGAIN_MS);
    else S.laser = null;
  }

  // Measurements and annotations are drawn by their own stage once it is there.
  function drawMarks(kind, viewer, ctx, vp, g) {
    const fn = kind === 'ann' ? core.drawAnnotations : core.drawMeasurements;
    if (typeof fn === 'function') fn(viewer, ctx, vp, g);
  }

  /** Draws one window on its canvas (on screen, or off screen when `film` is set). */
  function drawWindow(viewer, vp) {
    const pane = vp.pane;
    if (!pane || !vp.vol || !vp.plane) return;
    const film = !!vp.film;
    const opt = film ? vp.filmOpt || {} : null;
    const [W, H] = core.paneSize(pane);
    const dpr = pane.dpr;
    if (!W || !H) return;
    const ctx = prepareCanvas(pane, W, H, dpr);
    const g = core.geom(vp);
    drawSlice(ctx, vp, g);
    updateSlider(vp);
    const S = viewer.S;
    const showAnn = !(film && opt.ann === false);
    if (showAnn) drawMarks('ann', viewer, ctx, vp, g);
    if (!film) laserDraw(viewer, ctx, vp);
    core.zxCall(viewer.hooks.draw, ctx, vp, g, film ? opt : { overlays: S.overlays });
    resetStyle(ctx);
    drawLoadError(ctx, vp.vol, W, H);
    if (film ? opt.info === false : !S.overlays) return;
    if (!film) {
      const mprs = viewer.mprVps();
      if (S.mode === 'mpr' && mprs.length === 3) drawMprLines(ctx, viewer, vp, g, W, H);
      else if (S.mode === 'grid') drawReferenceLine(ctx, viewer, vp, g);
      if (S.mode === 'grid') drawLocateMark(ctx, viewer, vp, g);
    }
    if (showAnn) drawMarks('meas', viewer, ctx, vp, g);
    resetStyle(ctx);
    drawCornerTexts(ctx, windowInfo(viewer, vp, W, H, !film));
  }

  /**
   * Draws again only the top line of a window on screen (where its loading percentage is), the
   * rest of its canvas left as it is: for a window whose picture a newly stored chunk cannot
   * change. Costs the engine's painting of that strip, not of the whole pane. A pane whose
   * canvas changed size is drawn whole.
   */
  function drawTopLine(viewer, vp) {
    const pane = vp.pane;
    if (!pane || !pane.ctx || !vp.vol || !vp.plane) return;
    const [W, H] = core.paneSize(pane);
    const ratio = pane.dpr || globalThis.devicePixelRatio || 1;
    const { canvas, ctx } = pane;
    if (canvas.width !== Math.round(W * ratio) || canvas.height !== Math.round(H * ratio)) {
      drawWindow(viewer, vp);
      return;
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(0, 0, canvas.width, Math.ceil((LINE1 + TOP_LINE_DESCENT) * ratio));
    ctx.clip();
    try {
      drawWindow(viewer, vp);
    } finally {
      ctx.restore();
    }
  }

  Object.assign(core, { cornerTexts, drawWindow, drawTopLine, laserDraw, thicknessText });
})(globalThis.PexaCore ??= {});
