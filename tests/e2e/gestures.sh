# The gestures of a person's first minutes: a rest soon after start, the open pie's
# centre standing in for the orb, and entries moved into folders. Sourced by run.sh.

# A rest on the orb soon after start opens the pie, and leaving closes it: the first
# opening of a fresh program is the one the pie's drawing sets itself up for.
test_early_rest_opens_and_leaving_closes() {
  echo "early rest: a rest 0.3, 1 and 2 s after start opens the pie; leaving closes it"
  local after
  for after in 0.3 1 2; do
    fresh_user
    write_tools_hub "$two_shortcuts"
    xdotool mousemove 200 700
    start_program
    wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
    sleep "$after"
    glide 600 500 "$ORB_CX" "$ORB_CY" 15
    wait_for pie_shown 5
    check "a rest $after s after start opens the pie" pie_shown
    sleep 0.4
    glide "$ORB_CX" "$ORB_CY" 500 650 15
    wait_for pie_hidden 3
    check "leaving the pie opened $after s after start closes it" pie_hidden
    stop_program
  done
}

# Once the pie is open over the orb, its centre is where the orb is: a right-click there
# opens the editor, and a drag moves the orb.
test_pie_centre_stands_for_the_orb() {
  echo "pie centre: a right-click opens the editor, a drag moves the orb and leaves no pie"
  fresh_user
  write_tools_hub "$two_shortcuts"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  glide 600 500 "$ORB_CX" "$ORB_CY" 15
  wait_for pie_shown 5 || fail "the pie did not open"
  sleep 0.4
  xdotool click 3
  local pie
  pie=$(visible_window "Nimbrel")
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
  check "a right-click on the open pie's centre opens the editor, which takes the keys" \
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
  sleep 0.4
  shot pie-centre-editor
  xdotool key Escape
  wait_for pie_hidden 3 || fail "Escape did not close the editor"

  glide 600 500 "$ORB_CX" "$ORB_CY" 15
  wait_for pie_shown 5 || fail "the pie did not open again"
  sleep 0.4
  local orb
  orb=$(visible_window "Tools")
  xdotool mousedown 1
  glide "$ORB_CX" "$ORB_CY" 600 400 25
  sleep 0.2
  xdotool mouseup 1
  sleep 1
  shot pie-centre-dragged
  check "the orb stands where the drag ended" \
    [ "$(geometry "$orb")" = "$((600 - ORB_SIZE / 2)) $((400 - ORB_SIZE / 2)) $ORB_SIZE $ORB_SIZE" ]
  check "its place is stored" [ "$(config_value 'round(c["hubs"][0]["x"], 6)')" = 0.46875 ]
  check "no pie is left, at the old place or the new" pie_hidden
  check "SIGTERM ends the program with code 0" stop_program
}

entry_in_folder_and_file_kept() {
  [ "$(config_value 'c["hubs"][0]["items"][0]["items"][0]["name"]')" = One ] &&
    ! ls "$(dirname "$CONFIG")" | grep -q unusable
}

# Dragging an entry onto a folder and resting there opens the folder; the drop puts the
# entry inside, and it is still there after a restart.
test_entry_dragged_into_a_folder() {
  echo "folders: an entry dragged onto a folder lands inside it, and stays after a restart"
  fresh_user
  write_tools_hub '{"type": "shortcut", "id": "5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f70", "name": "One", "path": "/bin/true", "icon": null},
    {"type": "folder", "id": "5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f71", "name": "Games", "icon": null, "items": []}'
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  xdotool mousemove "$ORB_CX" "$ORB_CY" click 3
  wait_for pie_shown 5 || fail "the editor did not open"
  sleep 0.6
  # Three wedges in the editor (One, Games, add): One at the top, Games lower right.
  xdotool mousemove "$RING_CX" $((RING_CY - 110)) mousedown 1
  glide "$RING_CX" $((RING_CY - 110)) $((RING_CX + 95)) $((RING_CY + 55)) 20
  sleep 0.8  # the dwell opens the folder under the dragged entry
  shot folder-drag-open
  xdotool mouseup 1
  wait_for "[ \"\$(config_value 'len(c[\"hubs\"][0][\"items\"])')\" = 1 ]" 5
  check "the top ring holds the folder alone" [ "$(config_value 'c["hubs"][0]["items"][0]["name"]')" = Games ]
  check "the folder holds the entry" [ "$(config_value 'c["hubs"][0]["items"][0]["items"][0]["name"]')" = One ]
  check "SIGTERM ends the program with code 0" stop_program
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window after the restart"
  sleep 1
  check "after a restart the entry is still in the folder, and the file was read" entry_in_folder_and_file_kept
  check "SIGTERM ends the program with code 0" stop_program
}
