#!/usr/bin/env bash
# End-to-end tests of the real program on an X server (Xvfb) with a window manager
# (openbox) and a compositing manager (xcompmgr). Every test starts from a fresh user
# folder; screenshots of each state are kept in tests/e2e/output/.
#   tests/e2e/run.sh            the program at build/src/nimbrel
#   NIMBREL=path tests/e2e/run.sh
# Tests that drive the pages with a script of their own run nimbrel-scripted, the same
# program built for tests only (NIMBREL_SCRIPTED, beside the program by default).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
NIMBREL=${NIMBREL:-$root/build/src/nimbrel}
NIMBREL_SCRIPTED=${NIMBREL_SCRIPTED:-$(dirname "$NIMBREL")/nimbrel-scripted}
if [ ! -x "$NIMBREL" ]; then
  echo "SKIP end-to-end tests: no program at $NIMBREL (build it with scripts/build.sh)"
  exit 0
fi
for tool in Xvfb openbox xcompmgr xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "end-to-end tests need $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
source "$here/session-bus.sh"
source "$here/lib.sh"
source "$here/files.sh"
source "$here/package.sh"
source "$here/render.sh"
source "$here/backend.sh"
source "$here/a11y.sh"
source "$here/shortcuts.sh"
source "$here/icons.sh"
source "$here/gestures.sh"
source "$here/transfer.sh"
OUTPUT=$here/output
mkdir -p "$OUTPUT"
FAILED=0

# --- the desktop -------------------------------------------------------------------
display_number=${NIMBREL_E2E_DISPLAY:-$((90 + RANDOM % 100))}
while [ -e "/tmp/.X11-unix/X$display_number" ]; do display_number=$((display_number + 1)); done
export DISPLAY=:$display_number
Xvfb "$DISPLAY" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${PROGRAM_PID:-}" ] && kill -KILL "$PROGRAM_PID" 2>/dev/null
  kill "${compositor_pid:-}" "${wm_pid:-}" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
wait_for "xdotool getdisplaygeometry" 10 || { echo "Xvfb did not start" >&2; exit 1; }
openbox >/dev/null 2>&1 &
wm_pid=$!
xcompmgr >"$OUTPUT/.xcompmgr.log" 2>&1 &
compositor_pid=$!
sleep 1
kill -0 $compositor_pid 2>/dev/null || { echo "xcompmgr did not start:" >&2; cat "$OUTPUT/.xcompmgr.log" >&2; exit 1; }

# Where the host puts things on this screen (integer pixels, scale factor 1):
# "Hub 1" at x 0.82, y 0.25: centre (1049, 200), the orb window centred on it.
ORB_CX=1049 ORB_CY=200
ORB_X=$((ORB_CX - ORB_SIZE / 2)) ORB_Y=$((ORB_CY - ORB_SIZE / 2))
# Its pie, with the orb's centre half its width from the left and PIE_ORB_FROM_TOP from
# the top, kept on the monitor; the ring's centre is kept PIE_MARGIN from the pie's
# edges and PIE_MARGIN_BOTTOM from its bottom.
PIE_X=$(clamp $((ORB_CX - PIE_W / 2)) 0 $((SCREEN_W - PIE_W)))
PIE_Y=$(clamp $((ORB_CY - PIE_ORB_FROM_TOP)) 0 $((SCREEN_H - PIE_H)))
RING_CX=$((PIE_X + $(clamp $((ORB_CX - PIE_X)) "$PIE_MARGIN" $((PIE_W - PIE_MARGIN)))))
RING_CY=$((PIE_Y + $(clamp $((ORB_CY - PIE_Y)) "$PIE_MARGIN" $((PIE_H - PIE_MARGIN_BOTTOM)))))

orb_is_drawn() {  # the orb's middle is painted, its corners show the desktop behind
  local png=$1 x=$2 y=$3
  local middle corner background
  middle=$(pixel "$png" $((x + ORB_SIZE / 2)) $((y + ORB_SIZE / 2)))
  corner=$(pixel "$png" $((x + 2)) $((y + 2)))
  background=$(pixel "$png" 5 $((SCREEN_H - 5)))
  [ "$corner" = "$background" ] && [ "$middle" != "$background" ]
}

