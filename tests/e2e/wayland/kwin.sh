#!/usr/bin/env bash
# End-to-end checks of the program as a native Wayland client, its orbs and pie layer
# surfaces, on a headless KWin (its virtual backend) with two outputs. The pointer is
# KWin's own fake input, so what a click hits is decided where users' clicks are.
#   tests/e2e/wayland/kwin.sh        the program at build/src/nimbrel
#   NIMBREL=path WL_ROOT=folder tests/e2e/wayland/kwin.sh
# Skips (and passes) where kwin_wayland or its tools are missing. Run as root, KWin and
# every client run as NIMBREL_E2E_USER (nobody). Screenshots: tests/e2e/output/kwin-*.png.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/requires.sh" "KWin" kwin_wayland wayland-scanner cc dbus-run-session convert python3
fake_input_xml=/usr/share/plasma-wayland-protocols/fake-input.xml
[ -f "$fake_input_xml" ] || skip "no $fake_input_xml (plasma-wayland-protocols)"
COMPOSITOR=kwin
SECOND_W=1280 SECOND_H=800  # the virtual backend makes every output alike
source "$here/lib.sh"

# --- the session -------------------------------------------------------------------
make_session_folders
BELOW=58,111,200  # the native window's, win.py
SOCKET=wayland-k70
protocols=$(dirname "$fake_input_xml")
(cd "$W/tools" &&
  wayland-scanner client-header "$fake_input_xml" fi-client.h &&
  wayland-scanner private-code "$fake_input_xml" fi-protocol.c &&
  cc -O1 -I. -o kfake "$here/kfake.c" fi-protocol.c -lwayland-client &&
  wayland-scanner client-header "$protocols/kde-output-device-v2.xml" kod-client.h &&
  wayland-scanner private-code "$protocols/kde-output-device-v2.xml" kod-protocol.c &&
  wayland-scanner client-header "$protocols/kde-output-management-v2.xml" kom-client.h &&
  wayland-scanner private-code "$protocols/kde-output-management-v2.xml" kom-protocol.c &&
  cc -O1 -I. -o kscale "$here/kscale.c" kod-protocol.c kom-protocol.c -lwayland-client) ||
  skip "the fake input and output clients do not build"
# The installed binary carries a file capability that a process here may not take on.
cp "$(command -v kwin_wayland)" "$W/tools/kwin_wayland"
chmod -R a+rX "$W/tools"
cat >"$W/session.sh" <<SH
#!/bin/sh
echo "\$DBUS_SESSION_BUS_ADDRESS" > "$W/bus"
exec "$W/tools/kwin_wayland" --virtual --width 1280 --height 800 --output-count 2 --socket $SOCKET --no-lockscreen
SH
chmod 755 "$W/session.sh"
start "$OUTPUT/.kwin.log" "${runas[@]}" env HOME="$W/home" XDG_RUNTIME_DIR="$RT" QT_QPA_PLATFORM=offscreen \
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 dbus-run-session -- "$W/session.sh"
wait_for "[ -S $RT/$SOCKET ] && [ -s $W/bus ]" 30 || { tail -20 "$OUTPUT/.kwin.log" >&2; skip "KWin did not start here"; }
session_env=(HOME="$W/home" XDG_RUNTIME_DIR="$RT" WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland
             XDG_CURRENT_DESKTOP=KDE DBUS_SESSION_BUS_ADDRESS="$(cat "$W/bus")" NO_AT_BRIDGE=1)
# As a Plasma session does: what the bus starts on demand (KDE's portal among them, a Qt
# program) runs on this session's display.
U dbus-update-activation-environment QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$SOCKET" XDG_CURRENT_DESKTOP=KDE \
  XDG_SESSION_TYPE=wayland 2>/dev/null

grab() { U /usr/bin/python3 "$here/screenshot-kwin.py" --logical "$@" 2>/dev/null; }
grab_native() { U /usr/bin/python3 "$here/screenshot-kwin.py" "$@" 2>/dev/null; }
shot() { grab | convert ppm:- "$OUTPUT/kwin-$1.png" 2>/dev/null; }
wait_for "grab 0 0 1 1 | python3 '$here/pixels.py' differs 0,0,0 >/dev/null" 20 || { echo "KWin shows nothing" >&2; exit 1; }
BG=$(grab 5 795 1 1 | python3 -c 'import sys; d = sys.stdin.buffer.read(); print(",".join(str(b) for b in d[-3:]))')
BEHIND=$BG

