"""Reference lesion measures with numpy and scipy over the same voxels as the PET add-on.

Reads a volume written by phantom.test.js (raw little-endian int16 plus a JSON header with
the grid, rescale and the clicks) and prints, per click, SUVmax, SUVmean, SUVpeak, MTV and
TLG computed from the published definitions: the hottest voxel within 15 mm of the click,
the 6-connected component above the threshold that holds it (within 75 mm per axis), the
metabolic volume and total lesion glycolysis, and the highest mean of a 1 ml sphere (radius
6.2 mm) centred on one of the component's 40 hottest voxels (ties at the 40th value: those
nearest the tied voxels' centroid, then storage order).
"""
import json
import math
import sys

import numpy as np
from scipy import ndimage


def sphere_mean(data, real, c, r, sp):
    nz, ny, nx = data.shape
    lo = [max(0, round(c[a]) - math.ceil(r / sp[a])) for a in range(3)]
    hi = [min((nx, ny, nz)[a] - 1, round(c[a]) + math.ceil(r / sp[a])) for a in range(3)]
    k, j, i = np.mgrid[lo[2]:hi[2] + 1, lo[1]:hi[1] + 1, lo[0]:hi[0] + 1]
    d2 = ((i - c[0]) * sp[0]) ** 2 + ((j - c[1]) * sp[1]) ** 2 + ((k - c[2]) * sp[2]) ** 2
    vals = real[k, j, i][d2 <= r * r]
    return vals.mean() if vals.size else None


def measure(data, meta, click, pct):
    sp = meta["sp"]
    nz, ny, nx = data.shape
    real = data.astype(np.float64) * meta["slope"] + meta["icpt"]
    c = [round((click[a] - meta["origin"][a]) / sp[a]) for a in range(3)]
    k, j, i = np.mgrid[0:nz, 0:ny, 0:nx]
    near = ((i - c[0]) * sp[0]) ** 2 + ((j - c[1]) * sp[1]) ** 2 + ((k - c[2]) * sp[2]) ** 2 <= 225
    masked = np.where(near, data.astype(np.int32), -(1 << 20))
    seed = int(np.argmax(masked))
    sk, sj, si = np.unravel_index(seed, data.shape)
    vmax = float(real[sk, sj, si])
    thr = (vmax * pct / 100 - meta["icpt"]) / meta["slope"]
    r = [math.ceil(75 / s) for s in sp]
    box = (slice(max(0, sk - r[2]), sk + r[2] + 1), slice(max(0, sj - r[1]), sj + r[1] + 1), slice(max(0, si - r[0]), si + r[0] + 1))
    labels, _ = ndimage.label(data[box] >= thr)
    region = np.zeros(data.shape, bool)
    region[box] = labels == labels[sk - box[0].start, sj - box[1].start, si - box[2].start]
    idx = np.flatnonzero(region.ravel())
    vals = data.ravel()[idx]
    v40 = np.sort(vals)[::-1][min(40, vals.size) - 1]
    above = idx[vals > v40]
    ties = idx[vals == v40]
    need = 40 - above.size
    if ties.size > need:
        tk, tj, ti = np.unravel_index(ties, data.shape)
        mid = (ti.mean(), tj.mean(), tk.mean())
        d = ((ti - mid[0]) * sp[0]) ** 2 + ((tj - mid[1]) * sp[1]) ** 2 + ((tk - mid[2]) * sp[2]) ** 2
        ties = ties[np.lexsort((ties, d))][:need]
    peak = max(sphere_mean(data, real, (int(q[2]), int(q[1]), int(q[0])), 6.2, sp)
               for q in np.array(np.unravel_index(np.concatenate([above, ties]), data.shape)).T)
    count = int(region.sum())
    mtv = count * sp[0] * sp[1] * sp[2] / 1000
    mean = float(real[region].mean())
    return {"max": vmax, "mean": mean, "peak": float(peak), "mtv": mtv, "tlg": mtv * mean, "nvox": count}


def main():
    meta = json.load(open(sys.argv[1]))
    nx, ny, nz = meta["n"]
    data = np.fromfile(sys.argv[2], dtype="<i2").reshape(nz, ny, nx)
    print(json.dumps([measure(data, meta, c, meta["pct"]) for c in meta["clicks"]]))


if __name__ == "__main__":
    main()