# --- the tests ---------------------------------------------------------------------
test_first_start() {
  echo "first start: configuration, the orb of Hub 1 and the settings window"
  fresh_user
  start_program
  wait_for '[ -n "$(visible_window "Hub 1")" ]' || fail "no orb window for Hub 1"
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' || fail "no settings window"
  check "config.json names Hub 1" [ "$(config_value 'c["hubs"][0]["name"]')" = "Hub 1" ]
  check "exactly one hub" [ "$(config_value 'len(c["hubs"])')" = 1 ]
  local orb
  orb=$(visible_window "Hub 1")
  check "orb at ($ORB_X, $ORB_Y), $ORB_SIZE × $ORB_SIZE" [ "$(geometry "$orb")" = "$ORB_X $ORB_Y $ORB_SIZE $ORB_SIZE" ]
  check "settings inner size $SETTINGS_W × $SETTINGS_H" \
    [ "$(geometry "$(visible_window "Nimbrel Settings")" | cut -d' ' -f3-)" = "$SETTINGS_W $SETTINGS_H" ]
  sleep 1.5
  shot first-start
  check "the orb is drawn round on the desktop" orb_is_drawn "$OUTPUT/first-start.png" $ORB_X $ORB_Y
  # "Launch at sign-in" writes and removes the user's autostart entry at once. The click
  # lands on its row, below the hub list, the shortcut hint and the transfer buttons.
  local entry=$XDG_CONFIG_HOME/autostart/nimbrel.desktop
  xdotool mousemove --window "$(visible_window "Nimbrel Settings")" 408 402 click 1
  wait_for '[ -f "$entry" ]' 5
  check "switching start at sign-in on writes the autostart entry" grep -qx "Exec=$NIMBREL" "$entry"
  shot autostart-on
  xdotool click 1
  wait_for '[ ! -f "$entry" ]' 5
  check "switching it off removes the entry" [ ! -f "$entry" ]
  check "SIGTERM ends the program with code 0" stop_program
}

test_hover_opens_pie_and_click_launches() {
  echo "hover: the pie opens over the orb; a click on a shortcut launches it"
  fresh_user
  local marker=$TEST_HOME/launched.marker
  MARKER=$marker
  write_tools_hub "$(marker_entry)"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  check "no settings window on a start with hubs" [ -z "$(visible_window "Nimbrel Settings")" ]
  # The orb's transparent corners let the pointer through: resting there opens nothing.
  xdotool mousemove $((ORB_X + 4)) $((ORB_Y + 4))
  sleep 0.6
  check "a pointer on the orb's transparent corner opens no pie" [ -z "$(visible_window "Nimbrel")" ]
  xdotool mousemove $ORB_CX $ORB_CY
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || fail "the pie did not open"
  local pie
  pie=$(visible_window "Nimbrel")
  check "pie at ($PIE_X, $PIE_Y), $PIE_W × $PIE_H" [ "$(geometry "$pie")" = "$PIE_X $PIE_Y $PIE_W $PIE_H" ]
  check "the pie took no focus" [ "$(xdotool getactivewindow 2>/dev/null)" != "$pie" ]
  sleep 0.6
  shot pie-open
  # The one shortcut fills the ring; its middle is straight above the centre.
  xdotool mousemove $RING_CX $((RING_CY - 60))
  sleep 0.2
  xdotool mousemove $RING_CX $((RING_CY - 110))
  sleep 0.4
  shot pie-hot-wedge
  xdotool click 1
  wait_for '[ -f "$marker" ]' 5
  check "the shortcut's script ran" [ "$(cat "$marker" 2>/dev/null)" = launched ]
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
  check "the pie closed after the launch" [ -z "$(visible_window "Nimbrel")" ]
  shot pie-closed
  # A right-click opens the pie's editor, which needs the keyboard: it takes the focus.
  xdotool mousemove $ORB_CX $ORB_CY click 3
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || fail "the editor did not open"
  pie=$(visible_window "Nimbrel")
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
  check "the pie in edit mode has the focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
  sleep 0.5
  shot pie-edit
  # Its add wedge asks for the file dialog, which stays above the pie.
  xdotool mousemove $RING_CX $((RING_CY + 120)) click 1
  wait_for '[ -n "$(visible_window "Add shortcuts to Nimbrel")" ]' 5
  check "the file dialog opens with the editor's title" [ -n "$(visible_window "Add shortcuts to Nimbrel")" ]
  sleep 0.5
  shot file-dialog
  check "SIGTERM ends the program with code 0" stop_program
}

