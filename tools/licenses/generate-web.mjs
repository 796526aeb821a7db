// Writes web/LICENSES.txt: the licence notices of every npm package the
// program ships (the runtime dependencies of package.json: the zip library,
// fflate, the lossless-JPEG decoder and the WebAssembly codec builds), taken
// at build time from each package's own licence files, so that they follow
// the pinned versions.
//
// The codec packages carry only the licence of their JavaScript wrapper, yet
// each WebAssembly decoder has a C or C++ library compiled into it, whose
// BSD-style licence asks for its notice in what we distribute. Those notices
// come from Debian's machine-readable copyright file of the same upstream
// library (the packages are in tools/deps/build.txt): the paragraphs that
// cover the library's own sources, and the licence texts they name.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const LICENCE_FILE = /^(licen[cs]e|copying|notice)([.-].*)?$/i;
const RULE = '='.repeat(78);
const DEBIAN_DOC = '/usr/share/doc';

// Native libraries compiled into a shipped package: `under` is the folder of the
// library's own sources in Debian's copyright file (every folder when empty).
const COMPILED_IN = {
  '@cornerstonejs/codec-charls': [{ name: 'CharLS', debian: 'libcharls2', under: '' }],
  '@cornerstonejs/codec-openjpeg': [{ name: 'OpenJPEG', debian: 'libopenjp2-7', under: 'src/lib/openjp2/' }],
  '@cornerstonejs/codec-openjph': [{ name: 'OpenJPH', debian: 'libopenjph0.9', under: '' }],
};

const EMSCRIPTEN_RUNTIME = fs.readFileSync(path.join(root, 'tools/licenses/emscripten-runtime.txt'), 'utf8');

function packageJson(dir) {
  return JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
}

function repositoryOf(pkg) {
  const repo = pkg.repository;
  const url = typeof repo === 'string' ? repo : repo && repo.url;
  return pkg.homepage || url || '';
}

// The paragraphs of a machine-readable Debian copyright file, each as its
// lines and its fields (a field's value with its continuation lines).
function paragraphsOf(text) {
  return text.split(/\n[ \t]*\n/).map((block) => block.replace(/^\n+|\s+$/g, '')).filter(Boolean).map((block) => {
    const fields = {};
    let last = null;
    for (const line of block.split('\n')) {
      const m = /^([A-Za-z-]+):\s*(.*)$/.exec(line);
      if (m) fields[last = m[1].toLowerCase()] = m[2];
      else if (last) fields[last] += '\n' + line;
    }
    return { text: block, fields };
  });
}

const words = (value) => value.split(/\s+/).filter(Boolean);

// The notice of one compiled-in library: the header's name and source, the
// Files paragraphs covering its sources (Debian's own packaging left out) and
// the stand-alone licence paragraphs they refer to.
function compiledInNotice(lib, docRoot) {
  const file = path.join(docRoot, lib.debian, 'copyright');
  if (!fs.existsSync(file)) {
    throw new Error(`${file} is missing: install the Debian package ${lib.debian} (tools/deps/build.txt) for the ${lib.name} notice`);
  }
  const paragraphs = paragraphsOf(fs.readFileSync(file, 'utf8'));
  const covers = (pattern) => !pattern.startsWith('debian/') && (pattern === '*' || pattern.startsWith(lib.under));
  const files = paragraphs.filter((p) => p.fields.files && words(p.fields.files).some(covers));
  if (!files.length) throw new Error(`${file} names no sources of ${lib.name} under "${lib.under}"`);
  const named = new Set(files.map((p) => p.fields.license.split('\n')[0].trim()));
  const licences = paragraphs.filter((p) => !p.fields.files && p.fields.license && named.has(p.fields.license.split('\n')[0].trim()));
  const head = paragraphs[0].fields;
  const lines = [`Compiled into this package's WebAssembly decoder: ${lib.name}.`,
    `Its notice, from Debian's ${lib.debian} (${file})${lib.under ? `, for its sources in ${lib.under}` : ''}:`, ''];
  for (const key of ['upstream-name', 'source']) if (head[key]) lines.push(`${key === 'source' ? 'Source' : 'Upstream-Name'}: ${head[key]}`);
  lines.push('');
  for (const p of [...files, ...licences]) lines.push(p.text, '');
  return lines.join('\n');
}

// The notice section of one installed package.
function section(modules, name, docRoot) {
  const dir = path.join(modules, name);
  const pkg = packageJson(dir);
  const files = fs.readdirSync(dir).filter((f) => LICENCE_FILE.test(f)).sort();
  const lines = [RULE, `${pkg.name} ${pkg.version}`, `Licence: ${pkg.license || 'not declared'}`];
  const from = repositoryOf(pkg);
  if (from) lines.push(`Source: ${from.replace(/^git\+/, '')}`);
  lines.push(RULE, '');
  if (!files.length) lines.push(`The package ships no licence file; its package.json declares the licence "${pkg.license}".`, '');
  for (const file of files) lines.push(fs.readFileSync(path.join(dir, file), 'utf8').replace(/\s*$/, ''), '');
  for (const lib of COMPILED_IN[name] || []) lines.push(compiledInNotice(lib, docRoot));
  return lines.join('\n');
}

// The whole text for the runtime dependencies of the package.json in `projectRoot`;
// throws when the notice of a compiled-in library cannot be found.
export function licencesText(projectRoot = root, docRoot = DEBIAN_DOC) {
  const modules = path.join(projectRoot, 'node_modules');
  const names = Object.keys(packageJson(projectRoot).dependencies || {}).sort();
  const head = [
    'Orvel DICOM Viewer includes the following third-party software, each under its own licence.',
    'The notices below are copied from the packages as built into this program.',
    '',
  ].join('\n');
  const sections = names.map((name) => section(modules, name, docRoot));
  // The codec packages are Emscripten builds: their .wasm and loaders also hold its runtime.
  if (names.some((name) => COMPILED_IN[name])) sections.push([RULE, EMSCRIPTEN_RUNTIME.split('\n')[0], RULE, '', EMSCRIPTEN_RUNTIME.replace(/^.*\n/, '')].join('\n'));
  return head + '\n' + sections.join('\n');
}

export async function run(webRoot) {
  const file = path.join(webRoot, 'LICENSES.txt');
  const text = licencesText();
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  fs.writeFileSync(file, text);
}
