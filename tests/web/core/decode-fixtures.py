#!/usr/bin/python3
"""Builds the frame-decoding fixtures: source DICOM files and, per checked
frame, the pixels a reference decoder gives.

  decode-fixtures.py make OUT     small synthetic images, their encodings by
                                  dcmtk/gdcm, and OUT/htj2k-source.json for the
                                  HTJ2K stream that Node encodes
  decode-fixtures.py finish OUT   wraps OUT/ct.j2c (if present) into DICOM and
                                  writes OUT/manifest.json: every case with its
                                  file, tolerance and expected frames
                                  (OUT/exp/*.bin), and the files to be refused

References: dcmdjpeg, dcmdjpls, dcmdrle, dcmconv and gdcmconv --raw decode the
compressed files; pydicom reads the uncompressed results. Sources are pydicom's
own test files plus the synthetic ones made here. Any missing tool fails loudly.
"""
import json
import os
import shutil
import struct
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate
from pydicom.pixel_data_handlers.util import apply_color_lut, convert_color_space
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

TEST_FILES = os.path.join(os.path.dirname(pydicom.__file__), 'data', 'test_files')
XA_LOSSLESS = '/usr/share/doc/libgdcm3.0/examples/00191113.dcm'
SC = '1.2.840.10008.5.1.4.1.1.7'
SC_MULTIFRAME_WORD = '1.2.840.10008.5.1.4.1.1.7.3'


def run(*cmd):
    if shutil.which(cmd[0]) is None:
        sys.exit(f'missing tool {cmd[0]}: install dcmtk and libgdcm-tools')
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def write_image(path, px, photometric, bits_stored=None, signed=False, frames=1, planar=None, extra=None):
    """Saves `px` (frames x rows x cols [x spp], already in its stored layout) as explicit LE."""
    fm = FileMetaDataset()
    # gdcm refuses to write several frames under the single-frame class.
    sop_class = SC_MULTIFRAME_WORD if frames > 1 else SC
    fm.MediaStorageSOPClassUID = sop_class
    fm.MediaStorageSOPInstanceUID = generate_uid()
    fm.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = fm
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = fm.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = 'OT'
    ds.PatientName = 'Decode^Fixture'
    rows, cols = px.shape[1], px.shape[2]
    ds.Rows, ds.Columns = rows, cols
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.SamplesPerPixel = 1 if px.ndim == 3 else px.shape[3]
    if ds.SamplesPerPixel > 1:
        ds.PlanarConfiguration = planar or 0
    ds.PhotometricInterpretation = photometric
    ds.BitsAllocated = px.dtype.itemsize * 8
    ds.BitsStored = bits_stored or ds.BitsAllocated
    ds.HighBit = ds.BitsStored - 1
    ds.PixelRepresentation = 1 if signed else 0
    for key, value in (extra or {}).items():
        setattr(ds, key, value)
    if planar == 1:
        px = np.ascontiguousarray(np.moveaxis(px, 3, 1))
    ds.PixelData = px.astype(px.dtype.newbyteorder('<')).tobytes()
    ds.save_as(path, write_like_original=False)


