#!/usr/bin/env bash
# CTest fixture of the Windows tests: `start` makes the Wine prefix (once per build folder) and
# leaves a persistent wine server running with its output in a file, so that no test's Wine
# holds CTest's output open; `stop` ends the server and every Wine process of the prefix.
set -euo pipefail
: "${WINEPREFIX:?}" "${ORVIK_WINESERVER:?}" "${ORVIK_WINE:?}"
log="$WINEPREFIX.log"
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    "$ORVIK_WINESERVER" -p >>"$log" 2>&1 </dev/null &
    # Creates or updates the prefix; wineboot waits until it is ready.
    "$ORVIK_WINE" wineboot --init >>"$log" 2>&1 </dev/null
    ;;
  stop)
    "$ORVIK_WINESERVER" -k >>"$log" 2>&1 </dev/null || true
    ;;
esac
