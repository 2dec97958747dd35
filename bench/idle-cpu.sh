#!/usr/bin/env bash
# CPU of the idle program, pointer still: 8 hubs on Xvfb + openbox + xcompmgr, the CPU
# time of the process and every process it started (web and network processes) over a
# quiet spell after start-up, against the minimal WebKitGTK program showing its one
# page, in the same run. Printed as percent of one core.
#   bench/idle-cpu.sh [build-folder] [seconds] [rounds]      (defaults: build, 30, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
rounds=${3:-3}
nimbrel=$build/src/nimbrel
minimal=$build/bench/minimal-webview
for program in "$nimbrel" "$minimal"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
source "$root/bench/desktop.sh"
start_bench_desktop 350
use_fresh_home
xdotool mousemove 640 780

PYTHONPATH="$root/bench" python3 - "$nimbrel" "$minimal" "$seconds" "$rounds" <<'PY'
import json, os, subprocess, sys, time
from process_tree import thread_cpu_ns

nimbrel, minimal, seconds, rounds = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
hubs = [{"id": f"00000000-0000-4000-8000-{i:012d}", "name": f"Hub {i + 1}", "x": 0.08 + 0.11 * i, "y": 0.5,
         "monitor": 0, "items": []} for i in range(8)]
with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "Nimbrel", "config.json"), "w") as f:
    json.dump({"dwellMs": 250, "accent": "#7EB8D4", "hubs": hubs}, f)

def idle_percent(command):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(8)  # start-up and the pages' first seconds
        before, start = thread_cpu_ns(process.pid), time.monotonic()
        time.sleep(seconds)
        after, elapsed = thread_cpu_ns(process.pid), time.monotonic() - start
        by = {}
        for (name, thread), ns in after.items():  # a thread born meanwhile counts whole
            by[name] = by.get(name, 0) + 100 * (ns - before.get((name, thread), 0)) / 1e9 / elapsed
        return sum(by.values()), by
    finally:
        process.terminate()
        process.wait(timeout=20)
        time.sleep(1)

# Turn about, so that a busy spell on the shared machine falls on both programs alike;
# each program's median round is printed.
runs = {"base": [], "ours": []}
for _ in range(rounds):
    runs["base"].append(idle_percent([minimal]))
    runs["ours"].append(idle_percent([nimbrel]))
median = lambda results: sorted(results, key=lambda r: r[0])[len(results) // 2]
base, ours = median(runs["base"]), median(runs["ours"])
print(f"idle CPU over {seconds:.0f} s, pointer still, percent of one core, median of {rounds}")
print("| program | idle CPU | by process |")
print("|---|---|---|")
for name, (total, by) in [("minimal WebKitGTK program, one page", base), ("Nimbrel, 8 hubs", ours)]:
    parts = ", ".join(f"{k} {v:.3f}" for k, v in sorted(by.items()))
    print(f"| {name} | {total:.3f} % | {parts} |")
print(f"ratio {ours[0] / base[0]:.2f}x" if base[0] > 0 else "")
PY
