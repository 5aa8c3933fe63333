#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, widgets, end-to-end with the rig,
# and the replay of the fuzz corpus). In CI (CI=true), or when ORVIK_FUZZ_SECONDS is set, every
# fuzz target then runs for a bounded time (ORVIK_FUZZ_SECONDS each, default 25; scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure --timeout 900 "$@")
if [ "${CI:-}" = true ] || [ -n "${ORVIK_FUZZ_SECONDS:-}" ]; then
  bash scripts/fuzz.sh all "${ORVIK_FUZZ_SECONDS:-25}"
fi
