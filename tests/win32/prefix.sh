# Sourced by the scripts that run Windows programs under Wine on a display.
#   prepare_prefix PREFIX [DPI]
# Makes the prefix on first use and, given DPI, sets its text scale (LogPixels), both
# under a lock so that tests run side by side make it once. Wine's own background
# processes must hold neither the lock nor the caller's output.
prepare_prefix() {
  local prefix=$1 dpi=${2:-}
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
      wineserver --wait 9>&-
    fi
    if [ -n "$dpi" ] && [ "$(cat "$prefix.dpi" 2>/dev/null)" != "$dpi" ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1 9>&-
      wineserver --wait 9>&-
      echo "$dpi" >"$prefix.dpi"
    fi
  ) 9>"$prefix.lock"
}
