#!/usr/bin/env bash
# Memory over a day of use, on the real program under Xvfb + openbox + xcompmgr: 8 hubs
# of six entries each (icons from real files); the pointer rests on the orbs in turn
# until the pie has opened N times (default 500); every N/trips openings a second start
# shows the settings window, whose page makes a few edits (bench/pages/soak-driver.js,
# 50 in all) before it is closed again. The PSS of the whole process tree (program, web
# and network processes) is read fresh, after 300 openings, at a third of the run, every
# N/10 openings and at the end, each after a few quiet seconds; the baseline is the same
# program fresh. It runs nimbrel-scripted, the program's test build, the only one that
# takes a page script.
#   bench/soak.sh [build-folder] [openings] [settings-trips]      (defaults: build, 500, 20)
#   bench/soak.sh [build-folder] week      a week of use: 3,000 openings and 60 round trips
# Prints one table row per sample, the growth per opening over the last two thirds and
# the size at the end against the size after 300 openings. PSS splits each shared page
# among the processes mapping it, so other programs using the same libraries (another
# Nimbrel, another WebKit program) starting or ending move it by tens of megabytes; the
# private column is written memory no other process shares (Private_Dirty): a library page
# counts as private clean while no other process maps it, so that would move too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
openings=${2:-500}
trips=${3:-20}
if [ "$openings" = week ]; then openings=3000 trips=${3:-60}; fi
nimbrel=$build/src/nimbrel-scripted
[ -x "$nimbrel" ] || { echo "missing $nimbrel: build it first (with the tests)" >&2; exit 1; }
source "$root/bench/desktop.sh"
start_bench_desktop 300

use_fresh_home

PYTHONPATH="$root/bench" python3 - "$nimbrel" "$openings" "$trips" "$root/bench/pages/soak-driver.js" <<'PY'
import json, os, statistics, subprocess, sys, time
from process_tree import pss_kib_by_role

nimbrel, openings, trips_wanted, driver = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
W, H, HUBS = 1280, 800, 8
ENTRIES = int(os.environ.get("NIMBREL_SOAK_ENTRIES", "6"))
PRIVATE = ("Private_Dirty:",)
config_path = os.path.join(os.environ["XDG_CONFIG_HOME"], "Nimbrel", "config.json")
paths = ["/usr/bin/true", "/etc/hosts", "/usr/share/applications/openbox.desktop", "/bin/sh", "/usr/bin/env",
         "/etc/passwd"]
entry = lambda h, i: {"type": "shortcut", "id": f"00000000-0000-4000-9000-{h:06d}{i:06d}", "name": f"Entry {i}",
                      "path": paths[i % len(paths)], "icon": None}
hubs = [{"id": f"00000000-0000-4000-8000-{h:012d}", "name": f"Hub {h + 1}", "x": 0.08 + 0.11 * h, "y": 0.5,
         "monitor": 0, "items": [entry(h, i) for i in range(ENTRIES)]} for h in range(HUBS)]
with open(config_path, "w") as f:
    json.dump({"dwellMs": 160, "accent": "#7EB8D4", "hubs": hubs}, f, indent=2)
