'use strict';
// Page tests: headless Debian Chromium (never a downloaded browser) driven by
// playwright-core, on pages served through the host's own request router by
// the test-only loopback server build/orvel-test-server.
//
//   const { pageSession } = require('../lib/browser');
//   const session = pageSession();          // one server + browser per test file
//   test('...', async () => {
//     const page = await session.open('/'); // fresh context; console errors collected
//     ...
//     assert.deepEqual(page.errors, []);
//   });
const { spawn } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');
const readline = require('node:readline');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '../../..');
const SERVER = path.join(ROOT, process.env.ORVEL_BUILD_DIR || 'build', 'orvel-test-server');

const CHROMIUM_ARGS = [
  '--no-sandbox', '--headless', '--disable-gpu', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
];

// Starts the router's loopback server; resolves with its base URL.
function startServer() {
  if (!fs.existsSync(SERVER)) throw new Error(`${SERVER} is missing: build the host first (make host)`);
  const child = spawn(SERVER, ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill(); reject(new Error('test server did not start in 10 s')); }, 10000);
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`test server exited with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      clearTimeout(timer);
      const m = /^listening (\d+)$/.exec(line);
      if (!m) { child.kill(); reject(new Error(`unexpected test server line: ${line}`)); return; }
      resolve({ url: `http://127.0.0.1:${m[1]}`, stop: () => child.kill('SIGTERM') });
    });
  });
}

function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/lib/chromium/chromium', headless: true, args: CHROMIUM_ARGS });
}

// `defaults` are options every `open` of the session takes unless it gives its own.
function pageSession(defaults = {}) {
  const state = { server: null, browser: null, contexts: [] };
  before(async () => {
    state.server = await startServer();
    state.browser = await launchBrowser();
  });
  after(async () => {
    if (state.browser) await state.browser.close();
    if (state.server) state.server.stop();
  });
  return {
    get url() { return state.server.url; },
    // Opens `pagePath` in a fresh browser context. `page.errors` collects
    // uncaught page errors and console errors. `storage` holds local-storage
    // entries the page finds when it loads (settings such as the layout menu's).
    async open(pagePath = '/', options = {}) {
      const { viewport = { width: 1280, height: 800 }, storage = null } = Object.assign({}, defaults, options);
      const context = await state.browser.newContext({ viewport });
      if (storage) {
        await context.addInitScript((entries) => {
          for (const [k, v] of Object.entries(entries)) if (localStorage.getItem(k) === null) localStorage.setItem(k, v);
        }, storage);
      }
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(String(e)));
      page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
      await page.goto(state.server.url + pagePath);
      return page;
    },
  };
}

// The layout menu's automatic hanging switched off: a case opens in one window, whatever its
// study type (the bundled sample, a PET/CT, would open in the PET/CT layout).
const NO_HANGING = { 'pexa-hanging': JSON.stringify({ auto: false }) };

module.exports = { pageSession, startServer, launchBrowser, CHROMIUM_ARGS, NO_HANGING };
