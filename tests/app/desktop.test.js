'use strict';
// The program as a desktop citizen under the test display: its windows carry
// the application id as their class, Ctrl+Q ends it, a new window is dark
// before its page paints, and the start screen's choosers reach the case.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { TESTHOOKS, tempDir, perTestDesktop, userEnv, launch, runScript } = require('./lib/host');

const TIMEOUT = { timeout: 90000 };
const APP_ID = 'in.orvel.dicomviewer';
const PAGE_BACKGROUND = [0x0a, 0x0c, 0x0f];
const PYDICOM = '/usr/lib/python3/dist-packages/pydicom/data/test_files';

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const x11 = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' }).trim();

// The X windows of the running program (its pid is on every top-level window).
async function windowsOf(host, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    let ids = [];
    try { ids = x11('xdotool', 'search', '--onlyvisible', '--pid', String(host.child.pid)).split('\n').filter(Boolean); } catch {}
    if (ids.length) return ids;
    if (Date.now() > until) throw new Error('no window of the program appeared');
    await sleep(200);
  }
}

// The colour of one pixel of the screen, as [r, g, b].
function screenPixel(x, y) {
  const shot = path.join(tempDir('orvel-shot-'), 'screen.png');
  execFileSync('import', ['-window', 'root', shot]);
  const text = x11('convert', shot, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:');
  fs.rmSync(path.dirname(shot), { recursive: true, force: true });
  return text.split(',').map(Number);
}

function studyIn(folder) {
  const study = path.join(folder, 'patient CD');
  fs.mkdirSync(path.join(study, 'series 2'), { recursive: true });
  fs.copyFileSync(path.join(PYDICOM, 'CT_small.dcm'), path.join(study, 'CT_small.dcm'));
  fs.copyFileSync(path.join(PYDICOM, 'MR_small.dcm'), path.join(study, 'series 2', 'MR_small.dcm'));
  return study;
}

test('the window class is the application id and Ctrl+Q ends the program with 0', TIMEOUT, async () => {
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address) });
  try {
    await host.waitFor('loaded', (v) => v.label === 'main');
    const [id] = await windowsOf(host);
    assert.equal(x11('xprop', '-id', id, 'WM_CLASS'), `WM_CLASS(STRING) = "${APP_ID}", "${APP_ID}"`);
    x11('xdotool', 'windowfocus', '--sync', id);
    x11('xdotool', 'key', '--clearmodifiers', 'ctrl+q');
    const ended = await Promise.race([host.exited, sleep(15000).then(() => 'still running')]);
    assert.deepEqual(ended, { code: 0, signal: null });
  } finally {
    await host.stop();
  }
});

test('before its page paints, a new window shows the page\'s dark background', TIMEOUT, async () => {
  // The page is held at document start, before anything of it can paint.
  const hold = `if (!sessionStorage.held) { sessionStorage.held = 1; const end = Date.now() + 6000; while (Date.now() < end) {} }`;
  const host = launch(TESTHOOKS, { cwd: home, env: userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: hold,
    ORVEL_TEST_SCRIPT: 'return getComputedStyle(document.body).backgroundColor;' }) });
  try {
    const [id] = await windowsOf(host);
    await host.waitFor('request', (r) => r.target === '/' && r.label === 'main');
    await sleep(1500);
    const geometry = x11('xdotool', 'getwindowgeometry', '--shell', id);
    const at = Object.fromEntries(geometry.split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    const pixel = screenPixel(at.X + Math.floor(at.WIDTH / 2), at.Y + Math.floor(at.HEIGHT / 2));
    assert.equal(host.events.some((e) => e.kind === 'loaded'), false, 'the page was still held');
    assert.deepEqual(pixel, PAGE_BACKGROUND);
    assert.equal(await host.waitFor('script-result'), `rgb(${PAGE_BACKGROUND.join(', ')})`, 'the page\'s own colour');
  } finally {
    await host.stop();
  }
});

test('"Choose folder" opens the host\'s folder dialog and the folder\'s files reach the viewer', TIMEOUT, async () => {
  const study = studyIn(home);
  const { host, value } = await runScript(TESTHOOKS, { home, bus,
    script: `document.getElementById('dDir').click(); return true;`, env: { ORVEL_TEST_FILE_CHOICE: JSON.stringify([study]) } });
  try {
    assert.equal(value, true);
    assert.deepEqual(await host.waitFor('open-dialog'), { folder: true });
    const shared = await host.waitFor('files-shared', (v) => v.label === 'main');
    assert.deepEqual(shared.paths.map((p) => path.basename(p)).sort(), ['CT_small.dcm', 'MR_small.dcm']);
    // The viewer opened them: the window takes the study's name.
    await host.waitFor('request', (r) => r.label === 'main' && /"cmd":"title","title":"[^"]+ · /.test(r.body));
    assert.equal(host.events.some((e) => e.kind === 'file-chooser'), false, 'the web view\'s chooser never opened');
  } finally {
    await host.stop();
  }
});

test('"Choose zip file" answers through the web view\'s chooser with the case types', TIMEOUT, async () => {
  const study = studyIn(home);
  const script = `
    const input = document.getElementById('fZip');
    const chosen = new Promise((resolve) => input.addEventListener('change',
      () => resolve(Array.from(input.files, (f) => [f.name, f.size])), { once: true }));
    document.getElementById('dZip').click();
    return await chosen;`;
  const file = path.join(study, 'CT_small.dcm');
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script,
    env: { ORVEL_TEST_FILE_CHOICE: JSON.stringify([file]) } });
  try {
    const request = await host.waitFor('file-chooser');
    assert.equal(request.multiple, true);
    assert.ok(request.mimeTypes.includes('application/dicom') && request.mimeTypes.includes('application/zip'),
      JSON.stringify(request.mimeTypes));
    assert.deepEqual(value, [['CT_small.dcm', fs.statSync(file).size]]);
  } finally {
    await host.stop();
  }
});

test('a page\'s alert and confirm are the program\'s own dialogs, modal to their window, with the page\'s answers', TIMEOUT, async () => {
  const script = `
    const remove = confirm('Delete this PACS from the list?');
    alert('Could not save the report: the disk is full.');
    const clear = confirm('Remove every page from the film?');
    return { remove, clear };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script, env: { ORVEL_TEST_DIALOG_ANSWERS: 'ok,ok,cancel' } });
  try {
    assert.deepEqual(value, { remove: true, clear: false });
    const shown = host.events.filter((e) => e.kind === 'script-dialog').map((e) => e.value);
    const common = { label: 'main', title: 'Orvel DICOM Viewer', secondary: '', modal: true, parent: 'main', ownGroup: true };
    assert.deepEqual(shown, [
      { ...common, text: 'Delete this PACS from the list?', buttons: ['OK', 'Cancel'] },
      { ...common, text: 'Could not save the report: the disk is full.', buttons: ['OK'] },
      { ...common, text: 'Remove every page from the film?', buttons: ['OK', 'Cancel'] },
    ]);
  } finally {
    await host.stop();
  }
});
