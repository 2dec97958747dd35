#!/usr/bin/env bash
# The real program under Wine on an X display with openbox, its web views from the
# tests' stand-in runtime (the fake loader beside a copy of the exe), read from outside
# with xdotool: a page's request reaches the host and its answer and events reach the
# pages; a first start shows the default hub's orb where its fractions put it, at
# the prefix's scale, and the settings window, whose close only hides it; a second start
# hands over (the running copy shows its settings again), ends with 0 and opens nothing
# new; the configuration holds the hub; Quit from the tray, and `nimbrel.exe --quit` from
# a later start, end the program with 0 and leave the configuration as last saved.
#   program-under-wine.sh PREFIX DPI PROGRAM.exe FAKE_LOADER.dll
set -euo pipefail
prefix=$1 dpi=$2 program=$3 loader=$4
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for tool in wine Xvfb openbox xdotool; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to TENTHS tenths of a second for PID to end, and fails unless it ended with 0.
expect_clean_end() {
  local pid=$1 what=$2 tenths=$3 status=0
  for _ in $(seq "$tenths"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$what did not end the program"
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "$what ended the program with $status"
}

work=$(mktemp -d)
display=""
for _ in $(seq 50); do
  n=$((RANDOM % 900 + 100))
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm="" first=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
wm=$!

source "$(dirname "$0")/prefix.sh"
prepare_prefix "$prefix" "$dpi"

# A first start: no configuration yet.
roaming=$(wine cmd.exe /c echo %APPDATA% </dev/null 2>/dev/null | tr -d '\r')
config=$(winepath -u "$roaming\\Nimbrel" 2>/dev/null)
rm -rf "$config"
cp "$program" "$work/nimbrel.exe"
cp "$loader" "$work/WebView2Loader.dll"
# The stand-in runtime acts as the hidden main window's page: three seconds after it has
# loaded, it asks for a new hub; and it keeps a journal of what the host hands its pages.
echo 'main 3000 {"id":1,"kind":"invoke","body":{"cmd":"create_hub","args":{}}}' >"$work/page.txt"
NIMBREL_FAKE_PAGE=$(winepath -w "$work/page.txt" 2>/dev/null) \
  NIMBREL_FAKE_JOURNAL=$(winepath -w "$work/journal.txt" 2>/dev/null) \
  NIMBREL_FAKE_KILL=$(winepath -w "$work/kill.txt" 2>/dev/null) \
  wine "$work/nimbrel.exe" </dev/null >"$work/out.txt" 2>&1 &
first=$!

window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
for _ in $(seq 150); do [ -n "$(window 'Hub 1')" ] && [ -n "$(window 'Nimbrel Settings')" ] && break; sleep 0.1; done
orb=$(window 'Hub 1')
[ -n "$orb" ] || fail "no orb window; the program said: $(cat "$work/out.txt")"
[ -n "$(window 'Nimbrel Settings')" ] || fail "no settings window on a first start"
# The default hub sits at 0.82, 0.25 of the 1600 × 1000 screen; the orb is 92 logical
# pixels wide and centred there.
side=$(( (92 * dpi + 48) / 96 ))
eval "$(xdotool getwindowgeometry --shell "$orb")"
[ "$WIDTH" = "$side" ] && [ "$HEIGHT" = "$side" ] || fail "the orb is ${WIDTH}x$HEIGHT, not ${side}x$side"
expected_x=$(( 1312 - side / 2 )) expected_y=$(( 250 - side / 2 ))
[ $((X - expected_x)) -ge -1 ] && [ $((X - expected_x)) -le 1 ] && [ $((Y - expected_y)) -ge -1 ] &&
  [ $((Y - expected_y)) -le 1 ] || fail "the orb is at $X,$Y, not $expected_x,$expected_y"
grep -q '"name": "Hub 1"' "$config/config.json" || fail "the default hub was not saved"

# Closing the settings window only hides it; a second start shows it again, ends with
# 0, and nothing new opens.
close_settings_and_start_again() {  # [WHEN]: words the failures add
  xdotool windowactivate --sync "$(window 'Nimbrel Settings')" key --clearmodifiers alt+F4
  for _ in $(seq 50); do [ -z "$(window 'Nimbrel Settings')" ] && break; sleep 0.1; done
  [ -z "$(window 'Nimbrel Settings')" ] || fail "closing the settings window${1:-} did not hide it"
  local status=0
  timeout 30 wine "$work/nimbrel.exe" </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "a second start${1:-} ended with $status"
  for _ in $(seq 50); do [ -n "$(window 'Nimbrel Settings')" ] && break; sleep 0.1; done
  [ -n "$(window 'Nimbrel Settings')" ] || fail "the settings window did not come back${1:-}"
}
close_settings_and_start_again
[ "$(xdotool search --onlyvisible --name '^Hub 1$' | wc -l)" = 1 ] || fail "a second orb appeared"
[ "$(xdotool search --onlyvisible --name '^Nimbrel Settings$' | wc -l)" = 1 ] || fail "a second settings window appeared"
kill -0 "$first" 2>/dev/null || fail "the running copy ended"

# The page's request went through the host: a new orb, saved, answered, and every page
# told of the new configuration.
for _ in $(seq 100); do [ -n "$(window 'Hub 2')" ] && break; sleep 0.1; done
[ -n "$(window 'Hub 2')" ] || fail "the page's create_hub made no orb"
grep -q '"name": "Hub 2"' "$config/config.json" || fail "the new hub was not saved"
grep -q '^post {"type":"answer","id":1,"ok":true,"value":{' "$work/journal.txt" ||
  fail "the page got no answer: $(grep -c . "$work/journal.txt" 2>/dev/null) journal lines"
grep -q '^post {"type":"event","name":"config-updated"' "$work/journal.txt" || fail "no page heard config-updated"

# The runtime's processes end under the program. A renderer's end has every page loaded
# again; a browser's end has the runtime started again (its first start fails while the
# old browser still holds the data folder, and is tried again) and every window given a
# new view. Either way the orbs come back where they were, and the pages hear the host.
geometry() { xdotool getwindowgeometry "$1" 2>/dev/null | grep -v '^Window'; }
orbs_before="$(geometry "$(window 'Hub 1')")|$(geometry "$(window 'Hub 2')")"
lines() { grep -c "^$1" "$work/journal.txt" || true; }
orbs_back() {
  [ -n "$(window 'Hub 1')" ] && [ -n "$(window 'Hub 2')" ] &&
    [ "$(geometry "$(window 'Hub 1')")|$(geometry "$(window 'Hub 2')")" = "$orbs_before" ]
}
reloads=$(lines reload) completed=$(lines 'navigation completed 1')
echo renderer >"$work/kill.txt"
for _ in $(seq 100); do [ "$(lines reload)" -ge $((reloads + 5)) ] && break; sleep 0.1; done
[ "$(lines reload)" -ge $((reloads + 5)) ] || fail "the pages were not loaded again after their renderer ended"
for _ in $(seq 100); do [ "$(lines 'navigation completed 1')" -ge $((completed + 5)) ] && orbs_back && break; sleep 0.1; done
orbs_back || fail "the orbs did not come back after the renderer ended"
environments=$(lines 'environment loader') navigations=$(lines navigate)
echo browser >"$work/kill.txt"
for _ in $(seq 100); do grep -q '^browser ended' "$work/journal.txt" && break; sleep 0.1; done
grep -q '^environment failed: the data folder is held' "$work/journal.txt" || {
  for _ in $(seq 50); do grep -q '^environment failed: the data folder is held' "$work/journal.txt" && break; sleep 0.1; done
}
grep -q '^environment failed: the data folder is held' "$work/journal.txt" || fail "the runtime was not started again"
for _ in $(seq 150); do [ "$(lines navigate)" -ge $((navigations + 5)) ] && orbs_back && break; sleep 0.1; done
[ "$(lines 'environment loader')" = $((environments + 2)) ] ||
  fail "the runtime was started $(( $(lines 'environment loader') - environments )) times, not twice"
[ "$(lines navigate)" -ge $((navigations + 5)) ] || fail "not every window was given a new view"
orbs_back || fail "the orbs did not come back after the browser ended"
kill -0 "$first" 2>/dev/null || fail "the program ended with its runtime"
# The program goes on as before: its settings window closed, a second start shows it.
close_settings_and_start_again " after the runtime's restart"

# Quit, the last item of the tray icon's menu, ends the copy with 0 and leaves the
# configuration as it was last saved.
cp "$config/config.json" "$work/saved.json"
tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' | head -1 || true)
[ -n "$tray" ] || fail "no notification area"
# Wine's notification area is a small window of its own, here under the settings window.
xdotool windowactivate --sync "$(window 'Nimbrel Settings')" key --clearmodifiers alt+F4
xdotool windowraise "$tray"
sleep 0.3
before=$(xdotool search --onlyvisible --name '^$' 2>/dev/null | sort || true)
xdotool mousemove --window "$tray" 8 10 click 3
menu=""
for _ in $(seq 30); do
  menu=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '^$' 2>/dev/null | sort) | head -1)
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] || fail "no menu opened on the tray icon"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $((X + 30)) $((Y + HEIGHT - 8)) sleep 0.2 click 1
expect_clean_end "$first" "Quit from the tray" 100
first=""
cmp -s "$config/config.json" "$work/saved.json" || fail "the configuration changed at Quit"

