// The reports hub: tabs by the address's fragment, and start.
(function (Orvel) {
  'use strict';

  const doc = () => globalThis.document;
  const $ = (id) => doc().getElementById(id);
  const TABS = { home: 'Reports', reports: 'All reports', templates: 'Templates', settings: 'Settings' };

  let current = 'home';

  const tabOf = (hash) => {
    const name = String(hash || '').replace(/^#/, '');
    return Object.prototype.hasOwnProperty.call(TABS, name) ? name : 'home';
  };

  function draw() {
    const fail = (e) => console.warn('[hub]', e);
    if (current === 'home') Orvel.hubLists.drawHome(draw).catch(fail);
    else if (current === 'reports') Orvel.hubLists.drawReports(draw).catch(fail);
    else if (current === 'templates') Orvel.hubTemplates.draw().catch(fail);
    else Orvel.hubSettings.draw().catch(fail);
  }

  function show(name) {
    current = name;
    for (const t of Object.keys(TABS)) $(t).hidden = t !== name;
    for (const b of doc().querySelectorAll('.tabbar button')) b.classList.toggle('on', b.dataset.tab === name);
    $('hTitle').textContent = TABS[name];
    $('main').scrollTop = 0;
    draw();
  }

  function start() {
    for (const b of doc().querySelectorAll('.tabbar button')) {
      b.addEventListener('click', () => {
        const tab = b.dataset.tab;
        const hash = tab === 'home' ? '' : '#' + tab;
        if (globalThis.location.hash === hash || (!hash && !globalThis.location.hash)) show(tab);
        else globalThis.location.hash = hash;
      });
    }
    globalThis.addEventListener('hashchange', () => show(tabOf(globalThis.location.hash)));
    $('toViewer').href = Orvel.url('viewer');
    Orvel.hubLists.wire(draw);
    Orvel.hubTemplates.wire();
    show(tabOf(globalThis.location.hash));
  }

  Orvel.hub = { redraw: draw, show, tabOf };
  start();
})(globalThis.Orvel ??= {});
