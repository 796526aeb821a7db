"""Reference resampling, windowing and orientation for the rendering tests.

One process per batch:
  reslice_reference.py export-nifti OUT_DIR
      Writes Debian nibabel's example MR volumes as raw little-endian int16
      (column fastest, then row, then slice) with their affines and nibabel's
      orientation codes: OUT_DIR/<name>.i16 and OUT_DIR/nifti.json.
  reslice_reference.py reslice JOBS.json OUT_DIR
      For every job, samples its volume (a DICOM folder read with pydicom, or
      raw int16 voxels with a voxel-to-patient affine) on the job's plane grid with
      scipy.ndimage.map_coordinates (order 1) and folds slabs with numpy's
      nanmax / nanmin / nanmean; writes OUT_DIR/<job id>.f32 (real values,
      NaN outside the volume).
  reslice_reference.py window JOBS.json OUT_DIR
      pydicom's apply_modality_lut + apply_windowing of each job's file,
      scaled to 0..255: OUT_DIR/<job id>.f64.
  reslice_reference.py axcodes AFFINES.json
      nibabel.orientations.aff2axcodes of each 4x4 affine, as JSON on stdout.

Patient points in the jobs are DICOM patient coordinates (x left, y posterior,
z superior).
"""
import glob
import json
import os
import sys
import warnings

import nibabel as nib
import numpy as np
import pydicom
from pydicom.pixel_data_handlers.util import apply_modality_lut, apply_windowing
from scipy.ndimage import map_coordinates

NIBABEL_DATA = os.path.join(os.path.dirname(nib.__file__), 'tests', 'data')
NIFTI_VOLUMES = {
    # name: (file, index of the 3D volume in a 4D file or None)
    'example4d': ('example4d.nii.gz', 0),
    'anatomical': ('anatomical.nii', None),
}

def nifti_volume(name):
    fname, frame = NIFTI_VOLUMES[name]
    img = nib.load(os.path.join(NIBABEL_DATA, fname))
    data = np.asanyarray(img.dataobj)
    if frame is not None:
        data = data[..., frame]
    return img, np.asarray(data, dtype=np.float64)


def export_nifti(out_dir):
    info = {}
    for name in NIFTI_VOLUMES:
        img, data = nifti_volume(name)
        raw = np.asarray(data).astype('<i2')
        # column (i) fastest, then row (j), then slice (k)
        raw.transpose(2, 1, 0).tofile(os.path.join(out_dir, name + '.i16'))
        info[name] = {
            'shape': list(raw.shape),
            'affine': img.affine.tolist(),
            'axcodes': list(nib.orientations.aff2axcodes(img.affine)),
        }
    with open(os.path.join(out_dir, 'nifti.json'), 'w') as f:
        json.dump(info, f)


def dicom_volume(folder):
    """Stored values scaled to real values, and an LPS affine, read with pydicom."""
    files = [pydicom.dcmread(p) for p in sorted(glob.glob(os.path.join(folder, '**', '*.dcm'), recursive=True))]
    iop = np.array(files[0].ImageOrientationPatient, dtype=float)
    row, col = iop[:3], iop[3:]
    normal = np.cross(row, col)
    files.sort(key=lambda ds: float(np.dot(np.array(ds.ImagePositionPatient, dtype=float), normal)))
    slices = [apply_modality_lut(ds.pixel_array, ds).astype(np.float64) for ds in files]
    data = np.stack(slices, axis=-1).transpose(1, 0, 2)  # (column, row, slice)
    ps = [float(v) for v in files[0].PixelSpacing]
    p0 = np.array(files[0].ImagePositionPatient, dtype=float)
    p1 = np.array(files[-1].ImagePositionPatient, dtype=float)
    step = (p1 - p0) / (len(files) - 1) if len(files) > 1 else normal
    affine = np.eye(4)
    affine[:3, 0] = row * ps[1]
    affine[:3, 1] = col * ps[0]
    affine[:3, 2] = step
    affine[:3, 3] = p0
    return affine, data


