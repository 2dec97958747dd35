#!/usr/bin/env bash
# Configures and builds one flavour of the project into its own folder.
#   scripts/build.sh [release|sanitize|gtk-sanitize|fuzz|windows]
# windows cross-builds the core, the Windows services and their tests with mingw-w64;
# run the tests under Wine with ctest --test-dir build-win.
# gtk-sanitize builds only the GTK backend's own tests, under the address and
# undefined-behaviour sanitizers (WebKit itself is not instrumented); run them with
#   ctest --test-dir build-gtk-sanitize -L gtk
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
targets=()
case "$flavour" in
  release)  dir=build;          args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir=build-sanitize; args=(-DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON -DNIMBREL_BACKEND=none) ;;
  gtk-sanitize) dir=build-gtk-sanitize; args=(-DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON -DNIMBREL_BENCH=OFF)
            targets=(--target nimbrel_gtk_tests nimbrel_gtk_desktop_tests) ;;
  fuzz)     dir=build-fuzz;     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_FUZZ=ON -DNIMBREL_TESTS=OFF
                                      -DNIMBREL_BACKEND=none -DCMAKE_CXX_COMPILER=clang++) ;;
  windows)  dir=build-win;      args=(-DCMAKE_BUILD_TYPE=Release -DNIMBREL_BACKEND=win32 -DNIMBREL_BENCH=OFF
                                      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake") ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${generator[@]}" "${args[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
