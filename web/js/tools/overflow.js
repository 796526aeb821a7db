// The toolbar's overflow: when the window is too narrow for the bar, whole groups of buttons
// (the runs between separators) move into a "More" panel in a fixed order, with a compact
// icons-only step in between, unless the user pinned a group to the bar. The moved elements
// are the bar's own, so they keep working inside the panel.
(function (tools) {
  'use strict';

  const PINS_KEY = 'pexa-pins';
  const REFIT_MS = 60;
  const PANEL_GAP = 6;
  const PANEL_EDGE = 8;
  const COMPACT = 'COMPACT';
  const MOVE_ORDER = ['slab', 'misc', COMPACT, 'annot', 'wl', 'view'];
  const PINNABLE = ['annot', 'wl', 'view', 'slab', 'misc'];
  const MORE_TITLE = 'More tools (.)';
  const SETTINGS_TITLE = 'Toolbar settings (.)';

  // [key, name, selectors]: the first row one of whose selectors matches a group's item or
  // something inside it names the group.
  const GROUPS = [
    ['nav', 'Navigate', ['[data-tool="wl"]', '[data-tool="scroll"]']],
    ['measure', 'Measure', ['[data-tool="length"]', '[data-tool="roi"]']],
    ['annot', 'Annotate', ['[data-tool="arrow"]', '[data-tool="text"]', '#bDel']],
    ['wl', 'Window', ['#preset', '#ww']],
    ['view', 'Views & layout', ['#bMpr', '#bLayout', '#bSync']],
    ['slab', 'Slab & 3D', ['#slabMode', '#b3d']],
    ['addons', 'Clinical tools', ['#bSpine', '#bPet', '#bFilm', '#bKey']],
    ['misc', 'Display', ['#bInv', '#bReset', '#bFull']],
  ];

  // Buttons a page without the clinical tools gets before its display group: [id, caption, tool].
  const FALLBACK_BUTTONS = [
    ['bSpine', 'Spine'], [null, 'Cobb', 'cobb'], ['bPet', 'PET'], ['bCac', 'Calcium'], ['bPrior', 'Priors'],
    ['bKey', 'Key'], ['bCine', 'Cine'], [null, 'Magnify', 'mag'],
  ];

  function matches(el, selector) {
    return (typeof el.matches === 'function' && el.matches(selector)) || (typeof el.querySelector === 'function' && !!el.querySelector(selector));
  }

  /** The key and name of a group of toolbar items at position pos. */
  function nameGroup(items, pos) {
    for (const [key, name, selectors] of GROUPS) {
      if (items.some((el) => selectors.some((s) => matches(el, s)))) return { key, name };
    }
    return { key: 'g' + pos, name: 'Tools' };
  }

  /** The bar's groups in bar order: {key, name, items, sep}. */
  function readGroups(bar) {
    const groups = [];
    let items = [];
    const close = (sep) => {
      if (!items.length && !sep) return;
      groups.push(Object.assign(nameGroup(items, groups.length), { items, sep }));
      items = [];
    };
    for (const el of [...bar.children]) {
      if (el.id === 'bMore') continue;
      if (el.classList.contains('sep')) close(el);
      else items.push(el);
    }
    close(null);
    return groups;
  }

  /** The pins as a set of group keys; a stored value that is not an object pins nothing. */
  function readPins(storage) {
    const o = tools.storedObject(storage, PINS_KEY);
    return new Set(o ? PINNABLE.filter((k) => o[k] === 1) : []);
  }

  function writePins(storage, pins) {
    const o = {};
    for (const k of pins) o[k] = 1;
    return storage ? tools.storeObject(storage, PINS_KEY, o) : false;
  }

  /** A page without the clinical tools gets their buttons before the display group. */
  function addMissingButtons(x, bar) {
    if (!bar || bar.querySelector('#bSpine') || x.$('#bSpine')) return;
    const display = readGroups(bar).find((g) => g.key === 'misc');
    const slot = x.el('span', 'addons');
    for (const [id, caption, tool] of FALLBACK_BUTTONS) {
      const b = x.el('button', 'tb');
      b.type = 'button';
      if (id) b.id = id;
      if (tool) {
        b.dataset.tool = tool;
        b.addEventListener('click', () => x.setTool(tool));
      }
      b.appendChild(x.el('span', '', caption));
      if (id === 'bPet' || id === 'bCac' || id === 'bPrior') b.hidden = true;
      slot.appendChild(b);
    }
    const before = display ? display.items[0] : null;
    bar.insertBefore(slot, before);
    bar.insertBefore(x.el('span', 'sep'), before);
  }

  function installOverflow(x, win) {
    const doc = win.document;
    const bar = doc.getElementById('tools');
    if (!bar || doc.getElementById('bMore')) return;
    const storage = tools.storageOf(win);
    const groups = readGroups(bar);
    let pins = readPins(storage);

    const more = x.el('button', 'tb');
    more.type = 'button';
    more.id = 'bMore';
    more.title = MORE_TITLE;
    more.setAttribute('aria-haspopup', 'true');
    more.innerHTML = '<svg class="ic" viewBox="0 0 20 20" aria-hidden="true"><circle cx="4.5" cy="10" r="1.4" fill="currentColor"/><circle cx="10" cy="10" r="1.4" fill="currentColor"/><circle cx="15.5" cy="10" r="1.4" fill="currentColor"/></svg><span>More</span>';
    const badge = x.el('span', 'zxbadge');
    badge.hidden = true;
    more.appendChild(badge);
    bar.appendChild(more);

    const panel = x.el('div');
    panel.id = 'morePanel';
    panel.hidden = true;
    doc.body.appendChild(panel);

    let fitting = false;
    // True while every group stands in the bar in its own order, as the page made it: a fit
    // then moves nothing back, and asking whether the bar overflows needs no new layout.
    let whole = true;
    const overflows = () => bar.scrollWidth - bar.clientWidth > 1;

    function place() {
      const r = more.getBoundingClientRect();
      const right = Math.min(r.right, win.innerWidth - PANEL_EDGE);
      panel.style.top = r.bottom + PANEL_GAP + 'px';
      panel.style.left = Math.max(PANEL_EDGE, right - panel.offsetWidth) + 'px';
    }

    function pinsRow(present) {
      const row = x.el('div', 'zxpins');
      row.appendChild(x.el('span', '', 'Always in the bar:'));
      for (const g of present) {
        if (!PINNABLE.includes(g.key)) continue;
        const label = x.el('label', 'zxck');
        const box = x.el('input');
        box.type = 'checkbox';
        box.checked = pins.has(g.key);
        box.dataset.pin = g.key;
        box.addEventListener('change', () => {
          if (box.checked) pins.add(g.key);
          else pins.delete(g.key);
          writePins(storage, pins);
          fit();
        });
        label.append(box, doc.createTextNode(g.name));
        row.appendChild(label);
      }
      return row;
    }

    function fit() {
      if (fitting) return;
      fitting = true;
      try {
        if (!whole) {
          for (const g of groups) {
            for (const el of g.items) bar.insertBefore(el, more);
            if (g.sep) bar.insertBefore(g.sep, more);
          }
          bar.classList.remove('zxcompact');
        }
        panel.textContent = '';
        const moved = new Set();
        for (const step of MOVE_ORDER) {
          if (!overflows()) break;
          if (step === COMPACT) {
            bar.classList.add('zxcompact');
            continue;
          }
          const g = groups.find((k) => k.key === step);
          if (!g || pins.has(step)) continue;
          for (const el of g.items) el.remove();
          if (g.sep) g.sep.remove();
          moved.add(g);
        }
        const last = more.previousElementSibling;
        if (last && last.classList.contains('sep')) last.remove();
        const movedInOrder = groups.filter((g) => moved.has(g));
        whole = !movedInOrder.length && !bar.classList.contains('zxcompact');
        for (const g of movedInOrder) {
          panel.appendChild(x.el('h4', '', g.name));
          const row = x.el('div', 'zxmrow');
          for (const el of g.items) row.appendChild(el);
          panel.appendChild(row);
        }
        panel.appendChild(pinsRow(groups));
        const count = movedInOrder.reduce((n, g) => n + g.items.filter((el) => !el.hidden).length, 0);
        badge.textContent = count ? String(count) : '';
        badge.hidden = !count;
        more.title = movedInOrder.length ? MORE_TITLE + ': ' + movedInOrder.map((g) => g.name).join(', ') : SETTINGS_TITLE;
        if (!panel.hidden) place();
      } finally {
        fitting = false;
      }
    }

    let timer = 0;
    const refit = () => {
      if (fitting) return;
      win.clearTimeout(timer);
      timer = win.setTimeout(fit, REFIT_MS);
    };

    function showPanel(on) {
      panel.hidden = !on;
      more.classList.toggle('on', on);
      if (on) place();
    }

    more.addEventListener('click', () => showPanel(panel.hidden));
    panel.addEventListener('click', (ev) => {
      const b = ev.target && ev.target.closest && ev.target.closest('button');
      if (b && panel.contains(b) && b.id !== 'bLayout') showPanel(false);
    });
    doc.addEventListener('pointerdown', (ev) => {
      if (panel.hidden) return;
      const t = ev.target;
      const menu = doc.getElementById('layMenu');
      if (panel.contains(t) || more.contains(t) || (menu && menu.contains(t))) return;
      showPanel(false);
    }, true);
    x.keys.push((ev) => {
      if (ev.ctrlKey || ev.metaKey || ev.altKey) return false;
      if (ev.key === '.') {
        showPanel(panel.hidden);
        return true;
      }
      if (ev.key === 'Escape' && !panel.hidden) {
        showPanel(false);
        return true;
      }
      return false;
    });
    // Tool buttons that moved into the panel show the current tool there too.
    x.ui.push(() => {
      for (const b of panel.querySelectorAll('[data-tool]')) b.classList.toggle('on', b.dataset.tool === x.S.tool);
    });

    win.addEventListener('resize', refit);
    if (typeof win.ResizeObserver === 'function') {
      const ro = new win.ResizeObserver(refit);
      ro.observe(bar);
      for (const g of groups) for (const el of g.items) ro.observe(el);
    }
    if (typeof win.MutationObserver === 'function') {
      const mo = new win.MutationObserver(refit);
      for (const g of groups) for (const el of g.items) mo.observe(el, { attributes: true, attributeFilter: ['hidden'], subtree: true });
    }
    // The first fit waits for the first frame (it still comes before anything is painted):
    // measuring the bar now would lay the whole page out while its scripts are still loading,
    // and the page would then be laid out and painted again and again before it is ready.
    // So does the wait for the web fonts: asking the engine whether they are ready works
    // out the style of the whole page.
    const firstFit = () => {
      fit();
      if (doc.fonts && doc.fonts.ready) doc.fonts.ready.then(refit, () => {});
    };
    if (typeof win.requestAnimationFrame === 'function') win.requestAnimationFrame(firstFit);
    else firstFit();
  }

  Object.assign(tools, { PINS_KEY, MOVE_ORDER, PINNABLE, GROUPS, nameGroup, readGroups, readPins, writePins, addMissingButtons, installOverflow });
})(globalThis.PexaTools ??= {});