test_drag_moves_orb() {
  echo "drag: the orb follows the pointer and its new place is stored"
  fresh_user
  start_program
  wait_for '[ -n "$(visible_window "Hub 1")" ]' || fail "no orb window"
  sleep 1.5
  local orb
  orb=$(visible_window "Hub 1")
  # Press and move away at once, before the hover delay opens the pie.
  xdotool mousemove $ORB_CX $ORB_CY mousedown 1 mousemove $((ORB_CX - 10)) $((ORB_CY + 10))
  local step x y
  for step in $(seq 1 20); do
    x=$((ORB_CX - 10 - step * 22))
    y=$((ORB_CY + 10 + step * 10))
    xdotool mousemove $x $y
    sleep 0.03
  done
  xdotool mousemove 600 400
  sleep 0.2
  xdotool mouseup 1
  sleep 0.5
  shot orb-dragged
  check "the orb stands centred under the pointer" \
    [ "$(geometry "$orb")" = "$((600 - ORB_SIZE / 2)) $((400 - ORB_SIZE / 2)) $ORB_SIZE $ORB_SIZE" ]
  check "x stored as 600/1280" [ "$(config_value 'round(c["hubs"][0]["x"], 6)')" = 0.46875 ]
  check "y stored as 400/800" [ "$(config_value 'round(c["hubs"][0]["y"], 6)')" = 0.5 ]
  check "monitor 0" [ "$(config_value 'c["hubs"][0]["monitor"]')" = 0 ]
  check "SIGTERM ends the program with code 0" stop_program
}

test_second_start_and_settings_hiding() {
  echo "second start: hands over, exits 0, the running copy shows settings"
  fresh_user
  start_program
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' || fail "no settings window"
  local settings first_pid=$PROGRAM_PID
  settings=$(visible_window "Nimbrel Settings")
  # Closing the settings window only hides it.
  # A window that has only just mapped may not take the activation yet: try a few times.
  # On a loaded machine the page may still be starting: give it a moment, then try a few times.
  sleep 1
  local said=""
  for _ in 1 2 3 4 5; do
    said+=$(xdotool windowactivate --sync "$settings" key --clearmodifiers alt+F4 2>&1)
    wait_for '[ -z "$(visible_window "Nimbrel Settings")" ]' 3 && break
  done
  check "closing the settings window hides it" [ -z "$(visible_window "Nimbrel Settings")" ]
  if [ -n "$(visible_window "Nimbrel Settings")" ]; then
    # Seen rarely under load: say what the window manager and the windows were doing.
    echo "    closed $settings; the focus is on $(xdotool getactivewindow 2>&1); xdotool said: ${said:-nothing}"
    for window in $(xdotool search --name "^Nimbrel Settings\$" 2>/dev/null); do
      echo "    $window: $(xprop -id "$window" WM_STATE _NET_WM_STATE 2>&1 | tr '\n' ' ')"
    done
  fi
  check "the program still runs" kill -0 "$first_pid"
  shot settings-closed
  local code=0
  timeout 20 "$NIMBREL" >"$TEST_HOME/second.log" 2>&1 || code=$?
  check "the second start exits 0" [ "$code" = 0 ]
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' 5
  check "the same settings window is shown again" [ "$(visible_window "Nimbrel Settings")" = "$settings" ]
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$settings" ]' 5
  check "and it has the focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$settings" ]
  check "still one orb" [ "$(xdotool search --onlyvisible --name '^Hub 1$' | wc -l)" = 1 ]
  check "still one hub" [ "$(config_value 'len(c["hubs"])')" = 1 ]
  sleep 0.5
  shot second-start
  check "SIGTERM ends the program with code 0" stop_program
}

test_sigterm_leaves_config_whole() {
  echo "SIGTERM: exit 0, configuration untouched"
  fresh_user
  start_program
  wait_for '[ -n "$(visible_window "Hub 1")" ]' || fail "no orb window"
  sleep 1
  local before
  before=$(sha256sum "$CONFIG")
  local code=0
  stop_program || code=$?
  check "exit code 0" [ "$code" = 0 ]
  check "config.json is the file it was" [ "$(sha256sum "$CONFIG")" = "$before" ]
  check "config.json is valid JSON" python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$CONFIG"
  check "no window is left" [ -z "$(xdotool search --onlyvisible --name 'Hub 1|Nimbrel')" ]
}

test_no_display_is_fatal() {
  echo "no display: the fatal message and exit code 1"
  fresh_user
  local code=0 message
  message=$(DISPLAY=:9999 "$NIMBREL" 2>&1 >/dev/null) || code=$?
  check "exit code 1" [ "$code" = 1 ]
  check "the message names the failure" [ "$message" = "error while running Nimbrel: cannot open the X11 display" ]
  check "no configuration was written" [ ! -e "$CONFIG" ]
}

