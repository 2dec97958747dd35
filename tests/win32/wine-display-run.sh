#!/usr/bin/env bash
# Runs one GoogleTest program under Wine on a display of its own: Xvfb, and on it a Wine
# desktop of 1600 × 1000 with its own taskbar and notification area, in a prefix kept in
# the build folder whose LogPixels gives the scale.
#   wine-display-run.sh PREFIX DPI PROGRAM [ARGUMENTS...]
# Inside Wine's desktop no X window manager moves or activates windows, as on Windows.
# Wine's desktop does not pass the program's exit code on, so the result is read from
# the program's XML report. Wine's desktop process keeps the display it started with, so
# every run ends its prefix's wineserver rather than leaving it for the next.
set -euo pipefail
prefix=$1 dpi=$2
shift 2
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for tool in wine Xvfb; do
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
report=$(mktemp --suffix=.xml)
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  rm -f "$report"
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.05; done

source "$(dirname "$0")/prefix.sh"
prepare_prefix "$prefix" "$dpi"
rm -f "$report"
wine explorer /desktop=nimbrel-tests,1600x1000 "$@" --gtest_output="xml:Z:$report" </dev/null || true
[ -s "$report" ] || { echo "the program left no report: it did not run to its end" >&2; exit 1; }
summary=$(grep -m1 -o '<testsuites [^>]*>' "$report")
grep -q ' failures="0"' <<<"$summary" && grep -q ' errors="0"' <<<"$summary" || exit 1
