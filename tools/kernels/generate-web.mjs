// Compiles the page's WebAssembly kernels (tools/kernels/*.c) into web/wasm/ with Debian's
// clang and wasm-ld: freestanding, 128-bit SIMD, the stack and data first and the memory
// growable, so the page can place its buffers from __heap_base on. No fused multiply-add:
// a kernel that repeats the script's arithmetic must round at every step as the script does.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
// Kernels also built to work in a memory the page makes (a volume's own): "<name><suffix>.wasm",
// which imports its memory and keeps its stack and data in the first 128 KiB of it (its initial
// memory; the page puts its own data after that).
const OVER_PAGE_MEMORY = { 'colour.c': '-volume' };
const FLAGS = ['--target=wasm32', '-O3', '-msimd128', '-ffp-contract=off', '-nostdlib', '-fno-builtin', '-Wall', '-Wextra', '-Werror',
  '-Wl,--no-entry', '-Wl,--export=__heap_base', '-Wl,--initial-memory=131072', '-Wl,--max-memory=2147483648'];

export async function run(webRoot) {
  const out = path.join(webRoot, 'wasm');
  fs.mkdirSync(out, { recursive: true });
  for (const name of fs.readdirSync(here).filter((f) => f.endsWith('.c')).sort()) {
    const builds = [[name.replace(/\.c$/, '.wasm'), []]];
    if (OVER_PAGE_MEMORY[name]) builds.push([name.replace(/\.c$/, OVER_PAGE_MEMORY[name] + '.wasm'), ['-Wl,--import-memory']]);
    for (const [file, extra] of builds) compile(path.join(here, name), path.join(out, file), extra);
  }
}

function compile(source, target, extra) {
  // Written only when the bytes change, so the asset table is not rebuilt for nothing.
  const scratch = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-kernel-')), 'out.wasm');
  execFileSync('clang', [...FLAGS, ...extra, '-o', scratch, source], { stdio: 'inherit' });
  const bytes = fs.readFileSync(scratch);
  fs.rmSync(path.dirname(scratch), { recursive: true, force: true });
  if (!fs.existsSync(target) || Buffer.compare(fs.readFileSync(target), bytes) !== 0) fs.writeFileSync(target, bytes);
}
