'use strict';
// A fresh page for each case: its own global scope with the window, document,
// timers and fetch the case gives, so the injected bridge script and
// js/mac-bridge run as they do in a window of the program.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const ROOT = path.resolve(__dirname, '../../..');
const INJECTED = path.join(ROOT, 'src/main/inject/bridge.js');
const MAC_BRIDGE = path.join(ROOT, 'web/js/mac-bridge.js');

// Interval timers the case advances by hand.
class ManualTimers {
  constructor() {
    this.intervals = new Map();
    this.nextId = 1;
  }
  setInterval = (fn) => {
    const id = this.nextId++;
    this.intervals.set(id, fn);
    return id;
  };
  clearInterval = (id) => this.intervals.delete(id);
  tick(times = 1) {
    for (let i = 0; i < times; i++) for (const fn of [...this.intervals.values()]) fn();
  }
}

// A document with a title element, watched through MutationObserver.
function fakeDocument() {
  const observers = [];
  const doc = {
    readyState: 'loading',
    title: '',
    head: { tagName: 'HEAD' },
    documentElement: { tagName: 'HTML' },
    activeElement: null,
    elements: {},
    listeners: {},
    commands: [],
    addEventListener(type, fn) { (this.listeners[type] ??= []).push(fn); },
    querySelector(sel) { return sel === 'title' ? { tagName: 'TITLE' } : null; },
    getElementById(id) { return this.elements[id] || null; },
    execCommand(name) { this.commands.push(name); return true; },
    // The parser reached the end of the document.
    loaded() {
      this.readyState = 'interactive';
      for (const fn of this.listeners.DOMContentLoaded || []) fn();
    },
    setTitle(title) {
      this.title = title;
      for (const o of observers) o.callback([]);
    },
  };
  class MutationObserver {
    constructor(callback) { this.callback = callback; }
    observe(target, options) { this.target = target; this.options = options; observers.push(this); }
  }
  return { doc, MutationObserver, observers };
}

// Node's Blob and File with a FileReader that gives data URLs, as the web view's does.
class FileReader {
  readAsDataURL(blob) {
    blob.arrayBuffer().then((bytes) => {
      this.result = `data:${blob.type || 'application/octet-stream'};base64,${Buffer.from(bytes).toString('base64')}`;
      this.onload();
    }, (err) => { this.error = err; this.onerror(); });
  }
}

// A page global scope; `scripts` run in order after `globals` are set.
function makePage({ globals = {}, scripts = [] } = {}) {
  const context = vm.createContext({
    URL, Blob, File, FileReader, Response, ReadableStream, TextDecoder, console,
    location: { href: 'orvelapp://localhost/' },
    ...globals,
  });
  vm.runInContext('globalThis.window = globalThis; if (!globalThis.top) globalThis.top = globalThis;', context);
  for (const file of scripts) vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  return context;
}

// A reply body as the host's dispatcher writes it.
function hostReply(body) {
  return { ok: true, status: 200, text: async () => (typeof body === 'string' ? body : JSON.stringify(body)) };
}

module.exports = { INJECTED, MAC_BRIDGE, ManualTimers, fakeDocument, makePage, hostReply, FileReader };