test_without_compositor() {
  echo "no compositing manager: the window shape cuts the orb round, no black squares"
  kill "$compositor_pid" 2>/dev/null
  wait "$compositor_pid" 2>/dev/null
  # Without a compositing manager the X server paints the root window's own background.
  convert -size "${SCREEN_W}x${SCREEN_H}" xc:'#4a6a7a' "$OUTPUT/.background.png"
  display -window root "$OUTPUT/.background.png" 2>/dev/null
  fresh_user
  write_tools_hub "$two_shortcuts"
  xdotool mousemove 200 700
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  shot no-compositor
  check "the orb's corners show the desktop, its middle the orb" \
    orb_is_drawn "$OUTPUT/no-compositor.png" $ORB_X $ORB_Y
  local background angle halo=0
  background=$(pixel "$OUTPUT/no-compositor.png" 5 $((SCREEN_H - 5)))
  for angle in "40 0" "-40 0" "0 40" "0 -40" "28 28" "-28 -28"; do
    read -r dx dy <<<"$angle"
    [ "$(pixel "$OUTPUT/no-compositor.png" $((ORB_CX + dx)) $((ORB_CY + dy)))" = "$background" ] || halo=1
  done
  check "no black halo round the orb's disc" [ "$halo" = 0 ]
  # Outside the ring's glass only the desktop shows: nothing drawn on black.
  glide 600 500 "$ORB_CX" "$ORB_CY" 15
  wait_for pie_shown 5 || fail "the pie did not open"
  sleep 0.8
  shot no-compositor-pie
  check "the ring is drawn whole, its top wedge too" \
    [ "$(pixel "$OUTPUT/no-compositor-pie.png" $RING_CX $((RING_CY - 150)))" != "srgb(0,0,0)" ]
  check "the pie shows nothing outside its ring" \
    [ "$(difference_outside "$OUTPUT/no-compositor.png" "$OUTPUT/no-compositor-pie.png" \
      $PIE_X $PIE_Y $PIE_W $PIE_H $RING_CX $RING_CY $((RING_RADIUS + 4)))" -le 8 ]
  xdotool click 3
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$(visible_window "Nimbrel")" ]' 5
  sleep 0.8
  shot no-compositor-editor
  check "the editor shows nothing outside its ring" \
    [ "$(difference_outside "$OUTPUT/no-compositor.png" "$OUTPUT/no-compositor-editor.png" \
      $PIE_X $PIE_Y $PIE_W $PIE_H $RING_CX $RING_CY $((RING_RADIUS + 4)))" -le 8 ]
  check "SIGTERM ends the program with code 0" stop_program
  xcompmgr >"$OUTPUT/.xcompmgr.log" 2>&1 &
  compositor_pid=$!
  sleep 0.5
}

# test_without_compositor restarts the compositing manager, which leaves the root window
# bare and old pictures on it: it runs last.
tests=(test_first_start test_hover_opens_pie_and_click_launches test_drag_moves_orb
       test_second_start_and_settings_hiding test_sigterm_leaves_config_whole test_no_display_is_fatal
       test_hover_opens_every_time test_orb_glow_inside_its_window test_text_scale_one_and_a_half
       test_hover_at_one_and_a_half test_pie_repaints_clean
       test_soak_edits_saves_and_pies test_bad_files_leave_pie_responsive
       test_idle_socket_connections_do_not_stall test_file_dialog_focus_filters_and_names
       test_escape_closes_editor_every_time
       test_set_aside_file_is_explained test_installed_package test_command_line
       test_screen_reader_and_keys_launch test_global_shortcut_opens_pie_and_returns_focus
       test_type_to_find_launches_by_name test_export_delete_import_round_trip
       test_open_hub_command_opens_pie_and_returns_focus test_portal_shortcut_opens_pie_and_returns_focus
       test_pie_icons_follow_their_cache_files test_stuck_reader_does_not_hold_the_exit
       test_missing_reader_is_told_and_files_still_read
       test_early_rest_opens_and_leaving_closes test_pie_centre_stands_for_the_orb
       test_entry_dragged_into_a_folder
       test_without_compositor)
[ $# -gt 0 ] && tests=("$@")
for t in "${tests[@]}"; do
  failed_before=$FAILED
  FAILED=0
  "$t"
  [ -n "${PROGRAM_PID:-}" ] && { kill -KILL "$PROGRAM_PID" 2>/dev/null; wait "$PROGRAM_PID" 2>/dev/null; PROGRAM_PID=; }
  # A failed test keeps its home folder (with program.log) for a look.
  if [ "$FAILED" = 0 ]; then rm -rf "$TEST_HOME"; else echo "    kept $TEST_HOME"; fi
  [ "$failed_before" = 1 ] && FAILED=1
done
if [ "$FAILED" = 0 ]; then echo "end-to-end tests passed"; else echo "end-to-end tests FAILED"; fi
exit $FAILED
