#!/usr/bin/env bash
# Installs the program silently under Wine, checks its files and registry values, then
# uninstalls it and checks that only the user's configuration is left. Then the same
# over a copy running from the installed folder (on a display of its own, with the
# tests' stand-in runtime beside it as a packager would ship Microsoft's loader): the
# copy is ended, the files replaced or removed, the web view's data folder too; and an
# uninstall that cannot remove a file keeps the program registered.
#   installer-test.sh PREFIX SETUP.exe PROGRAM.exe FAKE_LOADER.dll
set -euo pipefail
prefix=$1 setup=$2 program=$3 loader=$4
here=$(dirname "$0")
for tool in wine Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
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
uninstall() {
  run "$folder/uninstall.exe" /S
  for _ in $(seq 100); do
    [ -e "$folder" ] || [ -n "$(query "$uninstall_key" DisplayName)" ] || break
    sleep 0.2
  done
}
uninstall
[ ! -e "$folder" ] || fail "$folder is still there: $(ls "$folder")"
[ ! -e "$start_menu/Nimbrel.lnk" ] || fail "Start-menu entry left"
[ -z "$(query "$run_key" Nimbrel)" ] || fail "Run value left"
[ -z "$(query "$uninstall_key" DisplayName)" ] || fail "uninstall entry left"
[ "$(cat "$config/config.json")" = '{"kept": true}' ] || fail "the configuration was touched"

# A copy running from the installed folder. Wine's desktop keeps the display driver it
# started with, so the prefix's session starts again on a display (:60 to :69).
display=""
for n in $(seq 60 69); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
copy=""
work=$(mktemp -d)
cleanup() {
  exec 7>&- 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.05; done
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
DISPLAY=$display WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1
mv "$config/config.json" "$config/kept.json"
webview_data=$(unix "$local_app\\Nimbrel\\WebView2")
start_copy() {
  cp "$loader" "$folder/WebView2Loader.dll"
  DISPLAY=$display WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wine "$folder/nimbrel.exe" </dev/null >/dev/null 2>&1 &
  copy=$!
  for _ in $(seq 200); do
    DISPLAY=$display xdotool search --name '^Hub 1$' >/dev/null 2>&1 && return
    sleep 0.1
  done
  fail "the installed program did not start"
}
copy_ended() {
  for _ in $(seq 50); do kill -0 "$copy" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

run "$setup" /S
start_copy
[ -d "$webview_data" ] || fail "the running copy made no web view data in $webview_data"
status=0
run "$setup" /S || status=$?
[ "$status" = 0 ] || fail "installing over the running copy ended with $status"
copy_ended || fail "installing left the running copy running"
cmp -s "$folder/nimbrel.exe" "$program" || fail "the program was not replaced"

start_copy
uninstall
copy_ended || fail "uninstalling left the running copy running"
[ ! -e "$folder" ] || fail "$folder is still there after uninstalling a running copy: $(ls "$folder")"
[ ! -e "$webview_data" ] || fail "the web view's data was left in $webview_data"
[ -z "$(query "$uninstall_key" DisplayName)" ] || fail "uninstall entry left"

# A file the uninstaller cannot remove (another program holds it open, here Wine's cmd
# appending to it until its input ends) keeps the uninstaller and the registration, so
# the program can be uninstalled again once the file is free.
run "$setup" /S
cp "$loader" "$folder/WebView2Loader.dll"
mkfifo "$work/hold"
WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wine cmd.exe /c "pause >> $local_app\\Programs\\Nimbrel\\WebView2Loader.dll" <"$work/hold" >/dev/null 2>&1 &
holder=$!
exec 7>"$work/hold"
# pause's prompt lands in the file once cmd holds it.
for _ in $(seq 100); do [ "$(stat -c %s "$folder/WebView2Loader.dll")" -gt "$(stat -c %s "$loader")" ] && break; sleep 0.1; done
[ "$(stat -c %s "$folder/WebView2Loader.dll")" -gt "$(stat -c %s "$loader")" ] || fail "cmd did not take hold of the file"
run "$folder/uninstall.exe" /S
for _ in $(seq 100); do [ -e "$folder/nimbrel.exe" ] || break; sleep 0.2; done
# The uninstaller's copy decides about the registration last; wait for it to end.
for _ in $(seq 100); do pgrep -f '~nsu' >/dev/null || break; sleep 0.2; done
[ ! -e "$folder/nimbrel.exe" ] || fail "the program was not removed"
[ -f "$folder/WebView2Loader.dll" ] || fail "the held file was removed after all"
[ -f "$folder/uninstall.exe" ] || fail "the uninstaller went with files left"
[ "$(query "$uninstall_key" DisplayName)" = "Nimbrel" ] || fail "the registration went with files left"
exec 7>&-
wait "$holder" || true
uninstall
[ ! -e "$folder" ] || fail "$folder is still there: $(ls "$folder")"
[ -z "$(query "$uninstall_key" DisplayName)" ] || fail "uninstall entry left"
mv "$config/kept.json" "$config/config.json"
[ "$(cat "$config/config.json")" = '{"kept": true}' ] || fail "the configuration was touched"
echo "installed, checked and uninstalled; a running copy ended for both; a held file kept the registration"
