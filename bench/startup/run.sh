#!/usr/bin/env bash
# Start-up to the first painted page and idle memory (PSS summed over the
# process tree), side by side in one run:
# - the program opening onto the seeded workspace (500 saved requests, 50
#   history entries, 20 environments);
# - WebKitGTK's MiniBrowser showing the same built page, and showing a static
#   page (static.html: the engine's own floor);
# - the program opening onto workspaces SCALES times as large, the stored
#   text's length beside each; one past local storage's wall is reported as
#   refused.
# Every window is shown at the program's own size, 1200 by 800, at the origin,
# and every case paints as the program does (bench/rendering.mjs).
# A start counts as painted when the screen first shows the content it then
# holds (first_paint.c); window_ms is when the first window was shown. Not a
# test: it prints figures.
# Each case keeps its site data and cache folders from one start to the next,
# as a user's do, and starts untimed first until its cache holds what a start
# needs: without a GPU the engine's first frames wait on shaders that the
# software renderer compiles (a second or more) and keeps in that cache, a
# few more on each of the first starts. So each case starts at least WARMUP
# times, and again while its last start still added shaders, up to
# WARMUP_MAX times.
# The cases take turns, each round in an order turned by one. Every figure is
# a median over the rounds, its quartiles beside it; the ratios are also given
# as the median of each round's own ratio, which a busy spell of the machine
# that slows one whole round does not move.
# Usage: bench/startup/run.sh [ROUNDS] [SCALES]   (ROUNDS: 10 by default;
# SCALES: "10 18 50" by default, 18 times being the largest that fits;
# WARMUP: 2, WARMUP_MAX: 8 by default; QUORVELL_BIN, QUORVELL_PAGE_DIR: by
# default the page that the program's build folder built beside it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/scripts/node-env.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  exec bash "$root/scripts/with-display.sh" bash "$0" "$@"
fi
rounds="${1:-10}"
warmup="${WARMUP:-2}"
warmup_max="${WARMUP_MAX:-8}"
read -r -a scales <<<"${2:-10 18 50}"
bin="${QUORVELL_BIN:-$root/build/quorvell}"
dist="${QUORVELL_PAGE_DIR:-$(dirname "$bin")/page}"
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
painting=$(node "$root/bench/rendering.mjs")
eval "$painting"
echo "rendering settings of every case: ${painting:-none added}"
scratch="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch" 2>/dev/null || true' EXIT
cc -O2 -o "$scratch/first_paint" "$here/first_paint.c" -lX11

# MiniBrowser gets the same files over loopback HTTP, and the static page beside them.
mkdir "$scratch/site"
cp -r "$dist/." "$scratch/site/"
cp "$here/static.html" "$scratch/site/bench-static.html"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$scratch/site" >/dev/null 2>&1 &
sleep 0.5

pss_tree() { # sums Pss and Pss_Anon over a pid and all its descendants: "kib anon_kib"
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
total, anon, todo = 0, 0, [root]
while todo:
    pid = todo.pop()
    todo += children.get(pid, [])
    try:
        for line in open(f"/proc/{pid}/smaps_rollup"):
            if line.startswith("Pss:"):
                total += int(line.split()[1])
            elif line.startswith("Pss_Anon:"):
                anon += int(line.split()[1])
    except OSError:
        pass
print(total, anon)
PY
}

