// Saving the 3D picture: a full-quality frame as PNG, named after the series, through
// the desktop bridge's save dialog or as a download in a browser. A failure is told.
(function (lib) {
  'use strict';

  const V = lib.view;

  const NOT_SAVED = 'The picture could not be saved: ';
  const DOWNLOAD_KEEP_MS = 5000;

  function toPng(canvas) {
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  /** Saves a full-quality picture through the bridge or as a download; a failure is told. */
  async function savePicture() {
    if (!V.cur || !V.cur.ready) return;
    const st = V.cur;
    V.render(false);
    const name = lib.pictureName(st.vol.label);
    try {
      const blob = await toPng(V.win.canvas);
      if (!blob) throw new Error('the picture could not be made');
      const mac = globalThis.OrvelMac;
      if (mac && mac.available) {
        await mac.save(blob, name);
        return;
      }
      const url = URL.createObjectURL(blob);
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_KEEP_MS);
    } catch (err) {
      if (V.cur === st) V.say(NOT_SAVED + (err && err.message ? err.message : String(err)));
    }
  }

  Object.assign(V, { savePicture });
})((globalThis.Orvel3D ??= {}).lib ??= {});
