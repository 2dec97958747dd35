# Export and import of hubs on the real program, the settings window's buttons pressed as
# a screen reader presses them and the file dialogs answered with the keys. Sourced by run.sh.

# Tools with a folder round a marker script and a shell, and an empty hub "Spare".
write_two_hubs() {
  MARKER=$TEST_HOME/launched.marker
  write_tools_hub "{\"type\": \"folder\", \"id\": \"1b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c12\", \"name\": \"Scripts\", \"icon\": null,
      \"items\": [ $(marker_entry) ]},
    {\"type\": \"shortcut\", \"id\": \"3b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c14\", \"name\": \"Shell\", \"path\": \"/bin/sh\", \"icon\": null}" \
    '{"id": "4b8b4f0e-8a53-4b5e-9d41-1c2f6a0e9c15", "name": "Spare", "x": 0.2, "y": 0.6, "monitor": 0, "items": []}'
}

# The hub named $2 in the configuration file $1, as JSON with sorted keys.
hub_named() {
  python3 -c "import json,sys; c=json.load(open(sys.argv[1])); print(json.dumps([h for h in c['hubs'] if h['name']==sys.argv[2]], sort_keys=True))" "$1" "$2"
}

test_export_delete_import_round_trip() {
  echo "export and import: a hub deleted after an export comes back with its tree"
  fresh_user
  write_two_hubs
  local exported=$TEST_HOME/Backups/hubs.json
  mkdir -p "$(dirname "$exported")"
  start_accessible_program
  wait_for '[ -n "$(visible_window "Tools")" ]' || fail "no orb window"
  # A second start shows the running copy's settings window.
  "$NIMBREL" >/dev/null 2>&1
  wait_for '[ -n "$(visible_window "Nimbrel Settings")" ]' 10 || fail "no settings window"
  wait_for 'atspi find "push button" "Export hubs…"' 20 || fail "no Export button"
  sleep 0.5
  shot settings-transfer

  atspi press "push button" "Export hubs…" >/dev/null
  wait_for '[ -n "$(visible_window "Export hubs")" ]' 10 || fail "no save dialog"
  local dialog
  dialog=$(visible_window "Export hubs")
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]' 5
  sleep 0.5
  shot save-dialog
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$exported"
  sleep 0.3
  xdotool key Return
  wait_for '[ -f "$exported" ]' 10
  check "the export holds the configuration" \
    python3 -c "import json,sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))" "$exported" "$CONFIG"
  check "in the configuration file's own layout" [ "$(tail -c 1 "$exported")" = "}" -a "$(sed -n 2p "$exported")" = '  "dwellMs": 250,' ]
  local tools
  tools=$(hub_named "$CONFIG" Tools)

  atspi press "push button" "Delete Tools" >/dev/null
  wait_for '[ "$(config_value "len(c[\"hubs\"])")" = 1 ]' 10
  check "the hub is deleted" [ "$(config_value 'len(c["hubs"])')" = 1 ]
  wait_for '[ -z "$(visible_window "Tools")" ]' 5
  check "its orb has gone" [ -z "$(visible_window "Tools")" ]

  atspi press "push button" "Import hubs…" >/dev/null
  wait_for '[ -n "$(visible_window "Import hubs")" ]' 10 || fail "no open dialog"
  dialog=$(visible_window "Import hubs")
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]' 5
  xdotool key --clearmodifiers ctrl+l
  sleep 0.3
  xdotool type --delay 5 "$exported"
  sleep 0.3
  xdotool key Return
  wait_for 'atspi find "push button" "Add hubs"' 10 || fail "the import offered no choice"
  sleep 0.5
  shot settings-import-choice
  atspi press "push button" "Add hubs" >/dev/null
  wait_for '[ "$(config_value "len(c[\"hubs\"])")" = 3 ]' 10
  check "the file's two hubs are added" [ "$(config_value 'len(c["hubs"])')" = 3 ]
  check "Tools is back with its id, place and tree" [ "$(hub_named "$CONFIG" Tools)" = "$tools" ]
  check "Spare, still here, came again under a new id" \
    [ "$(config_value 'len({h["id"] for h in c["hubs"] if h["name"] == "Spare"})')" = 2 ]
  wait_for '[ -n "$(visible_window "Tools")" ]' 5
  check "its orb is back" [ -n "$(visible_window "Tools")" ]
  wait_for 'atspi find "push button" "Delete Tools"' 10
  check "settings lists it again" atspi find "push button" "Delete Tools"
  sleep 1
  shot settings-imported
  [ "$FAILED" = 0 ] || atspi dump >"$TEST_HOME/tree.txt"
  # No check for GTK warnings here: with the accessibility bridge on, GTK 3 warns about
  # the accessibles of a file chooser it has destroyed, the open dialog's as much as the
  # save dialog's (test_file_dialog_focus_filters_and_names checks without the bridge).
  check "SIGTERM ends the program with code 0" stop_program
  stop_accessibility_bus
}
