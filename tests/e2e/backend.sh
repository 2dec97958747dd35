# End-to-end checks of the Linux backend: the page transport under a long session, bad
# files, the single-instance socket, and the file dialog. Sourced by run.sh.



hover_orb_until_pie() {  # rests on the orb; true once the pie shows
  xdotool mousemove $ORB_CX $ORB_CY
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' "${1:-5}"
}

leave_pie() {
  xdotool mousemove 200 700
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
}

program_rss_mb() {
  echo $(($(ps -o rss= -p "$PROGRAM_PID" 2>/dev/null || echo 0) / 1024))
}

test_soak_edits_saves_and_pies() {
  echo "soak: hundreds of edits, renames, saves and pie openings through the real transport"
  fresh_user
  [ -x "$NIMBREL_SCRIPTED" ] || { fail "no test build of the program at $NIMBREL_SCRIPTED"; return; }
  export NIMBREL_TEST_SCRIPT=$here/pages/soak.js
  start_program "$NIMBREL_SCRIPTED"
  unset NIMBREL_TEST_SCRIPT
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' || fail "no settings window"
  # The settings page runs the edits; meanwhile the pointer keeps opening the pie.
  local start=$SECONDS hovers=0 name=
  while ((SECONDS - start < 50)) && kill -0 "$PROGRAM_PID" 2>/dev/null; do
    name=$(config_value 'c["hubs"][0]["name"]' 2>/dev/null)
    [[ $name == "soak done"* || $name == "soak failed"* ]] && break
    xdotool mousemove $ORB_CX $ORB_CY
    sleep 0.5
    xdotool mousemove 200 700
    sleep 0.2
    hovers=$((hovers + 1))
  done
  echo "    $hovers pointer visits to the orb; the hub is now named '$name'"
  check "the program is still running" kill -0 "$PROGRAM_PID"
  check "all 300 requests were answered" [ "$name" = "soak done 300" ]
  check "no heap corruption in the log" bash -c "! grep -qiE 'pas panic|Alloc bit|AddressSanitizer|CRITICAL' '$TEST_HOME/program.log'"
  check "the configuration is whole" python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$CONFIG"
  hover_orb_until_pie
  check "the pie still opens" [ -n "$(visible_window "Nimbrel")" ]
  shot soak-after
  check "SIGTERM ends the program with code 0" stop_program
}

test_bad_files_leave_pie_responsive() {
  echo "bad files: a FIFO icon and a 2 GB desktop entry leave the pie responsive"
  fresh_user
  mkfifo "$TEST_HOME/icon.png"
  printf '[Desktop Entry]\nType=Application\nName=Piped\nExec=true\nIcon=%s\n' "$TEST_HOME/icon.png" \
    >"$TEST_HOME/piped.desktop"
  printf '[Desktop Entry]\nType=Application\nName=Huge\nExec=true\n' >"$TEST_HOME/huge.desktop"
  truncate -s 2G "$TEST_HOME/huge.desktop"
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry),
    {\"type\": \"shortcut\", \"id\": \"6d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f71\", \"name\": \"Piped\", \"path\": \"$TEST_HOME/piped.desktop\", \"icon\": null},
    {\"type\": \"shortcut\", \"id\": \"7d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f72\", \"name\": \"Huge\", \"path\": \"$TEST_HOME/huge.desktop\", \"icon\": null}"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  hover_orb_until_pie || fail "the pie did not open"
  sleep 1
  shot bad-files-pie
  # The first entry sits straight above the ring's centre.
  xdotool mousemove $RING_CX $((RING_CY - 60))
  sleep 0.2
  xdotool mousemove $RING_CX $((RING_CY - 110)) click 1
  wait_for '[ -f "$MARKER" ]' 5
  check "a click on a good entry still launches it" [ -f "$MARKER" ]
  leave_pie
  # A second visit (hovering twice at most: a lost hover is another fault's, not this one's).
  hover_orb_until_pie
  check "the pie opens again" [ -n "$(visible_window "Nimbrel")" ]
  check "the program never read the 2 GB file (under 1 GB resident)" [ "$(program_rss_mb)" -lt 1024 ]
  # SIGTERM is handled on the main loop: it only works if the loop is free.
  check "SIGTERM ends the program with code 0" stop_program
}

test_idle_socket_connections_do_not_stall() {
  echo "single instance: five idle connections delay neither a second start nor the pie"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  local socket=$XDG_RUNTIME_DIR/nimbrel/instance.sock
  python3 - "$socket" <<'PY' &
import socket, sys, time
held = []
for _ in range(5):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sys.argv[1])
    held.append(s)
time.sleep(20)
PY
  local idle_pid=$!
  sleep 0.3
  local before=$(date +%s%N) code=0
  timeout 20 "$NIMBREL" >"$TEST_HOME/second.log" 2>&1 || code=$?
  local took=$((($(date +%s%N) - before) / 1000000))
  echo "    the second start took $took ms"
  check "the second start exits 0" [ "$code" = 0 ]
  # Served one by one, the five would hold it up five seconds.
  check "and hands over within 2.5 s" [ "$took" -lt 2500 ]
  before=$(date +%s%N)
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' 10
  echo "    settings showed after $((($(date +%s%N) - before) / 1000000)) ms"
  # What the server holds, should the window be missing.
  [ -n "$(visible_window "Nimbrel Settings")" ] || xwininfo -root -tree | grep -i -e nimbrel -e tools | sed 's/^/      /'
  check "the running copy shows settings" [ -n "$(visible_window "Nimbrel Settings")" ]
  before=$(date +%s%N)
  hover_orb_until_pie 3
  took=$((($(date +%s%N) - before) / 1000000))
  echo "    hover to pie took $took ms"
  check "hover opens the pie within two seconds" [ "$took" -lt 2000 ]
  kill "$idle_pid" 2>/dev/null
  wait "$idle_pid" 2>/dev/null
  check "SIGTERM ends the program with code 0" stop_program
}

