// Settings of the report pages: where each page lives and where the built-in
// template library is served. Read by js/report-lib, loaded right after this.
globalThis.ORVEL_CONFIG = {
  pages: {
    viewer: '/',
    hub: '/reports/',
    new: '/report/new/',
    edit: '/report/edit/',
  },
  templatesUrl: '/data/templates.json',
};
