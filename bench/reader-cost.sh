#!/usr/bin/env bash
# What one reader of files costs: nimbrel-reader against the program itself started
# again as its reader (a build from before the reader had a program of its own, run
# with --read-files), in the same run, the two taking turns:
#   - start: from the spawn to the first answer, a desktop entry that names an icon file
#     (what the first icon of a pie asks);
#   - memory: PSS and RSS of the reader once it has answered that and a second file, as
#     after a pie with two icons. PSS splits each shared page among the processes that
#     map it, so it is measured twice: with the reader alone, and beside a process that
#     maps what the running program maps (the old program, idle in its reader mode), as
#     a reader always runs beside the program.
#   bench/reader-cost.sh OLD_PROGRAM [build-folder] [runs]      (defaults: build, 9)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=${1:?usage: bench/reader-cost.sh OLD_PROGRAM [build-folder] [runs]}
build=${2:-$root/build}
runs=${3:-9}
reader=$build/src/nimbrel-reader
for program in "$old" "$reader"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done

python3 - "$old" "$reader" "$runs" <<'PY'
import os, socket, statistics, struct, subprocess, sys, tempfile, time

old, reader, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
kinds = {"program --read-files (before)": [old, "--read-files"], "nimbrel-reader": [reader]}

folder = tempfile.mkdtemp(prefix="nimbrel-reader-bench-")
icon = f"{folder}/icon.svg"
with open(icon, "w") as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>')
entry = f"{folder}/app.desktop"
with open(entry, "w") as f:
    f.write(f"[Desktop Entry]\nType=Application\nName=App\nExec=true\nIcon={icon}\n")
notes = f"{folder}/notes.txt"
with open(notes, "w") as f:
    f.write("some notes\n")

def ask(sock, path):
    data = path.encode()
    sock.sendall(struct.pack("<I", len(data)) + data)
    def take(n):
        got = b""
        while len(got) < n:
            more = sock.recv(n - len(got))
            if not more:
                raise SystemExit("the reader ended without an answer")
            got += more
        return got
    return take(struct.unpack("<I", take(4))[0])

def memory_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        fields = {line.split()[0]: int(line.split()[1]) for line in f if line.split()[0] in ("Pss:", "Rss:")}
    return fields["Pss:"], fields["Rss:"]

def once(command):
    ours, theirs = socket.socketpair()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=theirs, stdout=theirs, close_fds=True)
    theirs.close()
    ask(ours, entry)
    first = time.perf_counter() - start
    ask(ours, notes)
    pss, rss = memory_kib(process.pid)
    ours.close()
    process.wait(timeout=10)
    return first * 1000, pss / 1024, rss / 1024

alone = {name: [] for name in kinds}
beside = {name: [] for name in kinds}
for run in range(runs):
    for name, command in kinds.items():
        alone[name].append(once(command))
neighbour_end, theirs = socket.socketpair()
neighbour = subprocess.Popen(kinds["program --read-files (before)"], stdin=theirs, stdout=theirs, close_fds=True)
theirs.close()
ask(neighbour_end, notes)  # loaded and running
for run in range(runs):
    for name, command in kinds.items():
        beside[name].append(once(command))
neighbour_end.close()
neighbour.wait(timeout=10)

def cell(rows, column, unit, digits):
    values = [row[column] for row in rows]
    return f"{statistics.median(values):.{digits}f} {unit} ({min(values):.{digits}f}–{max(values):.{digits}f})"

print(f"{runs} runs each, taking turns; medians (min–max)")
print("| reader | start to first answer | PSS beside the program | PSS alone | RSS |")
print("|---|---|---|---|---|")
for name in kinds:
    both = alone[name] + beside[name]
    print(f"| {name} | {cell(both, 0, 'ms', 1)} | {cell(beside[name], 1, 'MB', 2)} | {cell(alone[name], 1, 'MB', 2)} "
          f"| {cell(both, 2, 'MB', 1)} |")
PY
