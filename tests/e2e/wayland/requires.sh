# What each compositor's script checks first, sourced with the name its skip line gives
# and the tools it needs: the program under test (NIMBREL, or the build's), the tools,
# and GTK's Python binding for the native test window (win.py). Where one is missing,
# the script skips, and passes. Defines `root`, NIMBREL and `skip`.
#   source "$here/requires.sh" NAME TOOL...
root=$(cd "$here/../../.." && pwd)
NIMBREL=${NIMBREL:-$root/build/src/nimbrel}
checks_name=$1
shift
skip() {
  echo "SKIP $checks_name end-to-end tests: $*"
  exit 0
}
[ -x "$NIMBREL" ] || skip "no program at $NIMBREL"
for tool in "$@"; do
  command -v "$tool" >/dev/null || skip "no $tool (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null || skip "no python3-gi"
