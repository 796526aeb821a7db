// The ray caster (GLSL ES 3.00): one triangle covers the screen, and every pixel casts
// a ray through the volume along the line of sight. Modes: 0 the first surface at the
// threshold, 1 front-to-back volume rendering through the transfer function, 2 the
// brightest value (MIP), 3 the mean (a radiograph-like projection).
(function (lib) {
  'use strict';

  const VERTEX = `#version 300 es
in vec2 aPos;
out vec2 vPos;
void main() {
  vPos = aPos;
  gl_Position = vec4(aPos, 0.0, 1.0);
}`;

  const FRAGMENT = `#version 300 es
precision highp float;
precision highp sampler3D;
uniform sampler3D uVol;
uniform sampler2D uTF;
uniform sampler3D uMask;
uniform mat3 uCamToTex;
uniform mat3 uNrm;
uniform vec2 uHalf;
uniform vec2 uPan;
uniform float uDepth;
uniform float uRad;
uniform vec3 uTexel;
uniform int uMode;
uniform float uIso;
uniform vec2 uRange;
uniform float uStep;
uniform int uMaxSteps;
uniform float uClip;
uniform vec3 uColor;
uniform float uOpac;
in vec2 vPos;
out vec4 outColor;

const int LOOP_CAP = 8192;

// -1 where the mask has cut the volume away, else the volume's value (0..1).
float val(vec3 t) {
  if (texture(uMask, t).r < 0.5) return -1.0;
  return texture(uVol, t).r;
}

vec3 lit(vec3 color, vec3 t) {
  vec3 g = vec3(
    val(t + vec3(uTexel.x, 0.0, 0.0)) - val(t - vec3(uTexel.x, 0.0, 0.0)),
    val(t + vec3(0.0, uTexel.y, 0.0)) - val(t - vec3(0.0, uTexel.y, 0.0)),
    val(t + vec3(0.0, 0.0, uTexel.z)) - val(t - vec3(0.0, 0.0, uTexel.z))) / (2.0 * uTexel);
  vec3 gc = uNrm * g;
  float len = length(gc);
  if (len < 1e-6) return color * 0.55;
  vec3 n = -gc / len;
  if (n.z < 0.0) n = -n;
  float diffuse = max(n.z, 0.0);
  float specular = pow(diffuse, 40.0);
  return color * (0.22 + 0.78 * diffuse) + vec3(0.22 * specular);
}

void main() {
  vec2 xy = vPos * uHalf + uPan;
  vec3 a = uCamToTex * vec3(xy, uDepth) + 0.5;
  vec3 b = uCamToTex * vec3(xy, -uDepth) + 0.5;
  vec3 d = b - a;
  vec3 dd = vec3(abs(d.x) < 1e-9 ? (d.x < 0.0 ? -1e-9 : 1e-9) : d.x,
                 abs(d.y) < 1e-9 ? (d.y < 0.0 ? -1e-9 : 1e-9) : d.y,
                 abs(d.z) < 1e-9 ? (d.z < 0.0 ? -1e-9 : 1e-9) : d.z);
  vec3 t0 = (vec3(0.0) - a) / dd;
  vec3 t1 = (vec3(1.0) - a) / dd;
  vec3 tmin = min(t0, t1), tmax = max(t0, t1);
  float tn = max(max(max(tmin.x, tmin.y), tmin.z), 0.0);
  float tf = min(min(min(tmax.x, tmax.y), tmax.z), 1.0);
  float tc = (uDepth - (uRad - 2.0 * uRad * uClip)) / (2.0 * uDepth);
  bool cut = tc > tn;
  tn = max(tn, tc);
  if (tn >= tf) { outColor = vec4(0.0, 0.0, 0.0, 1.0); return; }

  int count = max(1, min(uMaxSteps, int(ceil(length(d) * (tf - tn) / uStep))));
  float dt = (tf - tn) / float(count);

  if (uMode == 0) {
    float prevT = tn;
    for (int i = 0; i < LOOP_CAP; i++) {
      if (i > count) break;
      float t = tn + float(i) * dt;
      vec3 p = a + d * t;
      if (val(p) >= uIso) {
        if (i == 0 && cut) { outColor = vec4(uColor * 0.62, 1.0); return; }
        float lo = prevT, hi = t;
        for (int s = 0; s < 6; s++) {
          float mid = 0.5 * (lo + hi);
          if (val(a + d * mid) >= uIso) hi = mid; else lo = mid;
        }
        outColor = vec4(lit(uColor, a + d * hi), 1.0);
        return;
      }
      prevT = t;
    }
    outColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }

  if (uMode == 1) {
    float width = max(1e-6, uRange.y - uRange.x);
    vec3 acc = vec3(0.0);
    float alpha = 0.0;
    for (int i = 0; i < LOOP_CAP; i++) {
      if (i > count) break;
      vec3 p = a + d * (tn + float(i) * dt);
      float x = (val(p) - uRange.x) / width;
      if (x <= 0.0) continue;
      vec4 c = texture(uTF, vec2(min(x, 1.0), 0.5));
      float sa = clamp(c.a * uOpac, 0.0, 1.0);
      if (sa < 0.002) continue;
      vec3 col = lit(c.rgb, p);
      acc += (1.0 - alpha) * sa * col;
      alpha += (1.0 - alpha) * sa;
      if (alpha > 0.97) break;
    }
    outColor = vec4(acc, 1.0);
    return;
  }

  float best = -1.0, sum = 0.0;
  for (int i = 0; i < LOOP_CAP; i++) {
    if (i > count) break;
    float v = val(a + d * (tn + float(i) * dt));
    best = max(best, v);
    if (v > 0.0) sum += v;
  }
  float v = uMode == 2 ? best : sum / float(count + 1);
  float grey = clamp((v - uRange.x) / max(uRange.y - uRange.x, 1e-6), 0.0, 1.0);
  outColor = vec4(vec3(grey), 1.0);
}`;

  lib.shaders = { VERTEX, FRAGMENT };
})((globalThis.Orvel3D ??= {}).lib ??= {});
