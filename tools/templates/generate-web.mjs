// Writes the built-in template library, data/templates.json, for the pages.
import fs from 'node:fs';
import path from 'node:path';
import { buildLibrary } from './library.mjs';

export async function run(webRoot) {
  const file = path.join(webRoot, 'data', 'templates.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  // Without an indent JSON.stringify writes no line break (those inside
  // strings are escaped), so the file is the single line the pages expect.
  fs.writeFileSync(file, JSON.stringify(buildLibrary()));
  return file;
}
