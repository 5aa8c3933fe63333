#!/usr/bin/env bash
# A private PulseAudio server with two virtual speakers and two virtual microphones:
#   rig_sink_a "Rig Speakers A" (default sink)     rig_mic_b "Rig Microphone B" hears rig_sink_a
#   rig_sink_b "Rig Speakers B"                    rig_mic_a "Rig Microphone A" (default source)
#                                                  hears rig_sink_b
# Usage: pulse-rig.sh start DIR   (prints "export PULSE_SERVER=..." for eval)
#        pulse-rig.sh stop DIR
set -euo pipefail
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
socket="$dir/native"

stop_rig() {
  # The readers hold nothing worth keeping: end them at once.
  for f in "$dir"/reader-*.pid; do
    [ -f "$f" ] || continue
    kill -9 "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
  done
  for f in "$dir"/server.pid; do
    [ -f "$f" ] || continue
    pid="$(cat "$f")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$f"
  done
  rm -f "$socket"
}

case "$cmd" in
stop)
  stop_rig
  exit 0 ;;
start)
  stop_rig
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  cat > "$dir/rig.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=rig_sink_a sink_properties='device.description="Rig Speakers A"'
load-module module-null-sink sink_name=rig_sink_b sink_properties='device.description="Rig Speakers B"'
load-module module-remap-source source_name=rig_mic_a master=rig_sink_b.monitor channels=1 source_properties='device.description="Rig Microphone A"'
load-module module-remap-source source_name=rig_mic_b master=rig_sink_a.monitor channels=1 source_properties='device.description="Rig Microphone B"'
set-default-sink rig_sink_a
set-default-source rig_mic_a
PA
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
    setsid pulseaudio -n -F "$dir/rig.pa" --daemonize=no --exit-idle-time=-1 --system=no \
      --realtime=no --high-priority=no --use-pid-file=no --log-target=file:"$dir/server.log" \
      </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/server.pid"
  export PULSE_SERVER="unix:$socket"
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "pulse-rig: the server did not start; see $dir/server.log" >&2
    exit 1
  fi
  # Null sinks default to a long latency, which delays captured data and drops stream tails:
  # a low-latency reader on each monitor keeps them short.
  for sink in rig_sink_a rig_sink_b; do
    setsid parec --latency-msec=20 -d "$sink.monitor" >/dev/null 2>&1 </dev/null &
    echo $! > "$dir/reader-$sink.pid"
  done
  # A null sink renders its first block with its default latency of two seconds, armed when the
  # server starts: until that block ends its monitor (and so each virtual microphone) delivers
  # nothing, whatever latency a stream asks for. The rig is ready once both microphones deliver
  # sound at once, as a running hardware device does.
  for mic in rig_mic_a rig_mic_b; do
    for _ in $(seq 1 40); do
      got="$(timeout 0.25 parec --raw --latency-msec=20 -d "$mic" 2>/dev/null | head -c 64 | wc -c || true)"
      [ "${got:-0}" -gt 0 ] && break
    done
  done
  echo "export PULSE_SERVER=unix:$socket"
  echo "export ORVIK_RIG=1"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
