#!/usr/bin/env bash
# Extracts every marked text into po/nimbrel.pot and merges it into each language's
# .po file, where new texts arrive empty and changed ones fuzzy for the translator.
#   po/update.sh
set -euo pipefail
cd "$(dirname "$0")/.."

files=()
while IFS= read -r line; do
  line="${line%%#*}"
  [ -n "${line// }" ] && files+=("$line")
done < po/POTFILES

common=(--from-code=UTF-8 --add-comments=Translators: --package-name=Nimbrel --msgid-bugs-address=https://nimbrel.example/issues)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
sources=() pages=() others=()
for file in "${files[@]}"; do
  case "$file" in
    *.cpp|*.hpp) sources+=("$file") ;;
    *.js) pages+=("$file") ;;
    *) others+=("$file") ;;
  esac
done
xgettext "${common[@]}" -L C++ -k -ktr -ktr_n:1,2 -ktr_noop -o "$scratch/sources.pot" "${sources[@]}"
xgettext "${common[@]}" -L JavaScript -k -ktr -ktrN:1,2 -o "$scratch/pages.pot" "${pages[@]}"
xgettext "${common[@]}" -o "$scratch/data.pot" "${others[@]}"
node scripts/catalogues.mjs installer-pot "$scratch/installer.pot"
msgcat --use-first -o po/nimbrel.pot "$scratch/sources.pot" "$scratch/pages.pot" "$scratch/data.pot" "$scratch/installer.pot"

while IFS= read -r language; do
  language="${language%%#*}"
  [ -n "${language// }" ] || continue
  if [ -f "po/$language.po" ]; then
    msgmerge --quiet --update --backup=none --previous "po/$language.po" po/nimbrel.pot
  else
    msginit --no-translator --locale="$language.UTF-8" --input=po/nimbrel.pot --output-file="po/$language.po"
  fi
done < po/LINGUAS
