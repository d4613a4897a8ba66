#!/usr/bin/env bash
# Checks the style of the whole tree: the page's types and lint rules, both
# formatters, and clang-tidy over the native code. Runs every part and names
# the ones that failed; exits non-zero if any did.
#
#   bash scripts/check.sh              every part
#   bash scripts/check.sh --no-format  all but the two formatter checks
#   bash scripts/check.sh --no-tidy    all but clang-tidy
#
# clang-tidy reads the compile commands of the build in build/ or $BUILD_DIR
# and configures one there when there is none. CHECK_JOBS sets how many
# clang-tidy processes run at once (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${CHECK_JOBS:-$(nproc)}"
source "$root/scripts/style-files.sh"
source "$root/scripts/node-env.sh"

format=1
tidy=1
for arg in "$@"; do
  case "$arg" in
    --no-format) format=0 ;;
    --no-tidy) tidy=0 ;;
    *)
      echo "check: unknown option $arg (known: --no-format, --no-tidy)" >&2
      exit 2
      ;;
  esac
done

bash "$root/scripts/setup.sh"
cd "$root"

failed=()
part() {
  local name="$1"
  shift
  echo "check: $name"
  if ! "$@"; then failed+=("$name"); fi
}

types() {
  local config
  for config in tsconfig.json tsconfig.workers.json tsconfig.e2e.json tsconfig.tools.json; do
    npx tsc --noEmit -p "$config" || return 1
  done
}

native_format() {
  native_sources | xargs -0 -r clang-format --dry-run -Werror
}

tidy() {
  if [[ ! -f "$build/compile_commands.json" ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
      -DQUORVELL_BUILD_TESTS=ON >/dev/null || return 1
  fi
  # Only the project's own files; the build folder holds generated ones.
  local own
  own="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/(src|tests|bench)/"
  run-clang-tidy -quiet -p "$build" -j "$jobs" "$own" >"$build/clang-tidy.log" 2>&1
  local status=$?
  # Only the findings, without the progress lines.
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E 'warning:|error:' | sort -u || true
  return "$status"
}

part "types (tsc)" types
part "lint (eslint)" npx eslint --max-warnings 0 .
if ((format)); then
  part "format of the page (prettier)" npx prettier --check "$page_sources"
  part "format of the native code (clang-format)" native_format
fi
if ((tidy)); then
  part "native lint (clang-tidy)" tidy
fi

if ((${#failed[@]})); then
  printf 'check: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "check: all passed"
