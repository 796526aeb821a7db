// Writes web/LICENSES.txt: the licence notices of every npm package the
// program ships (the runtime dependencies of package.json: the zip library,
// fflate, the lossless-JPEG decoder and the WebAssembly codec builds), taken
// at build time from each package's own licence files, so that they follow
// the pinned versions.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const LICENCE_FILE = /^(licen[cs]e|copying|notice)([.-].*)?$/i;
const RULE = '='.repeat(78);

function packageJson(dir) {
  return JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
}

function repositoryOf(pkg) {
  const repo = pkg.repository;
  const url = typeof repo === 'string' ? repo : repo && repo.url;
  return pkg.homepage || url || '';
}

// The notice section of one installed package.
function section(modules, name) {
  const dir = path.join(modules, name);
  const pkg = packageJson(dir);
  const files = fs.readdirSync(dir).filter((f) => LICENCE_FILE.test(f)).sort();
  const lines = [RULE, `${pkg.name} ${pkg.version}`, `Licence: ${pkg.license || 'not declared'}`];
  const from = repositoryOf(pkg);
  if (from) lines.push(`Source: ${from.replace(/^git\+/, '')}`);
  lines.push(RULE, '');
  if (!files.length) lines.push(`The package ships no licence file; its package.json declares the licence "${pkg.license}".`, '');
  for (const file of files) lines.push(fs.readFileSync(path.join(dir, file), 'utf8').replace(/\s*$/, ''), '');
  return lines.join('\n');
}

// The whole text for the runtime dependencies of the package.json in `projectRoot`.
export function licencesText(projectRoot = root) {
  const modules = path.join(projectRoot, 'node_modules');
  const names = Object.keys(packageJson(projectRoot).dependencies || {}).sort();
  const head = [
    'Orvel DICOM Viewer includes the following third-party software, each under its own licence.',
    'The notices below are copied from the packages as built into this program.',
    '',
  ].join('\n');
  return head + '\n' + names.map((name) => section(modules, name)).join('\n');
}

export async function run(webRoot) {
  const file = path.join(webRoot, 'LICENSES.txt');
  const text = licencesText();
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  fs.writeFileSync(file, text);
}
