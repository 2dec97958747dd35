#!/bin/sh
# Fails when the program $1 loads a shared library whose name matches the extended
# regular expression $2. ldd lists every library it loads, not only those it names.
set -eu
libraries=$(ldd "$1") || { echo "ldd cannot read $1"; exit 1; }
found=$(printf '%s\n' "$libraries" | grep -E -o "$2" | sort -u | tr '\n' ' ') || true
if [ -n "$found" ]; then
  echo "$1 loads: $found"
  exit 1
fi
echo "$1: no library matches $2"
