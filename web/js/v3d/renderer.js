// The graphics side of the 3D view: the WebGL2 context, the ray-casting program, and
// the three textures on fixed units (0 the volume as half floats, 1 the transfer
// function, 2 the cut mask), and drawing one frame from the camera and the settings.
(function (lib) {
  'use strict';

  const NO_WEBGL2 = 'This computer’s browser has no WebGL2, which 3D needs.';
  const UNIT_VOLUME = 0;
  const UNIT_TF = 1;
  const UNIT_MASK = 2;
  const FULL_STEP = 0.6; // voxels between samples
  const FAST_STEP = 1.4;
  const FULL_MAX_STEPS = 4000;
  const FAST_MAX_STEPS = 900;
  const DPR_CAP = 2;
  const FAST_SCALE = 0.5;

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

    /**
     * Draws one frame. `view`: {vol, m, lo, hi, set, preset, fast}; returns the frame's
     * CSS size and the geometry used.
     */
    r.render = (view) => {
      const cssW = canvas.clientWidth || canvas.width, cssH = canvas.clientHeight || canvas.height;
      const scale = Math.min(DPR_CAP, globalThis.devicePixelRatio || 1) * (view.fast ? FAST_SCALE : 1);
      const W = Math.max(1, Math.round(cssW * scale)), H = Math.max(1, Math.round(cssH * scale));
      if (canvas.width !== W) canvas.width = W;
      if (canvas.height !== H) canvas.height = H;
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
      gl.uniform1f(loc.uStep, (view.fast ? FAST_STEP : FULL_STEP) * Math.min(1 / m[0], 1 / m[1], 1 / m[2]));
      gl.uniform1i(loc.uMaxSteps, view.fast ? FAST_MAX_STEPS : FULL_MAX_STEPS);
      gl.uniform1f(loc.uClip, set.clip);
      const color = preset && preset.color ? preset.color : [1, 1, 1];
      gl.uniform3f(loc.uColor, color[0], color[1], color[2]);
      gl.uniform1f(loc.uOpac, set.op);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      return { W, H, geo };
    };
    return r;
  }

  Object.assign(lib, { createRenderer, NO_WEBGL2 });
})((globalThis.Orvel3D ??= {}).lib ??= {});
