#!/usr/bin/env bash
# Tries the README's fresh-machine path on a stock Debian 12. Makes a minimal
# bookworm root with debootstrap, gives it this machine's apt sources, its
# certificates and its npm settings (so that it reaches the same package
# archive and npm registry), adds a user with sudo and a clean clone of the
# current commit, and runs there, as that user, only the README's commands:
# `bash scripts/test.sh`, then `bash scripts/start.sh` under xvfb-run until
# the window shows. At the end it unmounts everything and removes the root.
#
#   bash tools/dev/fresh-debian-check.sh [FOLDER]
#
# Run as root. FOLDER (new or empty, outside the repository) defaults to a
# new one in /var/tmp; the run needs about 6 GB there and takes half an hour
# or more. KEEP_ROOT=1 keeps the root (unmounted) for a look afterwards.
# QUORVELL_FAKE_SERVICE_PORT is passed in: the root shares this machine's
# network. Uncommitted changes are not part of the check.
set -euo pipefail

mounted_under() { findmnt -rn -o TARGET | awk -v d="$dir" 'index($0, d "/") == 1 || $0 == d'; }

cleanup() {
  local status=$? p
  # Whatever still runs inside the root (a bus, a keyring daemon, an X server)
  # holds its mounts.
  for p in /proc/[0-9]*; do
    if [[ "$(readlink "$p/root" 2>/dev/null)" == "$dir" ]]; then kill -9 "${p#/proc/}" 2>/dev/null || true; fi
  done
  sleep 1
  local m
  for m in tmp run dev sys proc; do
    if mountpoint -q "$dir/$m"; then umount -R "$dir/$m" || umount -R -l "$dir/$m" || true; fi
  done
  if [[ -n "$(mounted_under)" ]]; then
    echo "fresh-debian-check: still mounted, so $dir is left in place:" >&2
    mounted_under >&2
  elif [[ -n "${KEEP_ROOT:-}" ]]; then
    echo "fresh-debian-check: the root is kept in $dir"
  else
    rm -rf --one-file-system "$dir"
  fi
  exit "$status"
}

# Run in the root under xvfb-run: starts the program with start.sh, waits
# until a window of it shows, and closes it.
window_check() {
  cat <<'EOF'
bash scripts/start.sh >~/start.log 2>&1 &
app=$!
for _ in $(seq 3600); do
  if xdotool search --onlyvisible --class quorvell >/dev/null 2>&1; then
    kill "$app"
    wait "$app" || true
    exit 0
  fi
  if ! kill -0 "$app" 2>/dev/null; then
    echo "start.sh ended before a window showed:"
    cat ~/start.log
    exit 1
  fi
  sleep 1
done
echo "no window after an hour:"
cat ~/start.log
kill "$app"
exit 1
EOF
}

