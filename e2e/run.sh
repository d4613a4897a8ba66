#!/usr/bin/env bash
# Runs the end-to-end tests: the built program under Xvfb, driven through
# WebKitWebDriver. QUORVELL_BIN names the program (default: build/quorvell).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/node-env.sh"
export QUORVELL_BIN="${QUORVELL_BIN:-$root/build/quorvell}"
if [[ ! -x "$QUORVELL_BIN" ]]; then
  echo "e2e: $QUORVELL_BIN is not built" >&2
  exit 1
fi
# A data folder of its own, so the tests never touch a user's storage.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"
export QUORVELL_E2E_SCRATCH="$scratch"
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"
cd "$root"
# A session bus of the run's own, with an unlocked keyring whose files lie in
# the scratch data folder: the sync's master key goes there, never to a
# user's keyring.
exec dbus-run-session -- sh -c 'sh scripts/start-test-keyring.sh && exec "$@"' sh \
  bash scripts/with-display.sh npx vitest run --config e2e/vitest.config.ts "$@"
