# End-to-end checks of what the user is told about the configuration file. Sourced by run.sh.

# The settings window's top half, where a notice about the file would stand.
settings_top() {  # settings_top <png> → a checksum of the pixels
  local settings
  settings=$(visible_window "Nimbrel Settings")
  read -r x y _ _ <<<"$(geometry "$settings")"
  convert "$1" -crop "460x300+$x+$y" +repage -format '%#' info:
}

test_set_aside_file_is_explained() {
  echo "a configuration with a typo: settings says what was wrong and where the file was kept"
  fresh_user
  start_program
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' || fail "no settings window on a first start"
  sleep 1.5
  shot settings-first-start
  local clean
  clean=$(settings_top "$OUTPUT/settings-first-start.png")
  stop_program

  fresh_user
  mkdir -p "$(dirname "$CONFIG")"
  printf '{\n  "dwellMs": 250,\n  "accent": "#7EB8D4"\n  "hubs": []\n}\n' >"$CONFIG"
  local original
  original=$(sha256sum <"$CONFIG")
  start_program
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' || fail "no settings window after a file was set aside"
  sleep 1.5
  shot settings-set-aside
  local kept
  kept=$(ls "$(dirname "$CONFIG")"/config.unusable-*.json 2>/dev/null | head -n 1)
  check "the unusable file is kept beside the new one" [ -n "$kept" ]
  check "byte for byte" [ "$(sha256sum <"$kept")" = "$original" ]
  check "settings shows a notice the first start does not" \
    [ "$(settings_top "$OUTPUT/settings-set-aside.png")" != "$clean" ]
  check "SIGTERM ends the program with code 0" stop_program
}
