#!/usr/bin/env bash
# Every figure of the real program against its baseline, one bench after the other (so
# they do not load each other): start-up and memory, hover to pie, memory over a day of
# use, idle CPU. Each prints its own table; see docs/performance.md.
#   bench/program.sh [build-folder] [start-up runs] [hover trials] [pie openings]
#                    (defaults: build, 5, 25, 500)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
echo "== start-up and memory"
"$here/startup-memory.sh" "$build" "${2:-5}"
echo
echo "== hover to pie"
"$here/hover-to-pie.sh" "$build" "${3:-25}"
echo
echo "== memory over pie openings, edits and settings round trips"
"$here/soak.sh" "$build" "${4:-500}" 20
echo
echo "== idle CPU, pointer still"
"$here/idle-cpu.sh" "$build" 30
