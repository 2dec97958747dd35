#!/usr/bin/env bash
# CPU of the idle program, pointer still: 8 hubs on Xvfb + openbox + xcompmgr, the CPU
# time of the process and every process it started (web and network processes) over a
# quiet spell after start-up, against the minimal WebKitGTK program showing its one
# page, in the same run. Printed as percent of one core.
#   bench/idle-cpu.sh [build-folder] [seconds]      (defaults: build, 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
nimbrel=$build/src/nimbrel
minimal=$build/bench/minimal-webview
for program in "$nimbrel" "$minimal"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
source "$root/bench/desktop.sh"
start_bench_desktop 350
use_fresh_home
xdotool mousemove 640 780

python3 - "$nimbrel" "$minimal" "$seconds" <<'PY'
import json, os, subprocess, sys, time

nimbrel, minimal, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
hubs = [{"id": f"00000000-0000-4000-8000-{i:012d}", "name": f"Hub {i + 1}", "x": 0.08 + 0.11 * i, "y": 0.5,
         "monitor": 0, "items": []} for i in range(8)]
with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "Nimbrel", "config.json"), "w") as f:
    json.dump({"dwellMs": 250, "accent": "#7EB8D4", "hubs": hubs}, f)
ticks = os.sysconf("SC_CLK_TCK")

def tree_ticks(pid):
    """CPU ticks of the process tree, by process name."""
    children, stats = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    text = f.read()
            except OSError:
                continue
            name, fields = text[text.index("(") + 1:text.rindex(")")], text.rsplit(")", 1)[1].split()
            name = "web" if name.startswith("WebKitWeb") else "network" if name.startswith("WebKitNet") else "program"
            children.setdefault(int(fields[1]), []).append(int(entry))
            stats[int(entry)] = (name, int(fields[11]) + int(fields[12]))  # utime + stime
    by, todo = {}, [pid]
    while todo:
        p = todo.pop()
        if p in stats:
            by[stats[p][0]] = by.get(stats[p][0], 0) + stats[p][1]
        todo.extend(children.get(p, []))
    return by

def idle_percent(command):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(8)  # start-up and the pages' first seconds
        before, start = tree_ticks(process.pid), time.monotonic()
        time.sleep(seconds)
        after, elapsed = tree_ticks(process.pid), time.monotonic() - start
        by = {k: 100 * (v - before.get(k, 0)) / ticks / elapsed for k, v in after.items()}
        return sum(by.values()), by
    finally:
        process.terminate()
        process.wait(timeout=20)
        time.sleep(1)

base = idle_percent([minimal])
ours = idle_percent([nimbrel])
print(f"idle CPU over {seconds:.0f} s, pointer still, percent of one core")
print("| program | idle CPU | by process |")
print("|---|---|---|")
for name, (total, by) in [("minimal WebKitGTK program, one page", base), ("Nimbrel, 8 hubs", ours)]:
    parts = ", ".join(f"{k} {v:.2f}" for k, v in sorted(by.items()))
    print(f"| {name} | {total:.2f} % | {parts} |")
PY