# All of it is read before it runs, so editing this file meanwhile changes nothing.
main() {
  repo="$(cd "$(dirname "$0")/../.." && pwd)"
  commit="$(git -C "$repo" rev-parse HEAD)"
  mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
  user=fresh
  uid=1000

  if [[ $(id -u) -ne 0 ]]; then
    echo "fresh-debian-check: run as root (debootstrap, chroot and mounts need it)" >&2
    exit 2
  fi
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
  fi

  dir="${1:-$(mktemp -d /var/tmp/quorvell-fresh-debian.XXXXXX)}"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd -P)"
  case "$dir/" in
    "$repo"/* | / | /tmp/)
      echo "fresh-debian-check: $dir is not a folder of its own outside the repository" >&2
      exit 2
      ;;
  esac
  if [[ -n "$(ls -A "$dir")" ]]; then
    echo "fresh-debian-check: $dir is not empty" >&2
    exit 2
  fi

  trap cleanup EXIT
  trap 'exit 130' INT TERM HUP

  echo "fresh-debian-check: making a Debian 12 root in $dir"
  debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 ||
    { cat "$dir.debootstrap.log" >&2; exit 1; }
  rm -f "$dir.debootstrap.log"

  # This machine's ways out: its apt sources, its certificate
  # authorities (also those the certificate package adds when it rebuilds the
  # bundle), its npm settings, its name server and its host names (sudo looks
  # up the machine's own).
  rm -f "$dir/etc/apt/sources.list"
  cp -a /etc/apt/sources.list "$dir/etc/apt/" 2>/dev/null || true
  find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.list' -o -name '*.sources' \) \
    -exec cp -a {} "$dir/etc/apt/sources.list.d/" \;
  mkdir -p "$dir/etc/ssl/certs" "$dir/usr/local/share/ca-certificates"
  cp -a /etc/ssl/certs/ca-certificates.crt "$dir/etc/ssl/certs/"
  cp -a /usr/local/share/ca-certificates/. "$dir/usr/local/share/ca-certificates/"
  [[ -f /etc/npmrc ]] && cp -a /etc/npmrc "$dir/etc/npmrc"
  cp -aL /etc/resolv.conf /etc/hosts "$dir/etc/"
  # An installed system has a machine id (the session bus needs one); a root
  # made by debootstrap has none.
  tr -d - </proc/sys/kernel/random/uuid >"$dir/etc/machine-id"

  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --rbind /dev "$dir/dev"
  mount --make-rslave "$dir/dev"
  mount -t tmpfs -o mode=755 tmpfs "$dir/run"
  # The root shares this machine's network, where X servers listen on abstract
  # sockets named after their display: with this machine's /tmp, xvfb-run sees
  # the displays already taken here.
  mount --bind /tmp "$dir/tmp"

  in_root() { chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

  # What the machine's owner has before following the README: sudo and git,
  # a user allowed to use sudo, and a login session's runtime folder.
  in_root apt-get update -q >/dev/null
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo git >/dev/null
  in_root useradd --create-home --uid "$uid" --shell /bin/bash "$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$dir/etc/sudoers.d/$user"
  chmod 440 "$dir/etc/sudoers.d/$user"
  mkdir -m 700 -p "$dir/run/user/$uid"
  chown "$uid:$uid" "$dir/run/user/$uid"

  # A clean clone of the commit under test, the user's own.
  git clone -q --no-hardlinks "$repo" "$dir/home/$user/quorvell"
  git -C "$dir/home/$user/quorvell" checkout -q -B fresh-check "$commit"
  chown -R "$uid:$uid" "$dir/home/$user/quorvell"

  as_user() {
    chroot --userspec="$uid:$uid" "$dir" /usr/bin/env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
      SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="/run/user/$uid" \
      ${QUORVELL_FAKE_SERVICE_PORT:+QUORVELL_FAKE_SERVICE_PORT="$QUORVELL_FAKE_SERVICE_PORT"} \
      bash -c "cd ~/quorvell && $1"
  }

  echo "fresh-debian-check: bash scripts/test.sh (log: $dir/home/$user/test.log while it runs)"
  start=$SECONDS
  if as_user 'bash scripts/test.sh' >"$dir/home/$user/test.log" 2>&1; then
    tests="passed"
  else
    tests="FAILED"
  fi
  tests_took=$((SECONDS - start))
  cp "$dir/home/$user/test.log" "${dir}.test.log"
  tail -n 40 "${dir}.test.log"
  echo "fresh-debian-check: scripts/test.sh $tests in ${tests_took}s (full log: ${dir}.test.log)"

  # The program's window: start.sh (which sets up and builds again, finding
  # nothing to do) under xvfb-run, until a window of the program shows, then
  # closed. The limit only catches a start that hangs.
  window_check >"$dir/home/$user/show-window.sh"
  echo "fresh-debian-check: bash scripts/start.sh under xvfb-run"
  if as_user 'xvfb-run -a -s "-screen 0 1600x1000x24" bash ~/show-window.sh'; then
    window="shown"
  else
    window="NOT shown"
  fi
  echo "fresh-debian-check: the window was $window"
  [[ $tests == passed && $window == shown ]]
}

main "$@"
