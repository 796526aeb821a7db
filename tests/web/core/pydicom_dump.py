"""Reads DICOM files with pydicom and prints, as one JSON list, what our
parser's tests compare against: per file the transfer syntax, every element
before the Pixel Data (tag, VR as written, value length, value offset, and the
items of sequences), where the Pixel Data lies, and the image header fields.

Run with Debian's /usr/bin/python3; file paths come as a JSON list on stdin.
"""
import json
import re
import sys

import pydicom
from pydicom.dataelem import RawDataElement
from pydicom.datadict import dictionary_VR
from pydicom.encaps import get_frame_offsets, generate_pixel_data_fragment
from pydicom.filebase import DicomBytesIO

PIXEL_DATA = 0x7FE00010
UNDEFINED = 0xFFFFFFFF


def plain_vr(vr):
    return None if vr is None else str.__str__(vr)


def known_vr(tag):
    try:
        return dictionary_VR(tag)
    except KeyError:
        return None


def elements(ds, top, base=0):
    """Rows of a data set. pydicom reads the items of a defined-length
    sequence from a copy of its value, so offsets inside it are relative to
    that value: `base` puts them back into the file."""
    out = []
    for tag in list(ds._dict.keys()):
        if top and tag >= PIXEL_DATA:
            continue
        raw = ds._dict[tag]
        row = {"tag": int(tag)}
        if isinstance(raw, RawDataElement):
            row.update(vr=plain_vr(raw.VR), len=raw.length, off=base + raw.value_tell)
            is_seq = plain_vr(raw.VR) == "SQ" or (raw.VR is None and known_vr(tag) == "SQ")
            item_base = base + raw.value_tell
        else:
            row.update(vr=plain_vr(raw.VR))
            tell = getattr(raw, "file_tell", None)
            if tell is not None:
                row["off"] = base + tell
            is_seq = plain_vr(raw.VR) == "SQ"
            # Items of an undefined-length sequence were read in place.
            item_base = base if raw.is_undefined_length or tell is None else base + tell
        if is_seq:
            try:
                row["items"] = [elements(item, False, item_base) for item in ds[tag].value]
            except Exception as err:  # noqa: BLE001 - reported to the test
                row["itemsError"] = repr(err)
        out.append(row)
    return out


def pixel_ref(ds):
    raw = ds._dict.get(PIXEL_DATA)
    if raw is None or not isinstance(raw, RawDataElement):
        return None
    if raw.length != UNDEFINED:
        return {"off": raw.value_tell, "len": raw.length}
    fp = DicomBytesIO(raw.value)
    fp.is_little_endian = True
    has_offsets, offsets = get_frame_offsets(fp)
    bot = offsets if has_offsets else []
    frags = []
    gen = generate_pixel_data_fragment(fp)
    while True:
        start = fp.tell() + 8
        try:
            frag = next(gen)
        except StopIteration:
            break
        frags.append({"off": raw.value_tell + start, "len": len(frag)})
    return {"bot": list(bot), "frags": frags}


def first(v):
    if v is None or v == "":
        return None
    if isinstance(v, (list, pydicom.multival.MultiValue)):
        return float(v[0]) if len(v) else None
    return float(v)


def listed(v):
    if v is None or v == "":
        return None
    if isinstance(v, (list, pydicom.multival.MultiValue)):
        return [float(x) for x in v]
    return [float(v)]


def person_name(ds):
    """The patient name as pydicom decodes its bytes under the declared
    character set, carets collapsed to spaces, empty trailing "=" groups left out."""
    pn = ds.get("PatientName")
    raw = getattr(pn, "original_string", None)
    if not isinstance(raw, bytes):
        text = str(pn or "")
    else:
        from pydicom.charset import convert_encodings, decode_bytes
        charset = ds.get("SpecificCharacterSet") or "ISO_IR 6"
        text = decode_bytes(raw, convert_encodings(charset), set())
    groups = [re.sub(r"\s+", " ", re.sub(r"\^+", " ", g)).strip() for g in text.rstrip("\0 ").split("=")]
    while len(groups) > 1 and not groups[-1]:
        groups.pop()
    return "=".join(groups)


def header(ds):
    g = ds.get
    bits_alloc = g("BitsAllocated") or 16
    frames = round(float(g("NumberOfFrames") or 1))
    return {
        "rows": int(g("Rows") or 0),
        "cols": int(g("Columns") or 0),
        "frames": frames if frames >= 1 else 1,
        "iop": listed(g("ImageOrientationPatient")),
        "ipp": listed(g("ImagePositionPatient")),
        "studyUID": str(g("StudyInstanceUID") or ""),
        "seriesUID": str(g("SeriesInstanceUID") or ""),
        "sopUID": str(g("SOPInstanceUID") or ""),
        "seriesNumber": first(g("SeriesNumber")) or 0,
        "modality": (str(g("Modality") or "").upper() or "OT"),
        "spp": int(g("SamplesPerPixel") or 1),
        "photometric": str(g("PhotometricInterpretation") or "").upper(),
        "thick": first(g("SliceThickness")),
        "instNum": first(g("InstanceNumber")) or 0,
        "bitsAlloc": int(bits_alloc),
        "bitsStored": int(g("BitsStored") or bits_alloc),
        "pixRep": int(g("PixelRepresentation") or 0),
        "slope": first(g("RescaleSlope")),
        "intercept": first(g("RescaleIntercept")),
        "ww": first(g("WindowWidth")),
        "wc": first(g("WindowCenter")),
        "planar": int(g("PlanarConfiguration") or 0),
        "patID": str(g("PatientID") or "").strip(),
        "patName": person_name(ds),
        "charset": list(ds.get("SpecificCharacterSet") or []) if isinstance(ds.get("SpecificCharacterSet"), pydicom.multival.MultiValue) else ([str(ds.get("SpecificCharacterSet"))] if ds.get("SpecificCharacterSet") else []),
    }


def palette(ds):
    out = {}
    for c, name in enumerate(("Red", "Green", "Blue")):
        desc = ds.get(f"{name}PaletteColorLookupTableDescriptor")
        data = ds.get(f"{name}PaletteColorLookupTableData")
        if desc is None or data is None:
            return None
        entries = desc[0] or 65536
        words = []
        if len(data) >= 2 * entries:
            order = "<" if ds.is_little_endian else ">"
            import struct
            words = list(struct.unpack(order + "%dH" % entries, data[: 2 * entries]))
        out["rgb"[c]] = {"entries": entries, "first": desc[1], "bits": desc[2], "words": words}
    return out


def dump(path):
    try:
        ds = pydicom.dcmread(path, force=True)
    except Exception as err:  # noqa: BLE001 - reported to the test
        return {"path": path, "error": repr(err)}
    meta = getattr(ds, "file_meta", None)
    ts = str(meta.get("TransferSyntaxUID", "")) if meta is not None else ""
    result = {"path": path, "ts": ts, "littleEndian": ds.is_little_endian,
              "implicit": ds.is_implicit_VR}
    try:
        result["elements"] = elements(ds, True)
        result["pixel"] = pixel_ref(ds)
        result["header"] = header(ds)
        result["palette"] = palette(ds)
    except Exception as err:  # noqa: BLE001 - reported to the test
        result["error"] = repr(err)
    return result


if __name__ == "__main__":
    json.dump([dump(p) for p in json.load(sys.stdin)], sys.stdout)
