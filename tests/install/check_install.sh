#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs: the executable, a valid
# desktop entry that opens SQLite files with it, and the icon that entry names.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/ketterly" ] || fail "no executable in bin"
entry="$prefix/share/applications/ketterly.desktop"
[ -f "$entry" ] || fail "no desktop entry"
icon="$prefix/share/icons/hicolor/scalable/apps/ketterly.svg"
[ -f "$icon" ] || fail "no scalable icon"

desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'Exec=ketterly %f' "$entry" || fail "Exec must pass one file"
grep -qx 'Icon=ketterly' "$entry" || fail "the entry must name the installed icon"
mime="$(sed -n 's/^MimeType=//p' "$entry")"
for type in application/vnd.sqlite3 application/x-sqlite3; do
  [[ ";$mime" == *";$type;"* ]] || fail "MimeType lacks $type"
done
grep -q '<svg' "$icon" || fail "the icon is no SVG"

version="$("$prefix/bin/ketterly" --version)"
[[ "$version" == ketterly\ * ]] || fail "the installed program does not run: $version"
echo "installed layout ok: $version"
