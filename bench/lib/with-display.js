'use strict';
// Runs a benchmark's main() where the real program can show itself: bench/run.sh runs
// every script bare, so without a display the script runs itself again under its own
// Xvfb and session bus. That Xvfb keeps its frame buffer in a file (ORVEL_BENCH_FB), which
// bench/lib/screen.js reads in place of screenshots.
function withDisplay(main, file) {
  if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_DISPLAY) {
    const fs = require('node:fs');
    const os = require('node:os');
    const path = require('node:path');
    const { spawnSync } = require('node:child_process');
    const fb = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-fb-'));
    try {
      // The display's and the bus's chatter is left out of a run that succeeds; a run that
      // fails shows all it wrote there, the benchmark's own error among it.
      const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', `-screen 0 1600x1000x24 -fbdir ${fb}`, process.execPath, file,
        ...process.argv.slice(2)], { stdio: ['ignore', 'inherit', 'pipe'], maxBuffer: 64 << 20,
        env: { ...process.env, ORVEL_BENCH_DISPLAY: '1', ORVEL_BENCH_FB: path.join(fb, 'Xvfb_screen0') } });
      process.exitCode = r.status ?? 1;
      if (process.exitCode !== 0) process.stderr.write(r.stderr || (r.error ? String(r.error) + '\n' : ''));
    } finally {
      fs.rmSync(fb, { recursive: true, force: true });
    }
    return;
  }
  main().catch((err) => { console.error(err); process.exit(1); });
}

module.exports = { withDisplay };
