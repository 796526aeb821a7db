// Three-component vectors as plain arrays, shared by every stage that does
// patient-space geometry (planes, series, measurements, MPR, Sync).
(function (core) {
  'use strict';

  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
  const mul = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
  const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  const len = (a) => Math.hypot(a[0], a[1], a[2]);

  // The unit vector along v; a vector of no length comes back as a copy.
  function normalise(v) {
    const len = Math.hypot(v[0], v[1], v[2]);
    return len > 0 ? [v[0] / len, v[1] / len, v[2] / len] : [v[0], v[1], v[2]];
  }

  core.vec3 = { dot, cross, sub, add, mul, dist, len, normalise };
})(globalThis.PexaCore ??= {});
