'use strict';
// The toolbar's overflow on a bar whose width the case sets: when it measures the bar
// (each measurement is a layout of the page, and so is asking whether the web fonts are
// ready) and when it moves the bar's own buttons.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const T = loadPage(['js/tools.js']).PexaTools;

// Just enough of a document for the overflow: elements with children, classes and ids;
// the bar's content width is what `widthOf` gives for the buttons it holds.
class El {
  constructor(doc, tag) {
    Object.assign(this, { doc, tagName: tag.toUpperCase(), children: [], parent: null, id: '', title: '', hidden: false, dataset: {} });
    this.classList = new Set();
    this.classList.contains = this.classList.has;
    this.classList.remove = this.classList.delete;
    this.classList.toggle = (c, on) => (on ? this.classList.add(c) : this.classList.delete(c));
  }
  set className(v) { for (const c of String(v).split(' ').filter(Boolean)) this.classList.add(c); }
  set textContent(v) { for (const c of [...this.children]) c.remove(); }
  set innerHTML(v) {}
  get previousElementSibling() { const s = this.parent.children; return s[s.indexOf(this) - 1] || null; }
  setAttribute() {}
  addEventListener() {}
  querySelectorAll() { return []; }
  append(...els) { for (const el of els) if (el instanceof El) this.appendChild(el); }
  appendChild(el) { return this.insertBefore(el, null); }
  insertBefore(el, before) {
    if (this === this.doc.bar) this.doc.moves++;
    if (el.parent) el.remove();
    const at = before ? this.children.indexOf(before) : -1;
    this.children.splice(at < 0 ? this.children.length : at, 0, el);
    el.parent = this;
    return el;
  }
  remove() {
    if (!this.parent) return;
    this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }
  matches(selector) {
    const id = /^#(\w+)$/.exec(selector);
    const tool = /^\[data-tool="(\w+)"\]$/.exec(selector);
    return id ? this.id === id[1] : tool ? this.dataset.tool === tool[1] : false;
  }
  querySelector() { return null; }
  get scrollWidth() { this.doc.layouts++; return this.children.reduce((w, el) => w + (el.tagName === 'SPAN' ? 0 : this.doc.buttonWidth), 0); }
  get clientWidth() { this.doc.layouts++; return this.doc.barWidth; }
}

// A bar of 8 groups, 2 buttons each: [nav] [annot] [wl] [view] [slab] [misc].
function page(barWidth) {
  const frames = [];
  const doc = { layouts: 0, moves: 0, barWidth, buttonWidth: 10 };
  // Asking whether the web fonts are ready works out the page's style, as a measurement does.
  Object.defineProperty(doc, 'fonts', { get: () => ({ get ready() { doc.layouts++; return Promise.resolve(); } }) });
  doc.createElement = (tag) => new El(doc, tag);
  doc.createTextNode = () => new El(doc, '#text');
  doc.addEventListener = () => {};
  doc.body = new El(doc, 'body');
  doc.bar = new El(doc, 'nav');
  doc.bar.id = 'tools';
  doc.getElementById = (id) => (id === 'tools' ? doc.bar : null);
  const button = (sel) => {
    const b = new El(doc, 'button');
    if (sel.startsWith('#')) b.id = sel.slice(1);
    else b.dataset.tool = /"(\w+)"/.exec(sel)[1];
    return b;
  };
  const groups = [['[data-tool="wl"]', '[data-tool="scroll"]'], ['[data-tool="arrow"]', '#bDel'], ['#preset', '#ww'],
    ['#bMpr', '#bLayout'], ['#slabMode', '#b3d'], ['#bInv', '#bReset']];
  groups.forEach((g, i) => {
    if (i) doc.bar.appendChild(Object.assign(new El(doc, 'span'), { className: 'sep' }));
    for (const sel of g) doc.bar.appendChild(button(sel));
  });
  const win = { document: doc, innerWidth: 1000, localStorage: null, requestAnimationFrame: (fn) => frames.push(fn), addEventListener() {},
    setTimeout: (fn) => fn(), clearTimeout() {} };
  const x = {
    el: (tag, className, text) => Object.assign(doc.createElement(tag), className ? { className } : {}),
    keys: [], ui: [], S: {},
  };
  const ids = () => doc.bar.children.filter((el) => el.tagName === 'BUTTON').map((el) => el.id || el.dataset.tool);
  const frame = () => { for (const fn of frames.splice(0)) fn(); };
  return { doc, win, x, ids, frame };
}

test('the bar is measured first in the next frame, not while the page is loading, and a bar that fits is left alone', () => {
  const p = page(500);
  T.installOverflow(p.x, p.win);
  assert.equal(p.doc.layouts, 0, 'installing measures nothing');
  p.doc.moves = 0;
  p.frame();
  assert.ok(p.doc.layouts > 0, 'the first frame fits the bar');
  assert.equal(p.doc.moves, 0, 'nothing of a bar that fits is moved (no new layout)');
  assert.deepEqual(p.ids(), ['wl', 'scroll', 'arrow', 'bDel', 'preset', 'ww', 'bMpr', 'bLayout', 'slabMode', 'b3d', 'bInv', 'bReset', 'bMore']);
});

test('a narrow bar moves whole groups in the frame, and they all come back in order when it widens', () => {
  const p = page(100);
  const resized = [];
  p.win.addEventListener = (type, fn) => type === 'resize' && resized.push(fn);
  T.installOverflow(p.x, p.win);
  assert.equal(p.doc.layouts, 0);
  p.frame();
  assert.deepEqual(p.ids(), ['wl', 'scroll', 'arrow', 'bDel', 'preset', 'ww', 'bMpr', 'bLayout', 'bMore'], 'Slab & 3D and Display moved');
  const seps = () => p.doc.bar.children.filter((el) => el.classList.contains('sep')).length;
  assert.equal(seps(), 3, 'no separator before More');
  p.doc.barWidth = 500;
  for (const fn of resized) fn();
  assert.deepEqual(p.ids(), ['wl', 'scroll', 'arrow', 'bDel', 'preset', 'ww', 'bMpr', 'bLayout', 'slabMode', 'b3d', 'bInv', 'bReset', 'bMore']);
  assert.equal(seps(), 5);
  const moves = p.doc.moves;
  for (const fn of resized) fn();
  assert.equal(p.doc.moves, moves, 'a second fit of a bar that fits moves nothing');
});
