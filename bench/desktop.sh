# The benches' desktop, sourced by each bench: a private Xvfb of 1280 × 800 with openbox
# and xcompmgr, as a user's desktop has, and everything stopped when the bench ends.
#   start_bench_desktop FIRST-DISPLAY-NUMBER     sets DISPLAY and pids
#     (NIMBREL_BENCH_DISPLAY=N takes display :N instead, for a session given its own numbers)
#   use_fresh_home                               a fresh home for the program, in $home
source "$root/tests/e2e/session-bus.sh"

start_bench_desktop() {
  local display_number=${NIMBREL_BENCH_DISPLAY:-$(($1 + RANDOM % 50))}
  while [ -e "/tmp/.X11-unix/X$display_number" ]; do display_number=$((display_number + 1)); done
  export DISPLAY=:$display_number
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids=($!)
  home=""
  trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; [ -n "$home" ] && rm -rf "$home"' EXIT
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 & pids+=($!)
  # NIMBREL_BENCH_COMPOSITOR=none: no compositing manager, so the pie draws on the software path.
  [ "${NIMBREL_BENCH_COMPOSITOR:-}" = none ] || { xcompmgr >/dev/null 2>&1 & pids+=($!); }
  sleep 1
}

use_fresh_home() {
  home=$(mktemp -d /tmp/nimbrel-bench-XXXXXX)
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Nimbrel" && chmod 700 "$XDG_RUNTIME_DIR"
}

# One hub "Bench" centred at (960, 400) with one shortcut and a rest of 160 ms.
write_bench_hub() {
  cat >"$XDG_CONFIG_HOME/Nimbrel/config.json" <<'JSON'
{"dwellMs": 160, "accent": "#7EB8D4", "hubs": [
 {"id": "00000000-0000-4000-8000-000000000001", "name": "Bench", "x": 0.75, "y": 0.5, "monitor": 0,
  "items": [{"type": "shortcut", "id": "00000000-0000-4000-8000-000000000002", "name": "True",
             "path": "/bin/true", "icon": null}]}]}
JSON
}
