#!/usr/bin/python3
"""Reads real DICOM files that pydicom ships and prints, as JSON, what the series
tests compare against: per file its image header fields as pydicom reads them,
and, with --pixels, the first stored samples of frame 0 and pydicom's modality LUT output
(apply_modality_lut) for them.

  pydicom-headers.py [--pixels] PATH...   (paths relative to pydicom's test_files)
"""
import json
import os
import sys
import warnings

import pydicom
from pydicom.pixel_data_handlers.util import apply_modality_lut

TEST_FILES = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'test_files')
SAMPLES = 65536  # enough of each frame; the rest only slows the JSON down


def num(ds, key):
    v = ds.get(key)
    if v is None or v == '':
        return None
    if isinstance(v, pydicom.multival.MultiValue):
        v = v[0]
    return float(v)


def nums(ds, key):
    v = ds.get(key)
    if v is None or v == '':
        return None
    return [float(x) for x in (v if isinstance(v, pydicom.multival.MultiValue) else [v])]


def text(ds, key):
    v = ds.get(key)
    return '' if v is None else str(v).strip()


def header(ds):
    bits_alloc = int(ds.get('BitsAllocated') or 16)
    return {
        'rows': int(ds.get('Rows') or 0), 'cols': int(ds.get('Columns') or 0),
        'frames': max(1, int(ds.get('NumberOfFrames') or 1)),
        'iop': nums(ds, 'ImageOrientationPatient'), 'ipp': nums(ds, 'ImagePositionPatient'),
        'studyUID': text(ds, 'StudyInstanceUID'), 'frameUID': text(ds, 'FrameOfReferenceUID'),
        'seriesUID': text(ds, 'SeriesInstanceUID'), 'sopUID': text(ds, 'SOPInstanceUID'),
        'seriesNumber': int(num(ds, 'SeriesNumber') or 0), 'seriesDesc': text(ds, 'SeriesDescription'),
        'modality': text(ds, 'Modality').upper() or 'OT',
        'spp': int(ds.get('SamplesPerPixel') or 1), 'photometric': text(ds, 'PhotometricInterpretation').upper(),
        'ps': nums(ds, 'PixelSpacing') or nums(ds, 'ImagerPixelSpacing'), 'thick': num(ds, 'SliceThickness'), 'frameTime': num(ds, 'FrameTime'),
        'instNum': int(num(ds, 'InstanceNumber') or 0), 'acqNum': int(num(ds, 'AcquisitionNumber') or 0),
        'tempPos': int(num(ds, 'TemporalPositionIdentifier') or 0),
        'bitsStored': int(ds.get('BitsStored') or bits_alloc), 'bitsAlloc': bits_alloc,
        'pixRep': int(ds.get('PixelRepresentation') or 0),
        'slope': num(ds, 'RescaleSlope'), 'intercept': num(ds, 'RescaleIntercept'),
        'ww': num(ds, 'WindowWidth'), 'wc': num(ds, 'WindowCenter'),
        'patSex': text(ds, 'PatientSex'), 'perFrame': None,
    }


def main(args):
    pixels = args[:1] == ['--pixels']
    out = []
    for rel in args[1:] if pixels else args:
        path = os.path.join(TEST_FILES, rel)
        ds = pydicom.dcmread(path)
        entry = {'path': rel, 'T': header(ds)}
        if pixels:
            arr = ds.pixel_array
            frame = arr[0] if entry['T']['frames'] > 1 else arr
            entry['stored'] = frame.ravel()[:SAMPLES].tolist()
            entry['real'] = apply_modality_lut(frame, ds).ravel()[:SAMPLES].tolist()
        out.append(entry)
    json.dump(out, sys.stdout)


if __name__ == '__main__':
    warnings.simplefilter('ignore')
    main(sys.argv[1:])
