#!/bin/sh
# The folders `make install` makes, so that `make uninstall` removes them again
# once they are empty, and only them: a folder that was there before (shared
# ones such as bin or share/applications) stays, and so does any folder that
# holds something of someone else's.
#
#   tools/install-folders.sh note  BUILD_DIR DESTDIR PREFIX   before installing
#   tools/install-folders.sh prune BUILD_DIR DESTDIR PREFIX   after removing the files
#
# The record lives beside CMake's install_manifest.txt, without DESTDIR like it.
set -eu
action=$1 build=$2 destdir=$3 prefix=$4
record="$build/install_folders.txt"

case "$action" in
note)
  # The tree the install lays out, learnt from a staged install of it.
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
  made=$(mktemp)
  trap 'rm -rf "$stage" "$made"' EXIT
  [ -f "$record" ] && cat "$record" >"$made"
  (cd "$stage" && find . -type d) | sed 's|^\.||' | while IFS= read -r folder; do
    case "$folder" in "$prefix"|"$prefix"/*) ;; *) continue ;; esac
    [ -e "$destdir$folder" ] || printf '%s\n' "$folder" >>"$made"
  done
  sort -u "$made" >"$record"
  ;;
prune)
  [ -f "$record" ] || exit 0
  # Deepest first, so that a folder's own subfolders have gone before it.
  awk '{ print length($0) "\t" $0 }' "$record" | sort -rn | cut -f2- | while IFS= read -r folder; do
    dir="$destdir$folder"
    [ -d "$dir" ] || continue
    # The desktop's caches that the install's refresh wrote into folders it made.
    case "$folder" in
    */share/applications) [ "$(ls -A "$dir")" = mimeinfo.cache ] && rm -f "$dir/mimeinfo.cache" ;;
    */share/icons/hicolor) [ "$(ls -A "$dir")" = icon-theme.cache ] && rm -f "$dir/icon-theme.cache" ;;
    # The MIME database generated from packages/, once no package is left.
    */share/mime) [ -e "$dir/packages" ] || find "$dir" -mindepth 1 -delete ;;
    esac
    rmdir "$dir" 2>/dev/null || true
  done
  rm -f "$record"
  ;;
*)
  echo "usage: $0 note|prune BUILD_DIR DESTDIR PREFIX" >&2
  exit 2
  ;;
esac