# nimbrel.exe --quit, as an installer runs it: with nothing running it starts nothing
# and ends with 0; with a copy running it ends that copy and returns once it has gone,
# showing nothing on the way and leaving the configuration as saved.
status=0
timeout 30 wine "$work/nimbrel.exe" --quit </dev/null >/dev/null 2>&1 || status=$?
[ "$status" = 0 ] || fail "--quit with nothing running ended with $status"
[ -z "$(window 'Hub 1')" ] || fail "--quit with nothing running started the program"
wine "$work/nimbrel.exe" </dev/null >"$work/out.txt" 2>&1 &
first=$!
for _ in $(seq 150); do [ -n "$(window 'Hub 1')" ] && break; sleep 0.1; done
[ -n "$(window 'Hub 1')" ] || fail "the program did not start again: $(cat "$work/out.txt")"
cp "$config/config.json" "$work/saved.json"
status=0
timeout 30 wine "$work/nimbrel.exe" --quit </dev/null >/dev/null 2>&1 || status=$?
[ "$status" = 0 ] || fail "--quit ended with $status"
# It answers 0 only once the copy's process has ended; Wine's own process for it follows.
expect_clean_end "$first" "--quit" 30
first=""
[ -z "$(window 'Nimbrel Settings')" ] || fail "the quit request showed the settings window"
cmp -s "$config/config.json" "$work/saved.json" || fail "the configuration changed at --quit"
echo "orb ${side}x$side; settings shown; a page made a hub; second start handed over; orbs back after a renderer's and a browser's end; Quit and --quit ended with 0"
