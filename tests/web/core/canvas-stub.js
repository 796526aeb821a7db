'use strict';
// A canvas stand-in for Node: canvases whose 2D context makes ImageData-like objects and
// records what is drawn (putImageData copies the pixels so tests can read them back).
//
//   const { makeCanvas } = require('./canvas-stub');
//   const canvas = makeCanvas(4, 3);
//   canvas.pixels      // Uint8ClampedArray of the last putImageData (RGBA)
//   canvas.calls       // [{op, args}] of the context: putImageData, drawImage, fillText, ...

class ImageDataStub {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(4 * width * height);
  }
}

const RECORDED = ['drawImage', 'fillRect', 'fillText', 'strokeText', 'beginPath', 'moveTo', 'lineTo', 'stroke',
  'fill', 'arc', 'save', 'restore', 'setTransform', 'clearRect', 'setLineDash', 'rect', 'clip'];

function makeContext(canvas) {
  const ctx = {
    canvas,
    textAlign: 'start', textBaseline: 'alphabetic', lineWidth: 1, lineJoin: 'miter',
    strokeStyle: '#000', fillStyle: '#000', font: '10px sans-serif', globalAlpha: 1, imageSmoothingEnabled: true,
    createImageData(w, h) { return new ImageDataStub(w, h); },
    putImageData(img, x, y) {
      canvas.calls.push({ op: 'putImageData', args: [img, x, y] });
      canvas.pixels = new Uint8ClampedArray(img.data);
    },
    getImageData() {
      const img = new ImageDataStub(canvas.width, canvas.height);
      if (canvas.pixels) img.data.set(canvas.pixels.subarray(0, img.data.length));
      return img;
    },
    measureText(s) { return { width: 7 * String(s).length }; },
  };
  for (const op of RECORDED) {
    ctx[op] = (...args) => {
      // Text calls keep the style they were drawn with.
      const style = /Text$/.test(op) ? { align: ctx.textAlign, fill: ctx.fillStyle, stroke: ctx.strokeStyle, lineWidth: ctx.lineWidth } : undefined;
      canvas.calls.push({ op, args, style });
    };
  }
  return ctx;
}

function makeCanvas(width = 300, height = 150) {
  const canvas = { width, height, clientWidth: width, clientHeight: height, calls: [], pixels: null };
  let ctx = null;
  canvas.getContext = (kind) => (kind === '2d' ? (ctx ??= makeContext(canvas)) : null);
  return canvas;
}

module.exports = { makeCanvas, ImageDataStub };
