#!/usr/bin/env bash
# Whole-program start-up time and memory against a minimal WebKitGTK program, in the
# same run on the same X server (Xvfb + openbox + xcompmgr):
#   - start-up: from exec to every orb's page painted on the screen (for the baseline:
#     its one page painted), found by reading the probed pixels every millisecond
#     (bench/start-probe, which starts the program);
#   - memory: PSS summed over the process and all its descendants (the web and network
#     processes), two seconds after everything was painted.
#   bench/startup-memory.sh [build-folder] [runs] [other-program...]      (defaults: build, 5)
# Each other program (another build of nimbrel) is measured with 8 hubs in the same runs,
# to weigh a change against the program without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
others=("${@:3}")
nimbrel=$build/src/nimbrel
minimal=$build/bench/minimal-webview
probe=$build/bench/start-probe
for program in "$nimbrel" "$minimal" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
source "$root/bench/desktop.sh"
start_bench_desktop 190

PYTHONPATH="$root/bench" python3 - "$nimbrel" "$minimal" "$probe" "$runs" "${others[@]}" <<'PY'
import json, os, shutil, signal, statistics, subprocess, sys, tempfile, time
from process_tree import pss_kib_by_role

nimbrel, minimal, probe, runs, others = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
W, H = 1280, 800

def pss_kib(pid):
    return sum(pss_kib_by_role(pid).values())

def user_folder(hubs):
    home = tempfile.mkdtemp(prefix="nimbrel-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_RUNTIME_DIR=f"{home}/run",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
    os.makedirs(f"{home}/run", mode=0o700)
    if hubs:
        os.makedirs(f"{home}/.config/Nimbrel")
        config = {"dwellMs": 250, "accent": "#7EB8D4", "hubs": [
            {"id": f"00000000-0000-4000-8000-{i:012d}", "name": f"Hub {i + 1}",
             "x": 0.08 + 0.11 * i, "y": 0.5, "monitor": 0, "items": []} for i in range(hubs)]}
        with open(f"{home}/.config/Nimbrel/config.json", "w") as f:
            json.dump(config, f, indent=2)
    return home, env

def measure(command, env, points):
    out = subprocess.run([probe, "60000", *points, "--", *command], env=env, capture_output=True, text=True).stdout
    elapsed, pid = out.split()
    pid = int(pid)
    if elapsed == "timeout":
        os.kill(pid, signal.SIGKILL)
        raise SystemExit(f"{command[0]} never painted")
    time.sleep(2)
    memory = pss_kib(pid)
    os.kill(pid, signal.SIGTERM)
    for _ in range(200):  # until it is gone or a zombie nobody reaps
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    break
        except OSError:
            break
        time.sleep(0.1)
    time.sleep(0.5)
    return float(elapsed) / 1000, memory

results = {}
cases = [("minimal WebKitGTK program, one page", 0, minimal), ("Nimbrel, 1 hub", 1, nimbrel),
         ("Nimbrel, 8 hubs", 8, nimbrel)]
cases += [(f"{other}, 8 hubs", 8, other) for other in others]
for run in range(runs):
    for name, hubs, program in cases:
        if hubs == 0:
            home, env = user_folder(0)
            # Its page's colour: the view's white background comes first.
            sample = measure([program], env, ["50,50=c04040"])
        else:
            home, env = user_folder(hubs)
            # Each orb's centre: its page has painted once it differs from the desktop.
            probes = [f"{int(W * (0.08 + 0.11 * i))},{H // 2}" for i in range(hubs)]
            sample = measure([program], env, probes)
        shutil.rmtree(home, ignore_errors=True)
        results.setdefault(name, []).append(sample)

base_time = statistics.median(t for t, _ in results[cases[0][0]])
base_mem = statistics.median(m for _, m in results[cases[0][0]])
print(f"median of {runs} runs; ratio against the minimal program")
print("| program | start-up to painted | ratio | PSS of the process tree | ratio |")
print("|---|---|---|---|---|")
for name, _, _ in cases:
    t = statistics.median(x for x, _ in results[name])
    m = statistics.median(y for _, y in results[name])
    print(f"| {name} | {t:.2f} s | {t / base_time:.2f}× | {m / 1024:.1f} MB | {m / base_mem:.2f}× |")
PY
