#!/usr/bin/env bash
# Installs what is missing for `build` or `test` (Debian 12): the Debian packages
# listed in tools/deps/*.txt, then the pinned npm packages. Safe to run often:
# it does nothing when everything is in place.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

lists=("$here/build.txt")
[ "${1:-build}" = test ] && lists+=("$here/test.txt")

missing=()
for pkg in $(grep -hv '^\s*#' "${lists[@]}"); do
  # Node may come from elsewhere than Debian; any node 20 or newer will do.
  if [ "$pkg" = nodejs ] && command -v node >/dev/null && node -e 'process.exit(parseInt(process.versions.node) < 20 ? 1 : 0)'; then
    continue
  fi
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
cd "$root"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --omit=optional --no-audit --no-fund
fi
