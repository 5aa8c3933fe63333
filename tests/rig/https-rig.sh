#!/usr/bin/env bash
# The stand-in vendor server over HTTPS, on loopback, with a test CA made here.
# Usage: https-rig.sh start|stop DIR
#   DIR/ca.crt        the test CA (the client trusts it through the setting CAFile)
#   DIR/www/          the folder it serves (tests fill it)
#   DIR/port ...      its ports (see tools/vendor-server/vendor_server.py), DIR/mode, DIR/requests.log
set -euo pipefail
. "$(cd "$(dirname "$0")" && pwd)/rig-lib.sh"
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
server="$here/../../tools/vendor-server/vendor_server.py"
stop_server() { stop_pidfile "$dir/server.pid"; }
# A key and a certificate NAME for the subjectAltName SAN, signed by the test CA.
issue() {
  local name="$1" san="$2"
  openssl req -new -newkey rsa:2048 -nodes -keyout "$dir/$name.key" -out "$dir/$name.csr" \
    -subj "/CN=${name}" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$dir/$name.ext"
  openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 2 -sha256 -extfile "$dir/$name.ext" -out "$dir/$name.crt" 2>/dev/null
}
case "$cmd" in
stop) stop_server ;;
start)
  stop_server
  rm -rf "$dir"; mkdir -p "$dir/www"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.crt" -days 2 \
    -subj "/CN=Orvik Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  issue server "DNS:localhost,IP:127.0.0.1"
  issue wronghost "DNS:other-host.invalid"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/untrusted.key" -out "$dir/untrusted.crt" \
    -days 2 -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
  : > "$dir/requests.log"
  setsid python3 "$server" --root "$dir/www" --state "$dir" </dev/null >"$dir/server.out" 2>&1 &
  echo $! > "$dir/server.pid"
  for _ in $(seq 1 100); do
    [ -f "$dir/port" ] && [ -f "$dir/port_wronghost" ] && [ -f "$dir/port_untrusted" ] && exit 0
    sleep 0.1
  done
  echo "https-rig: the server did not start; see $dir/server.out" >&2
  exit 1 ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
