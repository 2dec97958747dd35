# A hub's global shortcut on the real program. Sourced by run.sh.

# Another program's window, which takes the focus: sets the caller's `other` (the window)
# and `other_pid`.
focus_other_program() {
  xmessage -name other -title "Other program" "the window that had the focus" &
  other_pid=$!
  wait_for '[ -n "$(visible_window "Other program")" ]' 5 || fail "no window of another program"
  other=$(visible_window "Other program")
  xdotool windowactivate --sync "$other" 2>/dev/null
}

# The pie opened by $1 (a shortcut, --open-hub, a portal's press) stands over the hub's
# orb and has the keyboard focus.
check_pie_opened_with_focus() {
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || fail "$1 opened no pie"
  local pie
  pie=$(visible_window "Nimbrel")
  check "the pie opened over the hub's orb" [ "$(geometry "$pie")" = "$PIE_X $PIE_Y $PIE_W $PIE_H" ]
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
  check "the pie has the keyboard focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
}

test_global_shortcut_opens_pie_and_returns_focus() {
  echo "global shortcut: the hub's pie opens with the focus, keys launch, the focus goes back"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  sed -i 's/"monitor": 0,/"monitor": 0, "shortcut": "alt+ctrl+w",/' "$CONFIG"
  # Another program's window has the focus when the shortcut is pressed.
  local other other_pid
  focus_other_program
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1
  check "the other program still has the focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]
  xdotool mousemove 200 700
  xdotool key ctrl+alt+w
  check_pie_opened_with_focus "the shortcut"
  sleep 0.5
  shot shortcut-pie
  xdotool key Right
  sleep 0.2
  xdotool key Return
  wait_for '[ -f "$MARKER" ]' 5
  check "arrows and Enter launched the entry" [ "$(cat "$MARKER" 2>/dev/null)" = launched ]
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
  check "the pie closed after the launch" [ -z "$(visible_window "Nimbrel")" ]
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]' 5
  check "the window that had the focus has it back" [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]
  kill "$other_pid" 2>/dev/null
  wait "$other_pid" 2>/dev/null
  check "SIGTERM ends the program with code 0" stop_program
}

test_type_to_find_launches_by_name() {
  echo "type to find: a hub's shortcut, three letters and Enter launch the entry they name"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  # The decoy comes first in the tree: "ma" alone would pick it.
  local decoy=$TEST_HOME/decoy.sh
  marking_script "$decoy" "$TEST_HOME/decoy.marker" wrong
  local target
  target=$(marker_entry | sed 's/"name": "Marker"/"name": "Make Marker"/')
  write_tools_hub "{\"type\": \"shortcut\", \"id\": \"9d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f74\", \"name\": \"Map Viewer\", \"path\": \"$decoy\", \"icon\": null},
    {\"type\": \"folder\", \"id\": \"ad0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f75\", \"name\": \"Scripts\", \"icon\": null, \"items\": [ $target ]}"
  sed -i 's/"monitor": 0,/"monitor": 0, "shortcut": "alt+ctrl+w",/' "$CONFIG"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1
  xdotool mousemove 200 700
  xdotool key ctrl+alt+w
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || fail "the shortcut opened no pie"
  local pie
  pie=$(visible_window "Nimbrel")
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
  check "the pie has the keyboard focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
  sleep 0.5
  xdotool type --delay 80 "mak"
  sleep 0.6
  shot type-to-find
  xdotool key Return
  wait_for '[ -f "$MARKER" ]' 5
  check "Enter launched the entry the letters name, inside its folder" [ "$(cat "$MARKER" 2>/dev/null)" = launched ]
  check "and not the decoy a shorter query picks" [ ! -e "$TEST_HOME/decoy.marker" ]
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
  check "the pie closed after the launch" [ -z "$(visible_window "Nimbrel")" ]
  check "SIGTERM ends the program with code 0" stop_program
}

test_open_hub_command_opens_pie_and_returns_focus() {
  echo "--open-hub: a later start opens the hub's pie with the focus, the focus goes back; an unknown hub changes nothing"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  local other other_pid
  focus_other_program
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  xdotool windowactivate --sync "$other" 2>/dev/null
  xdotool mousemove 200 700
  local before
  before=$(cat "$CONFIG")
  "$NIMBREL" --open-hub "Nothing of the kind" >"$TEST_HOME/unknown.out" 2>&1
  check "an unknown hub ends the later start with status 1" [ $? = 1 ]
  check "and says why" grep -q 'no hub named "Nothing of the kind"' "$TEST_HOME/unknown.out"
  sleep 0.5
  check "the running copy opened nothing" [ -z "$(visible_window "Nimbrel")" ]
  check "and changed nothing" [ "$(cat "$CONFIG")" = "$before" ]
  check "the other program kept the focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]

  "$NIMBREL" --open-hub Tools >"$TEST_HOME/known.out" 2>&1
  check "a known hub ends the later start with status 0" [ $? = 0 ]
  check_pie_opened_with_focus "--open-hub"
  sleep 0.3
  shot open-hub-pie
  xdotool key Escape
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
  check "Escape closed the pie" [ -z "$(visible_window "Nimbrel")" ]
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]' 5
  check "the window that had the focus has it back" [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]
  # By id the same; and nothing was launched on the way.
  "$NIMBREL" --open-hub 0b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c11 >/dev/null 2>&1
  check "a hub's id opens it too" wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5
  xdotool key Escape
  check "nothing was launched" [ ! -f "$MARKER" ]
  check "SIGTERM ends the program with code 0" stop_program

  # With no copy running, the start itself opens the hub once its orbs stand.
  "$NIMBREL" --open-hub Tools >"$TEST_HOME/program.log" 2>&1 &
  PROGRAM_PID=$!
  check "a first start with --open-hub opens the pie" wait_for '[ -n "$(visible_window "Nimbrel")" ]' 15
  check "over the hub's orb" [ "$(geometry "$(visible_window "Nimbrel")")" = "$PIE_X $PIE_Y $PIE_W $PIE_H" ]
  kill "$other_pid" 2>/dev/null
  wait "$other_pid" 2>/dev/null
  check "SIGTERM ends the program with code 0" stop_program
}

