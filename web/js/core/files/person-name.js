// A person's name (PN) as the viewer writes it. Carets part a name's components and become
// spaces; "=" parts its alphabetic, ideographic and phonetic forms, of which empty trailing
// ones are left out, so "Yamada^Tarou=^=^" reads "Yamada Tarou".
// Also joined into js/report-lib.js: one rule for the viewer's titles and the report's
// patient table.
(function (core) {
  'use strict';

  // The last name written: a series' images all name one patient.
  let lastValue = '';
  let lastText = '';

  function personNameText(value) {
    const raw = String(value || '');
    if (raw === lastValue) return lastText;
    const groups = raw.split('=').map((g) => g.replace(/\^+/g, ' ').replace(/\s+/g, ' ').trim());
    while (groups.length > 1 && !groups[groups.length - 1]) groups.pop();
    lastValue = raw;
    lastText = groups.join('=');
    return lastText;
  }

  core.personNameText = personNameText;
})(globalThis.PexaCore ??= {});