no_gtk_warning() { ! grep -q "Gtk-CRITICAL" "$1"; }

test_file_dialog_focus_filters_and_names() {
  echo "file dialog: fits the screen, shows all files, gives the focus back, names entries as the desktop does"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  local apps=$TEST_HOME/apps
  mkdir -p "$apps"
  printf '[Desktop Entry]\nType=Application\nName=Marker App\nExec=true\nIcon=inode-directory\n' \
    >"$apps/marker-app.desktop"
  printf '#!/bin/sh\ntrue\n' >"$apps/run-me.sh"
  chmod +x "$apps/run-me.sh"
  echo "notes" >"$apps/notes.txt"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  local pie dialog
  for attempt in cancel open; do
    xdotool mousemove $ORB_CX $ORB_CY click 3
    wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || fail "the editor did not open"
    pie=$(visible_window "Nimbrel")
    wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
    sleep 0.5
    # The add wedge sits below the ring's centre.
    xdotool mousemove $RING_CX $((RING_CY + 120)) click 1
    wait_for '[ -n "$(visible_window "Add shortcuts to Nimbrel")" ]' 5 || fail "no file dialog"
    dialog=$(visible_window "Add shortcuts to Nimbrel")
    wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]' 5
    if [ "$attempt" = cancel ]; then
      # Show the folder of test files, with every kind of file in it.
      xdotool key --clearmodifiers ctrl+l
      sleep 0.3
      xdotool type --delay 5 "$apps/"
      sleep 0.3
      xdotool key Return
      sleep 1.2
      shot file-dialog-all-files
      local x y w h
      read -r x y w h <<<"$(geometry "$dialog")"
      echo "    the dialog: $w × $h at ($x, $y)"
      check "the dialog fits the screen" \
        [ "$x" -ge 0 -a "$y" -ge 0 -a $((x + w)) -le "$SCREEN_W" -a $((y + h)) -le "$SCREEN_H" ]
      xdotool key Escape
      sleep 0.2
      [ -n "$(visible_window "Add shortcuts to Nimbrel")" ] && xdotool key Escape
    else
      xdotool key --clearmodifiers ctrl+l
      sleep 0.3
      xdotool type --delay 5 "$apps/marker-app.desktop"
      sleep 0.3
      xdotool key Return
    fi
    wait_for '[ -z "$(visible_window "Add shortcuts to Nimbrel")" ]' 5
    check "after $attempt the dialog is gone" [ -z "$(visible_window "Add shortcuts to Nimbrel")" ]
    wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
    check "after $attempt the editor has the keyboard again" [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
    if [ "$attempt" = open ]; then
      wait_for "grep -q 'Marker App' '$CONFIG'" 5
      check "the entry is named after the desktop entry's Name" \
        [ "$(config_value 'c["hubs"][0]["items"][-1]["name"]')" = "Marker App" ]
      sleep 0.5
      shot file-dialog-added
    fi
    # Escape leaves the editor only when its page has the keyboard. (After a pick
    # typed into the location field while its completion list is open, GTK loses the
    # first key that follows to that list; the editor is left with Done instead.)
    if [ "$attempt" = cancel ]; then
      xdotool key Escape
      wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
      check "after $attempt Escape leaves the editor" [ -z "$(visible_window "Nimbrel")" ]
    else
      xdotool mousemove $RING_CX $((RING_CY + 18)) click 1
      wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
    fi
  done
  check "the dialogs came and went without a GTK warning" no_gtk_warning "$TEST_HOME/program.log"
  check "SIGTERM ends the program with code 0" stop_program
}

