# Helpers for driving the real program on an X server. Sourced by run.sh.

# The screen every test runs on: one monitor, scale factor 1.
SCREEN_W=1280
SCREEN_H=800

# The product's constants, from the file the host and the page read (views/product.json):
# the orb's side, the pie's size, where the pie stands over its orb and where its ring
# may go, the ring's radius.
eval "$(python3 - "$(dirname "${BASH_SOURCE[0]}")/../../views/product.json" <<'PY'
import json, sys
product = json.load(open(sys.argv[1]))
pie = product["pie"]
print(f"ORB_SIZE={product['orb']['size']} PIE_W={pie['width']} PIE_H={pie['height']}")
print(f"PIE_ORB_FROM_TOP={pie['orbFromTop']} PIE_MARGIN={pie['centreMargin']}")
print(f"PIE_MARGIN_BOTTOM={pie['centreMarginBottom']} RING_RADIUS={pie['ringRadius']}")
print(f"SETTINGS_W={product['settings']['width']} SETTINGS_H={product['settings']['height']}")
PY
)"

clamp() {  # clamp <value> <low> <high>
  local value=$1 low=$2 high=$3
  ((value < low)) && value=$low
  ((value > high)) && value=$high
  echo "$value"
}

fail() {
  echo "    FAIL: $*" >&2
  FAILED=1
  return 1
}

check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then echo "    ok: $what"; else fail "$what"; fi
}

# Microseconds since the epoch. $SECONDS counts whole seconds from a moment that may
# already be most of one second old, so a limit in it could end up to a second early.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t)); }

# Waits until a command succeeds, up to $2 whole seconds (default 15).
wait_for() {
  local what=$1 deadline=$(($(now_us) + ${2:-15} * 1000000))
  while ! eval "$what" >/dev/null 2>&1; do
    (($(now_us) >= deadline)) && return 1
    sleep 0.1
  done
}

# A fresh user: home, configuration and runtime folders of its own.
fresh_user() {
  TEST_HOME=$(mktemp -d /tmp/nimbrel-e2e-XXXXXX)
  export HOME=$TEST_HOME
  export XDG_CONFIG_HOME=$TEST_HOME/.config
  export XDG_RUNTIME_DIR=$TEST_HOME/run
  export XDG_DATA_HOME=$TEST_HOME/.local/share
  export XDG_CACHE_HOME=$TEST_HOME/.cache
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  CONFIG=$XDG_CONFIG_HOME/Nimbrel/config.json
}

start_program() {  # start_program [program], the program under test by default
  "${1:-$NIMBREL}" >"$TEST_HOME/program.log" 2>&1 &
  PROGRAM_PID=$!
}

# Ends the program with SIGTERM and answers its exit code.
stop_program() {
  [ -n "${PROGRAM_PID:-}" ] || return 0
  kill -TERM "$PROGRAM_PID" 2>/dev/null
  local code=0
  wait "$PROGRAM_PID" || code=$?
  PROGRAM_PID=
  return $code
}

# The visible window whose title is exactly $1 (the first, if several).
visible_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# "X Y W H" of a window on the screen.
geometry() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  echo "$X $Y $WIDTH $HEIGHT"
}

shot() {
  import -window root "$OUTPUT/$1.png"
}

# The colour of one screen pixel, as ImageMagick names it (srgb(r,g,b)).
pixel() {  # pixel <png> <x> <y>
  convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
}

# Reads a value from the configuration file with a Python expression over `c`.
config_value() {
  python3 -c "import json,sys; c=json.load(open(sys.argv[1])); print($1)" "$CONFIG"
}

# A configuration with one hub "Tools" at the usual place, holding the given entries
# (JSON objects, comma-separated), and after it the hub $2 if given (a JSON object).
write_tools_hub() {
  mkdir -p "$(dirname "$CONFIG")"
  cat >"$CONFIG" <<JSON
{
  "dwellMs": 250,
  "accent": "#7EB8D4",
  "hubs": [
    {
      "id": "0b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c11",
      "name": "Tools",
      "x": 0.82,
      "y": 0.25,
      "monitor": 0,
      "items": [ $1 ]
    }${2:+, $2}
  ]
}
JSON
}

# A script entry that leaves the file $MARKER when launched, named "Marker" (the
# caller sets MARKER: this runs in a subshell).
# A script that writes WORD into the file MARKER when it runs.
marking_script() {  # SCRIPT MARKER WORD
  printf '#!/bin/sh\necho %s > "%s"\n' "$3" "$2" >"$1"
  chmod +x "$1"
}
marker_entry() {
  local script=$TEST_HOME/make-marker.sh
  marking_script "$script" "$MARKER" launched
  echo "{\"type\": \"shortcut\", \"id\": \"5d0f7e2a-3c4b-4e8f-9a1d-2b3c4d5e6f70\", \"name\": \"Marker\", \"path\": \"$script\", \"icon\": null}"
}
