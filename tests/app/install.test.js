'use strict';
// `make install` as a package build runs it: staged into a DESTDIR, the tree
// holds the program, a launcher the desktop's own validator accepts, icons at
// their sizes, the software-centre entry, and a DICOM file type that the
// desktop's MIME database recognises by content as well as by name.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { ROOT, BUILD, tempDir } = require('./lib/host');

const APP_ID = 'in.orvel.dicomviewer';
const PREFIX = '/usr';
const SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

const run = (cmd, args, env = {}) => execFileSync(cmd, args, { encoding: 'utf8', env: { ...process.env, ...env } });

function pngSize(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.toString('latin1', 1, 4), 'PNG', file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

function desktopEntry(text) {
  const entry = {};
  for (const line of text.split('\n')) {
    const m = /^([A-Za-z]+)=(.*)$/.exec(line);
    if (m) entry[m[1]] = m[2];
  }
  return entry;
}

test('a staged install holds the program, a valid launcher, icons and the DICOM file type', { timeout: 120000 }, () => {
  const dest = tempDir('orvel-destdir-');
  try {
    // Every file is in the default component; naming it keeps the record of a
    // real install (install_manifest.txt, which make uninstall reads) untouched.
    run('cmake', ['--install', BUILD, '--prefix', PREFIX, '--component', 'Unspecified'], { DESTDIR: dest });
    const share = path.join(dest, PREFIX, 'share');
    const exe = path.join(dest, PREFIX, 'bin', 'OrvelDicomViewer');
    assert.ok(fs.statSync(exe).mode & 0o111, 'the program is executable');
    // Where the program looks for its file reader: lib/orvel-dicom-viewer beside its bin folder.
    const reader = path.join(path.dirname(exe), '..', 'lib', 'orvel-dicom-viewer', 'liborvel-file-reader.so');
    assert.ok(fs.statSync(reader).isFile(), 'the web extension that reads handed-over files');

    const launcher = path.join(share, 'applications', `${APP_ID}.desktop`);
    run('desktop-file-validate', [launcher]);
    const entry = desktopEntry(fs.readFileSync(launcher, 'utf8'));
    assert.equal(entry.Name, 'Orvel DICOM Viewer');
    assert.ok(entry.Comment);
    assert.equal(entry.Exec, `${PREFIX}/bin/OrvelDicomViewer %F`, 'the installed path, not the staging folder');
    assert.equal(entry.Icon, APP_ID);
    assert.equal(entry.StartupWMClass, APP_ID);
    assert.equal(entry.Categories, 'Graphics;MedicalSoftware;Science;');
    // Not application/zip: listing it would make the viewer open every ZIP archive where no
    // archive manager is the default.
    assert.deepEqual(entry.MimeType.split(';').filter(Boolean), ['application/dicom']);

    for (const size of SIZES) {
      assert.deepEqual(pngSize(path.join(share, 'icons', 'hicolor', `${size}x${size}`, 'apps', `${APP_ID}.png`)),
        [size, size]);
    }
    run('appstreamcli', ['validate', '--no-net', '--pedantic', path.join(share, 'metainfo', `${APP_ID}.metainfo.xml`)]);

    // Only the staged database is searched: what it recognises, our entry taught it.
    run('update-mime-database', [path.join(share, 'mime')]);
    const files = tempDir('orvel-mime-');
    const part10 = Buffer.concat([Buffer.alloc(128), Buffer.from('DICM'), Buffer.alloc(64)]);
    fs.writeFileSync(path.join(files, 'IM000001'), part10);  // as on a patient CD: no extension
    fs.writeFileSync(path.join(files, 'report.dcm'), 'no preamble at all');
    fs.writeFileSync(path.join(files, 'notes'), Buffer.alloc(200));
    const typeOf = (name) => /content-type: (\S+)/.exec(run('gio', ['info', '-a', 'standard::content-type',
      path.join(files, name)], { XDG_DATA_DIRS: share, XDG_DATA_HOME: path.join(files, 'none') }))[1];
    assert.deepEqual(['IM000001', 'report.dcm', 'notes'].map(typeOf),
      ['application/dicom', 'application/dicom', 'application/octet-stream']);
    fs.rmSync(files, { recursive: true, force: true });
  } finally {
    fs.rmSync(dest, { recursive: true, force: true });
  }
});

// Keeps a developer's record of a real install (which make uninstall reads) as it was.
function keepingInstallRecord(body) {
  const records = ['install_manifest.txt', 'install_folders.txt'].map((name) => path.join(BUILD, name));
  const kept = records.map((file) => (fs.existsSync(file) ? fs.readFileSync(file) : null));
  try {
    body();
  } finally {
    records.forEach((file, i) => (kept[i] ? fs.writeFileSync(file, kept[i]) : fs.rmSync(file, { force: true })));
  }
}

const folders = (root) => fs.readdirSync(root, { recursive: true }).filter((f) => fs.statSync(path.join(root, f)).isDirectory()).sort();

test('make uninstall removes the folders the install made and nothing that was there before', { timeout: 120000 }, () => {
  const cases = [
    { name: 'a package stage', destdir: tempDir('orvel-destdir-'), prefix: '/usr' },
    // A prefix of one's own: the desktop's caches are refreshed in it too.
    { name: 'a prefix', destdir: '', prefix: tempDir('orvel-prefix-') },
  ];
  for (const { name, destdir, prefix } of cases) {
    const root = destdir + prefix;
    try {
      // Shared folders that were there before: one empty, one holding another program's launcher.
      fs.mkdirSync(path.join(root, 'bin'), { recursive: true });
      fs.mkdirSync(path.join(root, 'share', 'applications'), { recursive: true });
      fs.writeFileSync(path.join(root, 'share', 'applications', 'other.desktop'), '[Desktop Entry]\n');
      const before = folders(root);
      keepingInstallRecord(() => {
        const make = (target) => run('make', ['-C', ROOT, '-o', 'host', '--no-print-directory', target,
          `DESTDIR=${destdir}`, `PREFIX=${prefix}`, `BUILD_DIR=${BUILD}`]);
        make('install');
        assert.ok(fs.existsSync(path.join(root, 'lib', 'orvel-dicom-viewer', 'liborvel-file-reader.so')), name);
        // What the desktop opens each type with when the user has chosen nothing: the viewer
        // for DICOM, nothing of ours for ZIP archives (the launcher's program must exist for that).
        if (!destdir) {
          const none = path.join(root, 'none');
          const defaultFor = (type) => run('gio', ['mime', type], { XDG_DATA_DIRS: path.join(root, 'share'),
            XDG_DATA_HOME: none, XDG_CONFIG_HOME: none, XDG_CONFIG_DIRS: none });
          assert.match(defaultFor('application/dicom'), new RegExp(`Default application for .application/dicom.: ${APP_ID}\\.desktop`));
          assert.doesNotMatch(defaultFor('application/zip'), new RegExp(APP_ID));
        }
        make('uninstall');
      });
      assert.deepEqual(folders(root), before, `${name}: the folders that were there before, and only those`);
      assert.equal(fs.readFileSync(path.join(root, 'share', 'applications', 'other.desktop'), 'utf8'), '[Desktop Entry]\n');
      assert.ok(!fs.existsSync(path.join(root, 'bin', 'OrvelDicomViewer')), name);
    } finally {
      fs.rmSync(destdir || prefix, { recursive: true, force: true });
    }
  }
});
