#!/usr/bin/env bash
# Installs the built-in variant pack 0: its stored archive and its catalogue entries, so that the
# trainer starts without network access right after installation. Run by scripts/install.sh with
# SRC (the source tree) and DATA (the data folder) set. Other catalogue entries are kept.
set -euo pipefail
: "${SRC:?}" "${DATA:?}"
pack="$DATA/Variants/OGE/Pack0"
mkdir -p "$pack"
bash "$SRC/resources/variant/build-variant.sh" "$pack/0.ovfp"

catalogue="$DATA/Variants.ini"
# "Вариант 0" in Windows-1251, as the catalogue holds it.
entry="$(printf '\xc2\xe0\xf0\xe8\xe0\xed\xf2 0=Variants\\OGE\\Pack0\\0.ovfp')"
if [ ! -f "$catalogue" ]; then
  printf '[list]\r\nOrvikOGEVarPack0=Pack0\r\n[OrvikOGEVarPack0]\r\n%s\r\n' "$entry" > "$catalogue"
elif ! grep -qiF '[OrvikOGEVarPack0]' "$catalogue"; then
  # A catalogue without pack 0 (no download has run yet): its entries go first among the packs.
  tmp="$(mktemp "$DATA/Variants.ini.XXXXXX")"
  {
    if grep -qiF '[list]' "$catalogue"; then
      # Insert the list key right after the head of the section "list".
      awk 'BEGIN{done=0} {print} !done && tolower($0) ~ /^\[list\]\r?$/ {printf "OrvikOGEVarPack0=Pack0\r\n"; done=1}' "$catalogue"
    else
      printf '[list]\r\nOrvikOGEVarPack0=Pack0\r\n'
      cat "$catalogue"
    fi
  } > "$tmp"
  # The new section starts on a line of its own.
  if [ -n "$(tail -c1 "$tmp")" ]; then printf '\r\n' >> "$tmp"; fi
  printf '[OrvikOGEVarPack0]\r\n%s\r\n' "$entry" >> "$tmp"
  mv -f "$tmp" "$catalogue"
fi
