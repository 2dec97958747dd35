#!/usr/bin/env bash
# Builds the program and makes its .deb in build/package/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
(cd build && cpack >/dev/null)
ls build/package/nimbrel_*.deb