def volume_of(job):
    src = job['source']
    if src['kind'] == 'raw':
        ni, nj, nk = src['shape']
        stored = np.fromfile(src['file'], dtype='<i2').reshape(nk, nj, ni).transpose(2, 1, 0)
        return np.array(src['affine'], dtype=float), stored.astype(np.float64) * src['slope'] + src['icpt']
    affine, real = dicom_volume(src['folder'])
    if 'floor' in src:
        real = np.maximum(real, src['floor'])  # CT values below air are shown as air
    return affine, real


def sample(data, coords):
    """Trilinear samples at voxel coordinates (3, ...); NaN outside [-0.5, n - 0.5]."""
    shape = np.array(data.shape, dtype=float).reshape(3, *([1] * (coords.ndim - 1)))
    inside = np.all((coords >= -0.5) & (coords <= shape - 0.5), axis=0)
    clipped = np.clip(coords, 0, shape - 1)
    values = map_coordinates(data, clipped.reshape(3, -1), order=1, mode='nearest').reshape(coords.shape[1:])
    return np.where(inside, values, np.nan)


def reslice_job(job):
    affine, data = volume_of(job)
    inverse = np.linalg.inv(affine)
    centre = (affine @ np.append((np.array(data.shape) - 1) / 2.0, 1.0))[:3]
    U, V, N = (np.array(job[k], dtype=float) for k in ('U', 'V', 'N'))
    e = job['ext']
    u = e['umin'] + (np.arange(e['w']) + 0.5) * e['su']
    v = e['vmin'] + (np.arange(e['h']) + 0.5) * e['sv']
    layers = []
    for k in range(job['lo'], job['hi'] + 1):
        depth = e['nmin'] + k * e['step']
        P = (centre + N * depth)[:, None, None] + U[:, None, None] * u[None, None, :] + V[:, None, None] * v[None, :, None]
        homogeneous = np.concatenate([P.reshape(3, -1), np.ones((1, P[0].size))])
        coords = (inverse @ homogeneous)[:3].reshape(3, e['h'], e['w'])
        layers.append(sample(data, coords))
    stack = np.stack(layers)
    with warnings.catch_warnings():
        warnings.simplefilter('ignore', RuntimeWarning)  # all-NaN pixels stay NaN
        mode = job.get('mode') or ''
        if mode == 'mip':
            out = np.nanmax(stack, axis=0)
        elif mode == 'minip':
            out = np.nanmin(stack, axis=0)
        elif mode == 'avg':
            out = np.nanmean(stack, axis=0)
        else:
            out = stack[0]
    return out.astype('<f4')


def window_job(job):
    ds = pydicom.dcmread(job['file'])
    ds.WindowCenter = job['wc']
    ds.WindowWidth = job['ww']
    ds.VOILUTFunction = 'LINEAR'
    real = apply_modality_lut(ds.pixel_array, ds).astype(np.float64)
    if ds.PixelRepresentation == 0:
        y_min, y_max = 0, 2 ** ds.BitsStored - 1
    else:
        y_min, y_max = -(2 ** (ds.BitsStored - 1)), 2 ** (ds.BitsStored - 1) - 1
    if 'RescaleSlope' in ds and 'RescaleIntercept' in ds:
        y_min = y_min * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
        y_max = y_max * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
    windowed = apply_windowing(real, ds)
    return ((windowed - y_min) / (y_max - y_min) * 255.0).astype('<f8')


def main(argv):
    mode = argv[1]
    if mode == 'export-nifti':
        export_nifti(argv[2])
    elif mode in ('reslice', 'window'):
        with open(argv[2]) as f:
            jobs = json.load(f)
        for job in jobs:
            if mode == 'reslice':
                reslice_job(job).tofile(os.path.join(argv[3], job['id'] + '.f32'))
            else:
                window_job(job).tofile(os.path.join(argv[3], job['id'] + '.f64'))
    elif mode == 'axcodes':
        with open(argv[2]) as f:
            affines = json.load(f)
        codes = [list(nib.orientations.aff2axcodes(np.array(a, dtype=float))) for a in affines]
        json.dump(codes, sys.stdout)
    else:
        raise SystemExit('unknown mode ' + mode)


if __name__ == '__main__':
    main(sys.argv)
