'use strict';
// Which chooser the page's open buttons reach: its own file inputs in a browser; in the desktop
// program, the host's Open Folder dialog for a folder (the web view's chooser offers files only).
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { openPicker } = loadPage(['js/core.js']).PexaCore;

function viewerWith(win) {
  const inputs = {};
  for (const id of ['fZip', 'fDir']) inputs[id] = { value: 'C:\\fakepath\\old.dcm', clicks: 0, click() { this.clicks++; } };
  return { inputs, win, doc: { getElementById: (id) => inputs[id] || null } };
}

function desktopWindow() {
  const sent = [];
  return { sent, OrvelDesktop: { native: { postMessage: (m) => { sent.push(m); return Promise.resolve(true); } } } };
}

test('in a browser both pickers open their own input, cleared so the same choice reports again', () => {
  for (const [dir, id] of [[false, 'fZip'], [true, 'fDir']]) {
    const viewer = viewerWith({});
    openPicker(viewer, dir);
    assert.equal(viewer.inputs[id].clicks, 1, id);
    assert.equal(viewer.inputs[id].value, '', id);
  }
});

test('in the desktop program a folder is chosen through the host and files through the input', () => {
  const win = desktopWindow();
  const viewer = viewerWith(win);
  openPicker(viewer, true);
  assert.deepEqual(win.sent, [{ cmd: 'openFolder' }]);
  assert.equal(viewer.inputs.fDir.clicks, 0, 'the web view chooser that cannot pick a folder stays shut');
  openPicker(viewer, false);
  assert.equal(viewer.inputs.fZip.clicks, 1);
  assert.equal(win.sent.length, 1);
});
