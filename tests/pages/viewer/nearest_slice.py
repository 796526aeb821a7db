"""Reference for Sync and Locate: the slice of a series nearest a patient point, by pydicom.

usage: nearest_slice.py FOLDER SERIES_NUMBER X Y Z
Reads every DICOM file below FOLDER, keeps the images of the series number, and prints
JSON: the image plane's normal (row x column cosines), every slice's position along it
(ImagePositionPatient . normal), the position nearest the point's and its instance number.
"""
import json
import os
import sys

import pydicom


def main():
    folder, number = sys.argv[1], int(sys.argv[2])
    point = [float(v) for v in sys.argv[3:6]]
    slices = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            ds = pydicom.dcmread(os.path.join(root, name), stop_before_pixels=True)
            if int(ds.SeriesNumber) == number:
                slices.append(ds)
    if not slices:
        sys.exit("no images of series %d below %s" % (number, folder))
    iop = [float(v) for v in slices[0].ImageOrientationPatient]
    row, col = iop[:3], iop[3:]
    normal = [row[1] * col[2] - row[2] * col[1], row[2] * col[0] - row[0] * col[2], row[0] * col[1] - row[1] * col[0]]
    along = lambda p: sum(float(a) * b for a, b in zip(p, normal))
    positions = sorted((along(ds.ImagePositionPatient), int(ds.InstanceNumber)) for ds in slices)
    target = along(point)
    position, instance = min(positions, key=lambda p: abs(p[0] - target))
    print(json.dumps({"normal": normal, "positions": [p for p, _ in positions], "nearest": position, "instance": instance}))


if __name__ == "__main__":
    main()
