# Sourced first by every script that starts the program: runs the script again inside a
# session bus of its own, which the tray library talks to, without the bus daemon's and
# the accessibility registry's chatter. The accessibility bus is of no use here.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  dbus-run-session -- "$0" "$@" 2>&1 | grep --line-buffered -v -e "^dbus-daemon" -e "^SpiRegistry"
  exit "${PIPESTATUS[0]}"
fi
export NO_AT_BRIDGE=1
