'use strict';
// /LICENSES.txt: gathered at build time from the licence files of every
// package the program ships, at the pinned versions.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const ROOT = path.resolve(__dirname, '../..');

test('LICENSES.txt carries every shipped package\'s own licence text at its pinned version', async () => {
  const { licencesText } = await import(pathToFileURL(path.join(ROOT, 'tools/licenses/generate-web.mjs')).href);
  const text = licencesText();
  const deps = Object.keys(JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8')).dependencies);
  assert.ok(deps.includes('jszip') && deps.includes('fflate') && deps.includes('jpeg-lossless-decoder-js'));
  for (const name of deps) {
    const dir = path.join(ROOT, 'node_modules', name);
    const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
    assert.ok(text.includes(`\n${name} ${pkg.version}\nLicence: ${pkg.license}\n`), name);
    const files = fs.readdirSync(dir).filter((f) => /^licen[cs]e/i.test(f));
    for (const f of files) assert.ok(text.includes(fs.readFileSync(path.join(dir, f), 'utf8').trim()), `${name}/${f}`);
    if (!files.length) assert.ok(text.includes(`its package.json declares the licence "${pkg.license}"`), name);
  }
  // Without the Debian copyright file of a compiled-in library the build stops and says why.
  assert.throws(() => licencesText(ROOT, path.join(ROOT, 'no-such-doc')), /install the Debian package libcharls2/);
  // The build wrote the same text into the scheme root the asset table embeds.
  assert.equal(fs.readFileSync(path.join(ROOT, 'web/LICENSES.txt'), 'utf8'), text);
});
