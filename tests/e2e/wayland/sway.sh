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
source "$here/requires.sh" "sway" sway grim wayland-scanner cc dbus-daemon python3
COMPOSITOR=sway
source "$here/lib.sh"

# --- the session -------------------------------------------------------------------
make_session_folders
BG=30,60,90  # the outputs' background, sway.conf
BELOW=58,111,200  # the native window's, win.py
BEHIND=$BG  # what shows where nothing of ours is drawn
SOCKET=wayland-w70
session_env=(XDG_RUNTIME_DIR="$RT" WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland
             DBUS_SESSION_BUS_ADDRESS="unix:path=$RT/bus" NO_AT_BRIDGE=1)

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
move_to() { ptr "abs $1 $2 $LAYOUT_W $LAYOUT_H"; }
press() { ptr "press 272"; }
release() { ptr "release 272"; }
grab() { U grim -s 1 -g "$1,$2 $3x$4" -t ppm - 2>/dev/null; }
grab_native() { U grim -g "$1,$2 $3x$4" -t ppm - 2>/dev/null; }
shot() { U grim -t png - >"$OUTPUT/sway-$1.png" 2>/dev/null; }
# Layer surfaces stand above every ordinary window already.
bring_orb_up() { :; }
press_key() { kbd "combo $([ "$1" = Escape ] && echo 1 || echo 30)"; }  # Escape or a
# The key bound in sway's own config to `nimbrel --open-hub 'Hub 1'`, below.
run_open_hub() { kbd "combo 29 56 35"; }  # Ctrl+Alt+H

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
check_orbs_at_places
start_window_below
check_rests
check_pie_concentric
check_corner_click
check_drag_and_restart
# A drag onto the second output keeps the orb on its first output until the release (see
# layer_surfaces.cpp), so it is drawn there only once dropped and leaves nothing behind.
# Moves within the second output still do: sway 1.7 (and 1.8) repaints the place a layer
# surface moved from at the wrong spot on every output but the one at the layout's
# origin (an output's own coordinates handed to a damage call that takes the layout's;
# fixed in sway 1.9, "Fix layer old damage not being offset by the monitor layout coords").
check_drag_across

check_open_hub

# As a user sets it in sway's config or with swaymsg.
U swaymsg -s "$(ls "$RT"/sway-ipc.*.sock | head -1)" output HEADLESS-2 scale 1.5 >/dev/null ||
  fail "sway did not take the scale"
read -r SECOND_W SECOND_H <<<"$(U swaymsg -s "$(ls "$RT"/sway-ipc.*.sock | head -1)" -t get_outputs -r |
  python3 -c 'import json, sys; o = [o for o in json.load(sys.stdin) if o["name"] == "HEADLESS-2"][0]; print(o["rect"]["width"], o["rect"]["height"])')"
DRAG_AT_SCALE=yes
# sway 1.7 leaves a sliver of a moved surface's left edge behind at every step of a drag
# on an output at 1.5 (pixels outside our surfaces, never at scale 1: its damage falls
# short there). A new background repaints the output, so that the check sees the orb.
repaint_screen() { U swaymsg -s "$(ls "$RT"/sway-ipc.*.sock | head -1)" output HEADLESS-2 bg "#1e3c5a" solid_color >/dev/null; }
check_scaled_output

# Last: sway 1.7 here cannot switch an output off again (its commit fails on the headless
# backend), so the output it adds stays, and the layout with it. (A new mode is left to
# the host tests: GTK 3.24.38 then takes the output's place in the layout as 0, 0.)
echo "sway: an output plugged in while the program runs takes the orb of the hub kept for it, and nothing is saved"
sway_ipc() { U swaymsg -s "$(ls "$RT"/sway-ipc.*.sock | head -1)" "$@" >/dev/null; }
write_config
# A hub kept for a third output, which is not there yet: it stands at its fractions of the first.
U python3 -c 'import json, sys
config = json.load(open(sys.argv[1]))
config["hubs"].append({"id": "33333333-3333-4333-8333-333333333333", "name": "Third", "x": 0.25, "y": 0.5, "monitor": 2, "items": []})
json.dump(config, open(sys.argv[1], "w"))' "$CONFIG"
stored=$(U sha256sum "$CONFIG")
start_program
check "the third hub's orb stands on the first output while its own is missing" wait_for "orb_at 320 400" 40
sway_ipc create_output || fail "sway made no output"
read -r third third_x third_w third_h <<<"$(U swaymsg -s "$(ls "$RT"/sway-ipc.*.sock | head -1)" -t get_outputs -r |
  python3 -c 'import json, sys; o = json.load(sys.stdin)[-1]; r = o["rect"]; print(o["name"], r["x"], r["width"], r["height"])')"
sway_ipc output "$third" bg "#1e3c5a" solid_color
check "the output plugged in takes it, at its fractions there" \
  wait_for "orb_at $((third_x + third_w / 4)) $((third_h / 2))" 10
check "and it has left the first" wait_for "[ \"\$(differs 290 370 60 60)\" = 0 ]" 5
check "the orbs of Hub 1 and Hub 2 stay where they were" eval "orb_at $ORB1_X $ORB1_Y && orb_at $ORB2_X $ORB2_Y"
shot output-plugged
check "the configuration file was not written" [ "$(U sha256sum "$CONFIG")" = "$stored" ]
stop_program

exit $FAILED
