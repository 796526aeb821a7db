// A person's name (PN) as the viewer writes it. Carets part a name's components and become
// spaces; "=" parts its alphabetic, ideographic and phonetic forms, of which empty trailing
// ones are left out, so "Yamada^Tarou=^=^" reads "Yamada Tarou".
// Also joined into js/report-lib.js: one rule for the viewer's titles and the report's
// patient table.
(function (core) {
  'use strict';

  function personNameText(value) {
    const groups = String(value || '').split('=').map((g) => g.replace(/\^+/g, ' ').replace(/\s+/g, ' ').trim());
    while (groups.length > 1 && !groups[groups.length - 1]) groups.pop();
    return groups.join('=');
  }

  core.personNameText = personNameText;
})(globalThis.PexaCore ??= {});
