#!/usr/bin/env bash
# The program on a machine without the web view runtime (Wine has none): it says why
# on standard error (the message box fails at once without a display), ends with 1, and
# writes no configuration.
#   program-without-views.sh PREFIX PROGRAM.exe
set -euo pipefail
prefix=$1 program=$2
here=$(dirname "$0")
"$here/wine-run.sh" "$prefix" cmd.exe /c exit </dev/null >/dev/null 2>&1
roaming=$("$here/wine-run.sh" "$prefix" cmd.exe /c echo %APPDATA% </dev/null 2>/dev/null | tr -d '\r')
config=$(WINEPREFIX=$prefix WINEDEBUG=-all winepath -u "$roaming\\Nimbrel" 2>/dev/null)
rm -rf "$config"
status=0
message=$("$here/wine-run.sh" "$prefix" "$program" </dev/null 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || { echo "FAIL: ended with $status, not 1" >&2; exit 1; }
grep -q '^error while running Nimbrel: .' <<<"$message" || { echo "FAIL: said '$message'" >&2; exit 1; }
[ ! -e "$config" ] || { echo "FAIL: wrote $(ls "$config")" >&2; exit 1; }
echo "$message"
