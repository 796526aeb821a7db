// Writes the application's icons into web/icons/ (served, for the pages and
// packaging). With --app-icon <file> it writes the 128x128 icon the host
// serves at /__icon.png and uses for its windows; that one is not under web/.
// With --hicolor <dir> it writes the installed launcher icons, one per size
// the desktop asks for, as <dir>/<N>x<N>/apps/<name>.png.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { iconPng } from './draw-icon.mjs';

const WEB_ICONS = [
  ['icon-180.png', 180, {}],
  ['icon-192.png', 192, {}],
  ['icon-512.png', 512, {}],
  ['icon-maskable-512.png', 512, { maskable: true }],
];
export const APP_ICON_SIZE = 128;
export const HICOLOR_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
const ICON_NAME = 'in.orvel.dicomviewer';

function writeIfChanged(file, data) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (fs.existsSync(file) && Buffer.compare(fs.readFileSync(file), data) === 0) return;
  fs.writeFileSync(file, data);
}

export async function run(webRoot) {
  for (const [name, size, options] of WEB_ICONS) writeIfChanged(path.join(webRoot, 'icons', name), iconPng(size, options));
}

export function writeAppIcon(file) {
  writeIfChanged(file, iconPng(APP_ICON_SIZE));
}

export function writeHicolorIcons(dir) {
  for (const size of HICOLOR_SIZES) {
    writeIfChanged(path.join(dir, `${size}x${size}`, 'apps', `${ICON_NAME}.png`), iconPng(size));
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const option = (name) => {
    const at = process.argv.indexOf(name);
    return at >= 0 ? process.argv[at + 1] : undefined;
  };
  const appIcon = option('--app-icon'), hicolor = option('--hicolor');
  if (!appIcon && !hicolor) throw new Error('usage: generate-web.mjs --app-icon <file> | --hicolor <dir>');
  if (appIcon) writeAppIcon(appIcon);
  if (hicolor) writeHicolorIcons(hicolor);
}
