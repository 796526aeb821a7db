// The Cobb angle tool: two lines dragged along the end plates of the vertebrae at the ends
// of a curve, the angle between them, and the handles that move their ends. Angles live in
// memory only, for the open case.
(function (spine) {
  'use strict';

  const SECOND_LINE = 'Now drag the second line, along the other end plate';
  const NO_LENGTH = 'A Cobb line needs two different ends: drag along the end plate';

  /** Registers the `cobb` tool and its handles; st holds the angles, the selected and the pending one. */
  function installCobb(x, st, hitRadius) {
    const cobbShows = (vp, c) => x.onPlane(vp, c.si, c.N, c.pts[0]);

    function dropCobb(c) {
      const i = st.cobbs.indexOf(c);
      if (i >= 0) st.cobbs.splice(i, 1);
      if (st.cobbSel === c.id) st.cobbSel = null;
      if (st.cobbPend === c) st.cobbPend = null;
    }

    x.tools.cobb = (vp, g, sx, sy) => {
      if (!vp || !vp.vol || !vp.plane) return null;
      const P = x.s2p(vp, g, sx, sy);
      const pend = st.cobbPend;
      if (pend && pend.si === vp.si && cobbShows(vp, pend)) {
        pend.pts.length = 2;
        pend.pts.push(P.slice(), P.slice());
        st.cobbSel = pend.id;
        return {
          move(Q) { pend.pts[3] = Q.slice(); },
          up(moved) {
            if (!moved || !spine.hasLength(pend.pts[2], pend.pts[3])) {
              pend.pts.length = 2;
              if (moved) x.toast(NO_LENGTH);
              return;
            }
            st.cobbPend = null;
            x.toast('Cobb angle ' + x.fmt(spine.cobbAngle(pend.pts), 1) + '°');
          },
        };
      }
      if (pend) dropCobb(pend);
      const c = { id: Date.now() + Math.random(), si: vp.si, N: vp.plane.N.slice(), pts: [P.slice(), P.slice()] };
      st.cobbs.push(c);
      st.cobbSel = c.id;
      return {
        move(Q) { c.pts[1] = Q.slice(); },
        up(moved) {
          if (!moved || !spine.hasLength(c.pts[0], c.pts[1])) {
            dropCobb(c);
            if (moved) x.toast(NO_LENGTH);
            return;
          }
          st.cobbPend = c;
          x.toast(SECOND_LINE);
        },
      };
    };

    x.hit.push((vp, g, sx, sy, ev) => {
      if (!st.cobbs.length || !vp.vol) return null;
      for (const c of st.cobbs) {
        if (!cobbShows(vp, c)) continue;
        for (let i = 0; i < c.pts.length; i++) {
          const s = x.p2s(vp, g, c.pts[i]);
          if (Math.hypot(s[0] - sx, s[1] - sy) > hitRadius(ev)) continue;
          st.cobbSel = c.id;
          const k = i;
          return { move(P) { c.pts[k] = P.slice(); } };
        }
      }
      return null;
    });

    return { cobbShows, dropCobb };
  }

  spine.installCobb = installCobb;
})(globalThis.PexaSpine ??= {});
