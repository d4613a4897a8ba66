#!/bin/sh
# Runs a test program against a secret store of its own, never the user's:
# a private HOME and XDG folders, and one of these session buses.
#   service     a private bus with gnome-keyring-daemon, its login keyring
#               created and unlocked with a test password
#   no-service  a private bus on which no Secret Service can be started
#   no-bus      no session bus at all (the address leads nowhere)
# Usage: run_with_keyring.sh MODE PROGRAM [ARGS...]
set -eu
mode=$1
shift
start_keyring="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/start-test-keyring.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorvell-keyring.XXXXXX")
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
  XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" QUORVELL_TEST_KEYRING="$mode"
# No prompt window may open on a display; an unlock prompt then fails at once.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
status=0
case "$mode" in
service)
  dbus-run-session -- sh -c '
    sh "$0" || exit 1
    exec "$@"' "$start_keyring" "$@" || status=$?
  ;;
no-service)
  cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-run-session --config-file="$tmp/bus.conf" -- "$@" || status=$?
  ;;
no-bus)
  DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/runtime/no-such-bus" "$@" || status=$?
  ;;
*)
  echo "run_with_keyring.sh: unknown mode $mode" >&2
  status=2
  ;;
esac
exit "$status"
