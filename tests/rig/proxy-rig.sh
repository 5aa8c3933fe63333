#!/usr/bin/env bash
# Two HTTP proxies (tinyproxy) on loopback, each with a config file written here:
#   DIR/open/   no login;   DIR/auth/   BasicAuth "orvik" with the password in DIR/auth/password
# Each writes its port to DIR/<name>/port and logs every connection (CONNECT lines) to
# DIR/<name>/tinyproxy.log. Never the machine's own tinyproxy service.
# Usage: proxy-rig.sh start|stop DIR
set -euo pipefail
. "$(cd "$(dirname "$0")" && pwd)/rig-lib.sh"
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
stop_one() { stop_pidfile "$dir/$1/run.pid"; }
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
start_one() {
  local name="$1" auth="$2" d="$dir/$1"
  mkdir -p "$d"
  local port; port="$(free_port)"
  {
    echo "Port $port"
    echo "Listen 127.0.0.1"
    echo "Timeout 60"
    echo "MaxClients 20"
    echo "LogFile \"$d/tinyproxy.log\""
    echo "LogLevel Info"
    echo "Allow 127.0.0.1"
    echo "DisableViaHeader Yes"
    [ -n "$auth" ] && echo "BasicAuth orvik $auth"
  } > "$d/tinyproxy.conf"
  : > "$d/tinyproxy.log"
  setsid tinyproxy -d -c "$d/tinyproxy.conf" </dev/null >"$d/run.out" 2>&1 &
  echo $! > "$d/run.pid"
  for _ in $(seq 1 100); do
    if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$port),0.2)" 2>/dev/null; then
      echo "$port" > "$d/port"
      return 0
    fi
    sleep 0.1
  done
  echo "proxy-rig: tinyproxy ($name) did not start; see $d/run.out" >&2
  exit 1
}
case "$cmd" in
stop) stop_one open; stop_one auth ;;
start)
  stop_one open; stop_one auth
  rm -rf "$dir"; mkdir -p "$dir/auth"
  # tinyproxy's BasicAuth takes a password without blanks or colons.
  printf '%s' 'Pa55-w0rd.7' > "$dir/auth/password"
  start_one open ""
  start_one auth "$(cat "$dir/auth/password")" ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
