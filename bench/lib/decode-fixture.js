'use strict';
// What the decode benchmarks share: a 512 x 512 CT-like series of N frames made with
// pydicom, and the user CPU time of a command-line decoder.
const { execFileSync } = require('node:child_process');

const MAKE_CT = `
import sys, numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
out, frames = sys.argv[1], int(sys.argv[2])
fm = FileMetaDataset(); fm.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7.3'
fm.MediaStorageSOPInstanceUID = generate_uid(); fm.TransferSyntaxUID = ExplicitVRLittleEndian
ds = Dataset(); ds.file_meta = fm; ds.is_little_endian = True; ds.is_implicit_VR = False
ds.SOPClassUID = fm.MediaStorageSOPClassUID; ds.SOPInstanceUID = fm.MediaStorageSOPInstanceUID
ds.StudyInstanceUID = generate_uid(); ds.SeriesInstanceUID = generate_uid(); ds.PatientName = 'Bench^Decode'
ds.Modality = 'CT'; ds.Rows = ds.Columns = 512; ds.NumberOfFrames = frames; ds.SamplesPerPixel = 1
ds.PhotometricInterpretation = 'MONOCHROME2'; ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11
ds.PixelRepresentation = 0
y, x = np.mgrid[0:512, 0:512]; rng = np.random.default_rng(1)
body = ((x - 256) ** 2 + (y - 256) ** 2) < 200 ** 2
px = [np.where(body, 1000 + 40 * np.sin(x / 9.0 + k) * np.cos(y / 7.0) + rng.normal(0, 12, (512, 512)), 24)
      .clip(0, 4095).astype(np.uint16) for k in range(frames)]
ds.PixelData = np.stack(px).tobytes(); ds.save_as(out, write_like_original=False)
`;

// A CT of `frames` frames written to `out` (explicit VR little endian, 12 bits stored).
function makeCt(out, frames) {
  execFileSync('/usr/bin/python3', ['-c', MAKE_CT, out, String(frames)], { stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 });
}

const USER_CPU = `
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime * 1000)
`;

// User CPU milliseconds of one run of the command, the best of `rounds`.
function userCpuMs(cmd, args, rounds) {
  const runs = [];
  for (let r = 0; r < rounds; r++) {
    runs.push(Number(execFileSync('/usr/bin/python3', ['-c', USER_CPU, cmd, ...args], { encoding: 'utf8', timeout: 300000 })));
  }
  return Math.min(...runs);
}

module.exports = { makeCt, userCpuMs };
