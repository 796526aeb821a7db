// Runs before the page's own scripts in the top document of every window:
// the page's one road to the host (OrvelDesktop), the window title kept in
// step with the page, and the viewer's readiness reported once, so that the
// host hands it the files waiting for it. Frames get none of this.
(function () {
  'use strict';
  if (window !== window.top || window.OrvelDesktop) return;

  const BRIDGE_PATH = '/__native';
  const READY_CHECK_MS = 100;
  const READY_MAX_FAILED_CHECKS = 601; // about one minute

  // Captured now: a page script that replaces fetch later cannot see or
  // change what goes to the host.
  const fetchNow = window.fetch.bind(window);

  function postMessage(message) {
    return fetchNow(new URL(BRIDGE_PATH, location.href).href, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(message),
    })
      .then((response) => response.text())
      .then((text) => {
        const reply = JSON.parse(text);
        if (reply === null) return null;
        if (reply.error) throw new Error(String(reply.error));
        return reply.value;
      });
  }

  Object.defineProperty(window, 'OrvelDesktop', {
    value: Object.freeze({ platform: 'windows', nativePrint: true, native: Object.freeze({ postMessage }) }),
    enumerable: true,
  });

  let lastTitle = null;
  function syncTitle() {
    const title = document.title;
    if (title === lastTitle) return;
    lastTitle = title;
    postMessage({ cmd: 'title', title }).catch(() => {});
  }

  function watchTitle() {
    syncTitle();
    const watched = document.querySelector('title') || document.head || document.documentElement;
    if (watched) new MutationObserver(syncTitle).observe(watched, { subtree: true, childList: true, characterData: true });
  }

  // Only the viewer page defines both; the host acts on "ready" from "main" only.
  function watchReadiness() {
    let failed = 0;
    const check = () => {
      if (window.OrvelMacReady && window.Pexa_host) {
        clearInterval(timer);
        postMessage({ cmd: 'ready' }).catch(() => {});
        return true;
      }
      if (++failed >= READY_MAX_FAILED_CHECKS) clearInterval(timer);
      return false;
    };
    const timer = setInterval(check, READY_CHECK_MS);
    check();
  }

  function start() {
    watchTitle();
    watchReadiness();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
