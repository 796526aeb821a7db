'use strict';
// The spine tracker from C2 down to S1 on a 512 x 512 synthetic sagittal (1.2 mm pixels,
// MR-like and CT-like contrast): median time of a whole run (image model included, as on a
// first click), the levels it placed and its largest distance from the true body centres,
// and the time as a ratio to the image's two moving means (the smoothing every run starts
// with), measured in the same run. The goal is a run under 3 s. Printed, never asserted.
const { loadPage } = require('../tests/web/lib/page');
const { sagittalSpine } = require('../tests/web/spine/phantom');

const spine = loadPage(['js/spine/labels.js', 'js/spine/tracker.js']).PexaSpine;
const ROUNDS = Number(process.env.ROUNDS) || 5;
const SEQ = spine.sequence(12, 5);

function median(times) {
  const s = times.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function timeIt(fn, rounds = ROUNDS) {
  const times = [];
  let out;
  for (let r = 0; r < rounds; r++) {
    const t0 = process.hrtime.bigint();
    out = fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return { ms: median(times), out };
}

const imageOf = (sp) => new spine.TrackImage(sp.vals, sp.w, sp.h, sp.px, sp.px, [0, 1, 0], [0, 0, -1], [0, 0, 0]);

for (const contrast of ['mr', 'ct']) {
  const sp = sagittalSpine({ contrast, first: 'C2', px: 1.2, top: 14, thoracic: 20, lumbar: 35 });
  const c2 = sp.truth.find((t) => t.name === 'C2');
  const run = timeIt(() => spine.track(imageOf(sp), c2.x / sp.px, c2.y / sp.px, 'C2', 1, SEQ));
  const smooth = timeIt(() => imageOf(sp).smooth, ROUNDS * 4);
  let worst = 0;
  for (const l of run.out.levels) {
    const t = sp.truth.find((q) => q.name === l.name);
    if (t) worst = Math.max(worst, Math.hypot(l.c * sp.px - t.x, l.r * sp.px - t.y));
  }
  const names = run.out.levels.map((l) => l.name);
  console.log(`${contrast}: C2 → ${names[names.length - 1] || '-'} (${names.length} levels) in ${run.ms.toFixed(0)} ms`
    + ` (goal < 3000 ms) · largest error ${worst.toFixed(1)} mm · ${(run.ms / smooth.ms).toFixed(0)}x the image's smoothing (${smooth.ms.toFixed(1)} ms)`);
}