test_portal_shortcut_opens_pie_and_returns_focus() {
  echo "portal: a Wayland session's shortcut goes to the desktop's portal (a stand-in), whose press opens the pie with the focus"
  local stand_in=${NIMBREL_STAND_IN_PORTAL:-$(dirname "$NIMBREL")/../tests/nimbrel-stand-in-portal}
  [ -x "$stand_in" ] || { echo "    skipped: no stand-in portal at $stand_in"; return; }
  fresh_user
  write_tools_hub ""
  sed -i 's/"monitor": 0,/"monitor": 0, "shortcut": "alt+ctrl+w",/' "$CONFIG"
  mkfifo "$TEST_HOME/presses"
  "$stand_in" <"$TEST_HOME/presses" >"$TEST_HOME/portal.log" 2>&1 &
  local portal_pid=$!
  exec 9>"$TEST_HOME/presses"
  local other other_pid
  focus_other_program
  # GNOME 48 and later: an X11 client (through Xwayland) of a Wayland session with the portal.
  XDG_SESSION_TYPE=wayland "$NIMBREL" >"$TEST_HOME/program.log" 2>&1 &
  PROGRAM_PID=$!
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  check "the program registered its app id with the portal" wait_for "grep -qx 'Register com.nimbrel.app' '$TEST_HOME/portal.log'" 10
  check "and bound the hub's shortcut through a session, as its preferred trigger" \
    wait_for "grep -q '^BindShortcuts /org/freedesktop/portal/desktop/session/.* 0b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c11=CTRL+ALT+w (Open the hub Tools)$' '$TEST_HOME/portal.log'" 10
  xdotool windowactivate --sync "$other" 2>/dev/null
  echo 0b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c11 >&9
  check_pie_opened_with_focus "the portal's press"
  xdotool key Escape
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
  check "Escape closed the pie" [ -z "$(visible_window "Nimbrel")" ]
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]' 5
  check "the window that had the focus has it back" [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]
  check "SIGTERM ends the program with code 0" stop_program
  exec 9>&-
  kill "$portal_pid" "$other_pid" 2>/dev/null
  wait "$portal_pid" "$other_pid" 2>/dev/null
}
