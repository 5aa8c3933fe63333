#!/usr/bin/env bash
# Builds the archive of the built-in variant "Вариант 0" from the sources in this folder:
# VariantText.xml in Windows-1251 with CR LF line ends, the tapescript, and the eight sound
# files of the electronic assistant spoken by espeak-ng and encoded by lame (mono, 32 kbit/s).
# Usage: build-variant.sh OUTPUT_ARCHIVE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: build-variant.sh OUTPUT_ARCHIVE}"
for tool in espeak-ng lame zip iconv; do
  command -v "$tool" >/dev/null || { echo "build-variant.sh: $tool is missing" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sed 's/$/\r/' "$here/VariantText.txt" | iconv -f UTF-8 -t CP1251 > "$work/VariantText.xml"
cp "$here/Taskscript.rtf" "$work/Taskscript.rtf"
for n in 1 2 3 4 5 6 7 8; do
  espeak-ng -v en-gb+f3 -s 145 -w "$work/$n.wav" -f "$here/speech/$n.txt"
  lame --quiet -m m -b 32 "$work/$n.wav" "$work/$n.mp3"
done

mkdir -p "$(dirname "$out")"
rm -f "$out.tmp"
# Member names without folders, deflate at level 9, no extra attributes.
(cd "$work" && zip -q -X -9 -j "$out.tmp" VariantText.xml Taskscript.rtf \
  1.mp3 2.mp3 3.mp3 4.mp3 5.mp3 6.mp3 7.mp3 8.mp3)
mv -f "$out.tmp" "$out"
