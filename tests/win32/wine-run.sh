#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix kept in the build folder.
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The first run makes the prefix (Wine's own installers of .NET and Gecko are switched
# off, so no dialog waits for an answer); later runs reuse it and a wineserver that
# lingers a minute, so a test program starts in a fraction of a second.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing here draws: without a display Wine takes its null driver and no window opens.
unset DISPLAY WAYLAND_DISPLAY
command -v wine >/dev/null || { echo "wine is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  # Wine's own background processes start with the first program of a session and
  # outlive it: they must hold neither the lock nor the test's output, or whoever
  # waits on those waits for them.
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    wineserver --wait 9>&-
  fi
  wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
) 9>"$prefix.lock"
exec wine "$@"
