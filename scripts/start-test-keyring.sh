#!/bin/sh
# Starts gnome-keyring-daemon's Secret Service on the current session bus,
# with a login keyring created and unlocked by a test password, and waits
# until it owns its name on the bus. Only for private test buses: it never
# touches a user's keyring as long as HOME and XDG_DATA_HOME are the test's.
set -eu
printf %s quorvell-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# The daemon takes its name on the bus a moment after it starts (30 s at most).
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  i=$((i + 1))
  [ "$i" -lt 300 ] || { echo "gnome-keyring-daemon did not start" >&2; exit 1; }
  sleep 0.1
done
