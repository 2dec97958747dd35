#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
if [ -x build/src/nimbrel ]; then
  exec build/src/nimbrel "$@"
fi
echo "The desktop program is not built in this checkout; starting nimbrel-sim instead:" >&2
echo "the real host on a simulated desktop, driven by JSON lines (see docs/simulator.md)." >&2
exec build/src/nimbrel-sim
