// The export module's last statement: a module loader (Node) gets the same three
// operations the page global offers.
(function (ex) {
  'use strict';

  if (typeof module === 'object' && module && module.exports) {
    module.exports = { anonymize: ex.anonymize, zip: ex.zip, crc32: ex.crc32 };
  }
})(globalThis.OrvelExport ??= {});
