#!/usr/bin/env bash
# Puts the resources, the help and the built-in variant into the data folder, by the same rule
# as the programs: $ALLUSERSPROFILE/OrvikOGEPersonal, or $XDG_DATA_HOME (~/.local/share) when
# ALLUSERSPROFILE is not set. Existing settings, catalogue entries and records are kept.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
base="${ALLUSERSPROFILE:-${XDG_DATA_HOME:-$HOME/.local/share}}"
data="$base/OrvikOGEPersonal"
mkdir -p "$data"

# Cue sounds, melodies and help, under RootDir (the data folder by default).
for part in Sound Music; do
  if [ -d "$src/build/resources/$part" ]; then
    mkdir -p "$data/$part" && cp -f "$src/build/resources/$part"/* "$data/$part/" 2>/dev/null || true
  elif [ -d "$src/resources/$part" ]; then
    mkdir -p "$data/$part" && cp -f "$src/resources/$part"/* "$data/$part/" 2>/dev/null || true
  fi
done
if [ -d "$src/resources/help" ] && [ -n "$(ls -A "$src/resources/help" 2>/dev/null)" ]; then
  mkdir -p "$data/help" && cp -rf "$src/resources/help/." "$data/help/"
fi

# Settings the installation owns.
if [ ! -f "$data/setting.ini" ]; then
  printf '[options]\r\nDefineUpdate=10\r\n' > "$data/setting.ini"
fi

# Further steps (the built-in variant pack) are added by the scripts under scripts/install.d/.
if [ -d "$src/scripts/install.d" ]; then
  for step in "$src"/scripts/install.d/*.sh; do
    [ -f "$step" ] && SRC="$src" DATA="$data" bash "$step"
  done
fi
echo "installed into $data"
