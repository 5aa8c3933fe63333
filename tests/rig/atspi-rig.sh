#!/usr/bin/env bash
# A private D-Bus session bus with the accessibility bus and its registry on it, accessibility
# switched on (org.a11y.Status IsEnabled), for tests that read the programs' accessibility tree.
# The session bus listens at DIR/bus: the tests that use this rig get
# DBUS_SESSION_BUS_ADDRESS=unix:path=DIR/bus, no other test sees it.
# Nothing is started by D-Bus activation on the session bus (its configuration names no service
# folder): the bus launcher is started here, and every process is stopped by "stop".
# Usage: atspi-rig.sh start|stop DIR   (start prints "export DBUS_SESSION_BUS_ADDRESS=..." for eval)
set -euo pipefail
. "$(cd "$(dirname "$0")" && pwd)/rig-lib.sh"
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
socket="$dir/bus"
address="unix:path=$socket"
launcher=/usr/libexec/at-spi-bus-launcher

stop_rig() {
  # The registry and the accessibility bus go with the launcher; each is ended by its own id all
  # the same, in case one outlived it. All are asked at once (each takes a second or two).
  local names="registry launcher a11y-bus session-bus" name pid
  for name in $names; do
    [ -f "$dir/$name.pid" ] && kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
  done
  for name in $names; do
    [ -f "$dir/$name.pid" ] || continue
    pid="$(cat "$dir/$name.pid")"
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    stop_pidfile "$dir/$name.pid"
  done
  rm -f "$socket" "$dir/a11y-address"
}

# The process id of the connection that owns NAME on the bus at ADDRESS (empty if none).
owner_pid() {
  DBUS_SESSION_BUS_ADDRESS="$1" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" 2>/dev/null \
    | awk '/uint32/ { print $2 }'
}

case "$cmd" in
stop)
  stop_rig
  exit 0 ;;
start)
  stop_rig
  [ -x "$launcher" ] || { echo "atspi-rig: $launcher is missing (package at-spi2-core)" >&2; exit 1; }
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  cat > "$dir/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$address</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$dir/session.conf" --fork --print-pid=3 3>"$dir/session-bus.pid" \
    </dev/null >"$dir/session-bus.log" 2>&1
  export DBUS_SESSION_BUS_ADDRESS="$address"
  # No display: the launcher then leaves the X root window's bus property alone, so that the
  # shared virtual display keeps no trace of this rig.
  env -u DISPLAY XDG_RUNTIME_DIR="$dir/runtime" GSETTINGS_BACKEND=memory \
    setsid "$launcher" --launch-immediately --a11y=1 --screen-reader=0 \
    </dev/null >"$dir/launcher.log" 2>&1 &
  echo $! > "$dir/launcher.pid"
  a11y=""
  for _ in $(seq 1 100); do
    a11y="$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null \
      | awk -F'"' '/string/ { print $2 }')" || true
    [ -n "$a11y" ] && break
    sleep 0.1
  done
  if [ -z "$a11y" ]; then
    echo "atspi-rig: the accessibility bus did not start; see $dir/launcher.log" >&2
    stop_rig
    exit 1
  fi
  echo "$a11y" > "$dir/a11y-address"
  # The launcher's own bus, and the registry (started on it by activation): a call to the
  # registry starts it and tells that it answers.
  for _ in $(seq 1 100); do
    DBUS_SESSION_BUS_ADDRESS="$a11y" dbus-send --session --print-reply --dest=org.a11y.atspi.Registry \
      /org/a11y/atspi/accessible/root org.freedesktop.DBus.Properties.Get \
      string:org.a11y.atspi.Accessible string:Name >/dev/null 2>&1 && break
    sleep 0.1
  done
  pid="$(owner_pid "$a11y" org.a11y.atspi.Registry)"
  [ -n "$pid" ] || { echo "atspi-rig: the registry did not start; see $dir/launcher.log" >&2; stop_rig; exit 1; }
  echo "$pid" > "$dir/registry.pid"
  pid="$(owner_pid "$a11y" org.freedesktop.DBus)"
  [ -n "$pid" ] && echo "$pid" > "$dir/a11y-bus.pid"
  enabled="$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Get \
    string:org.a11y.Status string:IsEnabled 2>/dev/null | awk '/boolean/ { print $3 }')"
  if [ "$enabled" != "true" ]; then
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
      string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  fi
  echo "export DBUS_SESSION_BUS_ADDRESS=$address"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
