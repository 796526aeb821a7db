#!/usr/bin/python3
"""Reference measurements on a real DICOM image, read with pydicom and numpy.

Reads one JSON request on stdin and prints the answer as JSON:
  {"file": path, "rois": [[[c0, r0], [c1, r1]], ...], "lengths": [[[c0, r0], [c1, r1]], ...]}
Points are (column, row) pixel indexes, possibly fractional, of the image's first frame.
  rois    -> n, mean, population sd, min, max (real values) and area (mm^2) of the pixels
             whose centres lie inside the ellipse the two corners bound
  lengths -> the distance in mm between the two points from the Pixel Spacing
"""
import json
import sys

import numpy as np
import pydicom


def main():
    req = json.load(sys.stdin)
    ds = pydicom.dcmread(req["file"])
    pixels = ds.pixel_array.astype(np.float64)
    if pixels.ndim == 3:
        pixels = pixels[0]
    real = pixels * float(getattr(ds, "RescaleSlope", 1)) + float(getattr(ds, "RescaleIntercept", 0))
    row_mm, col_mm = (float(v) for v in ds.PixelSpacing)
    rows, cols = real.shape
    y, x = np.mgrid[0:rows, 0:cols]
    x = x * col_mm
    y = y * row_mm

    rois = []
    for (c0, r0), (c1, r1) in req.get("rois", []):
        xc, yc = (c0 + c1) / 2 * col_mm, (r0 + r1) / 2 * row_mm
        a, b = abs(c1 - c0) / 2 * col_mm, abs(r1 - r0) / 2 * row_mm
        inside = ((x - xc) / a) ** 2 + ((y - yc) / b) ** 2 <= 1
        values = real[inside]
        rois.append({
            "n": int(values.size),
            "mean": float(values.mean()),
            "sd": float(values.std()),
            "min": float(values.min()),
            "max": float(values.max()),
            "area": float(np.pi * a * b),
        })

    lengths = [
        float(np.hypot((c1 - c0) * col_mm, (r1 - r0) * row_mm))
        for (c0, r0), (c1, r1) in req.get("lengths", [])
    ]
    json.dump({"rois": rois, "lengths": lengths, "spacing": [row_mm, col_mm]}, sys.stdout)


if __name__ == "__main__":
    main()
