"""A program and every process it started (web and network processes), read from /proc:
shared by the benches that weigh the whole tree."""
import os


def role(name):
    """What a process is to the benches, from its command name."""
    return "web" if name.startswith("WebKitWeb") else "network" if name.startswith("WebKitNet") else "program"


def descendants(pid):
    """`pid` and every process below it, with its command name: [(pid, name)]."""
    children, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                text = f.read()
        except OSError:
            continue
        names[int(entry)] = text[text.index("(") + 1:text.rindex(")")]
        children.setdefault(int(text[text.rindex(")") + 2:].split()[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        if p in names:
            found.append((p, names[p]))
        todo.extend(children.get(p, []))
    return found


def pss_kib_by_role(pid, fields=("Pss:",)):
    """PSS of the tree in KiB, by role; or the sum of other fields of smaps_rollup
    (("Private_Clean:", "Private_Dirty:") for what no other process shares)."""
    by = {}
    for p, name in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                kib = sum(int(line.split()[1]) for line in f if line.startswith(fields))
        except OSError:
            continue
        by[role(name)] = by.get(role(name), 0) + kib
    return by


def thread_cpu_ns(pid):
    """Run time of every thread of the tree in nanoseconds, by (role, thread): the
    clock-tick counters are too coarse for a program that runs a few milliseconds a
    second."""
    by = {}
    for p, name in descendants(pid):
        try:
            threads = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for thread in threads:
            try:
                with open(f"/proc/{p}/task/{thread}/schedstat") as f:
                    by[role(name), thread] = int(f.read().split()[0])
            except OSError:
                pass
    return by
