// The reading aids' last statement: attach them to the viewer's extension interface, when
// this is the viewer page (without `Pexa_x` they do nothing).
(function (tools) {
  'use strict';

  /** Attaches every reading aid to x in the page win. */
  function attach(x, win) {
    tools.installBase(x, win);
    // Before the aids that wire the Key and Cine buttons, which a bare page only gets here.
    tools.addMissingButtons(x, win.document.getElementById('tools'));
    tools.installStudy(x);
    tools.installCine(x, win);
    tools.installMagnifier(x, win);
    tools.installKeyImages(x, win);
    tools.installOverflow(x, win);
  }

  tools.attach = attach;
  const x = globalThis.Pexa_x;
  if (x && globalThis.document && !x.esc) attach(x, globalThis);
})(globalThis.PexaTools ??= {});
