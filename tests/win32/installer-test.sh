#!/usr/bin/env bash
# Installs the program silently under Wine, checks its files and registry values, then
# uninstalls it and checks that only the user's configuration is left.
#   installer-test.sh PREFIX SETUP.exe PROGRAM.exe
set -euo pipefail
prefix=$1 setup=$2 program=$3
here=$(dirname "$0")
run() { "$here/wine-run.sh" "$prefix" "$@" </dev/null 2>/dev/null; }
fail() { echo "FAIL: $*" >&2; exit 1; }
query() { run reg query "$1" /v "$2" | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }

# The prefix's own folders, as Unix paths.
run cmd.exe /c exit
local_app=$(run cmd.exe /c echo %LOCALAPPDATA% | tr -d '\r')
roaming=$(run cmd.exe /c echo %APPDATA% | tr -d '\r')
unix() { WINEPREFIX=$prefix WINEDEBUG=-all winepath -u "$1" 2>/dev/null | tr -d '\r'; }
folder=$(unix "$local_app\\Programs\\Nimbrel")
config=$(unix "$roaming\\Nimbrel")
start_menu=$(unix "$roaming\\Microsoft\\Windows\\Start Menu\\Programs")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbrel'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# A configuration the uninstaller must keep.
mkdir -p "$config"
echo '{"kept": true}' >"$config/config.json"
run reg delete "$run_key" /v Nimbrel /f || true

# Without the option: the program and its entries, no Run value.
run "$setup" /S
[ -f "$folder/nimbrel.exe" ] || fail "nimbrel.exe not in $folder"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
[ -f "$start_menu/Nimbrel.lnk" ] || fail "no Start-menu entry"
[ "$(query "$uninstall_key" DisplayName)" = "Nimbrel" ] || fail "not registered for uninstall"
[ "$(query "$uninstall_key" UninstallString)" = "\"$local_app\\Programs\\Nimbrel\\uninstall.exe\"" ] ||
  fail "uninstall string is $(query "$uninstall_key" UninstallString)"
[ -z "$(query "$run_key" Nimbrel)" ] || fail "Run value written without the option"
cmp -s "$folder/nimbrel.exe" "$program" || fail "the installed program differs from the built one"

# Again with the option: the same value the settings window writes.
run "$setup" /S /STARTATSIGNIN
[ "$(query "$run_key" Nimbrel)" = "\"$local_app\\Programs\\Nimbrel\\nimbrel.exe\"" ] ||
  fail "Run value is '$(query "$run_key" Nimbrel)'"

# The uninstaller copies itself away and ends at once; its copy does the work.
run "$folder/uninstall.exe" /S
for _ in $(seq 100); do
  [ -e "$folder" ] || [ -n "$(query "$uninstall_key" DisplayName)" ] || break
  sleep 0.2
done
[ ! -e "$folder" ] || fail "$folder is still there: $(ls "$folder")"
[ ! -e "$start_menu/Nimbrel.lnk" ] || fail "Start-menu entry left"
[ -z "$(query "$run_key" Nimbrel)" ] || fail "Run value left"
[ -z "$(query "$uninstall_key" DisplayName)" ] || fail "uninstall entry left"
[ "$(cat "$config/config.json")" = '{"kept": true}' ] || fail "the configuration was touched"
echo "installed, checked and uninstalled"
