#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

echo "== unit and integration tests"
scripts/build.sh release
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

echo "== the same tests under address and undefined-behaviour sanitizers"
scripts/build.sh sanitize
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"

echo "== the Windows build: the core's tests and the Windows services' under Wine"
scripts/build.sh windows
ctest --test-dir build-win --output-on-failure

echo "== fuzzing the configuration reader for a bounded time"
scripts/build.sh fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/config/fixtures/*.json tests/config/golden.json "$corpus"/
./build-fuzz/fuzz/config_reader_fuzz -max_total_time="${NIMBREL_FUZZ_SECONDS:-30}" -timeout=5 \
  -max_len=65536 -print_final_stats=0 "$corpus" 2>&1 | tail -n 2

if [ -f package.json ]; then
  echo "== page tests in Chromium"
  npm test --silent
fi

echo "== end-to-end tests of the program on an X server"
tests/e2e/run.sh

echo "== end-to-end tests of the program on Wayland: headless sway, layer surfaces"
tests/e2e/wayland/sway.sh

echo "== end-to-end tests of the program on Wayland: headless KWin, layer surfaces"
tests/e2e/wayland/kwin.sh

echo "== end-to-end tests of the program on Wayland: headless GNOME Shell, through Xwayland"
tests/e2e/wayland/gnome.sh
