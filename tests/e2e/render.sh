# End-to-end checks of what the user sees and touches on a compositing desktop: hover
# that opens the pie every time, clean repaints, and text scaling. Sourced by run.sh.

# Moves the pointer from (x0, y0) to (x1, y1) in many small steps, as a hand does.
glide() {  # glide <x0> <y0> <x1> <y1> <steps>
  local i args=()
  for ((i = 1; i <= $5; i++)); do
    args+=(mousemove $(($1 + ($3 - $1) * i / $5)) $(($2 + ($4 - $2) * i / $5)) sleep 0.008)
  done
  xdotool "${args[@]}"
}

# Two shortcuts for the hub "Tools" of write_tools_hub (lib.sh).
two_shortcuts='{"type": "shortcut", "id": "5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f70", "name": "One", "path": "/bin/true", "icon": null},
  {"type": "shortcut", "id": "5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f71", "name": "Two", "path": "/bin/true", "icon": null}'

pie_shown() { [ -n "$(visible_window "Nimbrel")" ]; }
pie_hidden() { ! pie_shown; }

test_hover_opens_every_time() {
  echo "hover: every rest on the orb opens the pie, whichever way the pointer came"
  fresh_user
  write_tools_hub "$two_shortcuts"
  start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  # Starting points all around the orb, outside the pie's reach, so that leaving closes it.
  local -a from=("600 600" "1049 650" "1270 700" "700 200" "1270 20" "1049 640" "650 30" "800 560")
  local cycle opened=0 closed=0 x y
  for cycle in $(seq 0 19); do
    read -r x y <<<"${from[cycle % 8]}"
    xdotool mousemove "$x" "$y"
    glide "$x" "$y" "$ORB_CX" "$ORB_CY" $((20 + cycle % 12))
    if wait_for pie_shown 2; then opened=$((opened + 1)); else echo "    glide $cycle from ($x, $y) opened nothing"; fi
    glide "$ORB_CX" "$ORB_CY" "$x" "$y" 12
    if wait_for pie_hidden 2; then closed=$((closed + 1)); else echo "    glide $cycle back to ($x, $y) left the pie open"; fi
  done
  check "all 20 glides onto the orb opened the pie" [ "$opened" = 20 ]
  check "and leaving closed it each time ($closed of 20)" [ "$closed" = 20 ]
  # A quick pass under the hover delay opens nothing and spoils nothing after it.
  glide 700 200 1270 200 40
  sleep 0.4
  check "a quick pass over the orb opens nothing" pie_hidden
  glide 1270 200 "$ORB_CX" "$ORB_CY" 20
  wait_for pie_shown 2
  check "the rest after it does" pie_shown
  glide "$ORB_CX" "$ORB_CY" 600 600 30
  wait_for pie_hidden 2
  # A dragged orb stays quiet under the pointer that let it go, then hovers as before.
  xdotool mousemove 600 600
  glide 600 600 "$ORB_CX" "$ORB_CY" 20
  xdotool mousedown 1
  glide "$ORB_CX" "$ORB_CY" $((ORB_CX - 60)) $((ORB_CY + 40)) 12
  xdotool mouseup 1
  sleep 0.5
  check "the orb just dropped opens no pie" pie_hidden
  glide $((ORB_CX - 60)) $((ORB_CY + 40)) 500 600 30
  glide 500 600 $((ORB_CX - 60)) $((ORB_CY + 40)) 30
  wait_for pie_shown 2
  check "the next rest on the moved orb opens its pie" pie_shown
  shot hover-after-drag
  check "SIGTERM ends the program with code 0" stop_program
}

# Every pixel on the outermost ring of a window's rectangle shows the desktop.
edges_show_desktop() {  # edges_show_desktop <png> <x> <y> <w> <h>
  local png=$1 x=$2 y=$3 w=$4 h=$5 background colours
  background=$(pixel "$png" 5 $((SCREEN_H - 5)))
  colours=$(convert "$png" \( -clone 0 -crop "${w}x1+$x+$y" \) \( -clone 0 -crop "${w}x1+$x+$((y + h - 1))" \) \
    \( -clone 0 -crop "1x$h+$x+$y" -rotate 90 \) \( -clone 0 -crop "1x$h+$((x + w - 1))+$y" -rotate 90 \) \
    -delete 0 +repage -append -unique-colors txt:- | grep -c srgb)
  [ "$colours" = 1 ] && [ "$(convert "$png" -crop "1x1+$x+$y" -format '%[pixel:p{0,0}]' info:)" = "$background" ]
}

