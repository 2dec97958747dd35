#!/usr/bin/env bash
# Fails when a Windows program needs a DLL that Windows does not ship, such as the C++
# runtime or winpthreads a non-static mingw build would import. Prints the size and imports.
#   check-imports.sh PROGRAM.exe
set -euo pipefail
program=$1
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
mapfile -t imports < <("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$(basename "$program"): $(stat -c %s "$program") bytes; imports: ${imports[*]}"
system='^(kernel32|user32|gdi32|ole32|oleaut32|shell32|shlwapi|advapi32|bcrypt|crypt32|windowscodecs|comctl32|comdlg32|shcore|uxtheme|dwmapi|version|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for dll in "${imports[@]}"; do
  [[ $dll =~ $system ]] || { echo "not a system DLL: $dll" >&2; status=1; }
done
((${#imports[@]})) || { echo "no imports read from $program" >&2; status=1; }
exit $status
