'use strict';
// pydicom's files of text in other character sets (ISO 8859 sets, UTF-8, GB18030, the
// Japanese, Korean and Chinese code extensions, sequences with and without a set of their
// own), and the person names pydicom reads in them: the reference for our decoding.
const { execFileSync } = require('node:child_process');

const CHARSET_FILES = '/usr/lib/python3/dist-packages/pydicom/data/charset_files';

/** Per file: `patient`, the Patient's Name (null when absent), and `all`, every person name in the file and its sequences. */
function pydicomPersonNames() {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, os, sys, pydicom
text = lambda e: '\\\\'.join(map(str, e.value)) if e.VM > 1 else str(e.value)
out = {}
for f in sorted(os.listdir(sys.argv[1])):
    if f.endswith('.dcm'):
        ds = pydicom.dcmread(os.path.join(sys.argv[1], f))
        out[f] = {'patient': str(ds.PatientName) if 'PatientName' in ds else None,
                  'all': [text(e) for e in ds.iterall() if e.VR == 'PN' and e.value]}
print(json.dumps(out))`, CHARSET_FILES], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
}

module.exports = { CHARSET_FILES, pydicomPersonNames };
