'use strict';
// A generated study written to a temporary folder for one test file: created
// before its tests, removed after them.
//
//   const study = sampleStudy();            // the bundled sample study
//   ... page.setInputFiles(selector, study.files())
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { before, after } = require('node:test');
const gen = require('../../../tools/dicomgen');

// Every file below dir, in name order, folders walked depth first.
function filesBelow(dir) {
  const out = [];
  for (const name of fs.readdirSync(dir).sort()) {
    const p = path.join(dir, name);
    if (fs.statSync(p).isDirectory()) out.push(...filesBelow(p));
    else out.push(p);
  }
  return out;
}

function sampleStudy(make = () => gen.makeSampleStudy()) {
  const study = { dir: null, files: () => filesBelow(study.dir) };
  before(() => {
    study.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-sample-'));
    gen.writeFiles(study.dir, make());
  });
  after(() => fs.rmSync(study.dir, { recursive: true, force: true }));
  return study;
}

// Opens `files` through the page's own picker and waits until the case shows and its
// active window (with `allWindows`, every window) has loaded.
async function openFiles(page, files, { allWindows = false } = {}) {
  await page.setInputFiles('#fZip', files);
  await page.waitForFunction((all) => {
    const vp = globalThis.Pexa_x && Pexa_x.vp;
    return vp && vp.vol && (all ? Pexa_x.vps.every((v) => v.vol && v.vol.done) : vp.vol.done) &&
      document.getElementById('card').hidden;
  }, allWindows, { timeout: 60000 });
}

module.exports = { sampleStudy, filesBelow, openFiles };
