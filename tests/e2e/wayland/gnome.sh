#!/usr/bin/env bash
# End-to-end checks of the program on a headless GNOME Shell with two monitors, where it
# runs as an X11 client through Xwayland (mutter offers no layer surfaces). The pointer
# is the shell's own (a Clutter virtual device driven over org.gnome.Shell.Eval), so a
# click in an orb's corner is decided by mutter, as a user's is; xdotool would move the
# pointer inside Xwayland only.
#   tests/e2e/wayland/gnome.sh        the program at build/src/nimbrel
#   NIMBREL=path WL_ROOT=folder tests/e2e/wayland/gnome.sh
# Skips (and passes) where gnome-shell or its tools are missing. Run as root, it runs
# in mount and network namespaces of its own: a private /tmp and abstract socket space
# for Xwayland's display, and no logind seats left behind in /run/systemd; the shell and
# every client run as NIMBREL_E2E_USER (nobody). Screenshots: tests/e2e/output/gnome-*.png.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/requires.sh" "GNOME Shell" gnome-shell Xwayland gdbus dbus-daemon dbus-run-session gsettings convert python3

if [ "$(id -u)" = 0 ] && [ -z "${NIMBREL_GNOME_NAMESPACE:-}" ]; then
  exec unshare --mount --net --propagation private -- env NIMBREL_GNOME_NAMESPACE=1 "$0" "$@" ||
    skip "no namespaces here"
