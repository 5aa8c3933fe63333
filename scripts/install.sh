#!/usr/bin/env bash
# Puts the resources, the help and the built-in variant into the data folder, by the same rule
# as the programs: $ALLUSERSPROFILE/OrvikOGEPersonal, or $XDG_DATA_HOME (~/.local/share) when
# ALLUSERSPROFILE is not set. Existing settings, catalogue entries and records are kept.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
base="${ALLUSERSPROFILE:-${XDG_DATA_HOME:-$HOME/.local/share}}"
data="$base/OrvikOGEPersonal"
# An account's own data folder is private (its answers are the students' voices): made 0700,
# its files 0600, whatever the umask. A shared folder (ALLUSERSPROFILE) is the administrator's.
if [ -z "${ALLUSERSPROFILE:-}" ]; then
  umask 077
  [ -d "$data" ] || mkdir -p -m 0700 "$data"
else
  mkdir -p "$data"
fi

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
  # The login of the account on the vendor's server (ORVIK_REG_LOGIN; may be empty).
  if [ -n "${ORVIK_REG_LOGIN+set}" ]; then
    printf '[install]\r\nRegLogin=%s\r\n' "${ORVIK_REG_LOGIN//[$'\r\n']/}" \
      | iconv -f UTF-8 -t CP1251 >> "$data/setting.ini"
  fi
fi

# Further steps (the built-in variant pack) are added by the scripts under scripts/install.d/.
if [ -d "$src/scripts/install.d" ]; then
  for step in "$src"/scripts/install.d/*.sh; do
    [ -f "$step" ] && SRC="$src" DATA="$data" bash "$step"
  done
fi
# The desktop installation: the uninstaller beside the data folder, a Start-menu folder with
# the trainer, the help and the uninstaller, a desktop shortcut, and the registry values the
# uninstaller reads (written by our own helper).
bin="${ORVIK_BIN_DIR:-$src/build/bin}"
if [ -x "$bin/Uninstall" ] && [ -x "$bin/orvik_install_registry" ]; then
  name="OrvikОГЭ English Персональный"
  uninstaller="$base/Uninstall_OrvikOGEPersonal"
  tmp="$(mktemp "$base/.Uninstall_OrvikOGEPersonal.XXXXXX")"
  cp -f "$bin/Uninstall" "$tmp" && chmod 755 "$tmp" && mv -f "$tmp" "$uninstaller"
  cp -f "$src/resources/pictures/appicon.png" "$data/OrvikOGE.png"

  # One argument of a desktop entry's Exec line: quoted, with the characters the format
  # reserves escaped, then the format's own string escape of backslashes.
  exec_arg() {
    local s="$1"
    s="${s//\\/\\\\}"; s="${s//\"/\\\"}"; s="${s//\`/\\\`}"; s="${s//\$/\\\$}"
    s="${s//%/%%}"; s="\"$s\""; s="${s//\\/\\\\}"
    printf '%s' "$s"
  }
  # A desktop entry: FILE NAME EXEC-LINE
  entry() {
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nIcon=%s\nCategories=Education;\nTerminal=false\n' \
      "$2" "$3" "$data/OrvikOGE.png" > "$1"
  }

  apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  menu="$apps/$name"
  mkdir -p "$menu"
  entry "$menu/$name.desktop" "$name" "$(exec_arg "$bin/OrvikOGE_Eng")"
  entry "$menu/Справка $name.desktop" "Справка $name" "xdg-open $(exec_arg "$data/help/index.html")"
  entry "$menu/Удаление $name.desktop" "Удаление $name" "$(exec_arg "$uninstaller")"

  desktop_dir="$(xdg-user-dir DESKTOP 2>/dev/null || true)"
  [ -n "$desktop_dir" ] || desktop_dir="$HOME/Desktop"
  mkdir -p "$desktop_dir"
  entry "$desktop_dir/$name.desktop" "$name" "$(exec_arg "$bin/OrvikOGE_Eng")"
  chmod +x "$desktop_dir/$name.desktop"

  "$bin/orvik_install_registry" HKEY_CURRENT_USER \
    'Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvikOGEPersonal' \
    DisplayName "$name" DisplayVersion "1.6" DisplayIcon "$data/OrvikOGE.png" \
    InstallLocation "$data" UninstallString "$uninstaller"
  "$bin/orvik_install_registry" HKEY_CURRENT_USER \
    'Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
    Programs "$apps" Desktop "$desktop_dir"
fi
echo "installed into $data"
