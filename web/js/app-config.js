// Settings of the viewer page, read by the engine when it loads.
globalThis.Pexa = {
  codecs: '/codecs/',
  title: 'Orvel DICOM Viewer',
  debug: /[?&]debug=1/.test((globalThis.location && globalThis.location.search) || ''),
};
