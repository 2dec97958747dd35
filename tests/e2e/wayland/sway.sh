#!/usr/bin/env bash
# End-to-end checks of the program as a native Wayland client, its orbs and pie layer
# surfaces, on a headless sway with two outputs. The pointer is the compositor's own
# (a wlroots virtual pointer), so what a click hits is decided where users' clicks are.
#   tests/e2e/wayland/sway.sh        the program at build/src/nimbrel
#   NIMBREL=path WL_ROOT=folder tests/e2e/wayland/sway.sh
# Skips (and passes) where sway or its tools are missing. sway refuses to run as root:
# run as root, the compositor and every client run as NIMBREL_E2E_USER (nobody).
# Screenshots of each state are kept in tests/e2e/output/sway-*.png.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
NIMBREL=${NIMBREL:-$root/build/src/nimbrel}
skip() {
  echo "SKIP sway end-to-end tests: $*"
  exit 0
}
[ -x "$NIMBREL" ] || skip "no program at $NIMBREL"
for tool in sway grim wayland-scanner cc dbus-daemon python3; do
  command -v "$tool" >/dev/null || skip "no $tool (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null || skip "no python3-gi"
source "$here/../lib.sh"
OUTPUT=$here/../output
mkdir -p "$OUTPUT"
FAILED=0

