#!/usr/bin/python3
# Facts about DICOM files as pydicom reads them, one JSON object per file on one line:
# the pixel data digest, the identifying UIDs, every tag and every text value found at
# any depth (sequences included), and the decoded patient name.
import hashlib
import warnings
import json
import sys

import pydicom

warnings.simplefilter("ignore")


def walk(ds, tags, texts):
    for elem in ds:
        tags.append('%08X' % int(elem.tag))
        if elem.VR == 'SQ':
            for item in elem.value or []:
                walk(item, tags, texts)
        elif elem.VR in ('PN', 'LO', 'SH', 'LT', 'ST', 'UT', 'UC', 'DA', 'TM', 'DT', 'UI', 'CS', 'AS', 'DS'):
            v = elem.value
            if v is None:
                continue
            for part in (v if isinstance(v, pydicom.multival.MultiValue) else [v]):
                texts.append(str(part))


for path in sys.argv[1:]:
    ds = pydicom.dcmread(path, force=True)
    tags, texts = [], []
    walk(ds, tags, texts)
    pixels = ds.get('PixelData')
    print(json.dumps({
        'pixels': hashlib.sha256(pixels).hexdigest() if pixels is not None else None,
        'study': str(ds.get('StudyInstanceUID', '')),
        'series': str(ds.get('SeriesInstanceUID', '')),
        'sop': str(ds.get('SOPInstanceUID', '')),
        'metaSop': str(ds.file_meta.get('MediaStorageSOPInstanceUID', '')) if hasattr(ds, 'file_meta') else '',
        'syntax': str(ds.file_meta.get('TransferSyntaxUID', '')) if hasattr(ds, 'file_meta') else '',
        'charset': ds.get('SpecificCharacterSet', ''),
        'name': str(ds.get('PatientName', '')),
        'tags': tags,
        'texts': texts,
    }))