orbs = [(int(W * (0.08 + 0.11 * h)), H // 2) for h in range(HUBS)]

def pss_mb(pid):
    """The tree's PSS and each role's, in MB."""
    parts = {k: v / 1024 for k, v in pss_kib_by_role(pid).items()}
    return sum(parts.values()), parts

def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()

def visible(name):
    return xdotool("search", "--onlyvisible", "--name", f"^{name}$") != ""

def wait(predicate, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.03)
    return False

private_web_mb = {}
private_mb = {}  # by sample: memory written and not shared, which another program's start or end cannot move

def quiet_pss(pid, opened=0):
    xdotool("mousemove", "640", "780")
    time.sleep(5)
    private = pss_kib_by_role(pid, PRIVATE)
    private_mb[opened] = sum(private.values()) / 1024
    private_web_mb[opened] = private.get("web", 0) / 1024
    return pss_mb(pid)

env = dict(os.environ, NIMBREL_TEST_SCRIPT=driver)
program = subprocess.Popen([nimbrel], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    time.sleep(6)
    samples = [(0, quiet_pss(program.pid))]
    opened = missed = trips = 0
    trip_every = max(1, openings // trips_wanted) if trips_wanted else openings + 1
    sample_every = max(1, openings // 10)
    sample_at = {n for n in (300, openings // 3) if 0 < n < openings}
    started = time.monotonic()
    while opened < openings:
        x, y = orbs[(opened + missed) % HUBS]
        xdotool("mousemove", str(x), str(y))
        if wait(lambda: visible("Nimbrel"), 2):
            opened += 1
        else:
            missed += 1
            if missed > openings // 10 + 5:
                raise SystemExit(f"the pie stopped opening: {opened} openings, {missed} missed")
        xdotool("mousemove", "640", "780")
        wait(lambda: not visible("Nimbrel"), 2)
        if opened and opened % trip_every == 0 and trips < opened // trip_every:
            trips += 1
            subprocess.run([nimbrel], env=os.environ, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=20)
            wait(lambda: visible("Nimbrel Settings"), 5)
            time.sleep(0.6)  # the page's edits
            settings = xdotool("search", "--onlyvisible", "--name", "^Nimbrel Settings$").split()
            for _ in range(5):
                if not settings:
                    break
                xdotool("windowactivate", "--sync", settings[0], "key", "--clearmodifiers", "alt+F4")
                if wait(lambda: not visible("Nimbrel Settings"), 2):
                    break
        if opened and (opened % sample_every == 0 or opened in sample_at) and samples[-1][0] != opened:
            samples.append((opened, quiet_pss(program.pid, opened)))
            print(f"{opened} openings: {samples[-1][1][0]:.1f} MB, {private_mb[opened]:.1f} MB private",
                  file=sys.stderr, flush=True)
    elapsed = time.monotonic() - started
    with open(config_path) as f:
        edits = json.load(f)["hubs"][-1]["name"]
    fresh = samples[0][1][0]
    print(f"{opened} pie openings ({missed} hovers missed), {trips} settings round trips, "
          f"last hub named '{edits}', {elapsed:.0f} s")
    print("| pie openings | PSS of the process tree | against fresh | by process | private (web) |")
    print("|---|---|---|---|---|")
    for n, (mb, parts) in samples:
        by = ", ".join(f"{k} {v:.0f}" for k, v in sorted(parts.items()))
        print(f"| {n} | {mb:.1f} MB | {mb / fresh:.2f}× | {by} | {private_mb[n]:.1f} MB ({private_web_mb[n]:.1f}) |")
    def growth_kb(since, private=False):
        """The least-squares slope of the tree's PSS (or private memory) over the samples
        from `since` on."""
        part = [s for s in samples if s[0] >= since]
        if len(part) < 2:
            return None
        xs, ys = [s[0] for s in part], [private_mb[s[0]] if private else s[1][0] for s in part]
        mx, my = statistics.mean(xs), statistics.mean(ys)
        return sum((a - mx) * (b - my) for a, b in zip(xs, ys)) / sum((a - mx) ** 2 for a in xs) * 1024
    for label, since in (("second half", openings // 2), ("last two thirds", openings // 3)):
        kb, own = growth_kb(since), growth_kb(since, private=True)
        if kb is not None:
            print(f"growth over the {label}: {kb:.1f} KB per opening ({own:.1f} KB private)")
    at_300 = [s[1][0] for s in samples if s[0] == 300]
    if at_300 and samples[-1][0] > 300:
        print(f"end against 300 openings: {samples[-1][1][0] / at_300[0]:.2f}×")
finally:
    program.terminate()
    program.wait(timeout=20)
PY
