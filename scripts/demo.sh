#!/usr/bin/env bash
# A whole examination in one command, on a virtual display and a private sound server: installs
# what is missing, builds, installs the trainer's data into a scratch folder, then lets a student
# walk the wizard and sit the examination at a fast tick while a synthetic voice speaks into the
# virtual microphone. Leaves a picture of every page, the three answers and the teacher's copy
# in the folder it names at the end (default: ./demo-output).
#   ORVIK_TICK_MS  tick of the examination clocks in ms (default 100; 1000 is real time)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$src/demo-output}" && cd "${1:-$src/demo-output}" && pwd)"
bash "$src/scripts/install-deps.sh"
bash "$src/scripts/build.sh"
cmake --build "$src/build" --target orvik_demo >/dev/null

work="$(mktemp -d)"
display=":$(( 40 + RANDOM % 40 ))"
cleanup() {
  bash "$src/tests/rig/pulse-rig.sh" stop "$work/pulse" >/dev/null 2>&1 || true
  bash "$src/tests/rig/xvfb-rig.sh" stop "$work/xvfb" "$display" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "demo: virtual display $display and a private sound server"
bash "$src/tests/rig/xvfb-rig.sh" start "$work/xvfb" "$display"
eval "$(bash "$src/tests/rig/pulse-rig.sh" start "$work/pulse")"

# A scratch installation, so that nothing of this machine's own is touched.
export ALLUSERSPROFILE="$work/profile" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export ORVIK_REGISTRY_DIR="$work/registry"
mkdir -p "$ALLUSERSPROFILE" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
bash "$src/scripts/install.sh" >/dev/null

espeak-ng -v en-us -w "$work/speech.wav" \
  "In my free time I like reading books and playing football with my friends. \
   On Saturdays we often go to the park near our school, and in summer we swim in the river. \
   I think that sport helps people to stay healthy and to make new friends."

rm -f "$out"/*.png "$out"/Answer?.wav
DISPLAY="$display" QT_QPA_PLATFORM=xcb ORVIK_TICK_MS="${ORVIK_TICK_MS:-100}" \
  "$src/build/bin/orvik_demo" "$out" "$work/speech.wav"

echo
echo "demo: pictures of every page, the three answers and the teacher's copy are in"
echo "      $out"
