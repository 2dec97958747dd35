#!/usr/bin/env bash
# The first pie on a page made anew against the openings after it: the pie's page is
# renewed, hidden, after `pie_sessions_per_page` sessions (src/desktop/pie_renewal.hpp),
# so the pointer opens the pie that many times, waits for the renewal, then rests on the
# orb once more: pointer rests → ring painted, as bench/first-pie.sh measures it, on the
# real program (Xvfb + openbox + xcompmgr). The three openings after it on the same page
# are the baseline, measured in the same run.
#   bench/renewed-pie.sh [build-folder] [renewals] [sessions per page]
#   (defaults: build, 3, 100: the value of pie_sessions_per_page)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
renewals=${2:-3}
per_page=${3:-100}
nimbrel=$build/src/nimbrel
probe=$build/bench/screen-probe
for program in "$nimbrel" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
source "$root/bench/desktop.sh"
start_bench_desktop 250

shown() { xdotool search --onlyvisible --name '^Nimbrel$' >/dev/null 2>&1; }
# Opens the pie and lets it close, `$1` times.
open_and_close() {
  for ((k = 0; k < $1; k++)); do
    xdotool mousemove 960 400
    for _ in $(seq 100); do shown && break; sleep 0.02; done
    xdotool mousemove 640 780
    for _ in $(seq 100); do shown || break; sleep 0.02; done
  done
}

use_fresh_home
write_bench_hub
xdotool mousemove 640 780
"$nimbrel" >/dev/null 2>&1 & pids+=($!)
until xdotool search --onlyvisible --name '^Bench$' >/dev/null 2>&1; do sleep 0.05; done
sleep 3
declare -a renewed_ms=() later_ms=()
open_and_close "$per_page"
for ((i = 0; i < renewals; i++)); do
  sleep 3  # the renewal, 1.5 s after the close, and the new page's load
  xdotool mousemove 640 780
  sleep 0.8
  renewed_ms+=("$("$probe" 960 400 960 280)")
  for _ in 1 2 3; do
    xdotool mousemove 640 780
    sleep 0.8
    later_ms+=("$("$probe" 960 400 960 280)")
  done
  xdotool mousemove 640 780
  sleep 0.8
  open_and_close $((per_page - 4))
done
python3 - "${renewed_ms[*]}" "${later_ms[*]}" <<'PY'
import statistics, sys
def median(text):
    values = [float(v) for v in text.split() if v != "timeout"]
    return statistics.median(values), len(text.split()) - len(values), len(text.split())
first, later = median(sys.argv[1]), median(sys.argv[2])
print("| opening | rest → ring painted, median | missed | against later openings |")
print("|---|---|---|---|")
print(f"| later openings on the same page | {later[0]:.1f} ms | {later[1]} of {later[2]} | 1.00× |")
print(f"| first opening on a renewed page | {first[0]:.1f} ms | {first[1]} of {first[2]} | {first[0] / later[0]:.2f}× |")
print(f"each: renewed {sys.argv[1]} ms; later {sys.argv[2]} ms")
PY
