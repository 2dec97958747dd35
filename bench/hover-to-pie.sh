#!/usr/bin/env bash
# Pointer rests on an orb → pie painted, on the real program, against a bare WebKitGTK
# program that shows an already loaded page 160 ms after the pointer enters its trigger
# page (minimal-webview --hover), in the same run on the same X server (Xvfb + openbox +
# xcompmgr). screen-probe warps the pointer and reads the screen every half millisecond;
# the trials of the two alternate, so both see the same load.
#   bench/hover-to-pie.sh [build-folder] [trials]      (defaults: build, 25)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
trials=${2:-25}
nimbrel=$build/src/nimbrel
minimal=$build/bench/minimal-webview
probe=$build/bench/screen-probe
for program in "$nimbrel" "$minimal" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
source "$root/bench/desktop.sh"
start_bench_desktop 250

# One hub centred at (960, 400) with a rest of 160 ms; the baseline's trigger at (320, 400).
use_fresh_home
write_bench_hub
"$nimbrel" >/dev/null 2>&1 & pids+=($!)
"$minimal" --hover 320 400 >/dev/null 2>&1 & pids+=($!)
sleep 4

# Each trial: the pointer rests far from both, then jumps onto the trigger's centre; the
# probe is a point of the ring 120 pixels above the centre.
declare -a base_ms=() nimbrel_ms=()
for ((i = 0; i < trials; i++)); do
  xdotool mousemove 640 780
  sleep 0.8
  base_ms+=("$("$probe" 320 400 320 280)")
  xdotool mousemove 640 780
  sleep 0.8
  nimbrel_ms+=("$("$probe" 960 400 960 280)")
done
python3 - "${base_ms[*]}" "${nimbrel_ms[*]}" <<'PY'
import statistics, sys
def figures(text):
    values = [float(v) for v in text.split() if v != "timeout"]
    missed = len(text.split()) - len(values)
    values.sort()
    p95 = values[min(len(values) - 1, round(0.95 * (len(values) - 1)))] if values else float("nan")
    return statistics.median(values), p95, missed, len(text.split())
base, ours = figures(sys.argv[1]), figures(sys.argv[2])
print("| program | rest → pie painted, median | 95th percentile | missed | ratio (median) |")
print("|---|---|---|---|---|")
print(f"| bare web view, page shown 160 ms after the enter | {base[0]:.1f} ms | {base[1]:.1f} ms | {base[2]} of {base[3]} | 1.00× |")
print(f"| Nimbrel, rest of 160 ms | {ours[0]:.1f} ms | {ours[1]:.1f} ms | {ours[2]} of {ours[3]} | {ours[0] / base[0]:.2f}× |")
# The first opening after start is also in the figures above; alone it shows what is
# set up on first use.
print(f"first opening after start: bare view {sys.argv[1].split()[0]} ms, Nimbrel {sys.argv[2].split()[0]} ms")
PY
