#!/usr/bin/env bash
# The first pie after a start against the ones after it: pointer rests on the orb →
# ring painted, on fresh starts of the real program (Xvfb + openbox + xcompmgr). The
# first opening pays for setting up the pie's drawing; the later ones of the same start
# are the baseline, measured in the same run.
#   bench/first-pie.sh [build-folder] [starts] [seconds after the orb appears]
#   (defaults: build, 7, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
starts=${2:-7}
after=${3:-3}
nimbrel=$build/src/nimbrel
probe=$build/bench/screen-probe
for program in "$nimbrel" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
source "$root/bench/desktop.sh"
start_bench_desktop 250

declare -a first_ms=() later_ms=()
for ((i = 0; i < starts; i++)); do
  [ -n "$home" ] && rm -rf "$home"
  use_fresh_home
  write_bench_hub
  xdotool mousemove 640 780
  "$nimbrel" >/dev/null 2>&1 &
  program=$!
  until xdotool search --onlyvisible --name '^Bench$' >/dev/null 2>&1; do sleep 0.05; done
  sleep "$after"
  first_ms+=("$("$probe" 960 400 960 280)")
  for _ in 1 2 3; do
    xdotool mousemove 640 780
    sleep 0.8
    later_ms+=("$("$probe" 960 400 960 280)")
  done
  kill "$program"
  wait "$program" 2>/dev/null || true
done
python3 - "${first_ms[*]}" "${later_ms[*]}" <<'PY'
import statistics, sys
def median(text):
    values = [float(v) for v in text.split() if v != "timeout"]
    return statistics.median(values), len(text.split()) - len(values), len(text.split())
first, later = median(sys.argv[1]), median(sys.argv[2])
print("| opening | rest → ring painted, median | missed | against later openings |")
print("|---|---|---|---|")
print(f"| later openings of the same start | {later[0]:.1f} ms | {later[1]} of {later[2]} | 1.00× |")
print(f"| first opening after start | {first[0]:.1f} ms | {first[1]} of {first[2]} | {first[0] / later[0]:.2f}× |")
PY
