#!/usr/bin/env bash
# Runs every benchmark: the host's compiled ones from the build folder and the
# web application's node scripts. Results are printed, never asserted.
set -eu
build=${1:-build}
cd "$(dirname "$0")/.."
for exe in "$build"/bench_*; do
  [ -x "$exe" ] && { echo "== $exe"; "$exe"; }
done
for script in bench/*.js; do
  [ -f "$script" ] && { echo "== $script"; node "$script"; }
done
