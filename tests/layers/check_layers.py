#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer, or when an OS service
or a backend reaches into the core past the port.

The layers, bottom to top (docs/architecture.md). A folder may include its own headers
and those of lower ranks; folders of one rank never include each other. The services and
backends above the core meet it only through the port: they include support, the port
and the services beneath them, and a program's main.cpp also the host it starts.
"""
import re
import sys
from pathlib import Path

RANKS = {
    "support": 0,
    "port": 1,  # what the core asks of a desktop and its system: port.hpp, assets.hpp
    "config": 2,
    "state": 3,
    "shell": 4,
    "placement": 4,
    "hubs": 5,
    "bridge": 6,
    "host": 7,
    "platform/posix": 8,  # the operating system's services, the Linux ones on POSIX
    "platform/win32": 8,
    "platform/linux": 9,
    "platform/fake": 9,
    "platform/gtk": 10,  # backends and the programs built on them
    "platform/win32/desktop": 10,
    "sim": 11,  # the developer's program, which borrows the GTK toolkit's icons
}

# The folders a service or backend may include besides its own.
THROUGH_THE_PORT = {
    "platform/posix": {"support", "port"},
    "platform/win32": {"support", "port"},
    "platform/linux": {"support", "port", "platform/posix"},
    "platform/fake": {"support", "port"},
    "platform/gtk": {"support", "port", "platform/posix", "platform/linux"},
    "platform/win32/desktop": {"support", "port", "platform/win32"},
}
PROGRAM_MAIN_MAY_ALSO = {"host"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(relative):
    """The longest known folder that holds a path relative to the source root."""
    parts = Path(relative).parent.parts
    for length in range(len(parts), 0, -1):
        folder = "/".join(parts[:length])
        if folder in RANKS:
            return folder
    return None


def check(root):
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".hpp", ".cpp", ".h") or not path.is_file():
            continue
        source = path.relative_to(root).as_posix()
        own = folder_of(source)
        if own is None:
            problems.append(f"{source}: lies in no known layer")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = folder_of(included)
            if target is None or target == own:
                continue
            if RANKS[target] >= RANKS[own]:
                problems.append(f"{source}: includes {included} ({target} is not below {own})")
            elif own in THROUGH_THE_PORT:
                allowed = THROUGH_THE_PORT[own] | (PROGRAM_MAIN_MAY_ALSO if path.name == "main.cpp" else set())
                if target not in allowed:
                    problems.append(f"{source}: includes {included} ({own} meets the core only through the port)")
    return problems


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src")
    problems = check(root)
    for problem in problems:
        print(problem)
    print(f"{len(problems)} upward includes in {root}" if problems else f"layers hold in {root}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
