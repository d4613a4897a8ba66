#!/usr/bin/env bash
# Start-up to the first painted page and idle memory (PSS summed over the
# process tree), the program opening onto the seeded workspace (500 saved
# requests, 50 history entries, 20 environments) against WebKitGTK's
# MiniBrowser showing the same built page, side by side in one run. Not a
# test: it prints figures.
# Usage: bench/startup/run.sh [ROUNDS]   (QUORVELL_BIN, QUORVELL_PAGE_DIR: by
# default the page that the program's build folder built beside it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
rounds="${1:-5}"
bin="${QUORVELL_BIN:-$root/build/quorvell}"
dist="${QUORVELL_PAGE_DIR:-$(dirname "$bin")/page}"
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
scratch="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch" 2>/dev/null || true' EXIT
cc -O2 -o "$scratch/first_paint" "$here/first_paint.c" -lX11

# MiniBrowser gets the same files over loopback HTTP.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dist" >/dev/null 2>&1 &
sleep 0.5

pss_tree() { # sums Pss over a pid and all its descendants
  python3 - "$1" <<'PY'
import os, sys
root = int(sys.argv[1])
children = {}
for p in os.listdir("/proc"):
    if p.isdigit():
        try:
            ppid = int(open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(p))
        except OSError:
            pass
total, todo = 0, [root]
while todo:
    pid = todo.pop()
    todo += children.get(pid, [])
    try:
        for line in open(f"/proc/{pid}/smaps_rollup"):
            if line.startswith("Pss:"):
                total += int(line.split()[1])
    except OSError:
        pass
print(total)
PY
}

measure() { # name, command...: prints "ms kib"
  local name=$1; shift
  export XDG_DATA_HOME="$scratch/data-$name" XDG_CACHE_HOME="$scratch/cache-$name"
  local out pid ms
  out=$("$scratch/first_paint" 100 100 800 500 20000 -- "$@" 2>"$scratch/pid")
  pid=$(sed -n 's/^pid //p' "$scratch/pid")
  ms=$out
  sleep 3 # idle: let the page settle before memory is read
  local kib; kib=$(pss_tree "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo "$ms $kib"
}

XDG_DATA_HOME="$scratch/data-quorvell" XDG_CACHE_HOME="$scratch/cache-quorvell" \
  node "$root/bench/startup/seed.mjs" "$bin" >"$scratch/seed.log" 2>&1 || { cat "$scratch/seed.log" >&2; exit 1; }

printf '%-6s %12s %12s %14s %14s\n' round quorvell_ms mini_ms quorvell_MiB mini_MiB
qs=(); ms=(); qm=(); mm=()
for ((i = 1; i <= rounds; i++)); do
  read -r q_ms q_kib < <(measure quorvell "$bin")
  read -r m_ms m_kib < <(measure mini "$minibrowser" --geometry=1200x800 "http://127.0.0.1:$port/index.html")
  printf '%-6s %12s %12s %14.1f %14.1f\n' "$i" "$q_ms" "$m_ms" "$(bc -l <<<"$q_kib/1024")" "$(bc -l <<<"$m_kib/1024")"
  qs+=("$q_ms"); ms+=("$m_ms"); qm+=("$q_kib"); mm+=("$m_kib")
done
python3 - "${qs[*]}" "${ms[*]}" "${qm[*]}" "${mm[*]}" <<'PY'
import statistics, sys
q, m, qm, mm = ([float(x) for x in a.split() if x != "timeout"] for a in sys.argv[1:5])
med = statistics.median
print(f"start-up to first paint: quorvell {med(q):.0f} ms, MiniBrowser {med(m):.0f} ms, ratio {med(q)/med(m):.2f}")
print(f"idle PSS of the process tree: quorvell {med(qm)/1024:.1f} MiB, MiniBrowser {med(mm)/1024:.1f} MiB, ratio {med(qm)/med(mm):.2f}")
PY
