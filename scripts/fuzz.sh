#!/usr/bin/env bash
# Runs a fuzz target for a bounded time with its seed corpus:
#   scripts/fuzz.sh TARGET [SECONDS]     one target (default 60 s)
#   scripts/fuzz.sh all [SECONDS]        every target in turn, then a summary (CI runs this)
#   scripts/fuzz.sh list                 the targets
# The fuzz build (clang, libFuzzer, AddressSanitizer and UBSan) is configured and built in
# build-fuzz/ when needed. New inputs go to build-fuzz/corpus/TARGET (the seeds in
# tests/fuzz/corpus/TARGET are only read, less the inputs of tests/fuzz/pending.txt); a crash
# is kept as build-fuzz/crashes/TARGET-*, and the script then fails. A crash input, once its
# fault is mended, belongs in the seed corpus, where every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

targets() { sed -n 's/^orvik_add_fuzz_target(\([a-z_]*\).*/\1/p' tests/fuzz/CMakeLists.txt; }

target="${1:-}"
seconds="${2:-60}"
if [ -z "$target" ] || [ "$target" = list ]; then
  echo "usage: scripts/fuzz.sh TARGET|all [SECONDS]; targets:"
  targets | sed 's/^/  /'
  [ -n "$target" ]
  exit
fi
if [ "$target" != all ] && ! targets | grep -qx -- "$target"; then
  echo "fuzz.sh: no fuzz target '$target' (scripts/fuzz.sh list)" >&2
  exit 2
fi
case "$seconds" in '' | *[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number" >&2; exit 2 ;; esac

build=build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
fi

export QT_QPA_PLATFORM=offscreen
# The targets' scratch files, in memory where possible, removed at the end whatever happened.
scratch="$(mktemp -d /dev/shm/orvik-fuzz.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# run_one TARGET: fuzzes it for $seconds; libFuzzer's output goes to the terminal and to
# build-fuzz/logs/TARGET.log.
run_one() {
  local t="$1"
  # The seeds, less the pending inputs (they would end the run at once).
  local seeds="$build/seeds/$t"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$build/corpus/$t" "$build/crashes" "$build/logs"
  local f
  for f in tests/fuzz/corpus/"$t"/*; do
    grep -qx -- "$t/$(basename "$f")" tests/fuzz/pending.txt || cp -- "$f" "$seeds/"
  done
  local extra=()
  if [ -f "tests/fuzz/$t.dict" ]; then
    extra+=(-dict="tests/fuzz/$t.dict")
  fi
  echo "fuzz.sh: $t for ${seconds} s"
  # A fixed seed: the same code and corpus explore the same inputs, so a run can be repeated.
  "$build/bin/fuzz_$t" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" "${extra[@]}" \
    "$build/corpus/$t" "$seeds" 2>&1 | tee "$build/logs/$t.log"
}

if [ "$target" != all ]; then
  nice cmake --build "$build" --target "fuzz_$target" >/dev/null
  run_one "$target"
  exit
fi

nice cmake --build "$build" --target orvik_fuzz >/dev/null
failed=()
for t in $(targets); do
  run_one "$t" >/dev/null || failed+=("$t")
done
printf '%-16s %12s %8s  %s\n' target executions cov result
for t in $(targets); do
  log="$build/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=passed
  case " ${failed[*]} " in *" $t "*) result="FAILED (see $log)" ;; esac
  printf '%-16s %12s %8s  %s\n' "$t" "${runs:--}" "${cov:--}" "$result"
done
[ "${#failed[@]}" -eq 0 ]
