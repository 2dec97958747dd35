# What the checks on real Wayland compositors share: the session's user and folders,
# processes started in groups of their own, what the screen shows, the program under
# test and the checks every compositor runs. Sourced by sway.sh, gnome.sh and kwin.sh
# after they set COMPOSITOR (the prefix of screenshots and logs), `here` and, where the
# second output is not 1024 × 768, SECOND_W and SECOND_H.
#
# Each compositor's script then defines, before calling the checks:
#   move_to X Y              the compositor's own pointer to (X, Y) of the layout
#   press / release          the left button
#   grab X Y W H             a binary PPM of that box of the screen, on standard output,
#                            in the layout's pixels (a scaled output brought down to 1)
#   shot NAME                a PNG of the whole layout, in $OUTPUT/$COMPOSITOR-NAME.png
#   bring_orb_up TITLE       puts the orb above ordinary windows, where they can cover it
#   run_open_hub NAME        runs `nimbrel --open-hub NAME` as the desktop runs the command
#                            of a shortcut bound to it, or presses such a shortcut
#   press_key Escape|a       that key, to whatever has the keyboard
# and may replace glide.

source "$here/../lib.sh"
OUTPUT=$here/../output
mkdir -p "$OUTPUT"
FAILED=0

# --- the session -------------------------------------------------------------------
# Compositors refuse to run as root (sway) or run badly so: as root, the compositor and
# every client run as NIMBREL_E2E_USER (nobody).
runas=()
if [ "$(id -u)" = 0 ]; then runas=(runuser -u "${NIMBREL_E2E_USER:-nobody}" --); fi
make_session_folders() {  # W: the scratch folder; RT: the session's runtime folder
  W=${WL_ROOT:-$(mktemp -d "${TMPDIR:-/tmp}/nimbrel-$COMPOSITOR-XXXXXX")}
  mkdir -p "$W"
  # mktemp makes the folder for its owner alone; the session's user must pass through it.
  if [ -z "${WL_ROOT:-}" ]; then chmod 755 "$W"; fi
  W=$(mktemp -d "$W/run-XXXXXX")
  RT=$W/rt
  mkdir -p "$RT" "$W/tools" "$W/home"
  chmod 700 "$RT"
  chmod 755 "$W"
  [ ${#runas[@]} -gt 0 ] && chown "${NIMBREL_E2E_USER:-nobody}" "$RT" "$W" "$W/home"
  return 0
}

pids=()
cleanup() {
  exec 7>&- 8>&- 2>/dev/null
  local pid
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  sleep 0.3
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -z "${WL_ROOT:-}" ] && [ -n "${W:-}" ] && rm -rf "$(dirname "$W")"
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
# Runs a command as the session's user, in the session.
U() { "${runas[@]}" env "${session_env[@]}" "$@"; }

glide() {  # glide X0 Y0 X1 Y1: 8-pixel steps, 15 ms apart, as a hand moves
  local x0=$1 y0=$2 x1=$3 y1=$4 dx dy n i
  dx=$((x1 > x0 ? x1 - x0 : x0 - x1)) dy=$((y1 > y0 ? y1 - y0 : y0 - y1))
  n=$(((dx + dy) / 8 + 1))
  for ((i = 1; i <= n; i++)); do
    move_to $((x0 + (x1 - x0) * i / n)) $((y0 + (y1 - y0) * i / n))
    sleep 0.015
  done
}
click() {
  press
  release
}

# --- what the screen shows ---------------------------------------------------------
differs() {  # differs X Y W H: how many pixels of the box are not background
  grab "$@" | python3 "$here/pixels.py" differs "$BEHIND"
}
# An orb is drawn centred at (X, Y): its row through the centre is painted symmetrically
# about X within a pixel, its corners show the background.
orb_at() {
  local cx=$1 cy=$2 span left right
  span=$(grab $((cx - 60)) "$cy" 121 1 | python3 "$here/pixels.py" span "$BEHIND")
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
# The ring is drawn about the orb at (X, Y): the pie's disc reaches as far left as right
# of the orb's centre on its row, and as far up as down on its column (less the lift the
# pie's geometry gives the ring), within a pixel.
PIE_OFF=unmeasured
pie_concentric() {
  local cx=$1 cy=$2 reach=$((RING_RADIUS + 40)) left right top bottom
  # Away from the edges the ring stands a little above the orb's centre, by design.
  local lift=$(($(clamp "$PIE_ORB_FROM_TOP" "$PIE_MARGIN" $((PIE_H - PIE_MARGIN_BOTTOM))) - PIE_ORB_FROM_TOP))
  read -r left right <<<"$(grab $((cx - reach)) "$cy" $((2 * reach + 1)) 1 | python3 "$here/pixels.py" span "$BEHIND")"
  read -r top bottom <<<"$(grab "$cx" $((cy - reach)) 1 $((2 * reach + 1)) | python3 "$here/pixels.py" column "$BEHIND")"
  local dx=$((left + right - 2 * reach)) dy=$((top + bottom - 2 * reach - 2 * lift))
  PIE_OFF="$((dx / 2)) $((dy / 2))"
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}

# --- the program -------------------------------------------------------------------
CONFIG=
write_config() {
  U mkdir -p "$W/home" "$W/config/Nimbrel"
  CONFIG=$W/config/Nimbrel/config.json
  U tee "$CONFIG" >/dev/null <<'JSON'
{"dwellMs":250,"accent":"#7EB8D4","hubs":[
 {"id":"11111111-1111-4111-8111-111111111111","name":"Hub 1","x":0.82,"y":0.25,"monitor":0,"items":[
  {"type":"shortcut","id":"a1","name":"Files","path":"/usr/share/applications/org.gnome.Nautilus.desktop","icon":null}]},
 {"id":"22222222-2222-4222-8222-222222222222","name":"Second","x":0.5,"y":0.5,"monitor":1,"items":[]}]}
JSON
}
RUNS=0
program_env=()  # more of the program's environment, for one check
start_program() {
  RUNS=$((RUNS + 1))
  PROGRAM_LOG=$OUTPUT/.$COMPOSITOR-nimbrel-$RUNS.log
  start "$PROGRAM_LOG" "${runas[@]}" env "${session_env[@]}" HOME="$W/home" \
    XDG_CONFIG_HOME="$W/config" XDG_DATA_HOME="$W/home/data" XDG_CACHE_HOME="$W/home/cache" "${program_env[@]}" \
    "$NIMBREL"
  PROGRAM_PID=$LAST_PID
}
stop_program() {
  kill -TERM -- "-$PROGRAM_PID" 2>/dev/null
  wait_for "! kill -0 $PROGRAM_PID" 10
}
hub1() { python3 -c "import json,sys; h=json.load(open(sys.argv[1]))['hubs'][0]; print(h['$1'])" "$CONFIG"; }
# A native Wayland window that logs enter, leave, clicks and focus (win.py), big enough
# to lie under Hub 1's orb wherever the compositor puts it.
start_window_below() {
  move_to 300 600
  start "$W/below.log" "${runas[@]}" env "${session_env[@]}" GDK_BACKEND=wayland /usr/bin/python3 "$here/win.py" below 1200 620 600
  below_pid=$LAST_PID
  wait_for "grep -q ACTIVE $W/below.log" 20 || fail "the native window below never took the focus"
}
clicks_below() { grep -c BUTTON "$W/below.log"; }

# Hub 1 at (0.82, 0.25) of the first output (1280 × 800), Hub 2 in the middle of the
# second (SECOND_W × SECOND_H in the layout, 1024 × 768 unless the script says, right of
# the first).
SECOND_W=${SECOND_W:-1024} SECOND_H=${SECOND_H:-768}
ORB1_X=1049 ORB1_Y=200
lay_out_second() {  # again once the second output's layout size has changed
  ORB2_X=$((1280 + SECOND_W / 2)) ORB2_Y=$((SECOND_H / 2))
  LAYOUT_W=$((1280 + SECOND_W)) LAYOUT_H=$((SECOND_H > 800 ? SECOND_H : 800))
}
lay_out_second

within_a_pixel() { (($1 - $3 >= -1 && $1 - $3 <= 1 && $2 - $4 >= -1 && $2 - $4 <= 1)); }  # X1 Y1 X2 Y2

# --- the checks every compositor runs -----------------------------------------------
check_orbs_at_places() {
  echo "$COMPOSITOR: orbs at their places on both outputs"
  write_config
  start_program
  check "the orb of Hub 1 stands at ($ORB1_X, $ORB1_Y)" wait_for "orb_at $ORB1_X $ORB1_Y" 40
  check "the orb of Hub 2 stands on the second output at ($ORB2_X, $ORB2_Y)" wait_for "orb_at $ORB2_X $ORB2_Y" 10
  shot orbs
}

check_rests() {  # with the window below open
  echo "$COMPOSITOR: a rest opens the pie over the orb and leaving closes it, 20 times, without the keyboard"
  local far_x=$((ORB1_X - 300)) far_y=$((ORB1_Y + 300)) opened=0 closed=0 cycle
  move_to $far_x $far_y
  bring_orb_up "Hub 1"
  BEHIND=$BELOW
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
  BEHIND=$BG
}

check_pie_concentric() {  # [SHOT] Hub 2, away from every edge and bar
  echo "$COMPOSITOR: the ring stands about its orb"
  local far_x=$((ORB2_X - 300)) far_y=$((ORB2_Y + 300))
  move_to $far_x $far_y
  glide $far_x $far_y $ORB2_X $ORB2_Y
  check "the pie opened over Hub 2" wait_for "pie_over $ORB2_X $ORB2_Y" 5
  shot "${1:-pie-second}"
  check "its ring is centred on the orb" wait_for "pie_concentric $ORB2_X $ORB2_Y" 3
  echo "      (the ring's centre measured $PIE_OFF pixels right and down of where it belongs)"
  glide $ORB2_X $ORB2_Y $far_x $far_y
  wait_for "pie_gone $ORB2_X $ORB2_Y" 3
}

check_corner_click() {  # with the window below open
  echo "$COMPOSITOR: a click in the orb's corner reaches the native window below"
  local before
  BEHIND=$BELOW
  move_to $((ORB1_X - 200)) $((ORB1_Y + 300))
  bring_orb_up "Hub 1"
  move_to $((ORB1_X - ORB_SIZE / 2 + 4)) $((ORB1_Y - ORB_SIZE / 2 + 4))
  sleep 0.3
  before=$(clicks_below)
  click
  check "the corner's click landed on the window below" wait_for "[ \$(clicks_below) -gt $before ]" 3
  shot corner
  # A click raises the window it lands on over an orb that lives among windows.
  move_to $((ORB1_X - 200)) $((ORB1_Y + 300))
  bring_orb_up "Hub 1"
  move_to $((ORB1_X + 10)) $((ORB1_Y + 10))
  sleep 0.05
  before=$(clicks_below)
  click
  sleep 0.5
  check "a click on the orb's disc did not" [ "$(clicks_below)" = "$before" ]
  move_to 300 700
  wait_for "pie_gone $ORB1_X $ORB1_Y" 3
  kill -TERM -- "-$below_pid" 2>/dev/null
  BEHIND=$BG
}

check_drag_and_restart() {
  echo "$COMPOSITOR: a drag moves the orb, and the place it was left at is saved and kept"
  local to_x=$((ORB1_X - 250)) to_y=$((ORB1_Y + 200))
  move_to $ORB1_X $ORB1_Y
  press
  glide $ORB1_X $ORB1_Y $to_x $to_y
  sleep 0.3
  release
  check "the orb followed the pointer to ($to_x, $to_y)" wait_for "orb_at $to_x $to_y" 5
  check_place_kept 0 $to_x $to_y ""
  stop_program
}

# After a drop at (TO_X, TO_Y) on output MONITOR (0 or 1): the hub's saved place is where
# the orb was left, and after a restart the orb stands there again. NAME begins the
# screenshots' names.
check_place_kept() {  # MONITOR TO_X TO_Y NAME
  local monitor=$1 to_x=$2 to_y=$3 left=0 width=1280 height=800 saved_x saved_y
  shot "${4}dragged"
  if [ "$monitor" = 1 ]; then
    left=1280 width=$SECOND_W height=$SECOND_H
    check "its place was saved on the second output" wait_for "[ \"\$(hub1 monitor)\" = 1 ]" 5
  else
    check "its place was saved" wait_for "[ \"\$(hub1 x)\" != 0.82 ]" 5
  fi
  saved_x=$(python3 -c "print($left + int($width * $(hub1 x)))") saved_y=$(python3 -c "print(int($height * $(hub1 y)))")
  check "the saved place ($saved_x, $saved_y) is where the orb was left" within_a_pixel $saved_x $saved_y $to_x $to_y
  stop_program
  start_program
  check "after a restart the orb stands there again" wait_for "orb_at $saved_x $saved_y" 40
  shot "${4}restarted"
}

# --- the second output at scale 1.5, the first at 1 --------------------------------
# Run last, once the script has set the second output's scale to 1.5 and SECOND_W and
# SECOND_H to its size in the layout, and defined
#   grab_native X Y W H      that box in the output's own pixels
# and, where the compositor's pointer can drag an orb, DRAG_AT_SCALE=yes, with
#   repaint_screen           the whole layout drawn anew (see sway.sh)
# The rim's fine detail at 1.5 measured 1.5 to 2.5 times that of the rim drawn at 1 and
# stretched on sway, 3.5 times on KWin; GTK 3 draws at 2 there (README, "Linux desktops").
SHARPER_THAN_STRETCHED=1.25
check_scaled_output() {
  echo "$COMPOSITOR: the second output at scale 1.5: orbs and pie in place and sharp"
  lay_out_second
  write_config
  # What the program's surfaces attach, in its log.
  program_env=(WAYLAND_DEBUG=1)
  start_program
  program_env=()
  check "the orb of Hub 1 stands at ($ORB1_X, $ORB1_Y) on the output at scale 1" wait_for "orb_at $ORB1_X $ORB1_Y" 40
  check "the orb of Hub 2 stands at ($ORB2_X, $ORB2_Y) on the output at 1.5" wait_for "orb_at $ORB2_X $ORB2_Y" 10
  shot scaled-orbs
  check "the orbs' buffers are drawn at twice the layout's pixels there" grep -q 'set_buffer_scale(2)' "$PROGRAM_LOG"

  # Sharp: the scaled output shows the orb's rim with more of its fine detail than the
  # same rim drawn at scale 1 (Hub 1's, in the same run) and stretched by 1.5 shows.
  local box=$((ORB_SIZE + 10)) native stretched
  grab_native $((ORB2_X - box / 2)) $((ORB2_Y - box / 2)) $box $box >"$W/native.ppm"
  grab $((ORB1_X - box / 2)) $((ORB1_Y - box / 2)) $box $box >"$W/at-1.ppm"
  python3 "$here/sharpness.py" upscale 1.5 "$W/at-1.ppm" "$W/stretched.ppm"
  convert "$W/native.ppm" "$W/stretched.ppm" +append "$OUTPUT/$COMPOSITOR-scaled-rims.png" 2>/dev/null
  native=$(python3 "$here/sharpness.py" energy "$W/native.ppm" 0.6)
  stretched=$(python3 "$here/sharpness.py" energy "$W/stretched.ppm" 0.6)
  echo "      (the rim's fine detail: $native at 1.5, $stretched drawn at 1 and stretched)"
  check "the orb at 1.5 is sharper than one drawn at 1 and stretched" \
    python3 -c "import sys; sys.exit(not $native >= $SHARPER_THAN_STRETCHED * $stretched)"

  # The disc catches the pointer at 1.5 and the corners do not: a disc in the wrong
  # pixels would cover one corner or miss the middle (which the ring's check rests on).
  local corner=$((ORB_SIZE / 2 - 4))
  glide $((ORB2_X - 200)) $((ORB2_Y + 200)) $((ORB2_X - corner)) $((ORB2_Y - corner))
  sleep 0.5
  check "a rest in the orb's top-left corner opens nothing" pie_gone $ORB2_X $ORB2_Y
  glide $((ORB2_X - corner)) $((ORB2_Y - corner)) $((ORB2_X - 200)) $((ORB2_Y + 200))
  glide $((ORB2_X + 200)) $((ORB2_Y + 200)) $((ORB2_X + corner)) $((ORB2_Y + corner))
  sleep 0.5
  check "nor one in its bottom-right corner" pie_gone $ORB2_X $ORB2_Y
  glide $((ORB2_X + corner)) $((ORB2_Y + corner)) $((ORB2_X + 200)) $((ORB2_Y + 200))

  check_pie_concentric scaled-pie

  if [ "${DRAG_AT_SCALE:-}" = yes ]; then
    echo "$COMPOSITOR: a drag from the output at 1 onto the one at 1.5 saves the place the orb stands at"
    local to_x=$((1280 + SECOND_W / 4)) to_y=$((SECOND_H / 2 + 100))
    move_to $ORB1_X $ORB1_Y
    press
    glide $ORB1_X $ORB1_Y $to_x $to_y
    sleep 0.3
    release
    repaint_screen
    check "the orb followed the pointer to ($to_x, $to_y)" wait_for "orb_at $to_x $to_y" 5
    check_place_kept 1 $to_x $to_y scaled-
  fi
  stop_program
}

check_open_hub() {  # Hub 1, while a native window has the keyboard
  echo "$COMPOSITOR: nimbrel --open-hub, run as a shortcut of the desktop runs it, opens the pie with the keyboard; Escape gives it back"
  # The ring's right, where a window's centred label does not reach.
  pie_gone_right() { [ "$(differs $(($1 + 110)) $(($2 - 5)) 40 10)" = 0 ]; }
  write_config
  start_program
  wait_for "orb_at $ORB1_X $ORB1_Y" 40 || fail "no orb of Hub 1"
  move_to 300 700
  # As big as the window below, to lie under the pie wherever the compositor puts it.
  start "$W/focused.log" "${runas[@]}" env "${session_env[@]}" GDK_BACKEND=wayland /usr/bin/python3 "$here/win.py" focused 1200 620 600
  local focused_pid=$LAST_PID
  wait_for "grep -q ACTIVE $W/focused.log" 20 || fail "the native window never took the focus"
  # Focus-stealing prevention weighs a request against the focused window's last input:
  # the user was typing there.
  press_key a
  wait_for "grep -q 'KEY a' $W/focused.log" 5 || fail "the native window had no key"
  BEHIND=$BELOW
  run_open_hub "Hub 1"
  check "the pie opened over the orb" wait_for "pie_over $ORB1_X $ORB1_Y" 10
  check "and took the keyboard from the window that had it" wait_for "grep -q INACTIVE $W/focused.log" 5
  shot open-hub
  press_key Escape
  check "Escape closed the pie" wait_for "pie_gone_right $ORB1_X $ORB1_Y" 5
  shot open-hub-closed
  check "the window that had the keyboard has it back" \
    wait_for "[ \"\$(grep -E 'ACTIVE|INACTIVE' $W/focused.log | tail -1 | cut -d' ' -f2)\" = ACTIVE ]" 5
  check "and Escape never reached it" eval "! grep -q 'KEY Escape' $W/focused.log"
  kill -TERM -- "-$focused_pid" 2>/dev/null
  BEHIND=$BG
  stop_program
}

check_drag_across() {  # Hub 1 from the first output onto the second [reason the rest there is not checked]
  echo "$COMPOSITOR: a drag onto the second output moves the orb there, leaves nothing behind and saves that output's place"
  local to_x=$((1280 + 300)) to_y=300 saved
  write_config
  start_program
  wait_for "orb_at $ORB1_X $ORB1_Y" 40 || fail "no orb of Hub 1"
  move_to $ORB1_X $ORB1_Y
  press
  glide $ORB1_X $ORB1_Y $to_x $to_y
  sleep 0.3
  release
  # Away as a hand goes: a leave where the drag ended is the orb settling under the pointer.
  glide $to_x $to_y 300 700
  check "the orb followed the pointer to ($to_x, $to_y)" wait_for "orb_at $to_x $to_y" 5
  shot dragged-across
  # The way it came, on both outputs, short of the orb where it stands.
  check "nothing of it is left along the way" \
    eval "[ \$(differs $((ORB1_X - 90)) $((ORB1_Y - 60)) $((to_x - ORB_SIZE / 2 - 2 - ORB1_X + 90)) 220) = 0 ]"
  check "its place was saved on the second output" wait_for "[ \"\$(hub1 monitor)\" = 1 ]" 5
  saved=$(python3 -c "print(1280 + int($SECOND_W * $(hub1 x)), int($SECOND_H * $(hub1 y)))")
  check "as the place it was left at ($saved)" within_a_pixel $saved $to_x $to_y
  if [ -n "${1:-}" ]; then
    echo "      (a rest there is not checked: $1)"
  else
    glide 300 700 $to_x $to_y
    check "a rest there opens its pie over it" wait_for "pie_over $to_x $to_y" 5
    glide $to_x $to_y 300 700
    wait_for "pie_gone $to_x $to_y" 3
  fi
  stop_program
}
