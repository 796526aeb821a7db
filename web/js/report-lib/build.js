// The report HTML conventions several parts rely on (title paragraph, patient
// table, signature block) and the builder that makes a new report from a
// template, the patient details and the settings.
(function (Orvel) {
  'use strict';

  const H = Orvel.html;
  const EMPTY_P = '<p><br></p>';
  // A first paragraph counts as the title when centred and shorter than this.
  const TITLE_MAX_CHARS = 90;
  const NAME_MAX_CHARS = 120;

  const text = (v) => (v === null || v === undefined ? '' : String(v).trim());

  const ROWS = {
    name: { label: 'Patient Name', value: (p) => text(p.name) },
    pid: { label: 'Patient ID', value: (p) => text(p.pid) },
    agesex: { label: 'Age/Sex', value: (p) => [text(p.age), text(p.sex)].filter(Boolean).join('/') },
    date: { label: 'Study Date', value: (p) => text(p.date) },
    ref: { label: 'Referred by', value: (p) => text(p.ref) || 'Self' },
    study: { label: 'Study', value: (p) => text(p.study) },
    accession: { label: 'Accession No.', value: (p) => text(p.accession) },
  };
  const ROW_ORDER = ['name', 'pid', 'agesex', 'date', 'ref', 'study', 'accession'];
  const DEFAULT_ROWS = ['name', 'pid', 'agesex', 'date', 'ref'];

  // The patient table's HTML with the named rows in their fixed order.
  function tableHtml(patient, keys) {
    const p = patient || {};
    const wanted = new Set(Array.isArray(keys) && keys.length ? keys : DEFAULT_ROWS);
    const rows = ROW_ORDER.filter((k) => wanted.has(k)).map((k) => {
      const value = ROWS[k].value(p);
      return '<tr><td><p><b>' + Orvel.esc(ROWS[k].label) + '</b></p></td><td><p>' +
        (value ? Orvel.esc(value) : '<br>') + '</p></td></tr>';
    });
    return '<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup><tbody>' +
      rows.join('') + '</tbody></table>';
  }

  // ---- tree helpers ----------------------------------------------------

  const isElement = (node) => node.tag !== undefined;
  const isPatientTable = (node) => node.tag === 'table' && H.attr(node, 'data-pt') !== undefined;
  const hasNoText = (node) => H.textOf(node).trim() === '';

  // Index of the next element after `from` in `nodes`, skipping blank text.
  function nextElement(nodes, from) {
    for (let i = from; i < nodes.length; i++) {
      if (isElement(nodes[i])) return i;
      if (!H.isBlankText(nodes[i])) return -1;
    }
    return -1;
  }

  function isCentred(node) {
    const css = H.attr(node, 'style');
    if (!css) return false;
    return css.split(';').some((decl) => {
      const [prop, value] = decl.split(':');
      return value !== undefined && prop.trim().toLowerCase() === 'text-align' &&
        value.trim().toLowerCase() === 'center';
    });
  }

  function isTitle(node) {
    return node.tag === 'p' && isCentred(node) && H.textOf(node).trim().length < TITLE_MAX_CHARS;
  }

  function dropPatientTables(nodes) {
    const out = [];
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      if (!isPatientTable(node)) {
        if (node.children) node.children = dropPatientTables(node.children);
        out.push(node);
        continue;
      }
      const next = nextElement(nodes, i + 1);
      if (next >= 0 && nodes[next].tag === 'p' && hasNoText(nodes[next]) && !H.contains(nodes[next], 'img')) {
        i = next; // the blank text between goes with it
      }
    }
    return out;
  }

  // ---- conventions -----------------------------------------------------

  // The body without patient tables, each with the empty paragraph after it.
  function removeTable(html) {
    const root = Orvel.sanitize.tree(html);
    return H.serialize(dropPatientTables(root.children));
  }

  // The body with its patient table replaced by a new one, placed after the
  // title paragraph (and the empty paragraph after it), else first.
  function addTable(html, patient, keys) {
    const nodes = dropPatientTables(Orvel.sanitize.tree(html).children);
    let at = 0;
    const first = nextElement(nodes, 0);
    if (first >= 0 && isTitle(nodes[first])) {
      at = first + 1;
      const blank = nextElement(nodes, at);
      if (blank >= 0 && nodes[blank].tag === 'p' && hasNoText(nodes[blank])) at = blank + 1;
    }
    return H.serialize(nodes.slice(0, at)) + tableHtml(patient, keys) + EMPTY_P + H.serialize(nodes.slice(at));
  }

  // Whether the text holds a table start tag with a data-pt attribute.
  function hasTable(html) {
    return /<table(?=[\s/>])[^>]*?[\s/"']data-pt(?=[\s=/>])/i.test(String(html || ''));
  }

  // The report's name: patient name, ID and template name, made file-safe.
  function fileName(patient, templateName) {
    const p = patient || {};
    const joined = [text(p.name), text(p.pid), text(templateName)].filter(Boolean).join('_') || 'Report';
    return joined
      .replace(/[^A-Za-z0-9_\-.() ]+/g, '_')
      .replace(/\s+/g, '_')
      .replace(/_+/g, '_')
      .slice(0, NAME_MAX_CHARS);
  }

  function signatureHtml(settings) {
    const lines = String(settings.signText || '').split(/\r?\n/);
    let out = EMPTY_P;
    if (settings.signImg) {
      out += '<div class="keep" contenteditable="false" style="text-align:right"><img src="' +
        Orvel.esc(settings.signImg) + '" style="width:120pt" alt=""></div>';
    }
    lines.forEach((line, i) => {
      const escaped = Orvel.esc(line);
      out += '<p style="text-align:right">' + (i === 0 ? '<b>' + escaped + '</b>' : escaped || '<br>') + '</p>';
    });
    return out;
  }

  // A new, saved report made from the template (if any), the patient and the
  // settings; throws when the template id names no template.
  async function create(options) {
    const o = options || {};
    const settings = await Orvel.settings.load();
    let template = null;
    if (o.templateId) {
      template = await Orvel.templates.get(o.templateId);
      if (!template) throw new Error('This report format was not found; it may have been deleted.');
    }
    const patient = o.patient && typeof o.patient === 'object' ? o.patient : {};
    const showTable = o.showTable === undefined ? !!settings.tableDefault : o.showTable === true;

    let html = template ? template.h || EMPTY_P : EMPTY_P;
    if (showTable) html = addTable(html, patient, settings.tableRows);
    if (settings.signOn && (settings.signText || settings.signImg)) html += signatureHtml(settings);

    const record = {
      id: Orvel.reports.uid(),
      name: fileName(patient, template ? template.n : ''),
      patient,
      showTable,
      templateId: template ? template.id : '',
      templateName: template ? text(template.n) : '',
      fmt: (template && template.fmt) || null,
      studyKey: text(o.studyKey),
      html,
    };
    await Orvel.reports.save(record);
    if (template) {
      settings.lastTemplate = template.id;
      await Orvel.settings.save(settings);
    }
    return record;
  }

  Orvel.build = { tableHtml, addTable, removeTable, hasTable, fileName, create, ROWS, ROW_ORDER };
})(globalThis.Orvel ??= {});
