// Hands finished files to the user: through the desktop bridge in the app's
// own windows, else the browser's share sheet, else an ordinary download.
(function (Orvel) {
  'use strict';

  const REVOKE_AFTER_MS = 5000;

  function available(win) {
    try {
      const mac = win && win.OrvelMac;
      return mac && mac.available ? mac : null;
    } catch (_) {
      return null; // a parent of another origin
    }
  }

  // The desktop bridge of this window, or of the viewer window around the
  // report panel's frame (so Word export and Share there get the host's
  // dialogs, not a silent download); null in a plain browser.
  function bridge() {
    const own = available(globalThis);
    if (own) return own;
    const parent = globalThis.parent;
    return parent && parent !== globalThis ? available(parent) : null;
  }

  function download(blob, name) {
    const doc = globalThis.document;
    const href = URL.createObjectURL(blob);
    const a = doc.createElement('a');
    a.href = href;
    a.download = name;
    a.rel = 'noopener';
    a.style.display = 'none';
    doc.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(href), REVOKE_AFTER_MS);
  }

  function shareableFile(blob, name) {
    const nav = globalThis.navigator;
    if (!nav || typeof nav.share !== 'function' || typeof nav.canShare !== 'function') return null;
    if (typeof File !== 'function') return null;
    const file = new File([blob], name, { type: blob.type || 'application/octet-stream' });
    try {
      return nav.canShare({ files: [file] }) ? file : null;
    } catch (_) {
      return null;
    }
  }

  const native = {
    isNative: false,

    // "shared" (bridge or share sheet) or "downloaded".
    async shareFile(blob, name, title) {
      const mac = bridge();
      if (mac) {
        await mac.share(blob, name);
        return 'shared';
      }
      const file = shareableFile(blob, name);
      if (file) {
        await globalThis.navigator.share({ files: [file], title: title || name });
        return 'shared';
      }
      download(blob, name);
      return 'downloaded';
    },

    // "Saved to <path>" or "Downloaded <name>"; throws "cancelled" when the
    // user closed the save dialog, and the host's sentence when it failed.
    async saveFile(blob, name) {
      const mac = bridge();
      if (mac) {
        const path = await mac.save(blob, name);
        if (!path) throw new Error('cancelled');
        return 'Saved to ' + path;
      }
      download(blob, name);
      return 'Downloaded ' + name;
    },

    async openUrl(address) {
      const mac = bridge();
      if (mac) return mac.openUrl(String(address));
      globalThis.open(String(address), '_blank', 'noopener');
      return undefined;
    },

    // The standard Base64 text of the blob's bytes.
    async blobToBase64(blob) {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const CHUNK = 0x8000;
      let binary = '';
      for (let i = 0; i < bytes.length; i += CHUNK) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK));
      }
      return btoa(binary);
    },

    // Files another app handed to this one: the desktop app has no such road.
    incoming: () => [],
    // The desktop app has no back key; the handler is never called.
    onBack() {},
  };

  Orvel.native = native;
})(globalThis.Orvel ??= {});
