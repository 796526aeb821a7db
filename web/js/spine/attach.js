// Attaches the spine add-on to the viewer page (nothing when the viewer is missing).
(function (spine) {
  'use strict';

  const x = globalThis.Pexa_x;
  if (x && globalThis.document && x.panel && !x.spineKey) spine.install(x, globalThis);
})(globalThis.PexaSpine ??= {});