test_escape_closes_editor_every_time() {
  echo "keys: one Escape closes the editor, every time it is opened"
  fresh_user
  write_tools_hub "$two_shortcuts"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  local round closed=0
  for round in 1 2 3 4; do
    xdotool mousemove "$ORB_CX" "$ORB_CY" click 3
    wait_for pie_shown 2 || continue
    sleep 0.5
    xdotool key Escape
    if wait_for pie_hidden 2; then
      closed=$((closed + 1))
    else
      xdotool key Escape  # tidy up for the next round
      wait_for pie_hidden 2
    fi
    xdotool mousemove 200 700
    sleep 0.5
  done
  check "one Escape closed the editor in 4 of 4 openings ($closed)" [ "$closed" = 4 ]
  check "SIGTERM ends the program with code 0" stop_program
}

test_stuck_reader_does_not_hold_the_exit() {
  echo "reader of files: a reader that never answers keeps neither the program nor its windows"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  # The pie's icons are read by readers: nimbrel-reader, the one beside the program.
  hover_orb_until_pie || fail "the pie did not open"
  wait_for '[ -n "$(pgrep -P "$PROGRAM_PID" -x nimbrel-reader)" ]' 5
  local readers
  readers=$(pgrep -P "$PROGRAM_PID" -x nimbrel-reader | tr '\n' ' ')
  check "the icons were read by a reader process" [ -n "$readers" ]
  local reader fds
  for reader in $readers; do
    check "reader $reader is the one beside the program" \
      [ "$(readlink "/proc/$reader/exe")" = "$(dirname "$(readlink -f "$NIMBREL")")/nimbrel-reader" ]
    fds=$(ls "/proc/$reader/fd" | sort -n | tr '\n' ' ')
    check "reader $reader holds only its socket and standard error ($fds)" [ "$fds" = "0 1 2 " ]
  done
  # Stopped, a reader stands for one caught in a read that never returns.
  kill -STOP $readers
  leave_pie
  local code=0
  timeout 10 bash -c "kill -TERM $PROGRAM_PID; while kill -0 $PROGRAM_PID 2>/dev/null; do sleep 0.1; done" || code=$?
  check "SIGTERM ends the program while its readers are stuck" [ "$code" = 0 ]
  wait "$PROGRAM_PID" 2>/dev/null
  PROGRAM_PID=
  check "no window is left" [ -z "$(xdotool search --onlyvisible --name 'Tools|Nimbrel')" ]
  kill -CONT $readers
  wait_for "process_ended ${readers%% *}" 5
  check "a reader goes by itself once it can run again" process_ended "${readers%% *}"
}

test_missing_reader_is_told_and_files_still_read() {
  echo "reader of files: a program without its reader says so and reads the files itself"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "$(marker_entry)"
  # A copy of the program with neither a reader beside it nor one installed.
  local alone=$TEST_HOME/alone/bin
  mkdir -p "$alone"
  cp "$NIMBREL" "$alone/nimbrel"
  start_program "$alone/nimbrel"
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  check "it names where it looked for the reader" \
    grep -qF "the reader of files is missing: neither $alone/nimbrel-reader nor $TEST_HOME/alone/libexec/nimbrel/nimbrel-reader" \
    "$TEST_HOME/program.log"
  hover_orb_until_pie || fail "the pie did not open"
  xdotool mousemove $RING_CX $((RING_CY - 60))
  sleep 0.2
  xdotool mousemove $RING_CX $((RING_CY - 110)) click 1
  wait_for '[ -f "$MARKER" ]' 5
  check "a click on the shortcut still launches it" [ -f "$MARKER" ]
  check "no reader process was started" [ -z "$(pgrep -P "$PROGRAM_PID" -x nimbrel-reader)" ]
  leave_pie
  check "SIGTERM ends the program with code 0" stop_program
}

process_ended() {  # gone, or a zombie nobody has reaped yet
  [ ! -d "/proc/$1" ] || grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}
