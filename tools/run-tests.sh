#!/usr/bin/env bash
# Runs every suite, even after one fails, and exits non-zero if any failed.
# The real program runs under its own X server and D-Bus session bus, so this
# works the same with or without a desktop (CI has none).
set -u
build=${1:-build}
cd "$(dirname "$0")/.."
failed=()

suite() {
  local name=$1; shift
  echo
  echo "==== $name"
  if ! "$@"; then failed+=("$name"); fi
}

suite "host unit tests" ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
suite "web logic" node --test tests/web
suite "pages in headless Chromium" node --test --test-concurrency=4 tests/pages
suite "real program under Xvfb" dbus-run-session -- \
  xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-concurrency=1 tests/app

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
