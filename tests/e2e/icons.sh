# End-to-end checks of the icons the pie draws. Sourced by run.sh.

# Writes the cache file of the path text $1 as one square of colour $2, dated an hour
# back, as a user who put their own picture in the icons folder would leave it.
put_icon() {  # put_icon <path text> <colour>
  local folder=$XDG_CONFIG_HOME/Nimbrel/icons
  mkdir -p "$folder"
  local file
  file=$folder/$(printf %s "$1" | sha256sum | cut -d' ' -f1).png
  convert -size 128x128 "xc:$2" "PNG32:$file.new"
  touch -d '1 hour ago' "$file.new"
  mv "$file.new" "$file"
}

# Opens the pie of "Tools" by resting on its orb and names the colour in the middle of
# the one entry's icon, straight above the ring's centre.
pie_icon_colour() {  # pie_icon_colour <screenshot name>
  xdotool mousemove $ORB_CX $ORB_CY
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || { fail "the pie did not open"; return; }
  # The page asks for the icon once it has the session; give the answer time to arrive.
  sleep 1
  shot "$1"
  pixel "$OUTPUT/$1.png" $RING_CX $((RING_CY - 120))
  xdotool mousemove 300 600
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
}

# Ends the program's web process, by its id, so that every page loads again and asks
# for its icons anew; waits for the new one.
restart_pages() {
  local old new
  old=$(pgrep -P "$PROGRAM_PID" -x WebKitWebProces)
  [ -n "$old" ] || { fail "no web process"; return 1; }
  kill -KILL "$old"
  wait_for 'new=$(pgrep -P "$PROGRAM_PID" -x WebKitWebProces) && [ -n "$new" ] && [ "$new" != "$old" ]' 10 \
    || { fail "no new web process"; return 1; }
  sleep 2
}

test_pie_icons_follow_their_cache_files() {
  echo "icons: the pie draws the cache file, asked again or changed, after its page reloads"
  fresh_user
  local report=$TEST_HOME/report.txt red='srgb(208,16,16)' blue='srgb(16,16,208)'
  echo "some text" >"$report"
  write_tools_hub "{\"type\": \"shortcut\", \"id\": \"5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f70\", \"name\": \"Report\", \"path\": \"$report\", \"icon\": null}"
  put_icon "$report" '#d01010'
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  check "the pie draws the cache file as it is" [ "$(pie_icon_colour icon-first)" = "$red" ]
  # The host answers a path asked before from memory while its file is unchanged.
  restart_pages
  check "asked again by a new page, the same file gives the same icon" [ "$(pie_icon_colour icon-again)" = "$red" ]
  put_icon "$report" '#1010d0'
  restart_pages
  check "a changed cache file is drawn as it now is" [ "$(pie_icon_colour icon-changed)" = "$blue" ]
  check "SIGTERM ends the program with code 0" stop_program
}
