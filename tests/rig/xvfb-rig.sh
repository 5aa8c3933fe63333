#!/usr/bin/env bash
# A virtual X display for tests that need real windows.
# Usage: xvfb-rig.sh start|stop DIR DISPLAY   (DISPLAY like :97)
set -euo pipefail
. "$(cd "$(dirname "$0")" && pwd)/rig-lib.sh"
cmd="${1:-}"; dir="${2:-}"; display="${3:-:97}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR DISPLAY" >&2; exit 2; }
mkdir -p "$dir"
stop_x() { stop_pidfile "$dir/xvfb.pid"; }
case "$cmd" in
stop) stop_x ;;
start)
  stop_x
  rm -f "/tmp/.X${display#:}-lock" "/tmp/.X11-unix/X${display#:}"
  setsid Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! > "$dir/xvfb.pid"
  for _ in $(seq 1 100); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && exit 0
    sleep 0.1
  done
  echo "xvfb-rig: the display did not start; see $dir/xvfb.log" >&2
  exit 1 ;;
*) echo "usage: $0 start|stop DIR DISPLAY" >&2; exit 2 ;;
esac
