#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks that every
# file it needs lands in its place and nothing else does, that the program
# and its extension are stripped, that the desktop entry is valid, and that
# the installed program, started under X, has the engine load the installed
# extension, which answers the window's message.
# Usage: install_test.sh BUILD_DIR WEB_PROCESS_DIR EXTENSION_TEST
#   WEB_PROCESS_DIR: the extension's folder under the prefix (lib/quorvell/web-process)
#   EXTENSION_TEST: the test that sends the extension the window's message
set -euo pipefail
if [[ -z "${DISPLAY:-}" ]]; then
  exec bash "$(dirname "$0")/../../scripts/with-display.sh" bash "$0" "$@"
fi
build="$1"
web_dir="$2"
extension_test="$3"
prefix="$(mktemp -d)"
scratch="$(mktemp -d)"
program_pid=""
launcher_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$launcher_pid" ]] && wait "$launcher_pid" 2>/dev/null || true
  rm -rf "$prefix" "$scratch"
}
trap cleanup EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}

# The README's line, without --strip.
cmake --install "$build" --prefix "$prefix" >/dev/null

program="$prefix/bin/quorvell"
extension="$prefix/$web_dir/libquorvell_web_process.so"
icons=(share/icons/hicolor/{32x32,128x128,256x256}/apps/quorvell.png)
expected="$(printf '%s\n' bin/quorvell "$web_dir/libquorvell_web_process.so" \
  share/applications/quorvell.desktop "${icons[@]}" | sort)"
installed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
[[ "$installed" == "$expected" ]] ||
  fail "the prefix holds other files than expected:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
[[ -x "$program" ]] || fail "bin/quorvell is not executable"

for file in "$program" "$extension"; do
  sections="$(readelf -S --wide "$file")"
  if grep -qE '\.symtab|\.debug_' <<<"$sections"; then fail "${file#"$prefix"/} is not stripped"; fi
done

entry="$prefix/share/applications/quorvell.desktop"
for size in 32x32 128x128 256x256; do
  icon="$prefix/share/icons/hicolor/$size/apps/quorvell.png"
  want="${size%x*}"
  # The PNG header holds the width at bytes 16 to 19.
  width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  [[ "$width" == "$want" ]] || fail "the $size icon is $width pixels wide"
done
for line in "Exec=quorvell %u" "MimeType=x-scheme-handler/quorvell;" "Icon=quorvell" "Name=Quorvell"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks \"$line\""
done
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"

# The installed, stripped extension answers the window's message in the engine.
QUORVELL_WEB_PROCESS_FOLDER="$prefix/$web_dir" "$extension_test" >"$scratch/extension.log" 2>&1 ||
  fail "the installed extension does not answer:"$'\n'"$(cat "$scratch/extension.log")"

# The installed program, with data folders and a session bus of its own, has
# its web process load the installed extension.
mkdir -m 700 "$scratch/runtime"
XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
  XDG_RUNTIME_DIR="$scratch/runtime" dbus-run-session -- "$program" >"$scratch/program.log" 2>&1 &
launcher_pid=$!

# The pid of the process whose file is $1.
running_file() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [[ "$(readlink "$exe" 2>/dev/null)" == "$1" ]]; then
      exe="${exe#/proc/}"
      echo "${exe%/exe}"
      return 0
    fi
  done
  return 1
}

# The children of process $1 that have the file $2 mapped.
children_mapping() {
  local status pid
  for status in /proc/[0-9]*/status; do
    pid="${status#/proc/}"
    pid="${pid%/status}"
    if grep -qx "PPid:[[:space:]]*$1" "$status" 2>/dev/null &&
      grep -qF "$2" "/proc/$pid/maps" 2>/dev/null; then
      echo "$pid"
    fi
  done
}

# Bounded, for a busy machine: the program's first frame can take a while.
loaded=""
for ((i = 0; i < 600; i++)); do
  kill -0 "$launcher_pid" 2>/dev/null ||
    fail "the installed program ended:"$'\n'"$(cat "$scratch/program.log")"
  [[ -n "$program_pid" ]] || program_pid="$(running_file "$program" || true)"
  [[ -n "$program_pid" ]] && loaded="$(children_mapping "$program_pid" "$extension")"
  [[ -n "$loaded" ]] && break
  sleep 0.2
done
[[ -n "$loaded" ]] ||
  fail "the installed program's web process never loaded $extension:"$'\n'"$(cat "$scratch/program.log")"

echo "install test: the program, its extension, the desktop entry and 3 icons are in place," \
  "stripped; the installed program's web process loaded the installed extension, which answers"
