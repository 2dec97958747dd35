#!/usr/bin/env bash
# Runs one Windows program under Wine on a display of its own: Xvfb at 1600 × 1000 with
# openbox, in a prefix kept in the build folder whose LogPixels gives the scale.
#   wine-display-run.sh PREFIX DPI PROGRAM [ARGUMENTS...]
# Windows need a display, and Wine's desktop process keeps the display it started with,
# so every run ends its prefix's wineserver rather than leaving it for the next.
set -euo pipefail
prefix=$1 dpi=$2
shift 2
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for tool in wine Xvfb openbox; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

display=""
for _ in $(seq 50); do
  n=$((RANDOM % 900 + 100))
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
wm=$!

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    wineserver --wait 9>&-
  fi
  if [ "$(cat "$prefix.dpi" 2>/dev/null)" != "$dpi" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1 9>&-
    wineserver --wait 9>&-
    echo "$dpi" >"$prefix.dpi"
  fi
) 9>"$prefix.lock"
set +e
wine "$@"
status=$?
set -e
exit $status
