'use strict';
// A minimal document for the report library's few DOM edges (toast, sheets,
// forms, downloads). It has no HTML parser on purpose: anything that tried
// innerHTML would show up as a plain property, never as elements.

class Node {
  constructor(doc) { this.ownerDocument = doc; this.parentNode = null; this.childNodes = []; }
  appendChild(child) {
    if (child.isFragment) {
      for (const c of child.childNodes.slice()) this.appendChild(c);
      child.childNodes = [];
      return child;
    }
    if (child.parentNode) child.parentNode.removeChild(child);
    child.parentNode = this;
    this.childNodes.push(child);
    return child;
  }
  removeChild(child) {
    const at = this.childNodes.indexOf(child);
    if (at >= 0) this.childNodes.splice(at, 1);
    child.parentNode = null;
    return child;
  }
  remove() { if (this.parentNode) this.parentNode.removeChild(this); }
  get children() { return this.childNodes.filter((c) => c instanceof Element); }
  get textContent() { return this.childNodes.map((c) => c.textContent).join(''); }
  set textContent(v) { this.childNodes = []; if (v !== '') this.appendChild(new Text(this.ownerDocument, String(v))); }
}

class Text extends Node {
  constructor(doc, data) { super(doc); this.data = data; }
  get textContent() { return this.data; }
}

class Element extends Node {
  constructor(doc, tag) {
    super(doc);
    this.tagName = tag.toUpperCase();
    this.attributes = new Map();
    this.style = {};
    this.listeners = {};
    this.ownValue = undefined;
  }
  // A select box answers its selected option's value, as in browsers.
  get value() {
    if (this.ownValue !== undefined) return this.ownValue;
    if (this.tagName !== 'SELECT') return '';
    const options = this.children;
    const chosen = options.find((o) => o.selected) || options[0];
    return chosen ? chosen.value : '';
  }
  set value(v) { this.ownValue = String(v); }
  setAttribute(k, v) { this.attributes.set(k, String(v)); }
  getAttribute(k) { return this.attributes.has(k) ? this.attributes.get(k) : null; }
  get id() { return this.getAttribute('id') || ''; }
  set id(v) { this.setAttribute('id', v); }
  get className() { return this.getAttribute('class') || ''; }
  set className(v) { this.setAttribute('class', v); }
  get classList() { return { contains: (c) => this.className.split(/\s+/).includes(c) }; }
  addEventListener(type, fn) { (this.listeners[type] ||= []).push(fn); }
  dispatch(type, props = {}) {
    const event = { type, target: this, defaultPrevented: false, stopped: false, ...props };
    event.preventDefault = () => { event.defaultPrevented = true; };
    event.stopPropagation = () => { event.stopped = true; };
    for (let node = this; node && !event.stopped; node = node.parentNode) {
      for (const fn of (node.listeners && node.listeners[type]) || []) fn(event);
    }
    return event;
  }
  click() { this.dispatch('click'); }
  focus() { this.ownerDocument.activeElement = this; }
  // Depth-first search by a test function.
  find(test) {
    for (const c of this.children) {
      if (test(c)) return c;
      const inner = c.find(test);
      if (inner) return inner;
    }
    return null;
  }
  findAll(test, out = []) {
    for (const c of this.children) { if (test(c)) out.push(c); c.findAll(test, out); }
    return out;
  }
}

class Fragment extends Node {
  constructor(doc) { super(doc); this.isFragment = true; }
}

class Document {
  constructor() { this.body = new Element(this, 'body'); this.activeElement = null; }
  createElement(tag) { return new Element(this, tag); }
  createTextNode(data) { return new Text(this, data); }
  createDocumentFragment() { return new Fragment(this); }
  getElementById(id) { return this.body.find((e) => e.id === id); }
}

module.exports = { Document, Element };