# --- the session -------------------------------------------------------------------
runas=()
if [ "$(id -u)" = 0 ]; then runas=(runuser -u "${NIMBREL_E2E_USER:-nobody}" --); fi
W=${WL_ROOT:-$(mktemp -d /tmp/nimbrel-sway-XXXXXX)}
mkdir -p "$W"
# mktemp makes the folder for its owner alone; the session's user must pass through it.
if [ -z "${WL_ROOT:-}" ]; then chmod 755 "$W"; fi
W=$(mktemp -d "$W/run-XXXXXX")
RT=$W/rt
mkdir -p "$RT" "$W/tools"
chmod 700 "$RT"
chmod 755 "$W"
[ ${#runas[@]} -gt 0 ] && chown "${NIMBREL_E2E_USER:-nobody}" "$RT" "$W"
BG=30,60,90  # the outputs' background, sway.conf
BELOW=58,111,200  # the native window's, win.py
BEHIND=$BG  # what shows where nothing of ours is drawn
SOCKET=wayland-w70
session_env=(XDG_RUNTIME_DIR="$RT" WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland
             DBUS_SESSION_BUS_ADDRESS="unix:path=$RT/bus" NO_AT_BRIDGE=1)
U() { "${runas[@]}" env "${session_env[@]}" "$@"; }

pids=()
cleanup() {
  exec 7>&- 8>&- 2>/dev/null
  local pid
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  sleep 0.3
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -z "${WL_ROOT:-}" ] && rm -rf "$(dirname "$W")"
}
trap cleanup EXIT
trap "exit 1" INT TERM
# Starts a command in a process group of its own, so that it ends with all it started.
start() {  # start <log> <command...>
  local log=$1
  shift
  setsid "$@" >"$log" 2>&1 &
  pids+=($!)
  LAST_PID=$!
}

# A virtual pointer and keyboard: the headless outputs come with no input device, and a
# seat without a keyboard gives no window the focus.
(cd "$W/tools" &&
  wayland-scanner client-header "$here/wlr-virtual-pointer-unstable-v1.xml" vp-client.h &&
  wayland-scanner private-code "$here/wlr-virtual-pointer-unstable-v1.xml" vp-protocol.c &&
  cc -O1 -I. -o vptr "$here/vptr.c" vp-protocol.c -lwayland-client &&
  wayland-scanner client-header "$here/vk.xml" vk-client.h &&
  wayland-scanner private-code "$here/vk.xml" vk-protocol.c &&
  cc -O1 -I. -o vkbd "$here/vkbd.c" vk-protocol.c -lwayland-client -lxkbcommon) ||
  skip "the virtual input devices do not build"
chmod -R a+rX "$W/tools"

start "$W/dbus.log" "${runas[@]}" dbus-daemon --session --address="unix:path=$RT/bus" --nofork
# The desktop's own shortcut settings: a key the user bound to `nimbrel --open-hub`, as a
# user of a desktop without a shortcuts portal does (sway has none).
cp "$here/sway.conf" "$W/sway.conf"
printf "bindsym Ctrl+Alt+h exec '%s' --open-hub 'Hub 1'\n" "$NIMBREL" >>"$W/sway.conf"
chmod 644 "$W/sway.conf"
start "$OUTPUT/.sway.log" "${runas[@]}" env XDG_RUNTIME_DIR="$RT" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2 DBUS_SESSION_BUS_ADDRESS="unix:path=$RT/bus" sway -c "$W/sway.conf"
sway_pid=$LAST_PID
wait_for "ls $RT/wayland-[0-9] 2>/dev/null | grep -q ." 20 || { cat "$OUTPUT/.sway.log" >&2; skip "sway did not start here"; }
ln -s "$(ls "$RT"/wayland-[0-9] | head -1)" "$RT/$SOCKET"
wait_for "U grim -g '0,0 1x1' -t ppm - >/dev/null" 20 || { echo "sway shows nothing" >&2; exit 1; }

mkfifo "$W/ptr"
chmod 666 "$W/ptr"
start "$W/vptr.log" "${runas[@]}" env "${session_env[@]}" sh -c "exec '$W/tools/vptr' < '$W/ptr'"
exec 7>"$W/ptr"
mkfifo "$W/kbd"
chmod 666 "$W/kbd"
start "$W/vkbd.log" "${runas[@]}" env "${session_env[@]}" sh -c "exec '$W/tools/vkbd' < '$W/kbd'"
exec 8>"$W/kbd"
ptr() { printf '%s\n' "$@" >&7; }
kbd() { printf '%s\n' "$@" >&8; }
LAYOUT_W=2304 LAYOUT_H=800
move_to() { ptr "abs $1 $2 $LAYOUT_W $LAYOUT_H"; }
glide() {  # glide X0 Y0 X1 Y1: 8-pixel steps, 15 ms apart, as a hand moves
  local x0=$1 y0=$2 x1=$3 y1=$4 dx dy n i
  dx=$((x1 > x0 ? x1 - x0 : x0 - x1)) dy=$((y1 > y0 ? y1 - y0 : y0 - y1))
  n=$(((dx + dy) / 8 + 1))
  for ((i = 1; i <= n; i++)); do
    move_to $((x0 + (x1 - x0) * i / n)) $((y0 + (y1 - y0) * i / n))
    sleep 0.015
  done
}
click() { ptr "press 272" "release 272"; }

# --- what the screen shows ---------------------------------------------------------
differs() {  # differs X Y W H: how many pixels of the box are not background
  U grim -g "$1,$2 $3x$4" -t ppm - 2>/dev/null | python3 "$here/pixels.py" differs "$BEHIND"
}
shot() { U grim -t png - >"$OUTPUT/sway-$1.png" 2>/dev/null; }
# An orb is drawn centred at (X, Y): its row through the centre is painted symmetrically
# about X within a pixel, its corners show the background.
orb_at() {
  local cx=$1 cy=$2 span left right
  span=$(U grim -g "$((cx - 60)),$cy 121x1" -t ppm - 2>/dev/null | python3 "$here/pixels.py" span "$BEHIND")
  [ "$span" = none ] || [ -z "$span" ] && return 1
  read -r left right <<<"$span"
  # As wide as an orb (the pointer's arrow alone is not), and centred where asked.
  ((right - left >= 60)) || return 1
  (((left + right) / 2 - 60 >= -1 && (left + right) / 2 - 60 <= 1)) || return 1
  [ "$(differs $((cx - ORB_SIZE / 2 + 1)) $((cy - ORB_SIZE / 2 + 1)) 4 4)" = 0 ]
}
# The pie is open over the orb at (X, Y): the ring shows well left and right of the orb.
pie_over() {
  [ "$(differs $(($1 - 150)) $(($2 - 5)) 40 10)" -gt 100 ] && [ "$(differs $(($1 + 110)) $(($2 - 5)) 40 10)" -gt 100 ]
}
pie_gone() { [ "$(differs $(($1 - 150)) $(($2 - 5)) 40 10)" = 0 ]; }
# The same on the ring's right, where a window's centred label does not reach.
pie_gone_right() { [ "$(differs $(($1 + 110)) $(($2 - 5)) 40 10)" = 0 ]; }

# --- the desktop's contract over layer surfaces -------------------------------------
CONTRACT=${NIMBREL_CONTRACT:-$(dirname "$NIMBREL")/../tests/platform/gtk/nimbrel_gtk_contract_tests}
if [ -x "$CONTRACT" ]; then
  echo "sway: the desktop's contract, with layer surfaces"
  move_to 2200 700
  U timeout 300 "$CONTRACT" --gtest_filter='Wayland/*' >"$OUTPUT/.sway-contract.log" 2>&1
  result=$?
  check "every case passes" [ "$result" = 0 ]
  ran_on_layer_surfaces() {
    grep -q '^\[       OK \] Wayland/DesktopContract/LayerShell' "$OUTPUT/.sway-contract.log" &&
      [ -z "$(grep '^\[  SKIPPED \] Wayland/' "$OUTPUT/.sway-contract.log" | grep -v FocusedForAKey)" ]
  }
  check "on layer surfaces, none skipped but the one that needs another program's focus" ran_on_layer_surfaces
  [ "$result" = 0 ] || grep -B2 -A8 "Failure\|FAILED" "$OUTPUT/.sway-contract.log" | head -40 >&2
else
  echo "sway: no contract tests at $CONTRACT; skipped"
fi

# --- the program -------------------------------------------------------------------
U mkdir -p "$W/home" "$W/config/Nimbrel"
CONFIG=$W/config/Nimbrel/config.json
write_config() {
  U tee "$CONFIG" >/dev/null <<'JSON'
{"dwellMs":250,"accent":"#7EB8D4","hubs":[
 {"id":"11111111-1111-4111-8111-111111111111","name":"Hub 1","x":0.82,"y":0.25,"monitor":0,"items":[
  {"type":"shortcut","id":"a1","name":"Files","path":"/usr/share/applications/org.gnome.Nautilus.desktop","icon":null}]},
 {"id":"22222222-2222-4222-8222-222222222222","name":"Second","x":0.5,"y":0.5,"monitor":1,"items":[]}]}
JSON
}
start_program() {
  RUNS=$((RUNS + 1))
  start "$OUTPUT/.sway-nimbrel-$RUNS.log" "${runas[@]}" env "${session_env[@]}" HOME="$W/home" \
    XDG_CONFIG_HOME="$W/config" XDG_DATA_HOME="$W/home/data" XDG_CACHE_HOME="$W/home/cache" "$NIMBREL"
  PROGRAM_PID=$LAST_PID
}
stop_program() {
  kill -TERM -- "-$PROGRAM_PID" 2>/dev/null
  wait_for "! kill -0 $PROGRAM_PID" 10
}
RUNS=0
hub1() { python3 -c "import json,sys; h=json.load(open(sys.argv[1]))['hubs'][0]; print(h['$1'])" "$CONFIG"; }

# Hub 1 at (0.82, 0.25) of output 1, Hub 2 in the middle of output 2 (1024 × 768 at 1280).
ORB1_X=1049 ORB1_Y=200
ORB2_X=$((1280 + 512)) ORB2_Y=384

echo "sway: orbs at their places on both outputs"
write_config
start_program
check "the orb of Hub 1 stands at ($ORB1_X, $ORB1_Y), under the bar's claim" wait_for "orb_at $ORB1_X $ORB1_Y" 30
check "the orb of Hub 2 stands on the second output at ($ORB2_X, $ORB2_Y)" wait_for "orb_at $ORB2_X $ORB2_Y" 10
shot orbs

echo "sway: a rest opens the pie over the orb and leaving closes it, 20 times, without the keyboard"
move_to 300 600
start "$W/below.log" "${runas[@]}" env "${session_env[@]}" GDK_BACKEND=wayland /usr/bin/python3 "$here/win.py" below 800 600 600
below_pid=$LAST_PID
wait_for "grep -q ACTIVE $W/below.log" 20 || fail "the native window below never took the focus"
BEHIND=$BELOW
far_x=$((ORB1_X - 300)) far_y=$((ORB1_Y + 300))
opened=0 closed=0
for cycle in $(seq 1 20); do
  glide $far_x $far_y $ORB1_X $ORB1_Y
  wait_for "pie_over $ORB1_X $ORB1_Y" 3 && opened=$((opened + 1))
  [ "$cycle" = 1 ] && shot pie-open
  glide $ORB1_X $ORB1_Y $far_x $far_y
  wait_for "pie_gone $ORB1_X $ORB1_Y" 3 && closed=$((closed + 1))
done
check "opened 20 of 20 ($opened)" [ "$opened" = 20 ]
check "closed 20 of 20 ($closed)" [ "$closed" = 20 ]
check "the window below kept the keyboard" eval "! grep -q INACTIVE $W/below.log"

echo "sway: a click in the orb's corner reaches the native window below"
move_to $((ORB1_X - ORB_SIZE / 2 + 4)) $((ORB1_Y - ORB_SIZE / 2 + 4))
sleep 0.3
before=$(grep -c BUTTON "$W/below.log")
click
check "the corner's click landed on the window below" wait_for "[ \$(grep -c BUTTON $W/below.log) -gt $before ]" 3
move_to $((ORB1_X + 10)) $((ORB1_Y + 10))
sleep 0.05
before=$(grep -c BUTTON "$W/below.log")
click
sleep 0.5
check "a click on the orb's disc did not" [ "$(grep -c BUTTON "$W/below.log")" = "$before" ]
shot corner
move_to 300 700
wait_for "pie_gone $ORB1_X $ORB1_Y" 3
kill -TERM -- "-$below_pid" 2>/dev/null
BEHIND=$BG

echo "sway: a drag moves the orb, and the place it was left at is saved and kept"
TO_X=$((ORB1_X - 250)) TO_Y=$((ORB1_Y + 200))
move_to $ORB1_X $ORB1_Y
ptr "press 272"
glide $ORB1_X $ORB1_Y $TO_X $TO_Y
sleep 0.3
ptr "release 272"
check "the orb followed the pointer to ($TO_X, $TO_Y)" wait_for "orb_at $TO_X $TO_Y" 5
shot dragged
check "its place was saved" wait_for "[ \"\$(hub1 x)\" != 0.82 ]" 5
saved_x=$(python3 -c "print(int(1280 * $(hub1 x)))") saved_y=$(python3 -c "print(int(800 * $(hub1 y)))")
check "the saved place ($saved_x, $saved_y) is where the orb was left" \
  [ $((saved_x - TO_X)) -ge -1 ] && [ $((saved_x - TO_X)) -le 1 ] && [ $((saved_y - TO_Y)) -ge -1 ] && [ $((saved_y - TO_Y)) -le 1 ]
stop_program
start_program
check "after a restart the orb stands there again" wait_for "orb_at $saved_x $saved_y" 30
shot restarted

echo "sway: a key bound in sway's own config to nimbrel --open-hub opens the pie with the keyboard; Escape gives it back"
move_to 300 700
start "$W/focused.log" "${runas[@]}" env "${session_env[@]}" GDK_BACKEND=wayland /usr/bin/python3 "$here/win.py" focused 800 600 600
focused_pid=$LAST_PID
wait_for "grep -q ACTIVE $W/focused.log" 20 || fail "the native window never took the focus"
BEHIND=$BELOW
kbd "combo 29 56 35"  # Ctrl+Alt+H
check "the pie opened over the orb" wait_for "pie_over $saved_x $saved_y" 10
check "and took the keyboard from the window that had it" wait_for "grep -q INACTIVE $W/focused.log" 5
shot open-hub
kbd "combo 1"  # Escape, to the pie
check "Escape closed the pie" wait_for "pie_gone_right $saved_x $saved_y" 5
shot open-hub-closed
check "the window that had the keyboard has it back" \
  wait_for "[ \"\$(grep -E 'ACTIVE|INACTIVE' $W/focused.log | tail -1 | cut -d' ' -f2)\" = ACTIVE ]" 5
kill -TERM -- "-$focused_pid" 2>/dev/null
BEHIND=$BG
stop_program

exit $FAILED
