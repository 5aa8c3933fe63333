#!/usr/bin/env bash
# The trainer as a school computer gets it: the Debian package built by scripts/package.sh
# (debhelper) and checked by lintian, installed with apt-get, its programs' libraries and
# hardening examined, started from its desktop entry's Exec under the rig's X display and sound
# server with a fresh home (no network: its own network namespace), a whole examination at a
# short tick walked through by a probe loaded into the program, then removed (only the machine's
# settings file stays) and purged: nothing of the package stays, the student's answers do. Between
# them a classroom in the package's shared folder: two student accounts and a teacher's (part 6).
# piuparts is run after this test by scripts/piuparts.sh (test_piuparts).
# Usage: test_installed_package.sh PROBE_LIBRARY OUTPUT_FOLDER
# Needs ORVIK_SOURCE_DIR, ORVIK_BUILD_DIR, DISPLAY and PULSE_SERVER. Exit 77: skipped (not root,
# tools missing, the package already installed by someone else, or apt cannot install it).
set -uo pipefail
probe="${1:?probe library}"
out="${2:?output folder}"
src="${ORVIK_SOURCE_DIR:?}"
build="${ORVIK_BUILD_DIR:?}"
name=orvik-oge
id=ru.orvik_soft.OrvikOGE

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; failed=1; }
failed=0

[ "$(id -u)" -eq 0 ] || skip "installing a package system-wide needs root"
for tool in apt-get dpkg-buildpackage dh dpkg-parsechangelog readelf ldd lintian desktop-file-validate appstreamcli xprop xdotool import \
  espeak-ng paplay pactl sox setpriv useradd userdel; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh)"