test_orb_glow_inside_its_window() {
  echo "orb: its halo and shadow fade out inside the window, no square edge"
  fresh_user
  start_program
  wait_for '[ -n "$(visible_window "Hub 1")" ]' || fail "no orb window"
  sleep 1.5
  shot orb-glow
  check "the orb window's edges show only the desktop" edges_show_desktop "$OUTPUT/orb-glow.png" $ORB_X $ORB_Y $ORB_SIZE $ORB_SIZE
  check "SIGTERM ends the program with code 0" stop_program
}

test_text_scale_one_and_a_half() {
  echo "text scale 1.5: windows grow with the page, nothing is cut"
  fresh_user
  write_tools_hub "$two_shortcuts"
  GDK_DPI_SCALE=1.5 start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  local orb pie
  orb=$(visible_window "Tools")
  # The orb at 1.5 is 138 pixels, centred on the same place as at scale 1: (1049, 200).
  check "the orb is 138 × 138 at (980, 131)" [ "$(geometry "$orb")" = "980 131 138 138" ]
  shot text-scale-orb
  check "the orb is drawn round in its window" orb_is_drawn_scaled "$OUTPUT/text-scale-orb.png" 980 131 138
  check "the orb's edges show only the desktop" edges_show_desktop "$OUTPUT/text-scale-orb.png" 980 131 138 138
  glide 600 600 "$ORB_CX" "$ORB_CY" 20
  wait_for pie_shown 3 || fail "the pie did not open"
  pie=$(visible_window "Nimbrel")
  # What a person sees: the ring drawn whole where it belongs, not the first map.
  wait_for 'shot text-scale-pie && ring_rim_drawn "$OUTPUT/text-scale-pie.png" 1010 270 262' 5
  local px py pw ph
  read -r px py pw ph <<<"$(geometry "$pie")"
  check "the pie is 600 × 645 (400 × 430 at 1.5)" [ "$pw $ph" = "600 645" ]
  # The orb's centre (1049, 200) sits (369, 200) into the window at (680, 0): in the page's
  # pixels (246, 133), which the pie keeps 180 from the edges: (220, 180), on screen (1010, 270).
  check "the pie is pulled inside the screen at (680, 0)" [ "$px $py" = "680 0" ]
  check "the ring (radius 178 × 1.5) is drawn whole: its rim at all four sides" \
    ring_rim_drawn "$OUTPUT/text-scale-pie.png" 1010 270 262
  # Settings at 1.5 would be 690 × 1020: it is kept on the screen and its page scrolls.
  xdotool mousemove 200 700
  timeout 20 "$NIMBREL" >/dev/null 2>&1  # a second start shows settings
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' 5 || fail "no settings window"
  sleep 1.5
  local sx sy sw sh
  read -r sx sy sw sh <<<"$(geometry "$(visible_window "Nimbrel Settings")")"
  check "settings is 690 wide and fits on the screen" [ "$sw" = 690 ] && [ $((sy + sh)) -le "$SCREEN_H" ]
  shot text-scale-settings
  check "SIGTERM ends the program with code 0" stop_program
}

ring_rim_drawn() {  # ring_rim_drawn <png> <cx> <cy> <r>: painted just inside the rim, bare outside
  local png=$1 cx=$2 cy=$3 r=$4 background dx dy
  background=$(pixel "$png" 5 $((SCREEN_H - 5)))
  for d in "1 0" "-1 0" "0 1" "0 -1"; do
    read -r dx dy <<<"$d"
    [ "$(pixel "$png" $((cx + dx * r)) $((cy + dy * r)))" != "$background" ] || return 1
  done
  [ "$(pixel "$png" $((cx - r - 60)) "$cy")" = "$background" ] && [ "$(pixel "$png" "$cx" $((cy + r + 60)))" = "$background" ]
}

orb_is_drawn_scaled() {  # orb_is_drawn_scaled <png> <x> <y> <size>
  local background
  background=$(pixel "$1" 5 $((SCREEN_H - 5)))
  [ "$(pixel "$1" $(($2 + 2)) $(($3 + 2)))" = "$background" ] &&
    [ "$(pixel "$1" $(($2 + $4 / 2)) $(($3 + $4 / 2)))" != "$background" ]
}

