#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Safe to run again:
# it stays quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libkeybinder-3.0-dev libpng-dev
  gettext python3 xvfb xauth openbox xcompmgr xdotool imagemagick x11-utils dbus-x11
  chromium shared-mime-info adwaita-icon-theme hicolor-icon-theme
  librsvg2-bin desktop-file-utils appstream dpkg-dev libgtk-3-bin
  python3-pyatspi at-spi2-core
  # Wayland: layer surfaces and the relative pointer; headless sway, its screenshots and
  # a native test window for the end-to-end checks.
  libgtk-layer-shell-dev libwayland-dev wayland-protocols libxkbcommon-dev
  sway grim python3-gi gir1.2-gtk-3.0
  # The same checks on headless GNOME Shell (through Xwayland) and KWin (layer surfaces,
  # pointer through KWin's fake input protocol).
  gnome-shell xwayland libglib2.0-bin dbus-daemon kwin-wayland plasma-wayland-protocols
  # KDE's own shortcuts portal, to see what it does with this program's shortcuts.
  xdg-desktop-portal xdg-desktop-portal-kde qtwayland5
  # The Windows program: cross compiler, GoogleTest's sources, Wine to run the tests, NSIS.
  g++-mingw-w64-x86-64-posix googletest wine wine64 nsis
)

missing=()
for pkg in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
# Node.js may come from another source that bundles npm; take Debian's only when absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Page tests drive Debian's chromium through playwright-core; no browser is downloaded.
if [ -f package.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --silent --no-audit --no-fund
  fi
fi