done
# A package that this test installed and could not purge (the test was killed) is purged now;
# one installed by anybody else is left alone.
marker="$build/test-output/installed-by-test"
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed\|config-files'; then
  if [ -e "$marker" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$name" >/dev/null 2>&1 || skip "cannot purge the $name left by an earlier run"
  else
    skip "$name is already installed on this system; it is left alone"
  fi
fi
rm -f "$marker"

rm -rf "$out"
mkdir -p "$out"

# 1. The package, and lintian's verdict on it (package.sh fails on an error or a warning that is
#    not overridden).
if ! ORVIK_BUILD_DIR="$build" bash "$src/scripts/package.sh" > "$out/package.log" 2>&1; then
  cat "$out/package.log"
  echo "FAILED: scripts/package.sh" >&2
  exit 1
fi
sed -n '/^package.sh: /,$p' "$out/package.log" | tail -n +2 > "$out/lintian.txt"
deb="$(ls "$build"/${name}_*.deb | head -n1)"
echo "package: $deb"
# The version is the one of debian/changelog, whatever its Debian revision.
version="$(cd "$src" && dpkg-parsechangelog -S Version)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version of debian/changelog"
echo "lintian:"; cat "$out/lintian.txt"

# 2. Installed by apt; purged at the end whatever happens.
purge() {
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed\|config-files'; then
    if DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$name" > "$out/purge.log" 2>&1; then
      rm -f "$marker"
    else
      cat "$out/purge.log"; echo "FAILED: apt-get purge" >&2
    fi
  fi
}
trap purge EXIT
touch "$marker"
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" > "$out/install.log" 2>&1; then
  cat "$out/install.log"
  skip "apt-get cannot install the package here"
fi
dpkg -L "$name" | sort > "$out/dpkg-L.txt"

# 3. The installed layout and the desktop's files.
desktop="/usr/share/applications/$id.desktop"
[ "$(command -v orvik-oge)" = /usr/bin/orvik-oge ] || fail "no orvik-oge launcher on the PATH"
command -v Uninstall >/dev/null && fail "a program called Uninstall is on the PATH"
[ -x /usr/lib/$name/Uninstall ] || fail "no uninstaller in /usr/lib/$name"
for module in liborvik_audio_backend.so liborvik_net_backend.so; do
  [ -f /usr/lib/$name/$module ] || fail "no $module beside the trainer in /usr/lib/$name"
done
readelf -d /usr/lib/$name/OrvikOGE_Eng | grep -q 'RUNPATH.*\[\$ORIGIN[]:]' || fail "the trainer's run path does not start with \$ORIGIN"

# Every program and library finds its libraries, also through its link on the PATH; every one is
# built with full RELRO and immediate binding, the programs as PIE; the trainer's code uses the
# stack protector and fortified functions.
examined=0
while IFS= read -r path; do
  [ -f "$path" ] && [ "$(head -c4 "$path" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  case "$path" in /usr/bin/* | /usr/lib/$name/*) ;; *) continue ;; esac
  examined=$((examined + 1))
  missing="$(ldd "$path" 2>&1 | grep 'not found')" && fail "ldd $path: $missing"
  dynamic="$(readelf -d "$path")"
  grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$path is not bound at once (no BIND_NOW)"
  readelf -lW "$path" | grep -q GNU_RELRO || fail "$path has no RELRO segment"
  if [ -x "$path" ] && [ "${path%.so}" = "$path" ]; then
    grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$path is not a position-independent executable"
  fi
done < <(dpkg -L "$name" | while IFS= read -r p; do [ -L "$p" ] && echo "$p"; readlink -f "$p"; done | sort -u)
# Four programs, four libraries and the two links on the PATH.
[ "$examined" -ge 10 ] || fail "only $examined programs and libraries of the package were examined"
symbols="$(readelf --dyn-syms -W /usr/lib/$name/OrvikOGE_Eng)"
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "the trainer is built without the stack protector"
grep -E ' __[a-z0-9_]+_chk(@| |$)' <<<"$symbols" | grep -qv '__stack_chk_fail' \
  || fail "the trainer is built without fortified functions"

# The machine's settings file: a conffile, every line of it a comment, and its documentation.
conf=/etc/$name/$name.conf
dpkg-query -W -f='${Conffiles}\n' "$name" | grep -q "^ $conf [0-9a-f]\{32\}\$" || fail "$conf is not a conffile"
grep -nv '^\(;.*\)\?$' "$conf" && fail "$conf sets a value (every line should be a comment)"
readme=/usr/share/doc/$name/README.Debian
for text in 'VerUpdate=False' 'DataFolder=' 'pipewire-pulse' 'chmod\|-m 1777' 'apt purge'; do
  grep -q -- "$text" "$readme" || fail "README.Debian does not tell \"$text\""
done
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
for size in 48 64 128 256; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  identify -format '%w %h' "$icon" 2>/dev/null | grep -qx "$size $size" || fail "no ${size}px icon"
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
# Two menu entries, the trainer's and the teacher's overview's; neither offers the uninstaller.
teacher_desktop="/usr/share/applications/$id.Teacher.desktop"
[ "$(grep '\.desktop$' "$out/dpkg-L.txt" | sort | tr '\n' ' ')" \
  = "$(printf '%s\n' "$desktop" "$teacher_desktop" | sort | tr '\n' ' ')" ] \
  || fail "the package's menu entries are not the trainer's and the teacher's: $(grep '\.desktop$' "$out/dpkg-L.txt" | tr '\n' ' ')"
desktop-file-validate "$teacher_desktop" || fail "desktop-file-validate (teacher)"
grep -q '^Name\[ru\]=Ответы учеников OrvikОГЭ English$' "$teacher_desktop" || fail "the teacher's entry is not named"
[ "$(command -v orvik-oge-teacher)" = /usr/bin/orvik-oge-teacher ] || fail "no orvik-oge-teacher launcher on the PATH"
grep -qi uninstall "$desktop" "$teacher_desktop" && fail "a menu entry offers the uninstaller"

# 4. The trainer from the entry's Exec, in a fresh home.
espeak-ng -w "$out/speech.wav" "Bees tell each other where to find food by dancing in the hive." \
  || fail "espeak-ng"
home="$out/home"
mkdir -p "$home" "$out/runtime" "$out/probe"
chmod 700 "$out/runtime"
exec_line="$(sed -n 's/^Exec=//p' "$desktop" | head -n1)"
exec_line="${exec_line//%[fFuUdDnNickvm]/}"
read -ra command <<< "$exec_line"
isolate=()
unshare -n true 2>/dev/null && isolate=(unshare -n)
env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  PULSE_SERVER="$PULSE_SERVER" XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb ORVIK_TICK_MS=20 \
  ORVIK_PROBE_DIR="$out/probe" LD_PRELOAD="$probe" \
  "${isolate[@]}" "${command[@]}" > "$out/trainer.log" 2>&1 &
trainer=$!

wait_for() { # FILE SECONDS
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    [ -e "$1" ] && return 0
    kill -0 "$trainer" 2>/dev/null || { [ -e "$1" ]; return; }
    sleep 0.1
  done
  return 1
}
if wait_for "$out/probe/shown" 90; then
  import -window root "$out/installed-start.png"
  window="$(xdotool search --name 'OrvikОГЭ English Персональный 1.6' | head -n1)"
  want_class="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
  xprop -id "$window" WM_CLASS | grep -q "\"$want_class\"\$" \
    || fail "the main window's class is not \"$want_class\": $(xprop -id "$window" WM_CLASS)"
else
  fail "the main window did not show with its variants"
fi
# Speech into the default microphone (the rig's microphone A hears sink B) while the run lasts.
if wait_for "$out/probe/started" 60; then
  (while [ ! -e "$out/probe/finished" ] && kill -0 "$trainer" 2>/dev/null; do
     paplay -d rig_sink_b "$out/speech.wav" || sleep 1
   done) &
  speaker=$!
else
  fail "the examination did not start"
fi
if wait_for "$out/probe/finished" 300; then
  import -window root "$out/installed-finish.png"
else
  fail "the examination did not reach the finish page"
fi
for ((i = 0; i < 300 && $(kill -0 "$trainer" 2>/dev/null; echo $?) == 0; i++)); do sleep 0.1; done
if kill -0 "$trainer" 2>/dev/null; then
  fail "the trainer did not end when its window closed"
  kill "$trainer"
fi
wait "$trainer"
[ -n "${speaker:-}" ] && wait "$speaker"
echo "probe report:"; cat "$out/probe/report.txt" 2>/dev/null
grep -qx 'variant=Вариант 0' "$out/probe/report.txt" || fail "the variant box does not hold \"Вариант 0\""
grep '^error=\|^box=' "$out/probe/report.txt" && fail "the run met errors or message boxes"
grep -qx 'after-finish-page=0' "$out/probe/report.txt" || fail "\"Завершить\" did not return to page 0"

# 5. The seeded data folder and the three answers.
data="$home/.local/share/OrvikOGEPersonal"
[ "$(stat -c %a "$data")" = 700 ] || fail "the account's data folder is not private (mode $(stat -c %a "$data"))"
grep -q 'DefineUpdate=10' "$data/setting.ini" || fail "setting.ini without the installation's defaults"
grep -q 'OrvikOGEVarPack0=Pack0' "$data/Variants.ini" || fail "the catalogue lacks pack 0"
cmp -s "$data/Variants/OGE/Pack0/0.ovfp" "/usr/share/$name/Variants/OGE/Pack0/0.ovfp" || fail "pack 0 not seeded"
find "$data/Records" -name 'Answer[123].wav' -size +8k | sort > "$out/answers.txt"
[ "$(wc -l < "$out/answers.txt")" -eq 3 ] || fail "not three recorded answers: $(cat "$out/answers.txt")"
(cd / && xargs -d '\n' md5sum < "$out/answers.txt") > "$out/answers.md5"
while IFS= read -r answer; do
  rms="$(sox "$answer" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')"
  awk -v r="${rms:-0}" 'BEGIN {exit !(r > 0.002)}' || fail "no speech recorded in $answer (RMS ${rms:-none})"
done < "$out/answers.txt"

# The package's uninstaller, started by hand with a data folder of the machine (ALLUSERSPROFILE):
# without a per-user installation it refuses, naming the package manager, and removes nothing:
# neither that folder nor a file of the package.
machine="$out/machine"
mkdir -p "$machine/OrvikOGEPersonal/Records"
printf '[options]\r\n' > "$machine/OrvikOGEPersonal/setting.ini"
env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  XDG_RUNTIME_DIR="$out/runtime" QT_QPA_PLATFORM=xcb ALLUSERSPROFILE="$machine" \
  ORVIK_PROBE_DIR="$out/probe-uninstall" ORVIK_PROBE_MODE=answer-yes LD_PRELOAD="$probe" \
  /usr/lib/$name/Uninstall > "$out/uninstall.log" 2>&1 &
uninstaller=$!
mkdir -p "$out/probe-uninstall"
for ((i = 0; i < 300 && $(kill -0 "$uninstaller" 2>/dev/null; echo $?) == 0; i++)); do sleep 0.1; done
kill -0 "$uninstaller" 2>/dev/null && { fail "the uninstaller did not end"; kill "$uninstaller"; }
wait "$uninstaller"
echo "uninstaller:"; cat "$out/probe-uninstall/report.txt" 2>/dev/null
grep -q '^box=.*Программа установлена пакетом.*sudo apt remove orvik-oge' "$out/probe-uninstall/report.txt" \
  || fail "the package's uninstaller did not refuse"
[ -f "$machine/OrvikOGEPersonal/setting.ini" ] || fail "the uninstaller removed the machine's data folder"
dpkg --verify "$name" > "$out/verify.txt" 2>&1 && [ ! -s "$out/verify.txt" ] \
  || fail "files of the package changed after the uninstaller: $(cat "$out/verify.txt")"
grep -rl "/usr/lib/$name" "$home/.config/autostart" 2>/dev/null && fail "the uninstaller arranged to delete a file of the package"

# 6. A classroom: the package's shared folder switched on in the machine's settings, two student
#    accounts and a teacher's account made here (useradd, the default umask) and removed after.
#    The students sit an examination at once; neither reads, replaces or deletes the other's
#    answers; the teacher reads both; no student changes the machine's settings, the catalogue or
#    a stored pack, or deletes a record with the uninstaller. (The students' trainers use no
#    network: the shared folder's packs are the administrator's, and no update check runs.)
shared=/var/lib/$name/OrvikOGEPersonal
students=(orvikstu1 orvikstu2)
teacher=orviktch
# Records that an earlier run of this test left (it was killed) go first.
for account in "${students[@]}"; do rm -rf "${shared:?}/Records/$account"; done
class="$(mktemp -d /tmp/orvik-classroom.XXXXXX)"
chmod 755 "$class"
conf_before="$out/conf-before"
cp -p "$conf" "$conf_before"
classroom_end() {
  for account in "${students[@]}" "$teacher"; do
    pkill -u "$account" 2>/dev/null
    id "$account" >/dev/null 2>&1 && userdel -r -f "$account" >/dev/null 2>&1
  done
  [ -n "${pulse_module:-}" ] && pactl unload-module "$pulse_module" 2>/dev/null
  rm -rf "$class"
  [ -f "$conf_before" ] && cp -p "$conf_before" "$conf"
}
trap 'classroom_end; purge' EXIT
printf '[options]\r\nDataFolder=/var/lib/%s\r\n' "$name" > "$conf"
# Each account reaches the rig's sound server through a socket of its own in a public folder
# (the rig's lies in the test's private folder), and the display's socket is public.
pulse_module="$(pactl load-module module-native-protocol-unix auth-anonymous=1 socket="$class/pulse")"
cp "$probe" "$class/probe.so"
chmod 644 "$class/probe.so"
as() { # ACCOUNT COMMAND...: run as the account with its groups, in its own environment
  local account="$1"; shift
  setpriv --reuid="$account" --regid="$(id -g "$account")" --init-groups \
    env -i HOME="/home/$account" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    PULSE_SERVER="unix:$class/pulse" XDG_RUNTIME_DIR="$class/$account/runtime" QT_QPA_PLATFORM=xcb "$@"
}
for account in "${students[@]}" "$teacher"; do
  group=orvik-oge; [ "$account" = "$teacher" ] && group=orvik-oge-teacher
  useradd -m -s /bin/bash -G "$group" "$account" || fail "useradd $account"
  install -d -o "$account" -m 700 "$class/$account" "$class/$account/runtime" "$class/$account/probe"
done
[ "$(stat -c '%U %G %a' "$shared/Records")" = "root orvik-oge 1770" ] \
  || fail "the shared records folder is not root's, of group orvik-oge, mode 1770: $(stat -c '%U %G %a' "$shared/Records")"
getfacl -p "$shared/Records" 2>/dev/null | grep -qx 'default:group:orvik-oge-teacher:r-x' \
  || fail "the shared records folder passes no read right to the teachers"
pids=()
for account in "${students[@]}"; do
  as "$account" ORVIK_TICK_MS=20 ORVIK_PROBE_DIR="$class/$account/probe" LD_PRELOAD="$class/probe.so" \
    "${command[@]}" > "$out/trainer-$account.log" 2>&1 &
  pids+=($!)
done
for ((i = 0; i < 600; i++)); do
  [ -e "$class/${students[0]}/probe/started" ] || [ -e "$class/${students[1]}/probe/started" ] && break
  sleep 0.5
done
(for ((i = 0; i < 800; i++)); do
   [ -e "$class/${students[0]}/probe/finished" ] && [ -e "$class/${students[1]}/probe/finished" ] && break
   paplay -d rig_sink_b "$out/speech.wav" || sleep 1
 done) &
speaker=$!
for pid in "${pids[@]}"; do
  for ((i = 0; i < 4000 && $(kill -0 "$pid" 2>/dev/null; echo $?) == 0; i++)); do sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { fail "a student's trainer did not end"; kill "$pid"; }
done
wait "${pids[@]}" 2>/dev/null
kill "$speaker" 2>/dev/null; wait "$speaker" 2>/dev/null
import -window root "$out/classroom.png" 2>/dev/null
for account in "${students[@]}"; do
  report="$class/$account/probe/report.txt"
  echo "probe report of $account:"; cat "$report" 2>/dev/null
  grep -q '^error=\|^box=' "$report" 2>/dev/null && fail "$account's run met errors or message boxes"
  [ -e "$class/$account/probe/finished" ] || fail "$account's examination did not reach the finish page"
  answers="$(find "$shared/Records/$account" -name 'Answer[123].wav' -size +8k | wc -l)"
  [ "$answers" -eq 3 ] || fail "$account has $answers answers in $shared/Records/$account"
  [ "$(stat -c '%U %a' "$shared/Records/$account")" = "$account 750" ] \
    || fail "$account's records folder: $(stat -c '%U %a' "$shared/Records/$account")"
done
find "$shared/Records" -name 'Answer[123].wav' | sort > "$out/class-answers.txt"
(cd / && xargs -d '\n' md5sum < "$out/class-answers.txt") > "$out/class-answers.md5"
mine="$(grep "/${students[0]}/" "$out/class-answers.txt" | head -n1)"
theirs_folder="$shared/Records/${students[0]}"
# The other student: nothing of the first one's can be read, replaced, renamed or deleted.
as "${students[1]}" cat "$mine" > /dev/null 2>&1 && fail "a student read another's answer"
as "${students[1]}" ls "$theirs_folder" > /dev/null 2>&1 && fail "a student listed another's records"
as "${students[1]}" cp /etc/hostname "$mine" 2>/dev/null && fail "a student replaced another's answer"
as "${students[1]}" rm -rf "$theirs_folder" 2>/dev/null
as "${students[1]}" mv "$theirs_folder" "$shared/Records/moved" 2>/dev/null && fail "a student renamed another's records"
# No student changes the machine's settings, the shared settings, the catalogue or a pack.
for file in "$conf" "$shared/setting.ini" "$shared/Variants.ini" "$shared/Variants/OGE/Pack0/0.ovfp"; do
  as "${students[1]}" sh -c ': >> "$1"' - "$file" 2>/dev/null && fail "a student could write $file"
  as "${students[1]}" rm -f "$file" 2>/dev/null
  [ -f "$file" ] || fail "a student deleted $file"
done
# The uninstaller started by a student refuses and leaves every record.
as "${students[0]}" ORVIK_PROBE_DIR="$class/${students[0]}/probe-uninstall" ORVIK_PROBE_MODE=answer-yes \
  LD_PRELOAD="$class/probe.so" timeout 60 /usr/lib/$name/Uninstall > "$out/uninstall-student.log" 2>&1
md5sum --quiet -c "$out/class-answers.md5" || fail "the students' answers changed"
# The teacher reads both students' answers, in the checker and in the overview's window; a
# student cannot start the overview.
as "$teacher" cat "$mine" > /dev/null || fail "the teacher cannot read a student's answer"
as "$teacher" /usr/lib/$name/orvik-check class "$shared/Records" > "$out/teacher-class.json" 2> "$out/teacher-class.err" \
  || fail "orvik-check class as the teacher: $(cat "$out/teacher-class.err")"
for account in "${students[@]}"; do
  grep -q "/Records/$account/" "$out/teacher-class.json" || fail "the teacher's table lacks $account"
done
as "${students[0]}" test -x /usr/bin/orvik-oge-teacher && fail "a student may start the teacher's overview"
as "$teacher" /usr/bin/orvik-oge-teacher > "$out/teacher.log" 2>&1 &
overview=$!
for ((i = 0; i < 300; i++)); do
  xdotool search --name 'Ответы учеников' > /dev/null 2>&1 && break
  sleep 0.1
done
sleep 3
import -window root "$out/classroom-teacher.png" 2>/dev/null
xdotool search --name 'Ответы учеников' > /dev/null 2>&1 || fail "the teacher's overview did not open"
kill "$overview" 2>/dev/null; wait "$overview" 2>/dev/null
classroom_end
trap purge EXIT
md5sum --quiet -c "$out/class-answers.md5" || fail "the students' answers went with their accounts"

# 7. Removed: only the conffile stays; then purged: no file of the package stays; a folder stays
#    only when another package or other files keep it. The answers stay.
trap - EXIT
if DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "$name" > "$out/remove.log" 2>&1; then
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'config-files' \
    || fail "after remove the package is not left with its conffile: $(dpkg-query -W -f='${Status}' "$name" 2>&1)"
  [ -f "$conf" ] || fail "remove took the conffile $conf"
  while IFS= read -r path; do
    [ "$path" = "$conf" ] && continue
    { [ -L "$path" ] || [ -f "$path" ]; } && fail "left after remove: $path"
  done < "$out/dpkg-L.txt"
else
  cat "$out/remove.log"; fail "apt-get remove"
fi
if DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$name" > "$out/purge.log" 2>&1; then
  rm -f "$marker"
else
  cat "$out/purge.log"; fail "apt-get purge after remove"
  purge
fi
[ -e "$conf" ] && fail "purge left the conffile $conf"
dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed\|config-files' && fail "still known to dpkg after purge"
while IFS= read -r path; do
  [ "$path" = "/." ] && continue
  if [ -L "$path" ] || [ -f "$path" ]; then
    fail "left after purge: $path"
  elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
    fail "empty folder left after purge: $path"
  fi
done < "$out/dpkg-L.txt"
md5sum --quiet -c "$out/answers.md5" || fail "the answers changed or went with the package"
md5sum --quiet -c "$out/class-answers.md5" || fail "the students' answers in the shared folder went with the package"
[ -e "$shared/Variants.ini" ] && fail "purge left the shared folder's catalogue"
# The test's own students' records go now, and with them the shared folder.
for account in "${students[@]}"; do rm -rf "${shared:?}/Records/$account"; done
rmdir "$shared/Records" "$shared" "/var/lib/$name" 2>/dev/null
[ -f "$data/setting.ini" ] && [ -f "$data/Variants.ini" ] || fail "the data folder went with the package"

[ "$failed" -eq 0 ] || exit 1
echo "the package installs, runs a whole examination and goes without a trace; screenshots in $out"
