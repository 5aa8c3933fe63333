#!/bin/bash
# The trainer started on a shared data folder that another account (uid 65534) made first, with
# its own setting.ini naming its own vendor host and a link planted where the packs go: it says
# why in a box, ends with exit code 1 and writes nothing, neither into that folder nor through the
# link. Then the same start on a folder that root made for everyone (mode 1777) goes on.
set -u
trainer="$1"
probe="$2"
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to make a folder of another account (chown)"; exit 77; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
srv="$out/srv"
mkdir -m 1777 "$srv"
data="$srv/OrvikOGEPersonal"
mkdir "$data"
printf '[install]\r\nVendorHost=127.0.0.1:1\r\nCAFile=%s/their.pem\r\n' "$data" > "$data/setting.ini"
outside="$out/root-own"
mkdir "$outside"
ln -s "$outside" "$data/Variants"
chown -h 65534:65534 "$data" "$data/setting.ini" "$data/Variants"
before="$(cd "$data" && ls -lA --time-style=+%s | sort)"

# Starts the trainer with ALLUSERSPROFILE=$1, its boxes answered by the probe; the exit code.
start() {
  rm -rf "$out/probe" && mkdir -p "$out/probe" "$out/runtime" "$out/home" && chmod 700 "$out/runtime"
  env -i HOME="$out/home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$out/runtime" ORVIK_REGISTRY_DIR="$out/registry" ALLUSERSPROFILE="$1" \
    ORVIK_MACHINE_CONF="$out/none.conf" ORVIK_PROBE_DIR="$out/probe" ORVIK_PROBE_MODE=answer-yes \
    LD_PRELOAD="$probe" timeout 60 "$trainer" > "$out/trainer.log" 2>&1
}

start "$srv"
code=$?
echo "exit code $code"; cat "$out/probe/report.txt" 2>/dev/null
[ "$code" -eq 1 ] || fail "the trainer did not end with exit code 1 (got $code): $(cat "$out/trainer.log")"
grep -q "^box=Папка данных недоступна: Папку данных «$data/» использовать нельзя: «$data» принадлежит другой учётной записи (uid 65534)" \
  "$out/probe/report.txt" || fail "no box naming the folder and its owner"
grep -q 'Администратору' "$out/probe/report.txt" || fail "the box does not tell the administrator what to do"
[ "$(cd "$data" && ls -lA --time-style=+%s | sort)" = "$before" ] || fail "the other account's folder changed"
[ -z "$(ls -A "$outside")" ] || fail "written through the planted link: $(ls -A "$outside")"

# A shared folder that root made for every account (sticky, as /tmp) is used.
shared="$out/shared"
mkdir -m 1777 "$shared"
start "$shared" &
trainer_pid=$!
for ((i = 0; i < 200; i++)); do
  [ -e "$shared/OrvikOGEPersonal" ] && break
  sleep 0.1
done
sleep 1
kill "$trainer_pid" 2>/dev/null
wait "$trainer_pid" 2>/dev/null
[ -d "$shared/OrvikOGEPersonal" ] || fail "the trainer did not take a shared folder root made"
grep -q '^box=Папка данных' "$out/probe/report.txt" 2>/dev/null && fail "a trusted shared folder was refused: $(cat "$out/probe/report.txt")"

[ "$failed" -eq 0 ] || exit 1
echo "a data folder another account controls is refused and left as it was"
