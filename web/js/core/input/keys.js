// The viewer's keyboard map and the wiring of the windows' controls: one key handler for
// the page (typing in a field types; the add-ons' `keys` hooks come first), and the seams
// through which earlier stages and the toolbar reach layouts, MPR, Sync and Locate.
(function (core) {
  'use strict';

  // Single characters (taken in lower case) and key names -> the action they start.
  const KEY_ACTIONS = {
    w: 'tool:wl', s: 'tool:scroll', z: 'tool:zoom', p: 'tool:pan', c: 'tool:cross',
    l: 'tool:length', a: 'tool:angle', r: 'tool:roi', h: 'tool:probe', n: 'tool:arrow', t: 'tool:text',
    b: 'tool:pen', u: 'tool:laser',
    1: 'preset:0', 2: 'preset:1', 3: 'preset:2', 4: 'preset:3', 5: 'preset:4', 6: 'preset:5', 7: 'preset:6', 8: 'preset:7',
    '[': 'series:-1', ']': 'series:1',
    m: 'mpr', v: 'plane', i: 'invert', f: 'full', o: 'open', y: 'sync', k: 'lines', x: 'slab', d: '3d', g: 'layout',
    '?': 'help',
    Tab: 'tab', Escape: 'reset', Delete: 'delete', Backspace: 'delete',
    ArrowDown: 'slice:1', ArrowRight: 'slice:1', ArrowUp: 'slice:-1', ArrowLeft: 'slice:-1',
    PageDown: 'slice:10', PageUp: 'slice:-10', Home: 'slice:first', End: 'slice:last',
  };

  /** The action of a key press: single characters in lower case (Shift changes nothing), other keys by name; null when unmapped. */
  function keyAction(key) {
    if (typeof key !== 'string' || !key) return null;
    const name = key.length === 1 ? key.toLowerCase() : key;
    return Object.prototype.hasOwnProperty.call(KEY_ACTIONS, name) ? KEY_ACTIONS[name] : null;
  }

  /** True while the keyboard types into a field: an input (not a range slider), a select, a text area or editable text. */
  function isTypingTarget(t) {
    if (!t || !t.tagName) return false;
    if (t.isContentEditable) return true;
    if (t.tagName === 'INPUT') return t.type !== 'range';
    return t.tagName === 'SELECT' || t.tagName === 'TEXTAREA';
  }

  function clickButton(viewer, id) {
    const b = viewer.doc.getElementById(id);
    if (b) b.click();
  }

  // Slice keys: one, ten, or to either end, only when the active window has a volume.
  function moveSlice(viewer, arg) {
    const vp = viewer.activeVp();
    if (!vp || !vp.vol || !vp.ext) return;
    if (arg === 'first') core.setIdx(viewer, vp, 0);
    else if (arg === 'last') core.setIdx(viewer, vp, vp.ext.count - 1);
    else core.step(viewer, vp, Number(arg));
  }

  /** Runs a mapped action; false when the key should keep its own default action. */
  function runAction(viewer, action, ev) {
    const S = viewer.S;
    const [name, arg] = action.split(':');
    switch (name) {
      case 'tool': core.setTool(viewer, arg); break;
      case 'preset': core.applyPreset(viewer, Number(arg)); break;
      case 'series': core.stepSeries(viewer, Number(arg)); break;
      case 'mpr': core.setMpr(viewer, S.mode !== 'mpr'); break;
      case 'plane': core.nextPlane(viewer); break;
      case 'invert': clickButton(viewer, 'bInv'); break;
      case 'full': core.toggleFullScreen(viewer); break;
      case 'open': viewer.openPicker(false); break;
      case 'sync': clickButton(viewer, 'bSync'); break;
      case 'lines': clickButton(viewer, 'bLines'); break;
      case 'slab': core.cycleSlab(viewer); break;
      case '3d': core.open3d(viewer); break;
      case 'layout': {
        const [rows, cols] = core.nextLayout(S.layout);
        core.setLayout(viewer, rows, cols);
        break;
      }
      case 'help': core.showHelp(viewer, true); break;
      case 'tab': {
        const n = viewer.vps().length;
        if (n < 2) return false;
        core.setActive(viewer, (((S.act + (ev.shiftKey ? -1 : 1)) % n) + n) % n);
        break;
      }
      case 'reset': core.resetView(viewer); break;
      case 'delete': core.deleteMeasurements(viewer); break;
      case 'slice': moveSlice(viewer, arg); break;
      default: return false;
    }
    return true;
  }

  /** The page's key handler. */
  function onKey(viewer, ev) {
    // A capturing handler of another part of the page (the help sheet's, say) has used it.
    if (ev.defaultPrevented) return;
    const t = ev.target;
    if (isTypingTarget(t)) {
      if ((ev.key === 'Enter' && t.tagName !== 'TEXTAREA') || ev.key === 'Escape') {
        if (typeof t.blur === 'function') t.blur();
      }
      return;
    }
    if (core.firstAnswer(viewer.hooks.keys, [ev], (a) => a === true)) {
      ev.preventDefault();
      viewer.redraw();
      return;
    }
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    if (core.helpOpen(viewer)) {
      if (ev.key === 'Escape' || ev.key === '?') core.showHelp(viewer, false);
      ev.preventDefault();
      return;
    }
    const action = keyAction(ev.key);
    if (!action || !runAction(viewer, action, ev)) return;
    ev.preventDefault();
    viewer.redraw();
  }

  /** Connects the windows' stages to the page object and the page: seams, the layout menu and the keys. */
  function wireViews(viewer) {
    Object.assign(viewer, {
      enterMpr: (si) => core.enterMpr(viewer, si),
      leaveMpr: () => core.leaveMpr(viewer),
      setMprImpl: (on) => core.setMpr(viewer, on),
      nextPlaneImpl: () => core.nextPlane(viewer),
      layoutMenuImpl: () => core.toggleLayoutMenu(viewer),
      deleteMeasurementImpl: () => core.deleteMeasurements(viewer),
      syncScroll: (vp) => core.syncScroll(viewer, vp),
      locate: (vp, P) => core.locate(viewer, vp, P),
      rotateOthers: (vp, angle) => core.rotateOthers(viewer, vp, angle),
    });
    core.wireLayoutMenu(viewer);
    viewer.win.addEventListener('keydown', (ev) => onKey(viewer, ev));
  }

  Object.assign(core, { KEY_ACTIONS, keyAction, isTypingTarget, runAction, onKey, wireViews });
})(globalThis.PexaCore ??= {});
