// The PET add-on on the viewer page: units, fusion and its paint hook, the colour bar and
// readout, the PET/CT layout, the lesion and reference tools, automatic finding, the marks,
// the rotating MIP and the panel. Without `Pexa_x` (not the viewer page) it does nothing.
(function (pet) {
  'use strict';

  const REFRESH_MS = 250;
  const LIVER_MM = 15;
  const MBP_MM = 5;
  const MIDLINE_MM = 12;
  const MIP_STEP_MS = 70;
  const SUV_DP = 1;
  const FUSED_LINE = 50; // the third corner line on the left
  const LINE_STEP = 16;

  const T = {
    noPetHere: 'Click on a PET (or a CT with the PET fused on it)',
    waiting: 'Waiting for the PET to load…',
    noPetCase: 'No PET series in this case',
    noPetFind: 'No PET in this case',
    noCt: 'No CT with this PET: showing the PET',
    refOutside: 'That point is outside the PET: click inside the organ for its reference sphere',
    petCt: 'PET/CT: press PET ▸ PET/CT layout for CT, fused and PET side by side',
  };

  function install(x, win) {
    const doc = win.document;
    const state = { thr: '41', fixed: 2.5, lesions: [], liver: null, mbp: null, sel: -1, autoThr: 2.5, mipCmap: '' };
    const mip = {
      on: false, key: '', frames: [], ang: 0, play: true, busy: false, n: pet.MIP_FRAMES, cv: null, msg: '',
      dim: null, pix: null, vol: null, zmax: 0, place: null, raf: 0, last: 0, geo: null, pic: null,
    };
    let refreshTimer = 0;
    let panelSig = '';

    const seriesMeta = (si) => (x.meta && x.meta.series[si]) || null;
    const allWindows = () => [...(x.gridVps || []), ...(x.mprVps || [])];
    const loadedVol = (si) => {
      const v = x.vols.get(si);
      return v && v.done && !v.error ? v : null;
    };

    /** The PET volume of a window: its own when it shows a PET, else its fused PET's, else null. */
    function petVolOf(vp) {
      if (!vp) return null;
      if (vp.vol && vp.vol.pet) return vp.vol;
      if (vp.fuse) return x.vols.get(vp.fuse.si) || null;
      return null;
    }

    // The PET of the study read now (the latest) before a prior's PET opened with it.
    const findPet = () => {
      const meta = x.meta;
      if (!meta) return -1;
      const current = meta.study && meta.study.uid;
      const own = current ? pet.findPet(meta.series.map((s) => (s.study === current ? s : null))) : -1;
      return own >= 0 ? own : pet.findPet(meta.series);
    };
    const findCt = (pi) => pet.findCt(x.meta && x.meta.series, pi);

    /** The PET series the panel speaks of: the active window's, else the case's. */
    function panelSi() {
      const v = petVolOf(x.vp);
      return v ? v.si : findPet();
    }

    // ---- Units ----

    function setUnit(si, mode) {
      const meta = seriesMeta(si);
      if (!meta || !meta.pet || !meta.raw) return;
      let k;
      try {
        k = pet.applyUnit({
          si, meta, vol: x.vols.get(si) || null, windows: allWindows(),
          specs: [x.keyImages, filmSpecs()],
          onWindow: (vp) => x.lut(vp),
        }, mode);
      } catch (err) {
        x.toast(err.message);
        return;
      }
      if (k && k !== 1) {
        state.fixed *= k;
        state.autoThr *= k;
        for (const r of [state.liver, state.mbp]) {
          if (r && r.si === si && !loadedVol(si)) Object.assign(r, { mean: r.mean * k, sd: r.sd * Math.abs(k), max: r.max * k, unit: meta.unit });
        }
      }
      for (const m of x.S.meas || []) if (m.si === si) m.stat = null;
      mip.key = '';
      recompute();
      x.toolbar();
      x.redraw();
    }

    // The view specs of the film's image boxes, when the film add-on is there.
    function filmSpecs() {
      const pages = x.film && Array.isArray(x.film.pages) ? x.film.pages : [];
      const out = [];
      for (const p of pages) for (const c of p.cells || []) if (c && c.spec) out.push(c.spec);
      return out;
    }

    // ---- Fusion ----

    /** Fuses PET series si onto window vp; false (with the sentence) when they share no frame. */
    function fuse(vp, si) {
      if (!vp || !vp.vol) return false;
      const vol = x.load(si);
      if (!vol) return false;
      if (!pet.sameFrame(vp.vol, vol)) {
        x.toast(pet.NOT_SAME_FRAME);
        return false;
      }
      vp.fuse = pet.newFusion(si, vol);
      vp.needColor = true;
      x.toolbar();
      x.redraw();
      return true;
    }

    function armRefresh() {
      if (refreshTimer) return;
      refreshTimer = win.setTimeout(() => {
        refreshTimer = 0;
        for (const vp of x.vps) if (vp && vp.fuse) vp.needColor = true;
        x.redraw();
      }, REFRESH_MS);
    }

    function paint(vp, bm) {
      const f = vp.fuse;
      if (!f || !vp.vol || vp.vol.stack || bm.rgb || !vp.ext) return;
      const vol = x.load(f.si);
      if (!vol || !pet.sameFrame(vp.vol, vol)) return;
      // A failed load stops the refresh; the tint shows what did load.
      if (!vol.done && !vol.error) armRefresh();
      pet.paintFusion(bm, vol, f, x.planePoint(vp), vp.plane.U, vp.plane.V, vp.ext, pet.fusionRamp(f.cmap));
    }

    function drawBar(ctx, vp, g, opts) {
      const vol = petVolOf(vp);
      const map = vp.fuse ? pet.fusionRamp(vp.fuse.cmap) : vp.cmap;
      if (!vol || !map) return;
      const lo = vp.fuse ? vp.fuse.min : vp.wc - vp.ww / 2;
      const hi = vp.fuse ? vp.fuse.max : vp.wc + vp.ww / 2;
      const W = g.W;
      const Hp = g.H;
      const H = Math.min(180, 0.3 * Hp);
      const bx = W - 18 - 10, by = (Hp - H) / 2;
      const flip = vp.inv && !vp.fuse;
      ctx.save();
      for (let i = 0; i < H; i++) {
        let t = 1 - i / H;
        if (flip) t = 1 - t;
        const e = 3 * Math.round(t * 255);
        ctx.fillStyle = 'rgb(' + map[e] + ',' + map[e + 1] + ',' + map[e + 2] + ')';
        ctx.fillRect(bx, by + i, 10, 1.5);
      }
      ctx.strokeStyle = 'rgba(255,255,255,.4)';
      ctx.lineWidth = 1;
      ctx.strokeRect(bx - 0.5, by - 0.5, 11, H + 1);
      ctx.font = '11px ' + x.fonts.mono;
      const dp = vol.unit === 'SUV' ? SUV_DP : 0;
      x.text(ctx, x.fmt(hi, dp), bx - 4, by + 9, '#dfe5ec', 'right');
      x.text(ctx, x.fmt(lo, dp), bx - 4, by + H, '#dfe5ec', 'right');
      if (vp.fuse && !vp.film && !(opts && opts.film)) {
        const hov = x.S.hover;
        if (hov && hov.vp === vp && hov.P) {
          const v = x.valueAt(vol, hov.P);
          if (v != null) x.text(ctx, 'PET ' + x.unitText(vol, v), W - 8, Hp - 58, '#ffb454', 'right');
        }
        const label = (seriesMeta(vp.fuse.si) || {}).label || 'PET';
        ctx.font = '600 12px ' + x.fonts.mono;
        // Below the line that names another patient, when the window has one.
        const y = vp.vol.otherPatient ? FUSED_LINE + LINE_STEP : FUSED_LINE;
        x.text(ctx, 'FUSED · ' + label, 8, y, '#ffb454', 'left');
      }
      ctx.restore();
    }

    // ---- Layout ----

    function petCtLayout() {
      const pi = findPet();
      if (pi < 0) {
        x.toast(T.noPetCase);
        return;
      }
      const ci = findCt(pi);
      if (x.S.mode === 'mpr') x.setMpr(false);
      if (ci < 0) {
        x.setLayout(1, 1);
        x.setActive(0);
        x.show(pi);
        x.toast(T.noCt);
        return;
      }
      x.setLayout(1, 3);
      const vps = x.vps;
      if (vps[0].si !== ci) x.showIn(vps[0], ci);
      if (vps[1].si !== ci) x.showIn(vps[1], ci);
      if (vps[2].si !== pi) x.showIn(vps[2], pi);
      fuse(vps[1], pi);
      x.setActive(1);
      const ct = vps[1];
      ct.wlSet = false;
      if (ct.vol) {
        ct.ww = ct.vol.win[0];
        ct.wc = ct.vol.win[1];
        x.lut(ct);
      }
      panel.show(true);
      mipOpen(true);
      x.toolbar();
      x.redraw();
    }

    // ---- Lesions and references ----

    function where(vol, P) {
      let text = '';
      if (typeof x.spineLevelAt === 'function') {
        try {
          const key = typeof x.spineKey === 'function' ? x.spineKey(vol) : vol.frame;
          const level = x.spineLevelAt(key, P);
          if (level) text = 'at ' + level + ', ';
        } catch (err) {
          // no spine labels: the side alone
        }
      }
      const dx = P[0] - vol.center[0];
      return text + (Math.abs(dx) <= MIDLINE_MM ? 'midline' : dx > 0 ? 'left' : 'right');
    }

    function newLesion(vol, click, got, auto) {
      return Object.assign({ si: vol.si, click: click.slice(), name: '', unit: vol.unit, site: where(vol, got.Pmax), auto, stale: false }, got);
    }

    /** Waits for a series to load; null when the case changed meanwhile or the load failed (toast). */
    async function loaded(vol) {
      if (vol.done && !vol.error) return vol;
      const seq = x.S.seq;
      const meta = x.meta;
      x.toast(T.waiting);
      try {
        const got = await x.ready(vol.si);
        return x.S.seq === seq && x.meta === meta ? got : null;
      } catch (err) {
        if (x.S.seq === seq && x.meta === meta) x.toast(err.message);
        return null;
      }
    }

    async function pick(kind, vp, P) {
      let vol = petVolOf(vp);
      if (!vol) {
        x.toast(T.noPetHere);
        return;
      }
      vol = await loaded(vol);
      if (!vol || !P) return;
      if (kind === 'lesion') {
        const got = pet.measureLesion(vol, P, state);
        if (!got.lesion) {
          x.toast(pet.FAULTS[got.fault]);
          return;
        }
        const l = newLesion(vol, P, got.lesion, false);
        state.lesions.push(l);
        state.sel = state.lesions.length - 1;
        const word = vol.unit === 'SUV' ? 'SUVmax' : 'max';
        x.toast('Lesion ' + state.lesions.length + ': ' + word + ' ' + l.max.toFixed(2) + (l.capped ? ' (region capped: raise the threshold)' : ''));
      } else {
        const r = kind === 'liver' ? LIVER_MM : MBP_MM;
        const s = pet.sphere(vol, P, r);
        if (!s.n) {
          x.toast(T.refOutside);
          return;
        }
        state[kind] = Object.assign({ si: vol.si, P: P.slice(), r, unit: vol.unit }, s);
        x.toast((kind === 'liver' ? 'Liver' : 'Blood pool') + ' reference: mean ' + s.mean.toFixed(2));
      }
      if (!panel.open) panel.show(true);
      render();
      x.redraw();
    }

    /** Measures every lesion and reference again in its volume's current unit. */
    function recompute() {
      for (const l of state.lesions) {
        const vol = loadedVol(l.si);
        const meta = seriesMeta(l.si);
        if (vol) {
          const got = pet.measureLesion(vol, l.click, state);
          if (got.lesion) Object.assign(l, got.lesion, { unit: vol.unit, stale: false });
          else if (l.unit !== vol.unit) l.stale = true;
        } else if (meta && l.unit !== meta.unit) {
          l.stale = true;
        }
      }
      for (const key of ['liver', 'mbp']) {
        const r = state[key];
        const vol = r && loadedVol(r.si);
        if (vol) Object.assign(r, pet.sphere(vol, r.P, r.r), { unit: vol.unit });
      }
      render();
    }

    async function autoFind() {
      const vp = x.vp;
      let vol = petVolOf(vp);
      if (!vol) {
        const pi = findPet();
        vol = pi >= 0 ? x.load(pi) : null;
      }
      if (!vol) {
        x.toast(T.noPetFind);
        return;
      }
      vol = await loaded(vol);
      if (!vol) return;
      const refs = pet.refsOf(state, vol.si);
      const p = pet.percist(refs.liver, vol.pet);
      const thr = p ? p.current : state.autoThr;
      state.lesions = state.lesions.filter((l) => !l.auto);
      const hand = state.lesions.filter((l) => l.si === vol.si);
      // PERCIST counts a lesion whose peak reaches the threshold.
      const accept = p ? (l) => l.peak >= p.current : null;
      const added = pet.autoLesions(vol, thr, state, hand, accept);
      for (const l of added) state.lesions.push(newLesion(vol, l.click, l, true));
      state.sel = -1;
      if (!panel.open) panel.show(true);
      render();
      x.redraw();
      const n = added.length;
      const suv = vol.unit === 'SUV' ? 'SUV ' : '';
      if (n) x.toast(n + ' lesion' + (n > 1 ? 's' : '') + ' found above ' + suv + thr.toFixed(2) + (p ? ' (PERCIST)' : '') + ' — check each one', 5000);
      else x.toast('Nothing above ' + suv + thr.toFixed(2) + (p ? '' : ' (set the liver reference for the PERCIST threshold)'), 5000);
    }

    function drawMarks(ctx, vp, g, opts) {
      if (!state.lesions.length && !state.liver && !state.mbp) return;
      if (opts && opts.lesions === false) return;
      const vol = petVolOf(vp);
      if (!vol || !vp.plane || !vp.vol) return;
      const N = vp.plane.N;
      const P0 = x.planePoint(vp);
      const mmPx = g.ppm;
      const items = [];
      state.lesions.forEach((l, i) => {
        if (l.si !== vol.si || !l.center) return;
        const label = String(i + 1) + (vol.unit === 'SUV' && !l.stale ? ' · ' + l.max.toFixed(1) : '');
        items.push({ C: l.center, r: Math.max(l.radius, 4), colour: i === state.sel && !vp.film ? '#7df9ff' : '#39ff88', label, dash: null });
      });
      if (state.liver && state.liver.si === vol.si) items.push({ C: state.liver.P, r: state.liver.r, colour: '#c9a0ff', label: 'Liver', dash: [4, 3] });
      if (state.mbp && state.mbp.si === vol.si) items.push({ C: state.mbp.P, r: state.mbp.r, colour: '#c9a0ff', label: 'MBP', dash: [4, 3] });
      ctx.save();
      for (const it of items) {
        const d = Math.abs(x.vec.dot(x.vec.sub(it.C, P0), N));
        if (d > it.r + 1) continue;
        const s = x.p2s(vp, g, it.C);
        const r = Math.max(5, Math.sqrt(Math.max(0, it.r * it.r - d * d)) * mmPx);
        ctx.beginPath();
        ctx.setLineDash(it.dash || []);
        ctx.lineWidth = 1.6;
        ctx.strokeStyle = it.colour;
        ctx.arc(s[0], s[1], r, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.setLineDash([]);
        ctx.font = 'bold 12px ' + x.fonts.ui;
        ctx.fillStyle = it.colour;
        ctx.fillText(it.label, s[0] + 0.72 * r + 3, s[1] - 0.72 * r - 2);
      }
      ctx.restore();
    }

    function lesionReport() {
      const si = state.lesions.length ? state.lesions[0].si : findPet();
      const meta = seriesMeta(si);
      if (!meta) return null;
      const out = pet.reportTable(meta, state, si, x.esc);
      x.toReport(out.html, out.text);
      return out;
    }

    // ---- Rotating MIP ----

    function mipVol() {
      const v = petVolOf(x.vp);
      if (v) return v;
      const pi = findPet();
      return pi >= 0 ? x.load(pi) : null;
    }

    function mipOpen(on) {
      mip.on = !!on;
      render();
      if (mip.on) {
        mipBuild();
        if (!mip.raf) mip.raf = win.requestAnimationFrame(tick);
      }
    }

    async function mipBuild() {
      const vol0 = mipVol();
      if (!vol0) {
        mip.msg = T.noPetCase;
        mipDraw();
        return;
      }
      const key = vol0.si + '|' + vol0.slope + '|' + vol0.ver;
      if ((mip.key === key && mip.frames.length) || mip.busy) return;
      mip.busy = true;
      mip.frames = [];
      mip.key = key;
      mip.msg = 'Loading the PET…';
      mipDraw();
      let vol;
      try {
        vol = await x.ready(vol0.si);
      } catch (err) {
        mip.busy = false;
        mip.msg = err.message;
        mipDraw();
        return;
      }
      const built = vol.si + '|' + vol.slope + '|' + vol.ver;
      mip.key = built;
      const blocks = pet.blockMaxima(vol);
      const geo = pet.mipGeometry(vol, blocks);
      mip.vol = vol;
      mip.geo = geo;
      mip.zmax = geo.zmax;
      mip.dim = [geo.W, geo.H];
      mip.pix = [geo.pw, geo.ph];
      for (let a = 0; a < mip.n; a++) {
        if (mip.key !== built) {
          mip.busy = false;
          return;
        }
        mip.frames.push(pet.projectFrame(blocks, geo, a, mip.n));
        if (a % 4 === 3) {
          mipDraw();
          await new Promise((r) => win.setTimeout(r, 0));
        }
      }
      mip.busy = false;
      mipDraw();
    }

    function mipWindow(vol) {
      const vp = x.vp;
      const own = vp && vp.vol === vol;
      const ww = own ? vp.ww : vol.win[0];
      const wc = own ? vp.wc : vol.win[1];
      return [(wc - ww / 2 - vol.icpt) / vol.slope, (wc + ww / 2 - vol.icpt) / vol.slope];
    }

    function mipDraw() {
      const cv = mip.cv;
      if (!mip.on || !cv) return;
      const ctx = cv.getContext('2d');
      if (!ctx) return;
      const map = state.mipCmap && pet.CMAPS[state.mipCmap] ? pet.CMAPS[state.mipCmap].m : null;
      ctx.fillStyle = map ? '#000' : '#fff';
      ctx.fillRect(0, 0, cv.width, cv.height);
      const frame = mip.frames[((Math.round(mip.ang) % mip.n) + mip.n) % mip.n];
      if (!frame || !mip.vol) {
        ctx.fillStyle = '#555';
        ctx.font = '12px ' + x.fonts.ui;
        ctx.textAlign = 'center';
        ctx.fillText(mip.msg || 'Making the MIP…', cv.width / 2, cv.height / 2);
        return;
      }
      const [W, H] = mip.dim;
      if (!mip.pic || mip.pic.width !== W || mip.pic.height !== H) {
        mip.pic = doc.createElement('canvas');
        mip.pic.width = W;
        mip.pic.height = H;
      }
      const pctx = mip.pic.getContext('2d');
      const img = pctx.createImageData(W, H);
      const [low, high] = mipWindow(mip.vol);
      pet.mipPixels(frame, new Uint32Array(img.data.buffer), low, high, map);
      pctx.putImageData(img, 0, 0);
      const [pw, ph] = mip.pix;
      const s = Math.min(cv.width / (W * pw), cv.height / (H * ph));
      const dw = W * pw * s, dh = H * ph * s;
      const ox = (cv.width - dw) / 2, oy = (cv.height - dh) / 2;
      mip.place = { ox, oy, sx: dw / W, sy: dh / H };
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(mip.pic, ox, oy, dw, dh);
      const vp = x.vp;
      if (vp && vp.vol && pet.sameFrame(vp.vol, mip.vol) && vp.plane && Math.abs(vp.plane.N[2]) > 0.7) {
        const z = x.planePoint(vp)[2];
        const y = oy + (mip.zmax - z) / ph * mip.place.sy;
        ctx.fillStyle = 'rgba(40,140,255,.85)';
        ctx.fillRect(ox, Math.round(y), dw, 1);
      }
      ctx.font = '11px ' + x.fonts.ui;
      ctx.textAlign = 'left';
      ctx.fillStyle = map ? '#ddd' : '#333';
      ctx.fillText(Math.round(frame.angle * 180 / Math.PI) + '°', 4, cv.height - 5);
    }

    function tick(now) {
      mip.raf = 0;
      if (!mip.on) return;
      if (mip.play && mip.frames.length === mip.n && now - mip.last > MIP_STEP_MS) {
        mip.ang = (mip.ang + 1) % mip.n;
        mip.last = now;
        mipDraw();
      }
      mip.raf = win.requestAnimationFrame(tick);
    }

    function mipClick(cx, cy) {
      const frame = mip.frames[mip.ang];
      if (!frame || !mip.place || !mip.vol) return;
      const [W, H] = mip.dim;
      const col = Math.round((cx - mip.place.ox) / mip.place.sx);
      const row = Math.round((cy - mip.place.oy) / mip.place.sy);
      const p = pet.hottestPixel(frame, W, H, col, row, 3);
      if (p < 0) return;
      mip.play = false;
      render();
      const vol = mip.vol;
      const v = frame.src[p];
      const [nx, ny] = vol.n;
      const P = pet.toPoint(vol, v % nx, Math.floor(v / nx) % ny, Math.floor(v / (nx * ny)));
      let vp = x.vp;
      if (!vp || !(vp.vol === vol || (vp.vol && pet.sameFrame(vp.vol, vol)))) {
        const i = x.vps.findIndex((w) => w && w.vol && (w.vol === vol || pet.sameFrame(w.vol, vol)));
        if (i < 0) return;
        x.setActive(i);
        vp = x.vps[i];
      }
      x.locate(vp, x.clampP(vp.vol, P));
      x.redraw();
    }

    function wireMipCanvas(cv) {
      let press = null;
      cv.addEventListener('pointerdown', (ev) => {
        press = { x: ev.clientX, ang: mip.ang, moved: false };
        try { cv.setPointerCapture(ev.pointerId); } catch (err) { /* capture is a nicety */ }
      });
      cv.addEventListener('pointermove', (ev) => {
        if (!press) return;
        const dx = ev.clientX - press.x;
        if (!press.moved && Math.abs(dx) <= 3) return;
        press.moved = true;
        mip.play = false;
        mip.ang = pet.dragAngle(press.ang, dx, mip.n);
        mipDraw();
      });
      cv.addEventListener('pointerup', (ev) => {
        const p = press;
        press = null;
        if (!p || p.moved) {
          if (p) render();
          return;
        }
        const r = cv.getBoundingClientRect();
        mipClick((ev.clientX - r.left) * cv.width / (r.width || cv.width), (ev.clientY - r.top) * cv.height / (r.height || cv.height));
      });
    }

    // ---- Panel ----

    // The panel is made the first time it shows: a page without a PET never gets one.
    let made = null;
    function madePanel() {
      if (!made) {
        made = x.panel('zxPet', 'PET');
        made.onshow = onshow;
      }
      return made;
    }
    const panel = {
      get open() { return !!made && made.open; },
      get body() { return madePanel().body; },
      show: (on) => madePanel().show(on),
    };
    const api = {
      x, state, mip, seriesMeta, petVolOf, findPet, findCt, panelSi, setUnit, fuse, petCtLayout,
      pick, autoFind, recompute, lesionReport, mipOpen, mipDraw, wireMipCanvas, panel,
      redraw: () => x.redraw(),
    };
    function render() {
      if (panel.open) pet.renderPanel(api);
    }
    api.render = render;
    function onshow(on) {
      if (on) render();
      else {
        mipOpen(false);
        if (/^pet/.test(x.S.tool)) x.setTool('wl');
      }
    }

    // ---- Hooks ----

    x.cmaps = pet.CMAPS;
    x.petState = state;
    x.petAutoFind = autoFind;
    x.petCtLayout = petCtLayout;
    x.petSetUnit = setUnit;
    x.petFuse = fuse;
    x.petMode = (si) => pet.modeOf((seriesMeta(si) || {}).pet);
    x.petWindowRatio = (si, from) => {
      const f = (seriesMeta(si) || {}).pet;
      return (f && pet.modeRatio(f, from, pet.modeOf(f))) || 1;
    };
    x.findPet = findPet;
    x.findCt = findCt;
    x.paint.push(paint);
    x.draw.push(drawBar);
    x.draw.push(drawMarks);
    for (const [tool, kind] of [['petvoi', 'lesion'], ['petliver', 'liver'], ['petmbp', 'mbp']]) {
      x.tools[tool] = (vp, g, sx, sy) => {
        const P = x.s2p(vp, g, sx, sy);
        pick(kind, vp, P);
        return { up() {} };
      };
    }
    x.ui.push(() => {
      const b = doc.getElementById('bPet');
      if (b) b.classList.toggle('on', panel.open);
      if (!panel.open) return;
      const vp = x.vp;
      const sig = [vp && vp.si, vp && vp.fuse && vp.fuse.si, vp && vp.cmapName, vp && vp.inv, x.S.tool, x.S.mode].join('|');
      if (sig !== panelSig) {
        panelSig = sig;
        render();
      }
      mipDraw();
    });
    x.opened.push((meta) => {
      state.lesions = [];
      state.liver = null;
      state.mbp = null;
      state.sel = -1;
      mip.key = '';
      mip.frames = [];
      mip.vol = null;
      if (mip.on) mipOpen(false);
      const b = doc.getElementById('bPet');
      const hasPet = !!(meta && meta.series.some((s) => s.pet));
      if (b) b.hidden = !hasPet;
      render();
      // After the other opening hooks: the hanging protocol may already have laid out the PET/CT.
      win.setTimeout(() => {
        const pi = findPet();
        if (x.meta === meta && pi >= 0 && findCt(pi) >= 0 && !x.vps.some((v) => v && v.fuse)) x.toast(T.petCt, 5000);
      }, 0);
    });
    x.closed.push(() => {
      state.lesions = [];
      state.sel = -1;
      mip.frames = [];
      mip.vol = null;
      if (mip.on) mipOpen(false);
      const b = doc.getElementById('bPet');
      if (b) b.hidden = true;
    });
    const b = doc.getElementById('bPet');
    if (b) b.addEventListener('click', () => panel.show());
    return api;
  }

  pet.install = install;
  const x = globalThis.Pexa_x;
  if (x && globalThis.document && x.panel && !x.petState) pet.api = install(x, globalThis);
})(globalThis.PexaPet ??= {});
