#!/usr/bin/env bash
# Runs a command under an X server of its own: an Xvfb that picks a free
# display itself and says which (-displayfd), so runs started side by side
# never share or take over each other's display, as `xvfb-run -a` can when
# two pick the same number at once.
#
#   bash scripts/with-display.sh COMMAND [ARG...]
#
# The screen is 1600x1000x24 unless QUORVELL_SCREEN says otherwise.
set -euo pipefail
screen="${QUORVELL_SCREEN:-1600x1000x24}"
numbers="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$numbers" 2>/dev/null &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$numbers"
}
trap cleanup EXIT
# The server writes its display number once it accepts connections.
for _ in $(seq 300); do
  [[ -s "$numbers" ]] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s "$numbers" ]]; then
  echo "with-display: Xvfb named no display within 30 s" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$numbers")"
status=0
"$@" || status=$?
exit "$status"