measure() { # case folder, command...: prints "ms kib anon_kib window_ms"
  local home=$1; shift
  export XDG_DATA_HOME="$scratch/$home/data" XDG_CACHE_HOME="$scratch/$home/cache"
  # The renderer keeps its shaders only in a cache folder that is there.
  mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  local out pid
  # A start that has not painted within the minute counts as "timeout" and is
  # left out of the medians; on a busy machine one such start must not end
  # the whole run.
  out=$("$scratch/first_paint" 100 100 800 500 60000 1200 800 -- "$@" 2>"$scratch/pid") || true
  pid=$(sed -n 's/^pid //p' "$scratch/pid")
  sleep 3 # idle: let the page settle before memory is read
  local kib; kib=$(pss_tree "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo "${out%% *} $kib ${out##* }"
}

seed() { # times: leaves the workspace in the case folder of that size, prints its stored length or "refused: why"
  XDG_DATA_HOME="$scratch/quorvell-$1x/data" XDG_CACHE_HOME="$scratch/quorvell-$1x/cache" \
    node "$here/seed.mjs" "$bin" "$1" 2>"$scratch/seed.log" || { cat "$scratch/seed.log" >&2; exit 1; }
}

declare -A stored
stored[1]=$(seed 1)
measured=()
for s in "${scales[@]}"; do
  stored[$s]=$(seed "$s")
  if [[ ${stored[$s]} == refused* ]]; then
    echo "${s}x: local storage refused the workspace (${stored[$s]##*: }); not measured"
  else
    measured+=("$s")
  fi
done

cases=("quorvell 1x|quorvell-1x|$bin"
  "mini same page|mini-same|$minibrowser http://127.0.0.1:$port/index.html"
  "mini static page|mini-static|$minibrowser http://127.0.0.1:$port/bench-static.html")
for s in "${measured[@]}"; do cases+=("quorvell ${s}x|quorvell-${s}x|$bin"); done
shaders() { # case folder: how many shaders its cache holds
  { find "$scratch/$1/cache" -path '*mesa_shader_cache*' -type f 2>/dev/null || true; } | wc -l
}
# The seeds started the program on its folders under automation, which draws
# less than a start does; every case starts untimed first.
warm_list=""
for c in "${cases[@]}"; do
  IFS='|' read -r name home cmd <<<"$c"
  starts=0
  while :; do
    before=$(shaders "$home")
    # shellcheck disable=SC2086 # the command's words split on purpose
    measure "$home" $cmd >/dev/null
    starts=$((starts + 1))
    if ((starts >= warmup_max)) || { ((starts >= warmup)) && (($(shaders "$home") == before)); }; then break; fi
  done
  warm_list+="$name: $starts ($(shaders "$home") shaders); "
done
echo "untimed starts first: ${warm_list%; }"

results="$scratch/results"
: >"$results"
printf '%-6s %-18s %10s %10s %10s %10s\n' round case ms MiB anon_MiB window_ms
for ((i = 1; i <= rounds; i++)); do
  # No case always follows the same one.
  for ((k = 0; k < ${#cases[@]}; k++)); do
    c=${cases[$(((k + i - 1) % ${#cases[@]}))]}
    IFS='|' read -r name home cmd <<<"$c"
    # shellcheck disable=SC2086 # the command's words split on purpose
    read -r ms kib anon shown < <(measure "$home" $cmd)
    printf '%-6s %-18s %10s %10.1f %10.1f %10s\n' "$i" "$name" "$ms" "$(bc -l <<<"$kib/1024")" "$(bc -l <<<"$anon/1024")" "$shown"
    echo "$name|$ms|$kib|$anon|$i" >>"$results"
  done
done

stored_list=""
for s in 1 "${measured[@]}"; do stored_list+="$s=${stored[$s]} "; done
python3 - "$results" "$stored_list" <<'PY'
import statistics, sys
rows = [line.rstrip("\n").split("|") for line in open(sys.argv[1])]
stored = dict(pair.split("=") for pair in sys.argv[2].split())
def med(name, col):
    values = [float(r[col]) for r in rows if r[0] == name and r[1] != "timeout"]
    return statistics.median(values) if values else float("nan")
def figures(name):
    return med(name, 1), med(name, 2) / 1024, med(name, 3) / 1024
def spread(name, col, scale=1):
    values = [float(r[col]) / scale for r in rows if r[0] == name and r[1] != "timeout"]
    if len(values) < 2:
        return "n/a"
    q1, q2, q3 = statistics.quantiles(values, n=4)
    return f"{q2:.0f} ({q1:.0f}-{q3:.0f})"
print("per case, median (first-third quartile) over the rounds:")
for name in dict.fromkeys(r[0] for r in rows):
    late = sum(1 for r in rows if r[0] == name and r[1] == "timeout")
    print(f"  {name:18} ms {spread(name, 1):>16}   PSS MiB {spread(name, 2, 1024):>14}   anonymous MiB {spread(name, 3, 1024):>14}"
          + (f"   ({late} not painted in time)" if late else ""))
q_ms, q_mib, q_anon = figures("quorvell 1x")
print("medians; PSS counts the libraries' pages shared with every other process on the machine, its anonymous part only the processes' own")
def round_ratio(name, ref, col):
    # The median of each round's own ratio, over the rounds where both painted.
    by_round = {}
    for r in rows:
        if r[1] != "timeout":
            by_round.setdefault(r[4], {})[r[0]] = float(r[col])
    ratios = [v[name] / v[ref] for v in by_round.values() if name in v and ref in v]
    return statistics.median(ratios) if ratios else float("nan")
for ref in ("mini same page", "mini static page"):
    r_ms, r_mib, r_anon = figures(ref)
    print(f"against MiniBrowser, {ref[5:]}: start-up {q_ms:.0f} ms against {r_ms:.0f} ms, ratio {q_ms / r_ms:.2f}; "
          f"idle PSS {q_mib:.1f} MiB against {r_mib:.1f} MiB, ratio {q_mib / r_mib:.2f} "
          f"(anonymous {q_anon:.1f} against {r_anon:.1f} MiB, ratio {q_anon / r_anon:.2f})")
    print(f"  median of the rounds' own ratios: start-up {round_ratio('quorvell 1x', ref, 1):.2f}, "
          f"idle PSS {round_ratio('quorvell 1x', ref, 2):.2f}, anonymous {round_ratio('quorvell 1x', ref, 3):.2f}")
GOAL = 1.1
static_ms = round_ratio("quorvell 1x", "mini static page", 1)
static_anon = round_ratio("quorvell 1x", "mini static page", 3)
met = static_ms <= GOAL and static_anon <= GOAL
print(f"goal: start-up and idle memory (the processes' own pages) at most {GOAL} times MiniBrowser's static page: "
      f"start-up {static_ms:.2f}, anonymous {static_anon:.2f} (rounds' own ratios): {'met' if met else 'not met'}")
base_text = int(stored["1"])
for times, text in stored.items():
    if times == "1":
        continue
    ms, mib, anon = figures(f"quorvell {times}x")
    added = (int(text) - base_text) / 1e6
    print(f"{times}x ({int(text) / 1e6:.1f} MB stored, {int(text) / base_text:.1f} times 1x): "
          f"start-up {ms:.0f} ms ({ms / q_ms:.2f} times 1x, {(ms - q_ms) / added:+.0f} ms per added MB); "
          f"idle PSS {mib:.1f} MiB ({mib / q_mib:.2f} times 1x, {(mib - q_mib) / added:+.1f} MiB per added MB; "
          f"anonymous {anon:.1f} MiB, {(anon - q_anon) / added:+.1f} MiB per added MB)")
PY
