// The graphics side of the 3D view: the WebGL2 context, the ray-casting program, and
// the three textures on fixed units (0 the volume as half floats, 1 the transfer
// function, 2 the cut mask), and drawing one frame from the camera and the settings.
(function (lib) {
  'use strict';

  const NO_WEBGL2 = 'This computer’s browser has no WebGL2, which 3D needs.';
  const UNIT_VOLUME = 0;
  const UNIT_TF = 1;
  const UNIT_MASK = 2;
  const UNIT_STORE = 3; // pictures off the canvas, bound only while they are made
  const FULL_STEP = 0.6; // voxels between samples
  const FAST_STEP = 1.4;
  const FULL_MAX_STEPS = 4000;
  const FAST_MAX_STEPS = 900;
  const DPR_CAP = 2;
  const FAST_SCALE = 0.5;
  const TILE = 64;

  const UNIFORMS = ['uVol', 'uTF', 'uMask', 'uCamToTex', 'uNrm', 'uHalf', 'uPan', 'uDepth', 'uRad', 'uTexel',
    'uMode', 'uIso', 'uRange', 'uStep', 'uMaxSteps', 'uClip', 'uColor', 'uOpac'];

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
      const log = gl.getShaderInfoLog(shader);
      gl.deleteShader(shader);
      throw new Error('3D shader: ' + log);
    }
    return shader;
  }

  function link(gl) {
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, lib.shaders.VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, lib.shaders.FRAGMENT));
    gl.bindAttribLocation(program, 0, 'aPos');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
      throw new Error('3D program: ' + gl.getProgramInfoLog(program));
    }
    return program;
  }

  // Column-major 3 x 3 for uniformMatrix3fv from row-major rows.
  function columns(a) {
    return new Float32Array([a[0][0], a[1][0], a[2][0], a[0][1], a[1][1], a[2][1], a[0][2], a[1][2], a[2][2]]);
  }

  function texture3d(gl, unit, internal, format, type, m, data) {
    const tex = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_3D, tex);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.texParameteri(gl.TEXTURE_3D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_3D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    for (const wrap of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T, gl.TEXTURE_WRAP_R]) gl.texParameteri(gl.TEXTURE_3D, wrap, gl.CLAMP_TO_EDGE);
    // Only this upload's error counts below: clear what earlier calls left.
    for (let i = 0; i < 8 && gl.getError() !== gl.NO_ERROR; i++);
    gl.texImage3D(gl.TEXTURE_3D, 0, internal, m[0], m[1], m[2], 0, format, type, data);
    const err = gl.getError();
    // A lost context has its own message; the next opening starts the graphics afresh.
    if (err !== gl.NO_ERROR && err !== gl.CONTEXT_LOST_WEBGL) {
      gl.deleteTexture(tex);
      throw new Error(err === gl.OUT_OF_MEMORY ? 'the graphics card has not enough memory for this volume' :
        'the graphics card refused the volume (error ' + err + ')');
    }
    return tex;
  }

  /**
   * A renderer on `canvas`: throws the sentence to show when there is no WebGL2 or the
   * program does not build. `onLost` is called when the graphics context is lost.
   */
  function createRenderer(canvas, onLost) {
    const gl = canvas.getContext('webgl2', { antialias: false, alpha: false, preserveDrawingBuffer: true, depth: false });
    if (!gl) throw new Error(NO_WEBGL2);
    const program = link(gl);
    const loc = {};
    for (const name of UNIFORMS) loc[name] = gl.getUniformLocation(program, name);
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);

    const tf = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0 + UNIT_TF);
    gl.bindTexture(gl.TEXTURE_2D, tf);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);

    const r = { gl, lost: false, volume: null, mask: null };
    canvas.addEventListener('webglcontextlost', (ev) => { ev.preventDefault(); r.lost = true; onLost(); });

    r.maxSide = () => gl.getParameter(gl.MAX_3D_TEXTURE_SIZE) || 0;

    r.uploadTF = (key) => {
      gl.activeTexture(gl.TEXTURE0 + UNIT_TF);
      gl.bindTexture(gl.TEXTURE_2D, tf);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, lib.tfData(key));
    };
    r.uploadTF('bone');

    r.freeVolume = () => {
      if (r.volume) gl.deleteTexture(r.volume);
      if (r.mask) gl.deleteTexture(r.mask);
      r.volume = r.mask = null;
      dropPicture(store);
      dropPicture(quick);
      dropPicture(gathered);
      store = quick = gathered = null;
    };

    /** Replaces the volume texture with half-float bits on grid m. */
    r.uploadVolume = (half, m) => {
      if (r.volume) gl.deleteTexture(r.volume);
      r.volume = null;
      r.volume = texture3d(gl, UNIT_VOLUME, gl.R16F, gl.RED, gl.HALF_FLOAT, m, half);
    };

    /** Replaces the mask texture. */
    r.uploadMask = (mask, m) => {
      if (r.mask) gl.deleteTexture(r.mask);
      r.mask = null;
      r.mask = texture3d(gl, UNIT_MASK, gl.R8, gl.RED, gl.UNSIGNED_BYTE, m, mask);
    };

    // Sets the program, textures and inputs of one frame of W x H into the bound framebuffer.
    function prepare(view, W, H, step, maxSteps) {
      const { vol, m, lo, hi, set, preset } = view;
      const geo = lib.frameGeometry(vol, set, W, H);
      const norm = (x) => (x - lo) / (hi - lo);
      gl.viewport(0, 0, W, H);
      gl.useProgram(program);
      gl.bindVertexArray(vao);
      gl.activeTexture(gl.TEXTURE0 + UNIT_VOLUME);
      gl.bindTexture(gl.TEXTURE_3D, r.volume);
      gl.activeTexture(gl.TEXTURE0 + UNIT_TF);
      gl.bindTexture(gl.TEXTURE_2D, tf);
      gl.activeTexture(gl.TEXTURE0 + UNIT_MASK);
      gl.bindTexture(gl.TEXTURE_3D, r.mask);
      gl.uniform1i(loc.uVol, UNIT_VOLUME);
      gl.uniform1i(loc.uTF, UNIT_TF);
      gl.uniform1i(loc.uMask, UNIT_MASK);
      gl.uniformMatrix3fv(loc.uCamToTex, false, columns(geo.camToTex));
      gl.uniformMatrix3fv(loc.uNrm, false, columns(geo.nrm));
      gl.uniform2f(loc.uHalf, geo.half[0], geo.half[1]);
      gl.uniform2f(loc.uPan, set.pan[0], set.pan[1]);
      gl.uniform1f(loc.uDepth, geo.depth);
      gl.uniform1f(loc.uRad, geo.radius);
      gl.uniform3f(loc.uTexel, 1 / m[0], 1 / m[1], 1 / m[2]);
      const mode = preset ? preset.mode : lib.MODE.surface;
      gl.uniform1i(loc.uMode, mode);
      gl.uniform1f(loc.uIso, norm(set.iso));
      if (mode === lib.MODE.volume) gl.uniform2f(loc.uRange, norm(set.lo), norm(set.lo + (set.hi - set.lo0)));
      else gl.uniform2f(loc.uRange, norm(set.wc - set.ww / 2), norm(set.wc + set.ww / 2));
      gl.uniform1f(loc.uStep, step * Math.min(1 / m[0], 1 / m[1], 1 / m[2]));
      gl.uniform1i(loc.uMaxSteps, maxSteps);
      gl.uniform1f(loc.uClip, set.clip);
      const color = preset && preset.color ? preset.color : [1, 1, 1];
      gl.uniform3f(loc.uColor, color[0], color[1], color[2]);
      gl.uniform1f(loc.uOpac, set.op);
      return geo;
    }

    // The drawing-buffer size of a frame at `scale` x the CSS size.
    function frameSize(scale) {
      const cssW = canvas.clientWidth || canvas.width, cssH = canvas.clientHeight || canvas.height;
      const s = Math.min(DPR_CAP, globalThis.devicePixelRatio || 1) * scale;
      return [Math.max(1, Math.round(cssW * s)), Math.max(1, Math.round(cssH * s))];
    }

    // Waits until the graphics work handed over so far is done (one pixel read back), so
    // that a frame's measured time is its real cost.
    const one = new Uint8Array(4);
    r.finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);

    /**
     * Draws one frame now. `view`: {vol, m, lo, hi, set, preset, fast}; a fast frame may
     * name its own `scale` (of the full resolution) and `step` (voxels between samples).
     * Returns the frame's size and the geometry used.
     */
    r.render = (view) => {
      const [W, H] = frameSize(1);
      if (canvas.width !== W) canvas.width = W;
      if (canvas.height !== H) canvas.height = H;
      if (!view.fast) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        const geo = prepare(view, W, H, FULL_STEP, FULL_MAX_STEPS);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        return { W, H, geo };
      }
      // A fast frame is drawn small in a picture of its own and stretched over the canvas,
      // which keeps its full size: a canvas changing size costs the page far more than
      // the stretching. A software rasteriser shares a frame among its threads by squares
      // of TILE pixels, and a small frame covers only a few: its strips of rows are drawn
      // one to a row of squares, then gathered.
      const step = view.step || FAST_STEP;
      const [w, h] = frameSize(view.scale || FAST_SCALE);
      const spread = quick = offscreen(quick, W, H);
      const whole = gathered = offscreen(gathered, W, H);
      gl.bindFramebuffer(gl.FRAMEBUFFER, spread.fb);
      const geo = prepare(view, w, h, step, Math.round(FAST_MAX_STEPS * FAST_STEP / step));
      const strip = Math.min(TILE, Math.ceil(h / Math.max(1, Math.floor(H / TILE)) / 4) * 4);
      const strips = Math.ceil(h / strip);
      gl.enable(gl.SCISSOR_TEST);
      for (let i = 0; i < strips; i++) {
        gl.viewport(0, i * TILE - i * strip, w, h);
        gl.scissor(0, i * TILE, w, Math.min(strip, h - i * strip));
        gl.drawArrays(gl.TRIANGLES, 0, 3);
      }
      gl.disable(gl.SCISSOR_TEST);
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, whole.fb);
      for (let i = 0; i < strips; i++) {
        const y = i * strip, n = Math.min(strip, h - y);
        gl.blitFramebuffer(0, i * TILE, w, i * TILE + n, 0, y, w, y + n, gl.COLOR_BUFFER_BIT, gl.NEAREST);
      }
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, whole.fb);
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
      gl.blitFramebuffer(0, 0, w, h, 0, 0, W, H, gl.COLOR_BUFFER_BIT, gl.LINEAR);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      return { W: w, H: h, geo };
    };

    // A picture of W x H off the canvas ({tex, fb, W, H}): `old` when it has that size.
    function offscreen(old, W, H) {
      if (old && old.W === W && old.H === H) return old;
      dropPicture(old);
      const tex = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + UNIT_STORE);
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, W, H);
      const fb = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      return { tex, fb, W, H };
    }

    function dropPicture(p) {
      if (p) { gl.deleteFramebuffer(p.fb); gl.deleteTexture(p.tex); }
    }

    let quick = null; // the fast frame's strips
    let gathered = null; // the fast frame, whole

    // A full-quality frame drawn in bands of rows into a frame of its own, shown at once
    // when the last band is in: the canvas keeps the previous picture meanwhile.
    let store = null; // {tex, fb, W, H}
    function storeOf(W, H) {
      return (store = offscreen(store, W, H));
    }

    /** Starts a full-quality frame in bands: {W, H, geo, row} (rows drawn so far). */
    r.beginBands = () => {
      const [W, H] = frameSize(1);
      return { W, H, geo: null, row: 0 };
    };

    /** Draws rows row .. row + rows - 1 (from the bottom) of the banded frame; true when it is complete. */
    r.drawBand = (job, view, rows) => {
      const s = storeOf(job.W, job.H);
      gl.bindFramebuffer(gl.FRAMEBUFFER, s.fb);
      job.geo = prepare(view, job.W, job.H, FULL_STEP, FULL_MAX_STEPS);
      const n = Math.max(1, Math.min(rows, job.H - job.row));
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(0, job.row, job.W, n);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      gl.disable(gl.SCISSOR_TEST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      job.row += n;
      return job.row >= job.H;
    };

    /**
     * Hands the graphics work asked for so far over without waiting for it, and returns a
     * mark that `passed` once that work is done: the page stays free meanwhile (a software
     * rasteriser draws on threads of its own).
     */
    r.mark = () => {
      const sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
      gl.flush();
      return sync;
    };
    /** True once the work before `mark` is done, or when it can no longer be told (a lost context). */
    r.passed = (mark) => !mark || gl.getSyncParameter(mark, gl.SYNC_STATUS) !== gl.UNSIGNALED;
    r.dropMark = (mark) => { if (mark) gl.deleteSync(mark); };

    /** Puts the finished banded frame on the canvas. */
    r.showBands = (job) => {
      const s = storeOf(job.W, job.H);
      if (canvas.width !== job.W) canvas.width = job.W;
      if (canvas.height !== job.H) canvas.height = job.H;
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, s.fb);
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
      gl.blitFramebuffer(0, 0, job.W, job.H, 0, 0, job.W, job.H, gl.COLOR_BUFFER_BIT, gl.NEAREST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      return { W: job.W, H: job.H, geo: job.geo };
    };

    return r;
  }

  Object.assign(lib, { createRenderer, NO_WEBGL2, FULL_STEP, FAST_STEP, FAST_SCALE });
})((globalThis.Orvel3D ??= {}).lib ??= {});
