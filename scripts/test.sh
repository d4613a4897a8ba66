#!/usr/bin/env bash
# Sets up what is missing, builds, checks the style, and runs every test:
# native, page and end-to-end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
source "$root/scripts/node-env.sh"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DQUORVELL_BUILD_TESTS=ON

# Types, lint rules, both formatters and clang-tidy, with this build's
# compile commands.
BUILD_DIR="$build" bash "$root/scripts/check.sh"

# Native tests; the GUI ones need a display, so all run under one Xvfb.
bash "$root/scripts/with-display.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300

if [[ -f "$root/package.json" ]]; then
  (cd "$root" && npm test)
fi
if [[ -x "$root/e2e/run.sh" ]]; then
  # The account files skip themselves without a fake service's port, which
  # this build does not talk to, so the port a caller exported is left out.
  env -u QUORVELL_FAKE_SERVICE_PORT QUORVELL_BIN="$build/quorvell" bash "$root/e2e/run.sh"
  # Sign-in, the notices feed, the upload and updates run against the fake web service, in
  # a test build whose base address is the fake's port on loopback and whose
  # update key is a throwaway one in its build folder.
  fake_port="${QUORVELL_FAKE_SERVICE_PORT:-47873}"
  QUORVELL_FAKE_SERVICE_PORT="$fake_port" LOOPBACK_BUILD_DIR="$build-loopback" \
    bash "$root/scripts/build-loopback.sh"
  QUORVELL_BIN="$build-loopback/quorvell" QUORVELL_FAKE_SERVICE_PORT="$fake_port" \
    bash "$root/e2e/run.sh" e2e/account.e2e.ts e2e/sync.e2e.ts e2e/update.e2e.ts
fi
