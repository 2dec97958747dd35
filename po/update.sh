#!/usr/bin/env bash
# Extracts every marked text into po/nimbrel.pot and merges it into each language's
# .po file, where new texts arrive empty and changed ones fuzzy for the translator.
#   po/update.sh             the template and every language
#   po/update.sh pot <file>  the template alone, written to <file> (the tests compare it)
set -euo pipefail
cd "$(dirname "$0")/.."
template=po/nimbrel.pot
if [ "${1:-}" = pot ]; then
  template="${2:?usage: po/update.sh pot <file>}"
fi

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
# The host marks texts with tr, tr_n and tr_noop (support/texts.hpp), the page with tr
# and trN (views/texts.js); the desktop entry and metainfo by their own rules.
((${#sources[@]})) && xgettext "${common[@]}" -L C++ -k -ktr -ktr_n:1,2 -ktr_noop -o "$scratch/sources.pot" "${sources[@]}"
((${#pages[@]})) && xgettext "${common[@]}" -L JavaScript -k -ktr -ktrN:1,2 -o "$scratch/pages.pot" "${pages[@]}"
((${#others[@]})) && xgettext "${common[@]}" -o "$scratch/data.pot" "${others[@]}"
templates=()
((${#sources[@]})) && templates+=("$scratch/sources.pot")
((${#pages[@]})) && templates+=("$scratch/pages.pot")
((${#others[@]})) && templates+=("$scratch/data.pot")
# The installer's texts, which xgettext cannot read.
if [ -f packaging/windows/nimbrel.nsi ]; then
  node scripts/catalogues.mjs installer-pot "$scratch/installer.pot"
  templates+=("$scratch/installer.pot")
fi
msgcat --use-first -o "$template" "${templates[@]}"
[ "${1:-}" = pot ] && exit 0

while IFS= read -r language; do
  language="${language%%#*}"
  [ -n "${language// }" ] || continue
  if [ -f "po/$language.po" ]; then
    msgmerge --quiet --update --backup=none --previous "po/$language.po" po/nimbrel.pot
  else
    msginit --no-translator --locale="$language.UTF-8" --input=po/nimbrel.pot --output-file="po/$language.po"
  fi
done < po/LINGUAS