mkfifo "$W/ptr"
chmod 666 "$W/ptr"
start "$W/kfake.log" "${runas[@]}" env "${session_env[@]}" sh -c "exec '$W/tools/kfake' < '$W/ptr'"
exec 7>"$W/ptr"
ptr() { printf '%s\n' "$@" >&7; }
move_to() { ptr "abs $1 $2"; }
press() { ptr "press 272"; }
release() { ptr "release 272"; }
press_key() { ptr "key $([ "$1" = Escape ] && echo 1 || echo 30)"; }  # Escape or a
# KDE runs a custom shortcut's command as the session's user, in the session.
run_open_hub() { U "$NIMBREL" --open-hub "$1"; }
# Layer surfaces stand above every ordinary window already.
bring_orb_up() { :; }

# KDE's own shortcuts portal, started by the bus as in a Plasma session: a hub's shortcut
# either opens its pie while a native window has the keyboard, or the program finds out
# that the desktop bound nothing and says so. Plasma 5.27 with xdg-desktop-portal 1.16
# (Debian 12) binds nothing for a program outside a sandbox: it knows no app id for it.
# The settings window of a first start says the desktop binds shortcuts, and says what to
# do instead once the portal has bound none of the one the user then sets.
check_settings_hint_follows_portal() {
  U rm -rf "$W/config/Nimbrel"
  CONFIG=$W/config/Nimbrel/config.json
  local plain=$NIMBREL
  NIMBREL=$(dirname "$NIMBREL")/nimbrel-scripted program_env=(NIMBREL_TEST_SCRIPT="$here/../pages/shortcut-hint.js")
  start_program
  NIMBREL=$plain program_env=()
  check "settings said the desktop binds shortcuts, then, with one set and bound nowhere, where to bind them" \
    wait_for "hub1 name | grep -q 'binds none$'" 20
}

check_kde_portal() {
  echo "kwin: a hub's shortcut through KDE's own portal works, or the program says it cannot"
  if [ ! -x /usr/libexec/xdg-desktop-portal ] || ! compgen -G "/usr/lib/*/libexec/xdg-desktop-portal-kde" >/dev/null; then
    echo "    skipped: no xdg-desktop-portal-kde (scripts/install-deps.sh installs it)"
    return
  fi
  write_config
  U sed -i 's/"monitor":0,/"monitor":0,"shortcut":"alt+ctrl+w",/' "$CONFIG"
  start_program
  if wait_for "grep -q \"no global shortcuts through the desktop's portal\" '$PROGRAM_LOG'" 15; then
    check "the program says the desktop bound none of its shortcuts" \
      grep -q "bound none of the shortcuts" "$PROGRAM_LOG"
    echo "      (KDE's portal bound nothing for the program: nimbrel --open-hub is the way there)"
    stop_program
    check_settings_hint_follows_portal
  else
    move_to 300 700
    start "$W/typed.log" "${runas[@]}" env "${session_env[@]}" GDK_BACKEND=wayland /usr/bin/python3 "$here/win.py" typed 1200 620 600
    local typed_pid=$LAST_PID
    wait_for "grep -q ACTIVE $W/typed.log" 20 || fail "the native window never took the focus"
    BEHIND=$BELOW
    ptr "down 29" "down 56" "down 17" "up 17" "up 56" "up 29"  # Ctrl+Alt+W
    check "the desktop's shortcut opened the pie over the orb" wait_for "pie_over $ORB1_X $ORB1_Y" 5
    kill -TERM -- "-$typed_pid" 2>/dev/null
    BEHIND=$BG
  fi
  stop_program
}

# --- the program -------------------------------------------------------------------
check_orbs_at_places
start_window_below
check_rests
check_pie_concentric
check_corner_click
# KWin's fake input moves the pointer by absolute motion, as a tablet or a virtual
# machine's pointer does: KWin sends no relative motion for it.
check_drag_and_restart

echo "kwin: a drag by relative motion, as a mouse's, moves the orb as far as the pointer went"
write_config
start_program
wait_for "orb_at $ORB1_X $ORB1_Y" 40 || fail "no orb of Hub 1"
move_to $ORB1_X $ORB1_Y
press
for step in $(seq 1 10); do
  ptr "rel -8 4"
  sleep 0.015
done
sleep 0.3
release
check "the orb followed the pointer to ($((ORB1_X - 80)), $((ORB1_Y + 40)))" wait_for "orb_at $((ORB1_X - 80)) $((ORB1_Y + 40))" 5
stop_program
check_drag_across

check_open_hub
check_kde_portal

stop_program
# As the desktop's display settings set it. KWin keeps the mode and shrinks the output in
# the layout: 1280 × 800 at 1.5 is 853 × 533 there.
U "$W/tools/kscale" 1 1.5 || fail "KWin did not take the scale"
SECOND_W=853 SECOND_H=533
check_scaled_output

exit $FAILED
