// Thick slabs on off-axis planes on the graphics processor: the volume goes up once as a
// 3D texture of its 16-bit stored values, and one fragment per bitmap pixel marches the
// slab with the same sample points, count and rule as the script reslicer, which stays the
// reference and the fallback (no WebGL2, no float render target, a texture the card cannot
// hold, a lost context, or software GL slower than the script: the script does the work and
// the image is the same).
//
// Same points: every position is handed to the shader as a 64-bit fixed-point number
// (16 integer bits with a bias that keeps them positive, 48 fraction bits) worked out here
// in doubles, and the shader only adds such numbers with carries, so a sample sits where the
// script's sample sits to within 1e-11 voxel; single-precision positions would sit up to 1e-4
// voxel away, a tenth of a unit at a bone edge.
// Same value: trilinear interpolation written out from eight texelFetch reads of the stored
// values (the card's linear filter has 8-bit weights on real hardware and would change
// pixels), the border rules of the script (outside [-0.5, n - 0.5] a sample is skipped,
// inside it is clamped to [0, n - 1] with the last voxel standing in for missing neighbours).
// The arithmetic is single precision where the script's is double, and the result is read
// back as 32-bit floats, as the bitmap stores it: values agree within float rounding, a few
// units in the last place; the average's sum is compensated so its error does not grow with
// the slab.
//
// GPU memory: 2 bytes per voxel for the volume (262 MB for 512 x 512 x 500), one texture at a
// time; 4 bytes per bitmap pixel for the render target and 48 bytes per bitmap line for the
// line table. The 3D view's texture cannot stand in: it holds normalised half floats, often
// reduced in size. The texture is made when a slab on an off-axis plane is first asked for on
// a fully loaded volume, and freed when that volume is let go (its loader's abort signal: the
// case closed or the series was evicted), when no shown window shows it any more (the render
// loop asks after each frame), when another volume takes its place, or when the script has
// kept beating it on this volume.
//
// Filling it in one go froze the window for one to five seconds on a 512 x 512 x 500 CT, so
// the volume goes up in bands of rows, one band per animation frame within UPLOAD_MS of the
// page's time, and the next band waits until the card has taken the last (a fence), so that
// neither the page nor the compositor falls behind. Until the last band is in, the script
// draws the slab, so the picture is right all along; the graphics path takes the next slab.
(function (core) {
  'use strict';

  const MODE_NUMBERS = { mip: 1, minip: 2, avg: 3 };
  // Voxels added to every position so that the fixed-point numbers stay positive.
  const BIAS = 16384;
  // The shader writes this for a pixel no sample reached (stored values are 16-bit).
  const NO_SAMPLE = -65536;
  const FRACTION = 2 ** 16;
  const LOW_WORD = 2 ** 32;
  // Page time per animation frame given to filling the texture (a frame is 16.7 ms at 60 Hz).
  const UPLOAD_MS = 6;
  // The first band of a fill, in volume rows (the band then grows or shrinks with its timing).
  const FIRST_BAND_ROWS = 64;
  // A volume another window held this recently keeps the texture; the newcomer is resliced by
  // script, so that two windows on two series do not upload in turn on every frame.
  const HOLD_MS = 2000;

  const VERTEX = `#version 300 es
in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }`;

  // MODE is 1 (MIP), 2 (MinIP) or 3 (average), set per program.
  const FRAGMENT = `
precision highp float;
precision highp int;
precision highp isampler3D;
precision highp usampler2D;
uniform isampler3D uVol;
uniform usampler2D uLines;
uniform uvec3 uStepHi;
uniform uvec3 uStepLo;
uniform ivec3 uLast;
uniform int uSlices;
out float outValue;

const uint BIAS = ${BIAS}u;
const uint ONE = 65536u;

void advance(inout uvec3 hi, inout uvec3 lo, uvec3 byHi, uvec3 byLo) {
  uvec3 sum = lo + byLo;
  hi += byHi + uvec3(lessThan(sum, lo));
  lo = sum;
}

float voxel(int x, int y, int z) { return float(texelFetch(uVol, ivec3(x, y, z), 0).r); }

// The trilinear value at a point inside the volume's half-voxel border, the script's way.
float trilinear(uvec3 hi, uvec3 lo) {
  uvec3 zeroHi = uvec3(BIAS * ONE);
  uvec3 lastHi = (uvec3(uLast) + BIAS) * ONE;
  uvec3 held = clamp(hi, zeroHi, lastHi);
  // Below 0 the point is clamped to 0: no fraction. Beyond n - 1 the neighbour is the voxel
  // itself, so any fraction gives the same value.
  uvec3 below = uvec3(lessThan(hi, zeroHi));
  uvec3 tail = (lo >> 16u) * (1u - below);
  ivec3 i0 = ivec3((held >> 16u) - BIAS);
  vec3 f = vec3(((held & 0xFFFFu) << 16u) | tail) * (1.0 / 4294967296.0);
  ivec3 i1 = min(i0 + 1, uLast);
  float a = voxel(i0.x, i0.y, i0.z), b = voxel(i1.x, i0.y, i0.z);
  float c = voxel(i0.x, i1.y, i0.z), d = voxel(i1.x, i1.y, i0.z);
  float e = voxel(i0.x, i0.y, i1.z), g = voxel(i1.x, i0.y, i1.z);
  float h = voxel(i0.x, i1.y, i1.z), k = voxel(i1.x, i1.y, i1.z);
  float ab = a + (b - a) * f.x, cd = c + (d - c) * f.x;
  float eg = e + (g - e) * f.x, hk = h + (k - h) * f.x;
  float front = ab + (cd - ab) * f.y, back = eg + (hk - eg) * f.y;
  return front + (back - front) * f.z;
}

// Inside [-0.5, n - 0.5] on every axis, compared exactly on the fixed-point numbers.
bool inside(uvec3 hi, uvec3 lo) {
  uvec3 lowEdge = uvec3(BIAS * ONE - 32768u);
  uvec3 highEdge = (uvec3(uLast) + BIAS) * ONE + 32768u;
  if (any(lessThan(hi, lowEdge)) || any(greaterThan(hi, highEdge))) return false;
  bvec3 onEdge = equal(hi, highEdge);
  bvec3 past = notEqual(lo, uvec3(0u));
  return !((onEdge.x && past.x) || (onEdge.y && past.y) || (onEdge.z && past.z));
}

void main() {
  ivec2 px = ivec2(gl_FragCoord.xy);
  uvec4 lx = texelFetch(uLines, ivec2(px.y, 0), 0), ly = texelFetch(uLines, ivec2(px.y, 1), 0), lz = texelFetch(uLines, ivec2(px.y, 2), 0);
  uvec4 cx = texelFetch(uLines, ivec2(px.x, 0), 0), cy = texelFetch(uLines, ivec2(px.x, 1), 0), cz = texelFetch(uLines, ivec2(px.x, 2), 0);
  uvec3 hi = uvec3(lx.x, ly.x, lz.x), lo = uvec3(lx.y, ly.y, lz.y);
  advance(hi, lo, uvec3(cx.z, cy.z, cz.z), uvec3(cx.w, cy.w, cz.w));
  float acc = 0.0, lost = 0.0;
  int count = 0;
  for (int s = 0; s < uSlices; s++) {
    if (inside(hi, lo)) {
      float v = trilinear(hi, lo);
#if MODE == 3
      float y = v - lost;
      float t = acc + y;
      lost = (t - acc) - y;
      acc = t;
#elif MODE == 2
      if (count == 0 || v < acc) acc = v;
#else
      if (count == 0 || v > acc) acc = v;
#endif
      count++;
    }
    advance(hi, lo, uStepHi, uStepLo);
  }
#if MODE == 3
  outValue = count == 0 ? ${NO_SAMPLE}.0 : acc / float(count);
#else
  outValue = count == 0 ? ${NO_SAMPLE}.0 : acc;
#endif
}`;

  const UNIFORMS = ['uVol', 'uLines', 'uStepHi', 'uStepLo', 'uLast', 'uSlices'];

  // One engine per page: the context, the three programs, and the one volume texture.
  const engine = {
    state: 'idle', // 'idle' (not tried), 'ready', 'lost', 'off' (unusable on this page)
    gl: null,
    programs: null,
    texture: null, // the volume texture, whole or still filling
    vol: null, // the volume it holds or is filling with
    ver: -1, // that volume's version
    filled: 0, // volume rows (one y of one z) in the texture so far, slice after slice
    complete: false, // every row is in and the card has taken them
    fence: null, // the card's mark after the last band
    bandRows: FIRST_BAND_ROWS,
    fenceWaits: 0, // frames the last band's fence has kept the next one waiting
    bandAt: 0, // when the last band went out (0: the frame before sent none)
    fillAsked: false, // an animation frame is asked for the next band
    warm: new Set(), // slab modes already drawn from this texture (the first draw is not timed)
    usedAt: 0,
    bytes: 0,
    target: null,
    targetTex: null,
    targetSize: [0, 0],
    readRed: false,
    lines: null,
    lineWords: new Uint32Array(0),
    maxSide: 0,
    reason: '',
    frames: 0,
  };

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error('slab shader: ' + gl.getShaderInfoLog(shader));
    return shader;
  }

  function link(gl, mode) {
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, `#version 300 es\n#define MODE ${mode}\n${FRAGMENT}`));
    gl.bindAttribLocation(program, 0, 'aPos');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error('slab program: ' + gl.getProgramInfoLog(program));
    const loc = {};
    for (const name of UNIFORMS) loc[name] = gl.getUniformLocation(program, name);
    return { program, loc };
  }

  function turnOff(reason) {
    engine.state = 'off';
    engine.reason = reason;
    freeTexture();
  }

  // The context and programs, made on first use; false when this page cannot have them.
  function start() {
    if (engine.state === 'ready') return !engine.gl.isContextLost();
    if (engine.state !== 'idle') return false;
    const doc = globalThis.document;
    if (!doc || typeof doc.createElement !== 'function') { engine.state = 'off'; engine.reason = 'no document'; return false; }
    const canvas = doc.createElement('canvas');
    canvas.width = canvas.height = 1;
    const gl = canvas.getContext('webgl2', { antialias: false, depth: false, stencil: false, alpha: false, preserveDrawingBuffer: false });
    if (!gl) { engine.state = 'off'; engine.reason = 'no WebGL2'; return false; }
    if (!gl.getExtension('EXT_color_buffer_float')) { engine.state = 'off'; engine.reason = 'no float render target'; return false; }
    canvas.addEventListener('webglcontextlost', (ev) => {
      ev.preventDefault();
      engine.state = 'lost';
      engine.texture = engine.vol = engine.target = engine.targetTex = engine.lines = engine.fence = null;
      engine.bytes = 0;
      engine.ver = -1;
      engine.complete = false;
      settled();
    });
    canvas.addEventListener('webglcontextrestored', () => {
      engine.state = 'idle';
      engine.gl = null;
      refused = new WeakSet();
    });
    try {
      engine.gl = gl;
      engine.programs = { 1: link(gl, 1), 2: link(gl, 2), 3: link(gl, 3) };
      const vao = gl.createVertexArray();
      gl.bindVertexArray(vao);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      engine.maxSide = gl.getParameter(gl.MAX_3D_TEXTURE_SIZE) || 0;
    } catch (err) {
      turnOff(err.message);
      return false;
    }
    engine.state = 'ready';
    return true;
  }

  function clearErrors(gl) {
    for (let i = 0; i < 8 && gl.getError() !== gl.NO_ERROR; i++);
  }

  function freeTexture() {
    const gl = engine.gl;
    if (gl && engine.texture) gl.deleteTexture(engine.texture);
    if (gl && engine.fence) gl.deleteSync(engine.fence);
    engine.texture = engine.fence = null;
    engine.vol = null;
    engine.ver = -1;
    engine.bytes = 0;
    engine.filled = 0;
    engine.complete = false;
    engine.warm.clear();
    settled();
  }

  // Volumes the card refused (too large a side, or not enough memory): not tried again.
  let refused = new WeakSet();
  // Volumes whose abort signal frees the texture.
  const watched = new WeakSet();
  // Callers of `settle`, answered when the fill in progress ends.
  let waiters = [];

  function settled() {
    const answer = engine.complete;
    const pending = waiters;
    waiters = [];
    for (const resolve of pending) resolve(answer);
  }

  // Makes the texture for the volume and starts filling it on the coming animation frames.
  // The card's refusal of the storage shows as an error when the fill ends (asking now would
  // wait for the card in browsers that run GL in another process).
  function beginFill(vol) {
    if (refused.has(vol)) return;
    const gl = engine.gl;
    freeTexture();
    const [nx, ny, nz] = vol.n;
    if (nx > engine.maxSide || ny > engine.maxSide || nz > engine.maxSide) { refused.add(vol); return; }
    clearErrors(gl);
    const tex = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_3D, tex);
    gl.texParameteri(gl.TEXTURE_3D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_3D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texStorage3D(gl.TEXTURE_3D, 1, gl.R16I, nx, ny, nz);
    engine.texture = tex;
    engine.vol = vol;
    engine.ver = vol.ver;
    engine.bytes = 2 * nx * ny * nz;
    engine.bandRows = FIRST_BAND_ROWS;
    engine.fenceWaits = 0;
    engine.bandAt = 0;
    if (vol.ctl && vol.ctl.signal && !watched.has(vol)) {
      watched.add(vol);
      vol.ctl.signal.addEventListener('abort', () => { if (engine.vol === vol) freeTexture(); }, { once: true });
    }
    askFill();
  }

  function askFill() {
    if (engine.fillAsked) return;
    engine.fillAsked = true;
    if (typeof globalThis.requestAnimationFrame === 'function') globalThis.requestAnimationFrame(fillBand);
    else setTimeout(fillBand, 16);
  }

  // Rows [from, to) of the volume (row r is y = r mod ny of slice z = r div ny) into the
  // texture: the rest of a started slice, whole slices, then the start of the next.
  function putRows(gl, vol, from, to) {
    const nx = vol.n[0], ny = vol.n[1];
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_3D, engine.texture);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
    for (let r = from; r < to;) {
      const z = Math.floor(r / ny), y = r - z * ny;
      const rows = y > 0 || to - r < ny ? Math.min(ny - y, to - r) : ny * Math.floor((to - r) / ny);
      const part = rows < ny || y > 0;
      gl.texSubImage3D(gl.TEXTURE_3D, 0, 0, y, z, nx, part ? rows : ny, part ? 1 : rows / ny, gl.RED_INTEGER, gl.SHORT,
        vol.data.subarray(r * nx, (r + rows) * nx));
      r += rows;
    }
  }

  // A fence that has not signalled after this many frames is taken as passed (a driver that
  // never signals must not hold the fill up for ever).
  const MAX_FENCE_WAITS = 30;
  // A frame that follows a band by more than this ran long: where GL runs in another process
  // the page's own time for a band says little, so the gap between frames has the last word.
  const LONG_FRAME_MS = 30;

  // One band of the fill, run on an animation frame: waits while the card still works on the
  // last band, starts over when the volume's voxels changed, and sizes the next band so that
  // it takes about UPLOAD_MS of the page's time.
  function fillBand() {
    engine.fillAsked = false;
    const gl = engine.gl, vol = engine.vol;
    if (engine.state !== 'ready' || !engine.texture || engine.complete || gl.isContextLost()) return;
    const frameAt = clock();
    const longFrame = engine.bandAt > 0 && frameAt - engine.bandAt > LONG_FRAME_MS;
    engine.bandAt = 0;
    if (longFrame && engine.bandRows > vol.n[1]) engine.bandRows = Math.max(vol.n[1], engine.bandRows >> 1);
    if (engine.fence) {
      if (gl.getSyncParameter(engine.fence, gl.SYNC_STATUS) !== gl.SIGNALED && ++engine.fenceWaits < MAX_FENCE_WAITS) {
        askFill();
        return;
      }
      gl.deleteSync(engine.fence);
      engine.fence = null;
    }
    if (vol.ver !== engine.ver) {
      if (!vol.done || !vol.data) { freeTexture(); return; }
      engine.ver = vol.ver;
      engine.filled = 0;
    }
    const rows = vol.n[1] * vol.n[2];
    if (engine.filled >= rows) {
      if (gl.getError() !== gl.NO_ERROR || gl.isContextLost()) {
        if (!gl.isContextLost()) refused.add(vol);
        freeTexture();
        return;
      }
      engine.complete = true;
      settled();
      return;
    }
    const budget = gpuSlab.uploadMs;
    if (!(budget < Infinity)) engine.bandRows = rows;
    const began = clock();
    const end = Math.min(rows, engine.filled + engine.bandRows);
    putRows(gl, vol, engine.filled, end);
    engine.fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl.flush();
    const ms = clock() - began;
    engine.filled = end;
    engine.bandAt = began;
    // A band well inside the budget grows while the card keeps up (no frame waited on its
    // fence) and frames stay short.
    if (ms > budget) engine.bandRows = Math.max(1, Math.floor(engine.bandRows * budget / ms));
    else if (ms < budget / 2 && engine.fenceWaits === 0 && !longFrame) engine.bandRows = Math.min(rows, 2 * engine.bandRows);
    if (engine.fenceWaits > 2) engine.bandRows = Math.max(1, engine.bandRows >> 1);
    engine.fenceWaits = 0;
    askFill();
  }

  // The float render target of w x h, bound for drawing; false when the card cannot make it.
  function bindTarget(w, h) {
    const gl = engine.gl;
    if (!engine.target || engine.targetSize[0] !== w || engine.targetSize[1] !== h) {
      if (engine.target) { gl.deleteFramebuffer(engine.target); gl.deleteTexture(engine.targetTex); }
      engine.targetTex = gl.createTexture();
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, engine.targetTex);
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.R32F, w, h);
      engine.target = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, engine.target);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, engine.targetTex, 0);
      engine.targetSize = [w, h];
      if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) {
        gl.deleteFramebuffer(engine.target);
        gl.deleteTexture(engine.targetTex);
        engine.target = engine.targetTex = null;
        return false;
      }
      engine.readRed = gl.getParameter(gl.IMPLEMENTATION_COLOR_READ_FORMAT) === gl.RED &&
        gl.getParameter(gl.IMPLEMENTATION_COLOR_READ_TYPE) === gl.FLOAT;
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, engine.target);
    gl.viewport(0, 0, w, h);
    return true;
  }

  // Writes a double as 64-bit fixed point (16.48, two's complement) into words[at], words[at + 1].
  function putFixed(words, at, value) {
    const scaled = value * FRACTION;
    const high = Math.floor(scaled);
    words[at] = high >>> 0;
    words[at + 1] = Math.floor((scaled - high) * LOW_WORD) >>> 0;
  }

  // The line table on unit 1: texel (x, axis) holds the start of bitmap row x (biased) in its
  // first two words and the offset of bitmap column x in its last two.
  function fillLines(grid, w, h, sFirst) {
    const gl = engine.gl;
    const side = Math.max(w, h);
    if (engine.lineWords.length < 12 * side) engine.lineWords = new Uint32Array(12 * side);
    const words = engine.lineWords;
    const { at, du, dv, dn } = grid;
    const bias = BIAS * FRACTION;
    for (let k = 0; k < 3; k++) {
      const start = at[k] + sFirst * dn[k];
      for (let x = 0, o = 4 * side * k; x < side; x++, o += 4) {
        putFixed(words, o, start + x * dv[k]);
        words[o] = (words[o] + bias) >>> 0;
        putFixed(words, o + 2, x * du[k]);
      }
    }
    if (!engine.lines) engine.lines = gl.createTexture();
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, engine.lines);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA32UI, side, 3, 0, gl.RGBA_INTEGER, gl.UNSIGNED_INT, words.subarray(0, 12 * side));
  }

  let rgbaScratch = new Float32Array(0);

  // Reads the render target into `vals`; the no-sample mark becomes NaN. One red float per
  // pixel where the implementation reads that format, else four and every fourth kept.
  function readBack(vals, w, h) {
    const gl = engine.gl;
    const out = vals.subarray(0, w * h);
    if (engine.readRed) {
      gl.readPixels(0, 0, w, h, gl.RED, gl.FLOAT, out);
    } else {
      if (rgbaScratch.length < 4 * w * h) rgbaScratch = new Float32Array(4 * w * h);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.FLOAT, rgbaScratch);
      for (let i = 0, j = 0; i < out.length; i++, j += 4) out[i] = rgbaScratch[j];
    }
    if (gl.getError() !== gl.NO_ERROR || gl.isContextLost()) return false;
    for (let i = 0; i < out.length; i++) if (out[i] === NO_SAMPLE) out[i] = NaN;
    return true;
  }

  // Whether this volume may have the texture now: it is loaded, and no other volume held it
  // within HOLD_MS.
  function mayHold(vol, now) {
    if (!vol.done || vol.rgb || !vol.data) return false;
    if (engine.vol && engine.vol !== vol && now - engine.usedAt < HOLD_MS) return false;
    return true;
  }

  // Draws slab slices lo..hi (relative steps from the shown slice C0) into the bitmap's `vals`:
  // the milliseconds the drawing and read back took (-1 for a mode's first draw from a
  // texture, which may include compiling its shader), or null when the script must do it
  // (nothing written that counts), as it must while the texture is still filling.
  function drawOnGpu(vp, grid, lo, hi, mode, C0) {
    const vol = vp.vol, bm = vp.bm;
    const now = Date.now();
    if (!mayHold(vol, now) || !start()) return null;
    const gl = engine.gl;
    let began;
    try {
      if (engine.vol !== vol) {
        beginFill(vol);
        if (engine.vol === vol) engine.usedAt = now;
        return null;
      }
      engine.usedAt = now;
      if (engine.ver !== vol.ver && engine.complete) {
        engine.complete = false;
        askFill();
      }
      if (!engine.complete) return null;
      began = engine.warm.has(mode) ? clock() : -1;
      engine.warm.add(mode);
      if (!bindTarget(bm.w, bm.h)) return null;
      clearErrors(gl);
      const { program, loc } = engine.programs[MODE_NUMBERS[mode]];
      gl.useProgram(program);
      fillLines(grid, bm.w, bm.h, lo - C0);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_3D, engine.texture);
      gl.uniform1i(loc.uVol, 0);
      gl.uniform1i(loc.uLines, 1);
      const step = new Uint32Array(6);
      for (let k = 0; k < 3; k++) putFixed(step, 2 * k, grid.dn[k]);
      gl.uniform3ui(loc.uStepHi, step[0], step[2], step[4]);
      gl.uniform3ui(loc.uStepLo, step[1], step[3], step[5]);
      gl.uniform3i(loc.uLast, vol.n[0] - 1, vol.n[1] - 1, vol.n[2] - 1);
      gl.uniform1i(loc.uSlices, hi - lo + 1);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      // Written as the reslicer writes them: new values under a new token, the bitmap's own.
      if (!readBack(bm.writeVals(), bm.w, bm.h)) return null;
    } catch (err) {
      turnOff(err.message);
      return null;
    }
    engine.frames++;
    bm.whole = false;
    return began < 0 ? -1 : clock() - began;
  }

  const clock = () => (globalThis.performance ? globalThis.performance.now() : Date.now());

  // Software GL (a computer without a graphics driver, a virtual machine) can be slower than
  // the script. Both paths are timed per million samples; once both are known the cheaper one
  // draws, and every PROBE_EVERY-th slab the other one draws again so that its figure follows
  // the machine's load. The two give the same image, so the switch cannot be seen.
  const PROBE_EVERY = 16;
  // The graphics path keeps the work unless it is clearly slower (timings are noisy).
  const GPU_MARGIN = 1.25;
  const cost = { gpu: 0, script: 0 };
  let slabsDrawn = 0;

  function noteCost(path, ms, samples) {
    const perMillion = ms / (samples / 1e6);
    cost[path] = cost[path] ? (cost[path] + perMillion) / 2 : perMillion;
  }

  // Whether the next slab should be drawn by script: forced by `enabled`, or by the timings.
  function scriptTurn() {
    if (gpuSlab.enabled !== 'auto') return !gpuSlab.enabled;
    if (!cost.gpu) return false;
    if (!cost.script) return true;
    const gpuWins = cost.gpu <= cost.script * GPU_MARGIN;
    return slabsDrawn % PROBE_EVERY === 0 ? gpuWins : !gpuWins;
  }

  // On a volume where the graphics path lost to the script at this many timed draws in a row
  // (the first draw from the texture and the probes after it), the texture is given back and
  // that volume stays with the script; a later volume tries again.
  const LOSSES_TO_GIVE_UP = 3;
  const losses = new WeakMap();
  const scriptOnly = new WeakSet();

  function judge(vol) {
    if (!cost.script) return;
    const lost = cost.gpu > cost.script * GPU_MARGIN ? (losses.get(vol) || 0) + 1 : 0;
    losses.set(vol, lost);
    if (lost < LOSSES_TO_GIVE_UP) return;
    scriptOnly.add(vol);
    if (engine.vol === vol) freeTexture();
  }

  /**
   * Fills an off-axis window's bitmap with slab slices lo..hi (relative steps from the shown
   * slice C0) on the graphics processor, or by `script` (the reslicer's own sampled slab) when
   * the graphics path is off, cannot take this volume yet, or is the slower one here.
   */
  function thickSlab(vp, grid, lo, hi, mode, C0, script) {
    slabsDrawn++;
    const vol = vp.vol;
    const samples = vp.bm.w * vp.bm.h * (hi - lo + 1);
    const auto = gpuSlab.enabled === 'auto';
    if (MODE_NUMBERS[mode] && !(auto && scriptOnly.has(vol)) && !scriptTurn()) {
      const ms = drawOnGpu(vp, grid, lo, hi, mode, C0);
      if (ms !== null) {
        if (ms >= 0) {
          noteCost('gpu', ms, samples);
          if (auto) judge(vol);
        }
        return;
      }
    }
    const began = clock();
    script();
    if (engine.state === 'ready') noteCost('script', clock() - began, samples);
  }

  /**
   * What the graphics path holds: its state, why it is off, the texture's series, bytes and
   * filled share (0 to 1), whether it is complete, and the slabs it drew.
   */
  function gpuSlabInfo() {
    const vol = engine.vol;
    return {
      state: engine.state, reason: engine.reason, bytes: engine.bytes, si: vol ? vol.si : null,
      filled: vol ? engine.filled / (vol.n[1] * vol.n[2]) : 0, complete: engine.complete, frames: engine.frames,
    };
  }

  /** Frees the volume texture (the next slab fills it again). */
  function releaseGpuSlab() {
    freeTexture();
  }

  /** A promise of whether the texture is whole once the fill in progress (if any) ends. */
  function settle() {
    if (!engine.texture || engine.complete) return Promise.resolve(engine.complete);
    return new Promise((resolve) => waiters.push(resolve));
  }

  /**
   * Frees the texture when none of the shown windows shows its volume any more and no slab
   * used it for HOLD_MS (off-screen drawings of films and pictures use it between frames).
   */
  function keepForWindows(windows) {
    if (!engine.vol || Date.now() - engine.usedAt < HOLD_MS) return;
    for (const vp of windows) if (vp && vp.vol === engine.vol) return;
    freeTexture();
  }

  // `enabled`: 'auto' (the faster path), true (the graphics path whenever it can) or false
  // (script). `uploadMs`: page time per frame for filling the texture (Infinity: in one go).
  const gpuSlab = {
    enabled: 'auto', uploadMs: UPLOAD_MS, cost, info: gpuSlabInfo, release: releaseGpuSlab, settle, keepFor: keepForWindows,
    scriptOnly: (vol) => scriptOnly.has(vol), context: () => engine.gl,
  };

  Object.assign(core, { thickSlab, gpuSlab });
})(globalThis.PexaCore ??= {});
