# End-to-end checks of what a screen reader and the keyboard get from the real program:
# the accessible tree over AT-SPI, and a launch by keys alone. Sourced by run.sh.

# Runs a question against the accessible tree of the running program, with the system's
# python3 (which has pyatspi). Prints what it found; fails when it finds nothing.
#   atspi find <role> <name>     the first accessible with this role and name
#   atspi press <role> <name>    its first action, as a screen reader's user would
#   atspi items <menu name>      the names of that menu's items, one a line
#   atspi focused                what has the focus
#   atspi dump                   the whole tree with states, for a look when a check fails
atspi() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
import pyatspi

def walk(acc, depth=0):
    yield acc, depth
    if depth > 60:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)

def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and 'nimbrel' in (app.name or '').lower():
            yield app

def find(role, name):
    for app in program():
        for acc, _ in walk(app):
            if acc.getRoleName() == role and acc.name == name:
                return acc
    return None

what = sys.argv[1]
if what == 'dump':
    for app in program():
        for acc, depth in walk(app):
            states = [pyatspi.stateToString(s) for s in acc.getState().getStates()]
            print('  ' * depth + f'{acc.getRoleName()} "{acc.name}" {" ".join(states)}')
    sys.exit(0)
if what == 'focused':
    found = [acc for app in program() for acc, _ in walk(app)
             if acc.getState().contains(pyatspi.STATE_FOCUSED) and acc.getRoleName() != 'frame']
    for acc in found:
        print(f'{acc.getRoleName()} "{acc.name}"')
    sys.exit(0 if found else 1)
if what == 'items':
    menu = find('menu', sys.argv[2])
    if menu is None:
        sys.exit(1)
    names = [acc.name for acc, _ in walk(menu) if acc.getRoleName() == 'menu item']
    print('\n'.join(names))
    sys.exit(0 if names else 1)
acc = find(sys.argv[2], sys.argv[3])
if acc is None:
    sys.exit(1)
if what == 'press':
    action = acc.queryAction()
    print(action.getName(0))
    sys.exit(0 if action.doAction(0) else 1)
sys.exit(0)
PY
}

atspi_focus_is() {  # the focused menu item is named $1
  atspi focused | grep -qx "menu item \"$1\""
}

# The accessibility bus, and a program that speaks on it. The other tests keep it off.
start_accessible_program() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  ATSPI_PID=$!
  # A program that finds no registry gives up on the bus for good: wait until the
  # registry answers (asking for the desktop starts it).
  wait_for 'timeout 5 /usr/bin/python3 -c "import pyatspi; pyatspi.Registry.getDesktop(0).childCount"' 20 ||
    fail "the accessibility registry did not start"
  env -u NO_AT_BRIDGE "$NIMBREL" >"$TEST_HOME/program.log" 2>&1 &
  PROGRAM_PID=$!
}

stop_accessibility_bus() {
  [ -n "${ATSPI_PID:-}" ] && kill "$ATSPI_PID" 2>/dev/null && wait "$ATSPI_PID" 2>/dev/null
  ATSPI_PID=
}

test_screen_reader_and_keys_launch() {
  echo "screen reader: the orb's button and the pie's items by name; arrows and Enter launch"
  fresh_user
  MARKER=$TEST_HOME/launched.marker
  local other=$TEST_HOME/other.sh
  marking_script "$other" "$TEST_HOME/other.marker" wrong
  write_tools_hub "{\"type\": \"shortcut\", \"id\": \"8d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f73\", \"name\": \"Other\", \"path\": \"$other\", \"icon\": null},
    $(marker_entry)"
  start_accessible_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  wait_for 'atspi find "push button" "Tools, hub"' 20
  check "the orb is a button named after its hub" atspi find "push button" "Tools, hub"
  # Pressed as a screen reader presses it: the pie opens with the keyboard focus.
  atspi press "push button" "Tools, hub" >/dev/null
  wait_for '[ -n "$(visible_window "Nimbrel")" ]' 5 || { atspi dump >"$TEST_HOME/tree.txt"; fail "the pie did not open"; }
  local pie
  pie=$(visible_window "Nimbrel")
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]' 5
  check "the pie has the keyboard focus" [ "$(xdotool getactivewindow 2>/dev/null)" = "$pie" ]
  wait_for '[ "$(atspi items Tools | tr "\n" ,)" = "Other,Marker," ]' 10
  check "the pie is a menu of the hub's entries" [ "$(atspi items Tools | tr '\n' ,)" = "Other,Marker," ]
  # The pointer is far away: the keys alone choose and launch.
  xdotool mousemove 200 700
  xdotool key Right
  wait_for 'atspi focused | grep -qx "menu item \"Other\""' 5
  check "the hot wedge is the focused item for a screen reader" atspi_focus_is "Other"
  xdotool key Right
  wait_for 'atspi focused | grep -qx "menu item \"Marker\""' 5
  check "and follows the arrow keys" atspi_focus_is "Marker"
  shot keys-hot-wedge
  xdotool key Return
  wait_for '[ -f "$MARKER" ]' 5
  check "Enter launched the second entry" [ "$(cat "$MARKER" 2>/dev/null)" = launched ]
  check "and not the first" [ ! -e "$TEST_HOME/other.marker" ]
  wait_for '[ -z "$(visible_window "Nimbrel")" ]' 5
  check "the pie closed after the launch" [ -z "$(visible_window "Nimbrel")" ]
  [ "$FAILED" = 0 ] || atspi dump >"$TEST_HOME/tree.txt"
  check "SIGTERM ends the program with code 0" stop_program
  stop_accessibility_bus
}
