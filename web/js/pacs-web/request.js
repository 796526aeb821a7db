// One DICOMweb request. In the application every request goes through the
// host's route /__proxy (any PACS on the network, whatever its cross-origin
// rules); in an ordinary browser it goes to the server directly. The body is
// read as a stream, so that the caller can show megabytes as they arrive and
// stop a retrieve that outgrows the memory budget.
//
// Reaches: OrvelMac.available (mac-bridge), __orvelPipes (the program's web extension), fetch, TextEncoder, btoa,
// location.
(function (W) {
  'use strict';

  const ADDRESS_NEEDED = 'The DICOMweb address must start with http:// or https://';
  const LOGIN_REFUSED = 'The PACS refused the login (check user name / password or token).';
  const APP_NAME = 'Orvel DICOM Viewer app for Linux';
  const PROXY_ROUTE = '/__proxy?u=';

  /** An error with the user's sentence and, for an HTTP failure, its status. */
  function fail(message, status) {
    const error = new Error(message);
    if (status !== undefined) error.status = status;
    return error;
  }

  const trimAddress = (text) => String(text || '').trim().replace(/\/+$/, '');
  const isWebAddress = (text) => /^https?:\/\//i.test(String(text || ''));

  function base64Utf8(text) {
    const bytes = new TextEncoder().encode(text);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  /** The Authorization value of a server record: its token, else Basic of user and password, else none. */
  function authHeader(server) {
    if (server.token) return 'Bearer ' + server.token;
    if (server.user) return 'Basic ' + base64Utf8(server.user + ':' + (server.pass || ''));
    return '';
  }

  // Basic sends the password readable by anyone on the way; over plain http
  // it is sent only when the server record says so (`plainLogin`).
  function plainLoginBlocked(server, address) {
    return !server.token && !!server.user && /^http:\/\//i.test(address) && server.plainLogin !== '1';
  }
  const PLAIN_LOGIN = 'This PACS address is plain http: the password would travel unencrypted. Use its https address, ' +
    'or allow the password over plain http in the server\'s settings.';

  /** True when requests go through the host's proxy: in the application, or when a test says so. */
  function viaProxy() {
    if (W.proxy === true || W.proxy === false) return W.proxy;
    const mac = globalThis.OrvelMac;
    return !!(mac && mac.available);
  }

  function browserFailure(address) {
    const loc = globalThis.location;
    const mixed = loc && loc.protocol === 'https:' && /^http:\/\//i.test(address);
    return 'This browser could not reach the PACS. ' +
      (mixed ? 'This page is https and the PACS address is http, which browsers block. ' : '') +
      'The PACS must allow this website (CORS) — or use the ' + APP_NAME + ', which has no such limits.';
  }

  // The program's web extension (__orvelPipes) lets the page read the proxy's
  // answer from a socket of its own: the application scheme would move it in
  // 8 KiB messages, each one dear for the web view.
  const pipes = () => globalThis.__orvelPipes;

  function send(address, accept, auth, signal) {
    if (viaProxy()) {
      const headers = { 'X-Orvel-Accept': accept };
      if (auth) headers['X-Orvel-Auth'] = auth;
      if (pipes()) headers['X-Orvel-Body'] = 'pipe';
      return fetch(PROXY_ROUTE + encodeURIComponent(address), { headers, cache: 'no-store', signal });
    }
    const headers = { Accept: accept };
    if (auth) headers.Authorization = auth;
    return fetch(address, { headers, cache: 'no-store', credentials: 'omit', mode: 'cors', signal });
  }

  /** A reader ({read, cancel}, as a stream's) of the body the host sent to the socket `token`. */
  function pipeReader(token) {
    const queue = [];
    let end = null;
    let wake = null;
    // The reader calls in from outside the page's tasks, where a settled
    // promise would wait for the page's next task: the reader is woken in a
    // task of its own (a message, which no hidden window slows down).
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { if (wake) { const w = wake; wake = null; w(); } };
    const woken = () => { if (wake) channel.port2.postMessage(0); };
    if (!pipes().read(token, (chunk) => { queue.push(chunk); woken(); }, (complete) => { end = complete ? 'done' : 'broken'; woken(); })) {
      throw new Error('unknown answer socket');
    }
    return {
      async read() {
        for (;;) {
          if (queue.length) return { done: false, value: queue.shift() };
          if (end) channel.port1.close();
          if (end === 'done') return { done: true, value: undefined };
          if (end) throw new Error('the answer broke off');
          await new Promise((resolve) => { wake = resolve; });
        }
      },
      cancel() { channel.port1.close(); pipes().cancel(token); return Promise.resolve(); },
    };
  }

  // Reads the body chunk by chunk, telling `onBytes` the running total and the
  // chunk; the chunks are joined once at the end. `onBytes` may throw to stop the read.
  async function readBody(response, onBytes, controller) {
    const token = response.headers.get('X-Orvel-Pipe');
    const piped = !!(token && pipes());
    if (!piped && (!response.body || !response.body.getReader)) {
      const whole = new Uint8Array(await response.arrayBuffer());
      if (onBytes) onBytes(whole.length, whole);
      return whole;
    }
    const reader = piped ? pipeReader(token) : response.body.getReader();
    const chunks = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        total += value.length;
        if (onBytes) onBytes(total, value);
      }
    } catch (e) {
      if (controller) controller.abort();
      Promise.resolve().then(() => reader.cancel()).catch(() => {});
      throw e;
    }
    if (chunks.length === 1) return chunks[0];
    const out = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  const pathOnly = (path) => path.split('?')[0];

  /**
   * One request: {status, bytes, type}. Fails with the sentence of the failure;
   * an HTTP failure carries its status. `onBytes` (total, chunk, content type)
   * follows the body as it streams.
   */
  async function requestAt(server, base, path, accept, onBytes) {
    const address = trimAddress(base) + path;
    if (!isWebAddress(address)) throw fail(ADDRESS_NEEDED);
    if (plainLoginBlocked(server, address)) throw fail(PLAIN_LOGIN);
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    let response;
    try {
      response = await send(address, accept, authHeader(server), controller && controller.signal);
    } catch (e) {
      throw fail(viaProxy() ? 'Could not reach ' + address + '.' : browserFailure(address));
    }
    const status = response.status;
    if (status === 502 && viaProxy()) {
      const text = (await response.text().catch(() => '')).trim();
      throw fail('Could not reach ' + address + ' (' + (text || 'no answer') + ').', 502);
    }
    if (status === 401 || status === 403) {
      if (controller) controller.abort();
      throw fail(LOGIN_REFUSED, status);
    }
    if (status === 204) return { status, bytes: new Uint8Array(0), type: '' };
    if (status < 200 || status > 299) {
      if (controller) controller.abort();
      throw fail('The PACS answered ' + status + ' for ' + pathOnly(path) + '.', status);
    }
    const type = response.headers.get('content-type') || '';
    let bytes;
    try {
      bytes = await readBody(response, onBytes && ((total, chunk) => onBytes(total, chunk, type)), controller);
    } catch (e) {
      if (e && e.overBudget) throw e;
      throw fail('The answer of ' + address + ' broke off before its end.');
    }
    return { status, bytes, type };
  }

  Object.assign(W, { fail, trimAddress, isWebAddress, authHeader, requestAt, viaProxy, PLAIN_LOGIN, ADDRESS_NEEDED });
})((globalThis.OrvelPacs ??= {})._web ??= {});
