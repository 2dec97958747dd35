#!/usr/bin/env bash
# Runs one Windows test program under Wine on an X display of its own, for the few
# tests that need real top-level windows: without a display Wine makes none, and a
# message box fails at once.
#   with-display.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is not the one wine-run.sh uses: Wine's desktop keeps the display driver
# it started with for as long as its wineserver lingers, so this prefix's server is
# started on the display and stopped with it.
set -euo pipefail
prefix=$1
shift
for tool in wine wineserver Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

number=$((300 + RANDOM % 100))
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$number" ] && break
  sleep 0.1
done
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
source "$(dirname "$0")/../prefix.sh"
prepare_prefix "$prefix"
wine "$@"
