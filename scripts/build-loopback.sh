#!/usr/bin/env bash
# Builds a test copy of the program whose web service is the fake one on
# 127.0.0.1 (tools/fake-service/server.mjs), into build-loopback/ or
# $LOOPBACK_BUILD_DIR, with the page in that build folder's own page/. The port
# is $QUORVELL_FAKE_SERVICE_PORT, 47873 by default. The update key's secret
# half is in the build folder's update-test-key/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LOOPBACK_BUILD_DIR:-${BUILD_DIR:-$root/build}-loopback}"
port="${QUORVELL_FAKE_SERVICE_PORT:-47873}"
source "$root/scripts/node-env.sh"
# Updates are checked against a throwaway key kept in the build folder, so the
# end-to-end test can sign packages; the shipped key is left alone.
pubkey="$(node "$root/tools/fake-service/update-signing.mjs" keygen "$build/update-test-key")"
# Only test builds accept a base address on loopback. An upload that the fake
# never answers is given up after a few seconds instead of two minutes.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DQUORVELL_BUILD_TESTS=ON \
  -DQUORVELL_SERVER_BASE_URL="http://127.0.0.1:$port" \
  -DQUORVELL_SYNC_STALL_SECONDS=5 \
  -DQUORVELL_UPDATER_PUBKEY="$pubkey"
cmake --build "$build" --target quorvell -j"$(nproc)"
