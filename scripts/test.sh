#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, widgets, end-to-end with the rig,
# and the replay of the fuzz corpus). In CI (CI=true), or when ORVIK_FUZZ_SECONDS is set, every
# fuzz target then runs for a bounded time (ORVIK_FUZZ_SECONDS each, default 25; scripts/fuzz.sh).
# In CI the whole suite then runs once more, built with AddressSanitizer and UBSan
# (scripts/sanitize.sh). Each step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
timings=()
step() {
  local name="$1" start=$SECONDS
  shift
  "$@"
  timings+=("$(printf '%-16s %4d s' "$name" $((SECONDS - start)))")
}
report() { [ "${#timings[@]}" -eq 0 ] || printf 'test.sh: %s\n' "${timings[@]}"; }
trap report EXIT
step install-deps bash scripts/install-deps.sh
step build bash scripts/build.sh
step ctest bash -c 'cd build && ctest --output-on-failure --timeout 900 "$@"' ctest "$@"
if [ "${CI:-}" = true ] || [ -n "${ORVIK_FUZZ_SECONDS:-}" ]; then
  step fuzz bash scripts/fuzz.sh all "${ORVIK_FUZZ_SECONDS:-25}"
fi
if [ "${CI:-}" = true ]; then
  step sanitize bash scripts/sanitize.sh
fi
