// Writes /release.json: this build's release label, which the update card
// compares with the published manifest. The label comes from
// ORVEL_RELEASE_LABEL when set (release builds), else from label.txt.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export function releaseLabel(env = process.env) {
  const label = (env.ORVEL_RELEASE_LABEL || fs.readFileSync(path.join(here, 'label.txt'), 'utf8')).trim();
  if (!label) throw new Error('the release label is empty');
  return label;
}

export async function run(webRoot) {
  const file = path.join(webRoot, 'release.json');
  const text = JSON.stringify({ release: releaseLabel() }) + '\n';
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
}