fi
if [ -n "${NIMBREL_GNOME_NAMESPACE:-}" ]; then
  [ -d /run/systemd ] && mount -t tmpfs none /run/systemd
  # What of ours lives under the old /tmp (a checkout there, the program, the scratch
  # folder) is bound back into the private one.
  keep=()
  for path in "$root" "$(dirname "$NIMBREL")" "${WL_ROOT:-}"; do
    case "$path" in /tmp/*) keep+=("$path") ;; esac
  done
  [ ${#keep[@]} = 0 ] || mount --bind /tmp /mnt
  mount -t tmpfs -o mode=1777 none /tmp
  for path in "${keep[@]}"; do
    mkdir -p "$path" && mount --bind "/mnt${path#/tmp}" "$path"
  done
  mkdir -m 1777 /tmp/.X11-unix
fi

COMPOSITOR=gnome
source "$here/lib.sh"

# --- the session -------------------------------------------------------------------
make_session_folders
BG=30,60,90       # the desktop's background, set below
BELOW=58,111,200  # the native window's, win.py
BEHIND=$BG
SOCKET=wayland-g70
extension=nimbrel-checks@nimbrel.invalid
U() { "${runas[@]}" env "${session_env[@]}" "$@"; }
base_env=(HOME="$W/home" XDG_RUNTIME_DIR="$RT" XDG_CONFIG_HOME="$W/home/.config"
          XDG_DATA_HOME="$W/home/.local/share" NO_AT_BRIDGE=1)
"${runas[@]}" mkdir -p "$W/home/.local/share/gnome-shell/extensions/$extension"
"${runas[@]}" cp "$here/gnome-extension/metadata.json" "$here/gnome-extension/extension.js" \
  "$W/home/.local/share/gnome-shell/extensions/$extension/"

# A stand-in system bus (the shell asks it for logind, accounts and the like, and goes on
# without them), then the shell inside a session bus of its own.
start "$W/sysbus.log" "${runas[@]}" dbus-daemon --session --address="unix:path=$W/sysbus" --nofork
wait_for "[ -S $W/sysbus ]" 10 || skip "no bus"
cat >"$W/session.sh" <<EOF
#!/bin/sh
echo "\$DBUS_SESSION_BUS_ADDRESS" > "$W/bus"
gsettings set org.gnome.shell enabled-extensions "['$extension']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version 9999
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.background picture-options none
gsettings set org.gnome.desktop.background color-shading-type solid
gsettings set org.gnome.desktop.background primary-color '#1e3c5a'
exec gnome-shell --wayland --headless --wayland-display=$SOCKET --virtual-monitor 1280x800 --virtual-monitor 1024x768
EOF
chmod 755 "$W/session.sh"
start "$OUTPUT/.gnome-shell.log" "${runas[@]}" env "${base_env[@]}" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$W/sysbus" \
  dbus-run-session -- "$W/session.sh"
wait_for "[ -S $RT/$SOCKET ] && ls $RT/.mutter-Xwaylandauth.* >/dev/null 2>&1 && [ -s $W/bus ]" 40 ||
  { tail -20 "$OUTPUT/.gnome-shell.log" >&2; skip "GNOME Shell did not start here"; }
xdisplay=$(grep -o 'Using public X11 display :[0-9]*' "$OUTPUT/.gnome-shell.log" | tail -1 | grep -o ':[0-9]*')
session_env=("${base_env[@]}" WAYLAND_DISPLAY="$SOCKET" DISPLAY="${xdisplay:-:0}"
             XAUTHORITY="$(ls "$RT"/.mutter-Xwaylandauth.* | head -1)" XDG_SESSION_TYPE=wayland
             XDG_CURRENT_DESKTOP=GNOME DBUS_SESSION_BUS_ADDRESS="$(cat "$W/bus")")

shell_eval() {  # answers what the script's last expression gives, or fails
  local answer
  answer=$(U gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
  [[ $answer == "(true, "* ]] || return 1
  answer=${answer#(true, \'}
  echo "${answer%\')}"
}
# The pointer: a virtual device of the shell's seat, made before any client starts (a
# client that starts without one never hears of the pointer); and a keyboard, without
# which no window is ever given the focus.
pointer='const C = imports.gi.Clutter; const G = imports.gi.GLib;
const seat = C.get_default_backend().get_default_seat();
if (!global._nimbrelPointer) global._nimbrelPointer = seat.create_virtual_device(C.InputDeviceType.POINTER_DEVICE);
if (!global._nimbrelKeyboard) global._nimbrelKeyboard = seat.create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE);
const p = global._nimbrelPointer;'
wait_for "shell_eval \"\$pointer 'ready'\" | grep -q ready" 30 || { echo "the shell runs no scripts" >&2; exit 1; }
move_to() { shell_eval "$pointer p.notify_absolute_motion(G.get_monotonic_time(), $1, $2); 1" >/dev/null; }
button() { shell_eval "$pointer p.notify_button(G.get_monotonic_time(), C.BUTTON_PRIMARY, C.ButtonState.$1); 1" >/dev/null; }
press() { button PRESSED; }
release() { button RELEASED; }
press_key() {  # Escape or a
  local state
  for state in PRESSED RELEASED; do
    shell_eval "$pointer global._nimbrelKeyboard.notify_keyval(G.get_monotonic_time(), C.KEY_$1, C.KeyState.$state); 1" >/dev/null
  done
}
# GNOME runs a custom shortcut's command as the session's user, in the session.
run_open_hub() { U "$NIMBREL" --open-hub "$1"; }
# One call per glide: the steps are timed inside the shell, 8 pixels each 15 ms.
glide() {
  local steps
  steps=$(shell_eval "$pointer const [x0, y0, x1, y1] = [$1, $2, $3, $4];
    const n = Math.floor((Math.abs(x1 - x0) + Math.abs(y1 - y0)) / 8) + 1;
    for (let i = 1; i <= n; i++) G.timeout_add(G.PRIORITY_DEFAULT, 15 * i, () => {
      p.notify_absolute_motion(G.get_monotonic_time(), x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n); return false; });
    n")
  sleep "$(python3 -c "print(${steps:-1} * 0.015 + 0.05)")"
}
screenshot_area() {  # X Y W H FILE
  U gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.ScreenshotArea "$1" "$2" "$3" "$4" false "$5" >/dev/null 2>&1
}
grab() {
  screenshot_area "$@" "$W/grab.png" && convert "$W/grab.png" ppm:- 2>/dev/null
}
shot() { screenshot_area 0 0 $LAYOUT_W $LAYOUT_H "$W/shot.png" && cp "$W/shot.png" "$OUTPUT/gnome-$1.png"; }
# Orbs live among ordinary windows, and mutter puts a newly focused window (and one
# clicked) over them; the shell raises the orb, as a user would bring it back.
bring_orb_up() {
  shell_eval "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() == '$1').forEach(w => w.raise()); 1" >/dev/null
}
wait_for "grab 5 795 1 1 | python3 '$here/pixels.py' differs $BG | grep -qx 0" 20 ||
  { echo "the desktop does not show its background" >&2; exit 1; }

# --- the program -------------------------------------------------------------------
check_orbs_at_places
check "its orbs are Xwayland's windows" eval "U xwininfo -root -tree | grep -q '\"Hub 1\"'"
start_window_below
check_rests
check_pie_concentric
check_corner_click
check_drag_and_restart
# On GNOME Shell 43 an X window moved onto another monitor gets no pointer there until it
# is mapped again (xwayland_moves.cpp). Mapped again at the release, the dragged orb still
# opens nothing on a rest there in about half the runs, and mapped again later the shell
# places it anew: the rest there is not checked until that is understood.
check_drag_across "GNOME 43 leaves the orb dropped there without the pointer in about half the runs"
check_open_hub

exit $FAILED
