// Runs before the page's own scripts in every frame of every window.
//
// The web view crashes the whole program when a request on the application
// scheme carries a Blob, a File or a FormData that holds one. Such bodies are
// turned into plain bytes here, before they leave the page: a Blob becomes its
// bytes with its type as Content-Type, a FormData with files becomes a
// multipart/form-data body built by hand (the web view cannot serialise one on
// this scheme). Requests to other schemes are left alone.
(function () {
  'use strict';
  if (window.__orvelBodyGuard) return;
  Object.defineProperty(window, '__orvelBodyGuard', { value: true });

  const APP_PROTOCOL = 'orvelapp:';
  const encoder = new TextEncoder();

  function toAppScheme(url) {
    try {
      return new URL(String(url), document.baseURI).protocol === APP_PROTOCOL;
    } catch (e) {
      return false;
    }
  }

  function holdsBlob(form) {
    for (const pair of form.entries()) if (pair[1] instanceof Blob) return true;
    return false;
  }

  function needsBytes(body) {
    return body instanceof Blob || (body instanceof FormData && holdsBlob(body));
  }

  // Names and file names are escaped the way browsers do in form submissions.
  function quoted(text) {
    return String(text).replace(/\r/g, '%0D').replace(/\n/g, '%0A').replace(/"/g, '%22');
  }

  function randomBoundary() {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    return '----OrvelFormBoundary' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function multipart(form) {
    const boundary = randomBoundary();
    const parts = [];
    for (const [name, value] of form.entries()) {
      let head = '--' + boundary + '\r\nContent-Disposition: form-data; name="' + quoted(name) + '"';
      if (value instanceof Blob) {
        const fileName = value instanceof File ? value.name : 'blob';
        head += '; filename="' + quoted(fileName) + '"\r\nContent-Type: ' +
          (value.type || 'application/octet-stream') + '\r\n\r\n';
        parts.push(encoder.encode(head), new Uint8Array(await value.arrayBuffer()), encoder.encode('\r\n'));
      } else {
        head += '\r\n\r\n';
        parts.push(encoder.encode(head + String(value).replace(/\r?\n|\r/g, '\r\n') + '\r\n'));
      }
    }
    parts.push(encoder.encode('--' + boundary + '--\r\n'));
    const size = parts.reduce((sum, p) => sum + p.length, 0);
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return { bytes: bytes.buffer, type: 'multipart/form-data; boundary=' + boundary };
  }

  // { bytes, type } for a body that must not reach the scheme as it is.
  async function asBytes(body) {
    if (body instanceof Blob) return { bytes: await body.arrayBuffer(), type: body.type };
    return multipart(body);
  }

  const originalFetch = window.fetch;
  window.fetch = function fetch(input, init) {
    const url = input instanceof Request ? input.url : input;
    const body = init ? init.body : undefined;
    if (!toAppScheme(url)) return originalFetch.apply(this, arguments);
    if (body === undefined && input instanceof Request && !/^(GET|HEAD)$/.test(input.method)) {
      // A Request carries its body out of sight: send its bytes instead.
      return input.clone().arrayBuffer().then((bytes) =>
        originalFetch.call(this, new Request(input, { body: bytes }), init));
    }
    if (!needsBytes(body)) return originalFetch.apply(this, arguments);
    return asBytes(body).then(({ bytes, type }) => {
      const headers = new Headers(init.headers || (input instanceof Request ? input.headers : undefined));
      if (type && !headers.has('Content-Type')) headers.set('Content-Type', type);
      if (body instanceof FormData) headers.set('Content-Type', type);
      return originalFetch.call(this, input, Object.assign({}, init, { body: bytes, headers }));
    });
  };

  const xhrUrl = new WeakMap();
  const xhrTyped = new WeakMap();
  const proto = XMLHttpRequest.prototype;
  const originalOpen = proto.open;
  const originalSetHeader = proto.setRequestHeader;
  const originalSend = proto.send;

  proto.open = function open(method, url, async) {
    xhrUrl.set(this, { url, sync: arguments.length > 2 && !async });
    xhrTyped.delete(this);
    return originalOpen.apply(this, arguments);
  };
  proto.setRequestHeader = function setRequestHeader(name, value) {
    if (String(name).toLowerCase() === 'content-type') xhrTyped.set(this, true);
    return originalSetHeader.apply(this, arguments);
  };
  proto.send = function send(body) {
    const target = xhrUrl.get(this);
    if (!target || !toAppScheme(target.url) || !needsBytes(body)) return originalSend.apply(this, arguments);
    if (target.sync) {
      throw new DOMException('A file cannot be sent synchronously to the application.', 'NotSupportedError');
    }
    asBytes(body).then(({ bytes, type }) => {
      if (type && (body instanceof FormData || !xhrTyped.get(this))) originalSetHeader.call(this, 'Content-Type', type);
      originalSend.call(this, new Uint8Array(bytes));
    }, (error) => {
      console.error('[host] request body could not be read:', error);
      this.abort();
    });
  };

  if (navigator.sendBeacon) {
    const originalBeacon = navigator.sendBeacon;
    navigator.sendBeacon = function sendBeacon(url, data) {
      if (!toAppScheme(url) || !needsBytes(data)) return originalBeacon.apply(this, arguments);
      asBytes(data).then(({ bytes, type }) =>
        originalFetch.call(window, url, { method: 'POST', body: bytes, keepalive: true,
          headers: type ? { 'Content-Type': type } : {} })).catch(() => {});
      return true;
    };
  }
})();
