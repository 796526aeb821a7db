// Prior-study comparison: on every case opening the patient's other studies
// are listed (those in the case, and those the PACS chosen last in the PACS
// window finds, or a configured priors list); Compare fetches one into the
// case and shows the same kind of series side by side, current left, linked
// so that scrolling one scrolls the other. Windows of a prior study are
// stamped "PRIOR · " with its date. A prior is a study of the same person: the
// studies of other patients opened in the same case are listed apart, never
// compared.
//
// Reaches: Pexa_x (hooks, panel, toast, windows), OrvelPacs (servers, web,
// dimse), OrvelMacSock, fetch; PexaPrior (match.js).
(function (R) {
  'use strict';

  const NO_SOURCE_HINT = 'Add your PACS in the PACS window (Q) to find the patient\'s earlier studies. ' +
    'Studies opened together (one zip) are listed here too.';
  const NONE_FOUND = 'No earlier studies of this patient were found.';
  const OTHER_PATIENTS = 'Other patients in this case (not priors)';
  const LINKED = 'Linked: scroll either one. If they are not at the same level, turn the link off, line them up, then Link here.';
  const MB = 1048576;

  const showDate = (d) => (/^\d{8}$/.test(d || '') ? d.slice(6) + '/' + d.slice(4, 6) + '/' + d.slice(0, 4) : d || '');

  function install(x, win) {
    const doc = win.document;
    const V = x.vec;
    const state = { list: [], others: [], busy: '', link: null, want: null, current: '' };
    let caseSeq = 0;
    let patientId = '';
    const panel = x.panel('zxPrior', 'Prior studies');
    const button = doc.getElementById('bPrior');

    // ---- where priors come from -------------------------------------------------

    function source() {
      const listUrl = x.cfg && x.cfg.priors;
      if (listUrl) return { list: listUrl };
      const S = globalThis.OrvelPacs && globalThis.OrvelPacs.servers;
      if (!S) return null;
      try {
        const server = S.chosen();
        return server ? { server } : null;
      } catch (e) {
        return null;
      }
    }

    const sockets = () => !!(globalThis.OrvelMacSock && globalThis.OrvelMacSock.available);

    // ---- the studies of the case ---------------------------------------------------

    function studiesOfCase(meta) {
      const seen = new Map();
      meta.series.forEach((s, si) => {
        if (!s.study) return;
        if (!seen.has(s.study)) {
          const T = x.header(si) || {};
          seen.set(s.study, { studyUID: s.study, studyDate: T.studyDate || '', studyDescription: T.studyDesc || '', mods: [], loaded: true,
            patient: { id: T.patID || '', name: T.patNameRaw || T.patName || '', birth: T.patBirth || '' } });
        }
        const st = seen.get(s.study);
        if (s.modality && !st.mods.includes(s.modality)) st.mods.push(s.modality);
      });
      const list = [...seen.values()];
      for (const st of list) st.modalities = st.mods.join(',');
      return list;
    }

    // The viewer's own current study (the latest), else the latest here.
    function currentOf(meta, studies) {
      const uid = meta.study && meta.study.uid;
      if (uid && studies.some((st) => st.studyUID === uid)) return uid;
      let best = null;
      for (const st of studies) if (!best || st.studyDate > best.studyDate) best = st;
      return best ? best.studyUID : '';
    }

    const byDate = (a, b) => (a.studyDate < b.studyDate ? 1 : a.studyDate > b.studyDate ? -1 : 0);

    // ---- looking up -------------------------------------------------------------------

    async function search(src) {
      if (src.list) {
        const res = await fetch(src.list, { credentials: 'same-origin', cache: 'no-store' });
        if (!res.ok) return [];
        const doc = await res.json();
        return (doc && Array.isArray(doc.studies) ? doc.studies : []).filter((s) => s && s.studyUID);
      }
      if (!R.searchable(patientId)) return [];
      const P = globalThis.OrvelPacs;
      let rows;
      if (src.server.kind === 'web') rows = await P.web.findStudies(src.server, { PatientID: patientId });
      else if (sockets()) rows = await P.dimse.find(globalThis.OrvelMacSock, src.server, 'STUDY', { 0x00100020: patientId });
      else return [];
      return R.rowsOf(rows, patientId);
    }

    async function lookUp(meta) {
      const seq = ++caseSeq;
      state.link = null;
      patientId = (meta.patient && meta.patient.id) || '';
      const inCase = studiesOfCase(meta);
      state.current = currentOf(meta, inCase);
      const current = inCase.find((s) => s.studyUID === state.current);
      const rest = inCase.filter((s) => s !== current);
      const mine = (s) => !!current && R.samePerson(current.patient, s.patient);
      state.list = rest.filter(mine).sort(byDate);
      state.others = rest.filter((s) => !mine(s)).sort(byDate);
      update();
      const src = source();
      if (state.want) win.setTimeout(layOut, 0);
      if (!src || (!patientId && !src.list)) return;
      let found;
      try {
        found = await search(src);
      } catch (e) {
        return; // a search that fails is silent
      }
      if (seq !== caseSeq) return;
      const known = new Set([...inCase.map((s) => s.studyUID), ...state.list.map((s) => s.studyUID)]);
      let added = 0;
      for (const row of found) {
        if (known.has(row.studyUID)) continue;
        known.add(row.studyUID);
        state.list.push({ studyUID: row.studyUID, studyDate: row.studyDate || '', studyDescription: row.studyDescription || '',
          modalities: row.modalities || '', loaded: false, zip: row.zip || '' });
        added++;
      }
      state.list.sort(byDate);
      update();
      if (added) x.toast(added + ' earlier stud' + (added === 1 ? 'y' : 'ies') + ' of this patient on the PACS — Priors to compare', 4500);
    }

    // ---- fetching and comparing --------------------------------------------------------

    async function fetchZip(entry, label) {
      const res = await fetch(entry.zip, { credentials: 'same-origin' });
      if (!res.ok) throw new Error('Could not get the study (' + res.status + ')');
      const total = Number(res.headers.get('content-length')) || 0;
      const reader = res.body && res.body.getReader ? res.body.getReader() : null;
      if (!reader) return new win.File([await res.arrayBuffer()], 'prior.zip', { type: 'application/zip' });
      const chunks = [];
      let got = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        got += value.length;
        setBusy(label + ' ' + (got / MB).toFixed(1) + ' MB' + (total ? ' of ' + (total / MB).toFixed(1) + ' MB' : ''));
      }
      return new win.File(chunks, 'prior.zip', { type: 'application/zip' });
    }

    async function fetchFromPacs(entry, label) {
      const src = source();
      const server = src && src.server;
      if (!server) throw new Error('Add your PACS in the PACS window (Q) first');
      const P = globalThis.OrvelPacs;
      const q = { studyUID: entry.studyUID, seriesUID: '' };
      const onProgress = (p) => setBusy(label + ' ' + p.received + ' images');
      let files;
      if (server.kind === 'web') files = await P.web.retrieve(server, q, onProgress);
      else if (server.kind === 'get') files = await P.dimse.get(globalThis.OrvelMacSock, server, q, onProgress);
      else files = await P.dimse.move(globalThis.OrvelMacSock, server, q, onProgress);
      if (!files.length) throw new Error('The PACS sent no images');
      const { kept, dropped } = R.filesOf(files, patientId);
      if (!kept.length) throw new Error('The PACS sent images of another patient; they were not opened');
      if (dropped) x.toast(dropped + ' images of another patient were left out', 5000);
      return kept.map((f) => new globalThis.PexaCore.BytesFile(f.bytes, f.name, 'application/dicom'));
    }

    function setBusy(text) {
      state.busy = text;
      render();
    }

    async function compare(entry) {
      if (state.busy) return;
      const vp = x.vp;
      const s = vp && vp.vol ? x.meta.series[vp.si] : null;
      state.want = {
        study: entry.studyUID, label: s ? s.label : '', mod: s ? s.modality : '', ori: s && x.seriesOri ? x.seriesOri(s) : '',
        plane: vp && vp.plane ? vp.plane.name : '',
      };
      if (entry.loaded) return layOut();
      const label = 'Getting the ' + showDate(entry.studyDate) + ' study…';
      setBusy(label);
      try {
        const files = entry.zip ? [await fetchZip(entry, label)] : await fetchFromPacs(entry, label);
        setBusy('');
        await x.openMore(files);
      } catch (e) {
        state.busy = '';
        state.want = null;
        render();
        x.toast(e.message, 5000);
      }
    }

    function bestSeries(study, want) {
      const cands = [];
      x.meta.series.forEach((s, si) => { if (s.study === study && !s.rgb && s.dims[2] > 1) cands.push(si); });
      const of = (test) => cands.find((si) => test(x.meta.series[si]));
      const ori = (s) => (x.seriesOri ? x.seriesOri(s) : '');
      const found = [of((s) => want.label && s.label === want.label), of((s) => s.modality === want.mod && ori(s) === want.ori),
        of((s) => s.modality === want.mod), cands[0]].find((si) => si !== undefined);
      return found === undefined ? -1 : found;
    }

    function samePlane(vp, name) {
      if (!name || !vp.vol || vp.plane.name === name) return;
      const set = x.planesFor(vp.vol) || {};
      const plane = [set.acq, ...(set.std || [])].find((p) => p && p.name === name);
      if (plane) x.setPlane(vp, plane);
    }

    function layOut() {
      const want = state.want;
      state.want = null;
      if (!want || !x.meta) return;
      const a = bestSeries(state.current, want);
      const b = bestSeries(want.study, want);
      if (a < 0 || b < 0) return x.toast('No series to compare');
      x.setMpr(false);
      x.setLayout(1, 2);
      const [va, vb] = x.gridVps;
      x.showIn(va, a);
      x.showIn(vb, b);
      const started = Date.now();
      const whenLoaded = () => {
        if (va.si !== a || vb.si !== b) return; // the user moved on
        if (!va.vol || !vb.vol) {
          if (Date.now() - started < 120000) win.setTimeout(whenLoaded, 100);
          return; // a window that gets no volume (too large) keeps what it shows, unlinked
        }
        samePlane(va, want.plane);
        samePlane(vb, want.plane);
        const P = x.planePoint(va);
        const inside = V.len(V.sub(x.clampP(vb.vol, P), P)) < 1;
        const off = inside ? [0, 0, 0] : V.sub(vb.vol.center, va.vol.center);
        state.link = { a: va, b: vb, off, on: true };
        follow(va);
        x.setActive(0);
        panel.show(true);
        render();
        x.redraw();
        x.toast(LINKED, 6000);
      };
      whenLoaded();
    }

    // ---- the link ------------------------------------------------------------------------

    const shownNow = (vp) => x.vps.includes(vp);

    function follow(moved) {
      const link = state.link;
      if (!link || link.on === false) return;
      if (!shownNow(link.a) || !shownNow(link.b)) {
        state.link = null;
        render();
        return;
      }
      if (moved !== link.a && moved !== link.b) return;
      const other = moved === link.a ? link.b : link.a;
      if (!other.vol || !moved.vol) return;
      const P = x.planePoint(moved);
      const target = moved === link.a ? V.add(P, link.off) : V.sub(P, link.off);
      other.cur = x.clampP(other.vol, target);
      x.redraw();
    }

    function linkHere() {
      const link = state.link;
      if (!link || !link.a.vol || !link.b.vol) return;
      link.off = V.sub(x.planePoint(link.b), x.planePoint(link.a));
      link.on = true;
      render();
      x.toast('Linked from here');
    }

    // ---- panel, button and stamp ------------------------------------------------------------

    function update() {
      if (button) {
        button.hidden = !state.list.length;
        const label = button.querySelector('span');
        if (label) label.textContent = 'Priors ' + state.list.length;
      }
      render();
    }

    function render() {
      if (!panel.open) return;
      const body = panel.body;
      body.textContent = '';
      if (state.busy) body.append(x.el('b', '', state.busy));
      if (!state.list.length) {
        body.append(x.el('p', '', source() ? NONE_FOUND : NO_SOURCE_HINT));
      } else {
        const table = x.el('table');
        for (const entry of state.list) {
          const tr = x.el('tr');
          tr.append(x.el('td', '', showDate(entry.studyDate)), x.el('td', '', entry.modalities || ''),
            x.el('td', '', entry.studyDescription || ''));
          const go = x.el('button', 'zxbtn', 'Compare');
          go.type = 'button';
          go.disabled = !!state.busy;
          go.addEventListener('click', () => compare(entry));
          const cell = x.el('td');
          cell.append(go);
          tr.append(cell);
          table.append(tr);
        }
        body.append(table);
      }
      if (state.others.length) {
        body.append(x.el('b', '', OTHER_PATIENTS));
        const table = x.el('table');
        for (const entry of state.others) {
          const tr = x.el('tr');
          const who = [entry.patient.name.replace(/\^+/g, ' ').trim(), entry.patient.id].filter(Boolean).join(' · ');
          tr.append(x.el('td', '', showDate(entry.studyDate)), x.el('td', '', entry.modalities || ''),
            x.el('td', '', who || 'No patient details'));
          table.append(tr);
        }
        body.append(table);
      }
      const link = state.link;
      if (link && shownNow(link.a)) {
        const box = x.el('input');
        box.type = 'checkbox';
        box.checked = link.on !== false;
        box.addEventListener('change', () => {
          link.on = box.checked;
          if (box.checked) follow(link.a);
        });
        const label = x.el('label');
        label.append(box, doc.createTextNode(' Linked'));
        const here = x.el('button', 'zxbtn', 'Link here');
        here.type = 'button';
        here.title = 'Both windows are at the same anatomy now: keep them together from here';
        here.addEventListener('click', linkHere);
        body.append(label, here);
      }
    }

    // Only the patient's own studies in the case are priors; another patient's never is.
    const isPrior = (study) => state.list.some((e) => e.loaded && e.studyUID === study);

    function studyDateOf(study) {
      const si = x.meta ? x.meta.series.findIndex((s) => s.study === study) : -1;
      const T = si >= 0 ? x.header(si) : null;
      return T ? T.studyDate : '';
    }

    x.draw.push((ctx, vp, g) => {
      const s = x.meta && x.meta.series[vp.si];
      if (!s || !state.current || s.study === state.current || !isPrior(s.study)) return;
      ctx.save();
      ctx.font = 'bold 13px ' + x.fonts.ui;
      ctx.fillStyle = '#ffb454';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'top';
      const width = ctx.canvas.clientWidth || (vp.pane && vp.pane.W) || ctx.canvas.width;
      ctx.fillText('PRIOR · ' + showDate(studyDateOf(s.study)), width / 2, 74);
      ctx.restore();
    });
    x.moved.push((vp) => follow(vp));
    x.opened.push((meta) => { lookUp(meta); });
    x.closed.push(() => {
      state.link = null;
      state.list = [];
      state.others = [];
      caseSeq++;
      update();
    });
    x.ui.push(() => { if (button) button.classList.toggle('on', panel.open); });
    panel.onshow = (on) => { if (on) render(); };
    if (button) button.addEventListener('click', () => panel.show());
    x.priorState = state;
  }

  Object.assign(R, { install, showDate });
  const x = globalThis.Pexa_x;
  if (x && globalThis.document && x.panel && !x.priorState) install(x, globalThis);
})(globalThis.PexaPrior ??= {});
