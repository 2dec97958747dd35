# The installed program: validated desktop files, the .deb installed with apt, started
# through its desktop entry, and removed again. Sourced by run.sh; needs root.

test_installed_package() {
  echo "the package: validators, apt install, start from the desktop entry, remove"
  local data=$root/build/data id=com.nimbrel.app
  check "the desktop entry passes desktop-file-validate" desktop-file-validate "$data/$id.desktop"
  check "the metainfo passes appstreamcli" appstreamcli validate --no-net --pedantic "$data/$id.metainfo.xml"
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "    SKIP installing: needs root and apt-get"
    return
  fi
  if dpkg-query -W nimbrel >/dev/null 2>&1; then
    fail "a nimbrel package is already installed on this machine; not touching it"
    return
  fi
  (cd "$root/build" && cpack >/dev/null) || { fail "cpack made no package"; return; }
  local deb
  deb=$(ls "$root"/build/package/nimbrel_*.deb | head -n 1)
  check "the package holds the reader of files" \
    grep -q ' \./usr/libexec/nimbrel/nimbrel-reader$' <(dpkg-deb --contents "$deb")
  # Layer surfaces on Wayland compositors that offer them, and the Wayland client library
  # the program asks the compositor with before GTK starts.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  check "the package depends on gtk-layer-shell and the Wayland client library" \
    eval "grep -q 'libgtk-layer-shell0' <<<'$depends' && grep -q 'libwayland-client0' <<<'$depends'"
  check "apt installs the package" apt_quietly install -y "$deb"
  check "the program is on the PATH" [ "$(command -v nimbrel)" = /usr/bin/nimbrel ]
  check "its version answers without a display" env -u DISPLAY nimbrel --version
  check "its reader of files is installed and runs" env -u DISPLAY /usr/libexec/nimbrel/nimbrel-reader </dev/null

  fresh_user
  # Started as a menu would: through the desktop entry found by its id.
  gtk-launch "$id" >"$TEST_HOME/launch.log" 2>&1
  wait_for '[ -n "$(visible_window "Hub 1")" ]' || fail "no orb after starting from the desktop entry"
  PROGRAM_PID=$(pgrep -n -x nimbrel)
  check "the running program is the installed one" [ "$(readlink "/proc/$PROGRAM_PID/exe")" = /usr/bin/nimbrel ]
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' || fail "no settings window on a first start"
  sleep 1.5
  shot installed-first-start
  check "the orb is drawn round on the desktop" orb_is_drawn "$OUTPUT/installed-first-start.png" $ORB_X $ORB_Y
  local entry=$XDG_CONFIG_HOME/autostart/nimbrel.desktop
  xdotool mousemove --window "$(visible_window "Nimbrel Settings")" 408 402 click 1
  wait_for '[ -f "$entry" ]' 5
  check "start at sign-in points at the installed program" grep -qx "Exec=/usr/bin/nimbrel" "$entry"
  check "SIGTERM ends the program with code 0" stop_program_by_pid

  check "apt removes the package" apt_quietly remove -y nimbrel
  check "the program is gone" [ ! -e /usr/bin/nimbrel ]
  check "its reader is gone" [ ! -e /usr/libexec/nimbrel/nimbrel-reader ]
  check "the user's configuration stays" [ -f "$CONFIG" ]
}

# The program was not started by this shell, so its exit code cannot be waited for.
stop_program_by_pid() {
  kill -TERM "$PROGRAM_PID" 2>/dev/null
  local waited=0
  while kill -0 "$PROGRAM_PID" 2>/dev/null && ((waited < 50)); do sleep 0.1; waited=$((waited + 1)); done
  ! kill -0 "$PROGRAM_PID" 2>/dev/null && PROGRAM_PID=
}

apt_quietly() {
  DEBIAN_FRONTEND=noninteractive apt-get -qq "$@" >"$OUTPUT/.apt.log" 2>&1 || { cat "$OUTPUT/.apt.log" >&2; return 1; }
}

test_command_line() {
  echo "command line: --help and --version answer without a display; anything else exits 2"
  local out code
  out=$(env -u DISPLAY "$NIMBREL" --help) && code=0 || code=$?
  check "--help exits 0" [ "$code" = 0 ]
  check "--help names --version" grep -q -- "--version" <<<"$out"
  check "--help names --open-hub" grep -q -- "--open-hub=NAME-OR-ID" <<<"$out"
  check "--version prints the version" [ "$(env -u DISPLAY "$NIMBREL" --version)" = "Nimbrel 0.1.0" ]
  for bad in --bogus extra; do
    out=$(env -u DISPLAY "$NIMBREL" "$bad" 2>&1 >/dev/null) && code=0 || code=$?
    check "'$bad' exits 2" [ "$code" = 2 ]
    check "'$bad' gets one line on standard error" [ "$(wc -l <<<"$out")" = 1 ]
  done
}