def make(out):
    gen = os.path.join(out, 'gen')
    os.makedirs(gen, exist_ok=True)
    g = lambda name: os.path.join(gen, name)
    y, x = np.mgrid[0:64, 0:64]
    # CT-like: signed, 12 bits stored, three frames with negative values.
    ct = np.stack([((x * 37 + y * 11 + k * 300) % 4096 - 2048).astype(np.int16) for k in range(3)])
    write_image(g('ct.dcm'), ct, 'MONOCHROME2', 12, signed=True, frames=3,
                extra={'Modality': 'CT', 'RescaleIntercept': -1024, 'RescaleSlope': 1})
    # Lossless JPEG ends: noise over -2000 padding in the last rows and columns,
    # so the last difference of every frame is 0 and its code ends on a byte
    # boundary in some of the frames (the scan's last byte before its marker).
    rng = np.random.default_rng(7)
    corner = rng.normal(40, 60, (24, 37, 29)).astype(np.int16)
    corner[:, -2:, :] = -2000
    corner[:, :, -2:] = -2000
    write_image(g('corner.dcm'), corner, 'MONOCHROME2', 16, signed=True, frames=24, extra={'Modality': 'CT'})
    # PET-like unsigned 16-bit (near-lossless JPEG-LS needs unsigned data).
    pt = (np.exp(-((x - 32) ** 2 + (y - 30) ** 2) / 200.0) * 30000).astype(np.uint16)[None]
    write_image(g('pt.dcm'), pt, 'MONOCHROME2', 16)
    # 8-bit grey of odd size; 6 of 8 bits signed; 10 of 16 bits unsigned.
    yy, xx = np.mgrid[0:47, 0:63]
    grey8 = ((xx * 4 + yy * 3) % 256).astype(np.uint8)[None]
    write_image(g('grey8.dcm'), grey8, 'MONOCHROME2', 8)
    write_image(g('signed6.dcm'), ((xx - yy) % 64).astype(np.uint8)[None], 'MONOCHROME2', 6, signed=True)
    write_image(g('bits10.dcm'), ((xx * 16 + yy) % 1024).astype(np.uint16)[None], 'MONOCHROME2', 10)
    # Colour: 8-bit RGB by plane, 16-bit RGB (12 bits used, and values below 256).
    rgb = np.stack([(xx * 4) % 256, (yy * 5) % 256, (xx + yy) % 256], axis=-1).astype(np.uint8)[None]
    write_image(g('rgb_planar.dcm'), rgb, 'RGB', planar=1)
    write_image(g('rgb_pixel.dcm'), rgb, 'RGB', planar=0)
    write_image(g('rgb16_12bit.dcm'), (rgb.astype(np.uint16) * 16 + 7), 'RGB', 12)
    write_image(g('rgb16_small.dcm'), (rgb.astype(np.uint16) * 200 // 255), 'RGB', 16, planar=1)
    ybr = convert_color_space(rgb[0], 'RGB', 'YBR_FULL')[None]
    write_image(g('ybr_full.dcm'), ybr, 'YBR_FULL')
    # Palette colour: 8-bit indices through 16-bit tables, first mapped value 16.
    lut = np.arange(240, dtype=np.uint16)
    write_image(g('palette.dcm'), ((xx + yy * 2) % 256).astype(np.uint8)[None], 'PALETTE COLOR', 8, extra={
        'RedPaletteColorLookupTableDescriptor': [240, 16, 16],
        'GreenPaletteColorLookupTableDescriptor': [240, 16, 16],
        'BluePaletteColorLookupTableDescriptor': [240, 16, 16],
        'RedPaletteColorLookupTableData': (lut * 273).astype('<u2').tobytes(),
        'GreenPaletteColorLookupTableData': ((239 - lut) * 273).astype('<u2').tobytes(),
        'BluePaletteColorLookupTableData': ((lut * 7 % 240) * 273).astype('<u2').tobytes(),
    })

    # Encodings made by the reference tools.
    run('dcmconv', '+tb', g('ct.dcm'), g('ct_big.dcm'))
    run('dcmconv', '+ti', g('ct.dcm'), g('ct_implicit.dcm'))
    run('dcmconv', '+td', g('ct.dcm'), g('ct_deflate.dcm'))
    run('dcmcrle', g('ct.dcm'), g('ct_rle.dcm'))
    run('dcmcrle', g('ybr_full.dcm'), g('ybr_rle.dcm'))
    run('dcmcrle', g('palette.dcm'), g('palette_rle.dcm'))
    run('dcmcjpeg', g('ct.dcm'), g('ct_jpll_sv1.dcm'))
    run('dcmcjpeg', '+el', g('ct.dcm'), g('ct_jpll_p14.dcm'))
    run('dcmcjpeg', '+el', '+fs', '1', '-ot', g('ct.dcm'), g('ct_jpll_p14_split_nobot.dcm'))
    run('dcmcjpeg', g('corner.dcm'), g('corner_jpll_sv1.dcm'))
    run('dcmcjpeg', '+el', g('corner.dcm'), g('corner_jpll_p14.dcm'))
    run('dcmcjpeg', '+el', '+fs', '1', '-ot', g('corner.dcm'), g('corner_jpll_p14_split.dcm'))
    for sv in (2, 3, 4, 5, 7):
        run('dcmcjpeg', '+el', '+sv', str(sv), g('corner.dcm'), g(f'corner_jpll_sv{sv}.dcm'))
    run('dcmcjpeg', '+el', '+pt', '2', g('corner.dcm'), g('corner_jpll_pt2.dcm'))
    run('dcmcjpeg', '+ee', g('ct.dcm'), g('ct_jpeg_12bit.dcm'))
    run('dcmcjpeg', '+eb', g('grey8.dcm'), g('grey8_baseline.dcm'))
    run('dcmcjpeg', '+ee', g('grey8.dcm'), g('grey8_extended.dcm'))
    run('dcmcjpeg', '+eb', g('rgb_pixel.dcm'), g('rgb_baseline.dcm'))
    run('dcmcjpls', g('ct.dcm'), g('ct_jls.dcm'))
    run('dcmcjpls', '+en', '+md', '2', g('pt.dcm'), g('pt_jls_near.dcm'))
    run('dcmcjpls', '+in', g('rgb_pixel.dcm'), g('rgb_jls_planes.dcm'))
    run('dcmcjpls', '+is', g('rgb_pixel.dcm'), g('rgb_jls_sample.dcm'))
    run('dcmcjpls', g('ybr_full.dcm'), g('ybr_jls.dcm'))
    run('gdcmconv', '--j2k', g('ct.dcm'), g('ct_j2k.dcm'))
    run('gdcmconv', '--j2k', g('rgb_pixel.dcm'), g('rgb_j2k.dcm'))
    # The 4-frame XA (lossless SV1 as shipped), re-encoded by dcmtk with split
    # fragments and with and without an offsets table.
    run('dcmdjpeg', XA_LOSSLESS, g('xa_native.dcm'))
    run('dcmcjpeg', '+fs', '8', g('xa_native.dcm'), g('xa_jpll_split_bot.dcm'))
    run('dcmcjpeg', '+fs', '8', '-ot', g('xa_native.dcm'), g('xa_jpll_split_nobot.dcm'))
    run('dcmcjpeg', '+eb', '+fs', '4', '-ot', g('xa_native.dcm'), g('xa_baseline_nobot.dcm'))

    raw = ct[0].astype('<i2').tobytes()
    with open(os.path.join(out, 'ct-frame0.raw'), 'wb') as f:
        f.write(raw)
    with open(os.path.join(out, 'htj2k-source.json'), 'w') as f:
        json.dump({'raw': 'ct-frame0.raw', 'rows': 64, 'cols': 64, 'bitsPerSample': 16, 'signed': True,
                   'codestream': 'ct.j2c'}, f)


def wrap_htj2k(out):
    src = os.path.join(out, 'ct.j2c')
    if not os.path.exists(src):
        return None
    base = pydicom.dcmread(os.path.join(out, 'gen', 'ct.dcm'))
    base.NumberOfFrames = 1
    with open(src, 'rb') as f:
        base.PixelData = encapsulate([f.read()])
    base['PixelData'].VR = 'OB'
    base.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.4.90'
    path = os.path.join(out, 'gen', 'ct_htj2k.dcm')
    base.save_as(path, write_like_original=False)
    # This pydicom does not know the HTJ2K syntaxes, so the file is written as
    # JPEG 2000 and its transfer syntax element rewritten (two bytes longer).
    data = open(path, 'rb').read()
    old = b'\x02\x00\x10\x00UI\x16\x001.2.840.10008.1.2.4.90'
    assert data.count(old) == 1 and data[132:136] == b'\x02\x00\x00\x00'
    data = data.replace(old, b'\x02\x00\x10\x00UI\x18\x001.2.840.10008.1.2.4.201\x00')
    group_length = struct.unpack_from('<I', data, 140)[0] + 2
    data = data[:140] + struct.pack('<I', group_length) + data[144:]
    open(path, 'wb').write(data)
    # Reference: frame 0 of the uncompressed source, which the stream holds losslessly.
    ref = pydicom.dcmread(os.path.join(out, 'gen', 'ct.dcm'))
    ref.NumberOfFrames = 1
    ref.PixelData = ref.PixelData[:64 * 64 * 2]
    ref_path = os.path.join(out, 'gen', 'ct_frame0.dcm')
    ref.save_as(ref_path, write_like_original=False)
    return path, ref_path


# ---------------------------------------------------------------- references

def expected_frames(ref_path, src_bits_stored, frames, msb_colour):
    """Reference pixels per frame: grey as stored (masked to the stored bits) or 8-bit RGB."""
    ref = pydicom.dcmread(ref_path)
    photometric = str(ref.PhotometricInterpretation).upper()
    alloc = int(ref.BitsAllocated)
    spp = int(ref.get('SamplesPerPixel', 1))
    nframes = int(ref.get('NumberOfFrames', 1) or 1)
    rows, cols = int(ref.Rows), int(ref.Columns)
    out = []
    if spp == 1 and photometric != 'PALETTE COLOR':
        dtype = {8: 'u1', 16: 'u2', 32: 'u4'}[alloc]
        order = '>' if str(ref.file_meta.TransferSyntaxUID) == '1.2.840.10008.1.2.2' else '<'
        stored = np.frombuffer(ref.PixelData, dtype=order + dtype)
        mask = (1 << src_bits_stored) - 1
        for k in frames:
            frame = stored[k * rows * cols:(k + 1) * rows * cols] & mask
            out.append(('grey', frame.astype('<' + dtype).tobytes()))
        return out
    arr = ref.pixel_array
    if nframes == 1:
        arr = arr[None]
    for k in frames:
        frame = arr[k]
        if photometric == 'PALETTE COLOR':
            rgb = apply_color_lut(frame, ref)
            rgb = rgb >> 8 if rgb.max() >= 256 else rgb
        else:
            if photometric.startswith('YBR') and photometric not in ('YBR_ICT', 'YBR_RCT'):
                frame = convert_color_space(frame, 'YBR_FULL', 'RGB')
            if alloc > 8:
                top = int(frame.max())
                shift = alloc - 8 if msb_colour else max(0, top.bit_length() - 8)
                frame = frame.astype(np.uint64) >> shift
            rgb = frame
        out.append(('rgb', rgb.astype(np.uint8).tobytes()))
    return out


def finish(out):
    T = lambda name: os.path.join(TEST_FILES, name)
    g = lambda name: os.path.join(out, 'gen', name)
    refdir = os.path.join(out, 'ref')
    os.makedirs(refdir, exist_ok=True)
    os.makedirs(os.path.join(out, 'exp'), exist_ok=True)

    def decoded(tool, path, *opts):
        dst = os.path.join(refdir, os.path.basename(path) + '.' + tool)
        if not os.path.exists(dst):
            run(tool, *opts, path, dst)
        return dst

    # (name, source, reference decode of it, frames checked, tolerance, how 16-bit colour is reduced)
    cases = []
    add = lambda name, src, ref, frames=(0,), tol=0, msb=False, browser=False: cases.append(
        (name, src, ref, frames, tol, msb, browser))
    for name in ('CT_small.dcm', 'MR_small_implicit.dcm', 'MR_small_bigendian.dcm', 'MR_small_expb.dcm',
                 'SC_rgb_small_odd.dcm', 'ExplVR_BigEnd.dcm'):
        add('native ' + name, T(name), T(name))
    add('native YBR_FULL_422 SC_ybr_full_422_uncompressed.dcm', T('SC_ybr_full_422_uncompressed.dcm'),
        T('SC_ybr_full_422_uncompressed.dcm'), tol=1)
    add('native 32-bit rtdose.dcm', T('rtdose.dcm'), T('rtdose.dcm'), frames=(0, 7, 14))
    add('native big-endian 32-bit rtdose_expb.dcm', T('rtdose_expb.dcm'), T('rtdose_expb.dcm'), frames=(14,))
    add('deflated image_dfl.dcm', T('image_dfl.dcm'), decoded('dcmconv', T('image_dfl.dcm'), '+te'))
    for name in ('ct.dcm', 'ct_big.dcm', 'ct_implicit.dcm', 'ct_deflate.dcm'):
        add('native CT ' + name, g(name), g('ct.dcm'), frames=(0, 2))
    for name in ('grey8.dcm', 'signed6.dcm', 'bits10.dcm', 'rgb_planar.dcm', 'rgb_pixel.dcm',
                 'rgb16_12bit.dcm', 'rgb16_small.dcm', 'palette.dcm'):
        add('native ' + name, g(name), g(name))
    add('native YBR_FULL ybr_full.dcm', g('ybr_full.dcm'), g('ybr_full.dcm'), tol=1)

    for name in ('MR_small_RLE.dcm', 'SC_rgb_rle.dcm', 'SC_rgb_rle_2frame.dcm', 'SC_rgb_rle_16bit.dcm',
                 'SC_rgb_rle_32bit_2frame.dcm'):
        add('RLE ' + name, T(name), decoded('dcmdrle', T(name)), frames=(0, 1) if '2frame' in name else (0,), msb=True)
    add('RLE rtdose_rle.dcm', T('rtdose_rle.dcm'), decoded('dcmdrle', T('rtdose_rle.dcm')), frames=(0, 14))
    add('RLE ct_rle.dcm', g('ct_rle.dcm'), decoded('dcmdrle', g('ct_rle.dcm')), frames=(0, 2))
    add('RLE YBR_FULL ybr_rle.dcm', g('ybr_rle.dcm'), decoded('dcmdrle', g('ybr_rle.dcm')), tol=1)
    add('RLE palette_rle.dcm', g('palette_rle.dcm'), decoded('dcmdrle', g('palette_rle.dcm')))

    for name in ('SC_rgb_jpeg_gdcm.dcm',):
        add('JPEG lossless SV1 ' + name, T(name), decoded('dcmdjpeg', T(name)))
    add('JPEG lossless SV1 00191113.dcm (XA, 4 frames)', XA_LOSSLESS, decoded('dcmdjpeg', XA_LOSSLESS), frames=(0, 3))
    add('JPEG lossless SV1 ct_jpll_sv1.dcm', g('ct_jpll_sv1.dcm'), decoded('dcmdjpeg', g('ct_jpll_sv1.dcm')), frames=(0, 2))
    add('JPEG lossless P14 ct_jpll_p14.dcm', g('ct_jpll_p14.dcm'), decoded('dcmdjpeg', g('ct_jpll_p14.dcm')), frames=(0, 1, 2))
    add('JPEG lossless P14 split fragments, empty offsets table', g('ct_jpll_p14_split_nobot.dcm'),
        decoded('dcmdjpeg', g('ct_jpll_p14_split_nobot.dcm')), frames=(0, 1, 2))
    for name, label in (('corner_jpll_sv1.dcm', 'SV1'), ('corner_jpll_p14.dcm', 'P14'),
                        ('corner_jpll_p14_split.dcm', 'P14 split fragments'),
                        *((f'corner_jpll_sv{sv}.dcm', f'P14 predictor {sv}') for sv in (2, 3, 4, 5, 7)),
                        ('corner_jpll_pt2.dcm', 'P14 point transform 2')):
        add(f'JPEG lossless {label}, last code on the scan\'s last byte', g(name), decoded('dcmdjpeg', g(name)),
            frames=tuple(range(24)))
    add('JPEG lossless XA split fragments with offsets table', g('xa_jpll_split_bot.dcm'),
        decoded('dcmdjpeg', g('xa_jpll_split_bot.dcm')), frames=(0, 2, 3))
    add('JPEG lossless XA split fragments, empty offsets table', g('xa_jpll_split_nobot.dcm'),
        decoded('dcmdjpeg', g('xa_jpll_split_nobot.dcm')), frames=(1, 3))

    add('JPEG-LS MR_small_jpeg_ls_lossless.dcm', T('MR_small_jpeg_ls_lossless.dcm'),
        decoded('dcmdjpls', T('MR_small_jpeg_ls_lossless.dcm')))
    add('JPEG-LS ct_jls.dcm', g('ct_jls.dcm'), decoded('dcmdjpls', g('ct_jls.dcm')), frames=(0, 2))
    add('JPEG-LS near-lossless pt_jls_near.dcm', g('pt_jls_near.dcm'), decoded('dcmdjpls', g('pt_jls_near.dcm')))
    add('JPEG-LS near-lossless against the original pixels', g('pt_jls_near.dcm'), g('pt.dcm'), tol=2)
    add('JPEG-LS colour by planes rgb_jls_planes.dcm', g('rgb_jls_planes.dcm'), decoded('dcmdjpls', g('rgb_jls_planes.dcm')))
    add('JPEG-LS colour by sample rgb_jls_sample.dcm', g('rgb_jls_sample.dcm'), decoded('dcmdjpls', g('rgb_jls_sample.dcm')))
    add('JPEG-LS YBR_FULL ybr_jls.dcm', g('ybr_jls.dcm'), decoded('dcmdjpls', g('ybr_jls.dcm')), tol=1)

    for name in ('MR_small_jp2klossless.dcm', 'J2K_pixelrep_mismatch.dcm', 'GDCMJ2K_TextGBR.dcm'):
        add('JPEG 2000 ' + name, T(name), decoded('gdcmconv', T(name), '--raw'))
    for name in ('693_J2KI.dcm', 'JPEG2000.dcm', 'SC_rgb_gdcm_KY.dcm'):
        add('JPEG 2000 lossy ' + name, T(name), decoded('gdcmconv', T(name), '--raw'), tol=2)
    add('JPEG 2000 ct_j2k.dcm', g('ct_j2k.dcm'), decoded('gdcmconv', g('ct_j2k.dcm'), '--raw'), frames=(0, 1, 2))
    add('JPEG 2000 rgb_j2k.dcm', g('rgb_j2k.dcm'), decoded('gdcmconv', g('rgb_j2k.dcm'), '--raw'))
    add('JPEG 2000 against the original pixels', g('ct_j2k.dcm'), g('ct.dcm'), frames=(1,))

    htj2k = wrap_htj2k(out)
    if htj2k:
        add('HTJ2K ct_htj2k.dcm', htj2k[0], htj2k[1])

    for name in ('SC_rgb_jpeg_dcmtk.dcm', 'SC_rgb_dcmtk_+eb+cr.dcm', 'SC_rgb_dcmtk_+eb+cy+n1.dcm',
                 'SC_rgb_dcmtk_+eb+cy+np.dcm', 'SC_rgb_dcmtk_+eb+cy+s2.dcm', 'SC_rgb_dcmtk_+eb+cy+s4.dcm',
                 'SC_jpeg_no_color_transform.dcm', 'SC_rgb_small_odd_jpeg.dcm'):
        add('JPEG baseline ' + name, T(name), decoded('dcmdjpeg', T(name)), tol=2, browser=True)
    # Its Adobe segment ends before the colour transform flag; pydicom ships the same picture
    # decompressed by dcmtk beside it.
    add('JPEG baseline SC_rgb_jpeg.dcm', T('SC_rgb_jpeg.dcm'), T('SC_rgb_jpeg_dcmd.dcm'), tol=2, browser=True)
    add('JPEG baseline grey8_baseline.dcm', g('grey8_baseline.dcm'), decoded('dcmdjpeg', g('grey8_baseline.dcm')),
        tol=2, browser=True)
    add('JPEG extended 8-bit grey8_extended.dcm', g('grey8_extended.dcm'), decoded('dcmdjpeg', g('grey8_extended.dcm')),
        tol=2, browser=True)
    add('JPEG baseline rgb_baseline.dcm', g('rgb_baseline.dcm'), decoded('dcmdjpeg', g('rgb_baseline.dcm')),
        tol=2, browser=True)
    add('JPEG baseline XA frames by start-of-image markers', g('xa_baseline_nobot.dcm'),
        decoded('dcmdjpeg', g('xa_baseline_nobot.dcm')), frames=(0, 3), tol=2, browser=True)

    manifest = []
    for i, (name, src, ref, frames, tol, msb, browser) in enumerate(cases):
        bits_stored = int(pydicom.dcmread(src, stop_before_pixels=True).BitsStored)
        exp = []
        for k, (kind, data) in zip(frames, expected_frames(ref, bits_stored, frames, msb)):
            path = os.path.join(out, 'exp', f'{i}.{k}.bin')
            open(path, 'wb').write(data)
            exp.append({'frame': k, 'kind': kind, 'file': path})
        manifest.append({'name': name, 'file': src, 'ref': ref, 'tol': tol, 'browser': browser, 'expect': exp})

    # Files that must be refused, with the sentence they give.
    for name, src, why in [
        ('12-bit lossy JPEG ct_jpeg_12bit.dcm', g('ct_jpeg_12bit.dcm'), 'jpeg12'),
        ('12-bit lossy JPEG JPGExtended.dcm', T('JPGExtended.dcm'), 'jpeg12'),
        ('12-bit lossy JPEG JPEG-lossy.dcm', T('JPEG-lossy.dcm'), 'jpeg12'),
        ('1-bit liver_1frame.dcm', T('liver_1frame.dcm'), 'onebit'),
    ]:
        manifest.append({'name': name, 'file': src, 'refused': why, 'browser': False, 'expect': []})
    with open(os.path.join(out, 'manifest.json'), 'w') as f:
        json.dump(manifest, f, indent=1)


if __name__ == '__main__':
    {'make': make, 'finish': finish}[sys.argv[1]](sys.argv[2])