# Largest difference (0-255) between two screenshots inside a window's rectangle but
# farther than <r> from (<cx>, <cy>), all in screen pixels.
difference_outside() {  # difference_outside <a.png> <b.png> <x> <y> <w> <h> <cx> <cy> <r>
  convert "$1" "$2" -crop "$5x$6+$3+$4" +repage -compose difference -composite \
    \( -size "$5x$6" xc:white -fill black -draw "circle $(($7 - $3)),$(($8 - $4)) $(($7 - $3 + $9)),$(($8 - $4))" \) \
    -compose multiply -composite -format '%[fx:round(maxima*255)]' info:
}

# A transparent view drawn without clearing between frames keeps the last hub's ring
# beside the new one: outside the current ring only the desktop may show.
test_pie_repaints_clean() {
  echo "repaint: the pie shows only the current ring after switching hubs"
  fresh_user
  mkdir -p "$(dirname "$CONFIG")"
  local item='{"type": "shortcut", "id": "5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f7N", "name": "Item N", "path": "/bin/true", "icon": null}'
  # Left holds its ring 180 from the window's left edge, Middle 200: the rings differ by 20.
  cat >"$CONFIG" <<JSON
{"dwellMs": 250, "accent": "#7EB8D4", "hubs": [
 {"id": "10000000-0000-4000-8000-000000000001", "name": "Left", "x": 0.02, "y": 0.5, "monitor": 0,
  "items": [${item//N/1}, ${item//N/2}, ${item//N/3}]},
 {"id": "10000000-0000-4000-8000-000000000002", "name": "Middle", "x": 0.5, "y": 0.5, "monitor": 0,
  "items": [${item//N/4}]}]}
JSON
  start_program
  wait_for '[ -n "$(visible_window "Middle")" ]' || fail "no orb window"
  sleep 1.5
  xdotool mousemove 900 700
  sleep 0.3
  shot repaint-desktop
  local round pie px py pw ph worst=0 diff
  for round in 1 2 3; do
    glide 900 700 25 400 30
    wait_for pie_shown 3 || fail "the pie of Left did not open"
    sleep 0.5
    glide 25 400 900 700 20
    wait_for pie_hidden 3
    glide 900 700 640 400 20
    wait_for pie_shown 3 || fail "the pie of Middle did not open"
    sleep 0.8
    shot repaint-middle
    pie=$(visible_window "Nimbrel")
    read -r px py pw ph <<<"$(geometry "$pie")"
    # The ring's glass ends RING_RADIUS from its centre, its shadow within 22 more.
    diff=$(difference_outside "$OUTPUT/repaint-desktop.png" "$OUTPUT/repaint-middle.png" \
      "$px" "$py" "$pw" "$ph" 640 $((py + PIE_H - PIE_MARGIN_BOTTOM)) $((RING_RADIUS + 22)))
    ((diff > worst)) && worst=$diff
    glide 640 400 900 700 20
    wait_for pie_hidden 3
  done
  check "outside the ring the pie window shows the desktop (largest difference $worst)" [ "$worst" -le 2 ]
  check "SIGTERM ends the program with code 0" stop_program
}

test_hover_at_one_and_a_half() {
  echo "hover at text scale 1.5: twenty glides from beyond the larger pie, each opening and closing it"
  fresh_user
  write_tools_hub "$two_shortcuts"
  GDK_DPI_SCALE=1.5 start_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  sleep 1.5
  local -a from=("300 700" "200 100" "400 780" "100 400")
  local cycle opened=0 closed=0 x y
  for cycle in $(seq 0 19); do
    read -r x y <<<"${from[cycle % 4]}"
    xdotool mousemove "$x" "$y"
    glide "$x" "$y" "$ORB_CX" "$ORB_CY" $((20 + cycle % 12))
    if wait_for pie_shown 2; then opened=$((opened + 1)); else echo "    glide $cycle from ($x, $y) opened nothing"; fi
    glide "$ORB_CX" "$ORB_CY" "$x" "$y" 12
    if wait_for pie_hidden 2; then closed=$((closed + 1)); else echo "    glide $cycle back to ($x, $y) left the pie open"; fi
  done
  check "opened $opened of 20" [ "$opened" = 20 ]
  check "closed $closed of 20" [ "$closed" = 20 ]
}
