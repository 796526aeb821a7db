"""Reference projections of an axial DICOM series along the anterior-posterior axis.

Reads every file given on the command line with pydicom, stacks the slices by their
position (head at index 0), and prints JSON: the value range 3D maps to 0..1
(minimum floored at -1024 HU for CT), the patient x of each column, the patient z of
each slice, and per (slice, column) numpy's max and mean over the rows.
"""
import json
import sys

import numpy as np
import pydicom

CT_FLOOR = -1024.0


def main(paths):
    slices = [pydicom.dcmread(p) for p in paths]
    slices.sort(key=lambda ds: -float(ds.ImagePositionPatient[2]))
    vol = np.stack([ds.pixel_array.astype(np.float64) * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
                    for ds in slices])
    first = slices[0]
    x0, dx = float(first.ImagePositionPatient[0]), float(first.PixelSpacing[1])
    lo = max(vol.min(), CT_FLOOR) if first.Modality == 'CT' else vol.min()
    json.dump({
        'lo': lo, 'hi': vol.max(),
        'x': [x0 + i * dx for i in range(vol.shape[2])],
        'z': [float(ds.ImagePositionPatient[2]) for ds in slices],
        'max': vol.max(axis=1).tolist(),
        'mean': vol.mean(axis=1).tolist(),
    }, sys.stdout)


if __name__ == '__main__':
    main(sys.argv[1:])
