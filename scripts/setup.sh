#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the program.
# Safe to run again: it only installs what is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
# sudo drops the caller's environment, so the setting goes through env.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

source "$root/scripts/node-env.sh"
# Until the project's own Node.js is settled below, only the system's counts.
system_path=":$PATH:"
system_path="${system_path//:$node_tool_bin:/:}"
system_path="${system_path#:}"
system_path="${system_path%:}"
PATH="$system_path"

mapfile -t wanted < <(grep -v '^\s*#' "$root/scripts/debian-packages.txt" | sed '/^\s*$/d')
# Debian's nodejs comes without npm; a Node.js from elsewhere may carry its own.
if ! command -v npm >/dev/null; then wanted+=(npm); fi
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  if ((${#sudo_cmd[@]})) && ! command -v sudo >/dev/null; then
    echo "setup: installing ${missing[*]} needs root or sudo, and there is no sudo" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  "${apt_get[@]}" update
  "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi

# Debian 12's own Node.js (18) is older than the page's tools accept: then the
# release pinned in tools/node (with its npm) is installed from the npm
# registry into that folder, and kept up to date with its lock file from then on.
system_node="$(command -v node || true)"
tool_stamp="$root/tools/node/node_modules/.package-lock.json"
if [[ -x "$node_tool_bin/node" ]] || ! node_accepted "$system_node"; then
  if [[ ! -f "$tool_stamp" || "$root/tools/node/package-lock.json" -nt "$tool_stamp" ]]; then
    echo "setup: installing the Node.js release pinned in tools/node for the page's tools" \
      "(the system's: $("$system_node" --version 2>/dev/null || echo none))"
    # The system's npm, since the folder's own is replaced; its warnings say
    # only that it runs on the old Node.js.
    npm ci --prefix "$root/tools/node" --no-audit --no-fund --loglevel error
    # It reads the machine's npm settings where Debian's npm does, not beside
    # its own Node.js.
    echo "globalconfig=/etc/npmrc" >"$root/tools/node/node_modules/npm/npmrc"
  fi
  # Debian's npm links no bin named "node", so the release's is linked here.
  for release in "$root"/tools/node/node_modules/node-linux-*/bin/node; do
    if [[ -x "$release" && ! -e "$node_tool_bin/node" ]]; then
      ln -s "../${release#"$root/tools/node/node_modules/"}" "$node_tool_bin/node"
    fi
  done
fi
export PATH="$node_tool_bin:$system_path"
if ! node_accepted node; then
  echo "setup: the page's tools need Node.js ^20.19, ^22.13 or 24 and newer (package.json's" \
    "\"engines\"); the system's is $("$system_node" --version 2>/dev/null || echo none) and tools/node holds no" \
    "release for this processor ($(uname -m)): install a newer Node.js and run setup again" >&2
  exit 1
fi

if [[ -f "$root/package.json" ]]; then
  stamp="$root/node_modules/.package-lock.json"
  if [[ ! -f "$stamp" || "$root/package-lock.json" -nt "$stamp" ]]; then
    echo "setup: installing the page's npm packages (npm ci, about half a minute)"
    (cd "$root" && npm ci --no-audit --no-fund)
  fi
fi
