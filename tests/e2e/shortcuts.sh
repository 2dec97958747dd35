# A hub's global shortcut on the real program. Sourced by run.sh.

test_global_shortcut_opens_pie_and_returns_focus() {
  echo "global shortcut: the hub's pie opens with the focus, keys launch, the focus goes back"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  sed -i 's/"monitor": 0,/"monitor": 0, "shortcut": "alt+ctrl+w",/' "$CONFIG"
  # Another program's window has the focus when the shortcut is pressed.
  xmessage -name other -title "Other program" "the window that had the focus" &
  local other_pid=$!
  wait_for '[ -n "$(visible_window "Other program")" ]' 5 || fail "no window of another program"
  local other
  other=$(visible_window "Other program")
  xdotool windowactivate --sync "$other" 2>/dev/null
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1
  check "the other program still has the focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$other" ]
  xdotool mousemove 200 700
  xdotool key ctrl+alt+w
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || fail "the shortcut opened no pie"
  local pie
  pie=$(visible_window "Nimbrel")
  check "the pie opened over the hub's orb" [ "$(geometry "$pie")" = "$PIE_X $PIE_Y $PIE_W $PIE_H" ]
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
  check "the pie has the keyboard focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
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
  printf '#!/bin/sh\necho wrong > "%s"\n' "$TEST_HOME/decoy.marker" >"$decoy"
  chmod +x "$decoy"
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
