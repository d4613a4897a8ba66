#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks that every
# file lands in its freedesktop place and that the desktop entry is valid.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "install test: $*" >&2
  exit 1
}
[[ -x "$prefix/bin/quorvell" ]] || fail "bin/quorvell is missing or not executable"
entry="$prefix/share/applications/quorvell.desktop"
[[ -f "$entry" ]] || fail "share/applications/quorvell.desktop is missing"
for size in 32x32 128x128 256x256; do
  icon="$prefix/share/icons/hicolor/$size/apps/quorvell.png"
  [[ -f "$icon" ]] || fail "the $size icon is missing"
  want="${size%x*}"
  # The PNG header holds the width at bytes 16 to 19.
  width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  [[ "$width" == "$want" ]] || fail "the $size icon is $width pixels wide"
done
for line in "Exec=quorvell %u" "MimeType=x-scheme-handler/quorvell;" "Icon=quorvell" "Name=Quorvell"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks \"$line\""
done
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
echo "install test: the program, the desktop entry and 3 icons are in place under the prefix"
