#!/usr/bin/env bash
# Takes the README's picture: three orbs on the desktop and one of them with its pie
# open. Writes tests/e2e/output/readme.png.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
NIMBREL=${NIMBREL:-$root/build/src/nimbrel}
source "$here/session-bus.sh"
source "$here/lib.sh"
OUTPUT=$here/output
mkdir -p "$OUTPUT"
export DISPLAY=:$((240 + RANDOM % 10))
Xvfb "$DISPLAY" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp >/dev/null 2>&1 & pids=($!)
trap 'stop_program; kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null' EXIT
wait_for "xdotool getdisplaygeometry" 10
openbox >/dev/null 2>&1 & pids+=($!)
xcompmgr >/dev/null 2>&1 & pids+=($!)
sleep 1
fresh_user
mkdir -p "$(dirname "$CONFIG")" "$TEST_HOME/Documents"
: >"$TEST_HOME/Documents/notes.txt"
: >"$TEST_HOME/Documents/budget.ods"
apps=/usr/share/applications
entry() {  # entry <id digit> <name> <path>
  printf '{"type":"shortcut","id":"00000000-0000-4000-8000-00000000000%s","name":"%s","path":"%s","icon":null}' "$1" "$2" "$3"
}
cat >"$CONFIG" <<JSON
{"dwellMs":250,"accent":"#7EB8D4","hubs":[
 {"id":"10000000-0000-4000-8000-000000000001","name":"Work","x":0.3,"y":0.45,"monitor":0,"items":[
   $(entry 1 Browser $apps/chromium.desktop), $(entry 2 Editor $apps/vim.desktop),
   $(entry 3 Python $apps/python3.11.desktop), $(entry 4 Notes "$TEST_HOME/Documents/notes.txt"),
   $(entry 5 Budget "$TEST_HOME/Documents/budget.ods"), $(entry 6 Images $apps/display-im6.q16.desktop),
   {"type":"folder","id":"00000000-0000-4000-8000-000000000007","name":"Projects","icon":null,"items":[]}]},
 {"id":"10000000-0000-4000-8000-000000000002","name":"Games","x":0.62,"y":0.3,"monitor":0,"items":[]},
 {"id":"10000000-0000-4000-8000-000000000003","name":"Media","x":0.82,"y":0.62,"monitor":0,"items":[]}]}
JSON
start_program
wait_for '[ -n "$(visible_window "Media")" ]'
sleep 2
xdotool mousemove $((SCREEN_W * 30 / 100)) $((SCREEN_H * 45 / 100))
sleep 1
xdotool mousemove $((SCREEN_W * 30 / 100 + 95)) $((SCREEN_H * 45 / 100 - 60))
sleep 0.8
shot readme
echo "wrote $OUTPUT/readme.png"
