'use strict';
// Synthetic PET volumes in the shape the PET add-on reads (stored Int16 values, slope,
// intercept, grid and direction): a uniform background with hot spheres of known value.
function volume({ n = [40, 40, 40], sp = [2, 2, 2], slope = 0.001, icpt = 0, unit = 'SUV', si = 0, frame = '1.2.3' } = {}) {
  const data = new Int16Array(n[0] * n[1] * n[2]);
  const origin = [-(n[0] - 1) * sp[0] / 2, -(n[1] - 1) * sp[1] / 2, -(n[2] - 1) * sp[2] / 2];
  return {
    si, n, sp, data, slope, icpt, unit, frame, origin, center: [0, 0, 0],
    dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], win: [6, 3], ver: 0, done: true,
  };
}

// Sets every voxel whose centre lies within r mm of centre C (patient mm) to the real value v.
function sphere(vol, C, r, v) {
  const [nx, ny, nz] = vol.n;
  const s = Math.round((v - vol.icpt) / vol.slope);
  for (let k = 0; k < nz; k++) for (let j = 0; j < ny; j++) for (let i = 0; i < nx; i++) {
    const p = [vol.origin[0] + i * vol.sp[0], vol.origin[1] + j * vol.sp[1], vol.origin[2] + k * vol.sp[2]];
    if (Math.hypot(p[0] - C[0], p[1] - C[1], p[2] - C[2]) <= r) vol.data[(k * ny + j) * nx + i] = s;
  }
  return vol;
}

function fill(vol, v) {
  vol.data.fill(Math.round((v - vol.icpt) / vol.slope));
  return vol;
}

module.exports = { volume, sphere, fill };
