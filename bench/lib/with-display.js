'use strict';
// Runs a benchmark's main() where the real program can show itself: bench/run.sh runs
// every script bare, so without a display the script runs itself again under its own
// Xvfb and session bus.
function withDisplay(main, file) {
  if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_DISPLAY) {
    const { spawnSync } = require('node:child_process');
    const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24', process.execPath, file,
      ...process.argv.slice(2)], { stdio: ['ignore', 'inherit', 'ignore'], env: { ...process.env, ORVEL_BENCH_DISPLAY: '1' } });
    process.exit(r.status ?? 1);
  }
  main().catch((err) => { console.error(err); process.exit(1); });
}

module.exports = { withDisplay };
